#include "farefile/frmff.h"

namespace kf {

FrmFF::FrmFF(Context& ctx) : Form(ctx, "FrmFF", "Kelm Fare Modify") { geo = {0, 0, 12000, 7000}; }

}  // namespace kf
