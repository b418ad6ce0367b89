#include "app/frm_main.h"

#include "app/command_line.h"
#include "app/frm_settings.h"
#include "common/codepage.h"
#include "common/environment.h"
#include "common/errors.h"
#include "exchange/frmexch.h"
#include "farefile/frmff.h"
#include "history/frm_history.h"
#include "history/history_file.h"
#include "history/problem_report.h"
#include "history/recording_host.h"
#include "quote/frmquote.h"

namespace kf {

FrmMain::FrmMain(Context& ctx)
    : Form(ctx, "FrmMain", "Kelm Fare"),
      cmdQuote(Add<Button>("cmdQuote")),
      cmdModify(Add<Button>("cmdModify")),
      cmdExch(Add<Button>("cmdExch")),
      cmdHistory(Add<Button>("cmdHistory")),
      cmdReport(Add<Button>("cmdReport")),
      cmdSettings(Add<Button>("cmdSettings")),
      cmdExercise(Add<Button>("cmdExercise")) {
  // The GUI adds its About button under the settings button (or the exercise's button) and, at
  // the bottom, the host in use.
  geo = {0, 0, 2820, kHeight};
  // The menu never waits for the host: no status line.
  statusLine = false;
  cmdQuote.caption = "Quote fare";
  cmdQuote.geo = {480, 240, 1815, 495};
  cmdModify.caption = "Modify fare";
  cmdModify.geo = {480, 1020, 1815, 495};
  cmdExch.caption = "Exchange";
  cmdExch.geo = {480, 1800, 1815, 495};
  // The fare history, the problem report and the settings below the three tasks, as wide as the
  // longest caption.
  cmdHistory.caption = "History";
  cmdHistory.geo = {255, 2520, 2265, 405};
  cmdReport.caption = "Save a problem report";
  cmdReport.geo = {255, 3030, 2265, 405};
  cmdSettings.caption = "Settings";
  cmdSettings.geo = {255, 3540, 2265, 405};
  cmdQuote.onClick = [this] { Open("frmquote"); };
  cmdModify.onClick = [this] { Open("FrmFF"); };
  cmdExch.onClick = [this] { Open("frmexch"); };
  cmdHistory.onClick = [this] { Open("FrmHistory"); };
  cmdReport.onClick = [this] { cmdReport_Click(); };
  cmdSettings.onClick = [this] { Open("FrmSettings"); };
  // The exercise's button below the settings button, the menu taller by one row.
  cmdExercise.caption = "Exercise";
  cmdExercise.geo = {255, kAboutTop, 2265, 405};
  cmdExercise.visible = !ctx_.exerciseInstructions.empty();
  if (cmdExercise.visible) geo.height += kExerciseRow;
  cmdExercise.onClick = [this] { cmdExercise_Click(); };
}

int FrmMain::AboutTop() const { return kAboutTop + (cmdExercise.visible ? kExerciseRow : 0); }

int FrmMain::HostTop() const { return kHostTop + (cmdExercise.visible ? kExerciseRow : 0); }

void FrmMain::cmdExercise_Click() {
  if (ctx_.exerciseInstructions.empty()) return;
  ctx_.desktop.MsgBox(ctx_.exerciseInstructions, mb::kInformation,
                      ctx_.exerciseTitle.empty() ? std::string("Exercise") : ctx_.exerciseTitle);
}

void FrmMain::cmdReport_Click() {
  ProblemReport report;
  report.version = VersionNumber();
  report.time = ctx_.env.NowText();
  if (ctx_.actions) {
    report.locator = ctx_.actions->SeenLocator();
    report.tapeFile = ctx_.actions->SessionTapeFile();
    report.host = ctx_.actions->HostKind();
  }
  if (!ctx_.env.historyFolder.empty() && !report.locator.empty())
    report.historyFile = HistoryFileFor(ctx_.env.historyFolder, report.locator);
  // The log each task window holds now, and the logs they saved to files.
  for (const char* window : {"FrmFF", "frmexch"}) {
    const Form* f = ctx_.forms.Existing(window);
    const Control* c = f ? f->Find("Text1") : nullptr;
    if (c && c->kind == ControlKind::TextBox)
      report.logs.emplace_back(std::string(window) + ".log", static_cast<const TextBox*>(c)->Text());
  }
  report.logFiles = {JoinPath(ctx_.env.workingDirectory, "kelmfare.log"), JoinPath(ctx_.env.logFolder, "exchange.log")};

  const std::string base = ctx_.env.historyFolder.empty() ? DefaultHistoryFolder() : ctx_.env.historyFolder;
  const std::string proposed = ProposedReportFolder(ReportsFolderBeside(base), ctx_.env.now());
  const std::string folder = ctx_.desktop.ChooseNewFolder("Save a problem report", proposed);
  if (folder.empty()) return;
  try {
    SaveProblemReport(folder, report);
  } catch (const RuntimeError& e) {
    ctx_.desktop.MsgBox("The problem report was not saved. " + e.description(), mb::kCritical, "Kelm Fare");
    return;
  }
  ctx_.desktop.MsgBox("The problem report was saved in " + Utf8ToCp1252(folder) + ".", mb::kInformation, "Kelm Fare");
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
  ctx.forms.Register("FrmSettings", [&ctx] { return std::make_unique<FrmSettings>(ctx); });
}

}  // namespace kf
