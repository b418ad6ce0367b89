#include "quote/frmquote.h"

namespace kf {

FrmQuote::FrmQuote(Context& ctx) : Form(ctx, "frmquote", "Kelm fare quote") { geo = {0, 0, 9000, 6000}; }

}  // namespace kf
