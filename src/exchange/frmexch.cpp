#include "exchange/frmexch.h"

namespace kf {

FrmExch::FrmExch(Context& ctx) : Form(ctx, "frmexch", "Kelm Exchange") { geo = {0, 0, 11000, 4785}; }

}  // namespace kf
