// The ticket exchange window.
#pragma once
#include "forms/form.h"

namespace kf {

class FrmExch : public Form {
 public:
  explicit FrmExch(Context& ctx);
};

}  // namespace kf
