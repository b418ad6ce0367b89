// The fare quote window.
#pragma once
#include "forms/form.h"

namespace kf {

class FrmQuote : public Form {
 public:
  explicit FrmQuote(Context& ctx);
};

}  // namespace kf
