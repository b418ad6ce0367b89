#include "app/frm_main.h"

#include "exchange/frmexch.h"
#include "farefile/frmff.h"
#include "history/frm_history.h"
#include "quote/frmquote.h"

namespace kf {

FrmMain::FrmMain(Context& ctx)
    : Form(ctx, "FrmMain", "Kelm Fare"),
      cmdQuote(Add<Button>("cmdQuote")),
      cmdModify(Add<Button>("cmdModify")),
      cmdExch(Add<Button>("cmdExch")),
      cmdHistory(Add<Button>("cmdHistory")) {
  geo = {0, 0, 2820, 3525};
  cmdQuote.caption = "Quote fare";
  cmdQuote.geo = {480, 240, 1815, 495};
  cmdModify.caption = "Modify fare";
  cmdModify.geo = {480, 1020, 1815, 495};
  cmdExch.caption = "Exchange";
  cmdExch.geo = {480, 1800, 1815, 495};
  // The fare history of the write actions, below the three tasks.
  cmdHistory.caption = "History";
  cmdHistory.geo = {480, 2700, 1815, 405};
  cmdQuote.onClick = [this] { Open("frmquote"); };
  cmdModify.onClick = [this] { Open("FrmFF"); };
  cmdExch.onClick = [this] { Open("frmexch"); };
  cmdHistory.onClick = [this] { Open("FrmHistory"); };
}

void FrmMain::Form_Activate() {
  // Placed a little above the middle of the screen; a negative top is kept as it is.
  float top = static_cast<float>(ctx_.desktop.ScreenHeightTwips() / 2.0 - 2.0 * (geo.height / 3.0));
  geo.top = static_cast<int>(top);
}

void FrmMain::Open(const std::string& window) {
  ctx_.forms.Show(window);
  ctx_.forms.Hide(*this);
}

void RegisterForms(Context& ctx) {
  ctx.forms.Register("FrmMain", [&ctx] { return std::make_unique<FrmMain>(ctx); });
  ctx.forms.Register("frmquote", [&ctx] { return std::make_unique<FrmQuote>(ctx); });
  ctx.forms.Register("FrmFF", [&ctx] { return std::make_unique<FrmFF>(ctx); });
  ctx.forms.Register("frmexch", [&ctx] { return std::make_unique<FrmExch>(ctx); });
  ctx.forms.Register("FrmHistory", [&ctx] { return std::make_unique<FrmHistory>(ctx); });
}

}  // namespace kf
