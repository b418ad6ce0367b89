// Takes the user guide's screenshots (doc/guide/images/*.png) on the training host: starts the
// windows as the program does, drives them through their widgets and saves each window's image.
//   cmake --build build --target kelmfare_guide_shots && build/kelmfare_guide_shots doc/guide/images
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/frm_main.h"
#include "app/gui/gui_desktop.h"
#include "forms/controls.h"
#include "forms/view/form_view.h"
#include "grid/view/grid_view.h"
#include "history/recording_host.h"
#include "training/training_host.h"

namespace {

// The real desktop, except that message boxes take their default button and are printed, and
// the end of the program is only noted.
class ShotDesktop : public kf::GuiDesktop {
 public:
  ShotDesktop() {
    AboutInfo about;
    about.host = "training host, bundled default booking";
    SetAbout(about);
  }
  int MsgBox(const std::string& text, int code, const std::string& title) override {
    RefreshViews();
    std::cout << "  box: " << title << " | " << text << "\n";
    return kf::DefaultButton(code);
  }

 protected:
  void OnEndProgram() override { std::cout << "  the program ended\n"; }
};

class Session {
 public:
  // historyFolder: where the session keeps its fare history ("" for none).
  explicit Session(const std::string& scenario, const std::string& historyFolder = "") {
    env_.now = [] { return kf::DateTime{kf::Date{2026, 12, 12}, 10, 0, 0}; };
    env_.programFolder = env_.workingDirectory = env_.logFolder = QDir::tempPath().toStdString();
    env_.helpFile = "index.html";        // the windows offer Help as when the guide is installed
    env_.historyFolder = historyFolder;  // never the user's own history
    kf::TrainingOptions options;
    if (!scenario.empty()) options.scenarioPath = std::string(KF_SCENARIO_DIR) + "/" + scenario;
    options.settingsFolder = QDir::tempPath().toStdString() + "/";
    options.answerDelayMs = 0;
    options.env = &env_;
    host_ = std::make_unique<kf::TrainingHost>(options);
    kf::RecorderOptions r;
    r.historyFolder = historyFolder;
    r.hostKind = "training";
    r.version = kf::VersionNumber();
    r.now = env_.now;
    recorder_ = std::make_unique<kf::RecordingHost>(*host_, r);
    ctx_ = std::make_unique<kf::Context>(*recorder_, desktop_, env_);
    ctx_->actions = recorder_.get();
    kf::RegisterForms(*ctx_);
    ctx_->forms.Show("FrmMain");
    Settle();
  }
  ~Session() {
    desktop_.DropViews();
    ctx_.reset();
  }
  kf::view::FormView& View(const std::string& form) { return *desktop_.ViewOf(*ctx_->forms.Get(form)); }
  kf::Context& Ctx() { return *ctx_; }
  void Click(const std::string& form, const char* control) {
    QWidget* w = View(form).WidgetFor(control);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QTest::mouseClick(b, Qt::LeftButton);
    Settle();
  }
  // Types into a cell of the grid's shown sheet, as the agent does.
  void Edit(const std::string& form, const char* grid, int col, int row, const std::string& text) {
    auto* g = static_cast<kf::GridControl*>(ctx_->forms.Get(form)->Find(grid));
    View(form).Run([g, col, row, &text] { g->grid.AgentEdit(col, row, text); });
    Settle();
  }
  // The agent enlarges the window by dx, dy pixels.
  void Enlarge(const std::string& form, int dx, int dy) {
    kf::view::FormView& v = View(form);
    v.resize(v.size() + QSize(dx, dy));
    Settle();
  }
  // The agent moves to a cell of the grid (column and row as the grid counts them).
  void GoToCell(const std::string& form, const char* grid, int col, int row) {
    kf::view::GridView* g = View(form).GridFor(grid);
    g->Table()->setFocus();
    g->Table()->setCurrentIndex(g->IndexOf(col, row));
    Settle();
  }
  void Save(const std::string& form, const QString& file) {
    Settle();
    if (!View(form).grab().save(file)) std::cerr << "could not write " << file.toStdString() << "\n";
    std::cout << file.toStdString() << "\n";
  }

 private:
  static void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }
  kf::Environment env_ = kf::Environment::System();
  ShotDesktop desktop_;
  std::unique_ptr<kf::TrainingHost> host_;
  std::unique_ptr<kf::RecordingHost> recorder_;
  std::unique_ptr<kf::Context> ctx_;
};

}  // namespace

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  auto file = [&out](const char* name) { return out + "/" + name + ".png"; };
  {
    Session s("");
    s.Save("FrmMain", file("main-menu"));
    s.Click("FrmMain", "cmdExch");
    s.Save("frmexch", file("exchange"));
    s.Click("frmexch", "chkALL");
    s.Click("frmexch", "CmdRET");
    s.Save("frmexch", file("exchange-sheet"));
    // Enlarged, on the fare calculation: wider columns, a taller log, the whole text below.
    s.Enlarge("frmexch", 260, 160);
    s.GoToCell("frmexch", "farTicket", 2, 6);
    s.Save("frmexch", file("exchange-enlarged"));
  }
  {
    Session s("");
    s.Click("FrmMain", "cmdModify");
    s.Save("FrmFF", file("modify"));
    // A fare basis changed, the window enlarged: the detail line shows the value when loaded.
    s.Edit("FrmFF", "farFF", 7, 2, "YHIGH");
    s.Enlarge("FrmFF", 220, 120);
    s.GoToCell("FrmFF", "farFF", 7, 2);
    s.Save("FrmFF", file("modify-enlarged"));
  }
  {
    // The Settings window as an agent sees it, naming the usual file (nothing is written).
    Session s("");
    s.Ctx().agencySettingsFile = "/home/agent/.config/kelmfare/kelmfare.ini";
    s.Click("FrmMain", "cmdSettings");
    s.Save("FrmSettings", file("settings"));
  }
  {
    // The fare checks in the entry preview: a fare entered with a wrong total, one change made.
    Session s("farecheck.json");
    s.Click("FrmMain", "cmdModify");
    s.Edit("FrmFF", "farFF", 11, 2, "23K");
    s.Click("FrmFF", "chkPreview");
    s.Save("FrmFF", file("fare-check"));
  }
  {
    Session s("");
    s.Click("FrmMain", "cmdQuote");
    s.Save("frmquote", file("quote"));
  }
  {
    Session s("quoteoptions.json");
    s.Click("FrmMain", "cmdQuote");
    s.Click("frmquote", "CmdQuote");
    s.Save("frmquote", file("quote-options"));
  }
  {
    // The History window on a modify-fare save made just before, kept in a folder of its own.
    const QString history = QDir::tempPath() + "/kelmfare_guide_history";
    QDir(history).removeRecursively();
    {
      Session s("", history.toStdString());
      s.Click("FrmMain", "cmdModify");
      s.Edit("FrmFF", "farFF", 7, 2, "YLOWX");
      s.Click("FrmFF", "CmdSave");
    }
    {
      Session s("", history.toStdString());
      s.Click("FrmMain", "cmdHistory");
      s.Save("FrmHistory", file("history"));
    }
    QDir(history).removeRecursively();
  }
  return 0;
}
