// The filed fare modification window.
#pragma once
#include "forms/form.h"

namespace kf {

class FrmFF : public Form {
 public:
  explicit FrmFF(Context& ctx);
};

}  // namespace kf
