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

#include "app/frm_main.h"
#include "app/gui/gui_desktop.h"
#include "forms/view/form_view.h"
#include "training/training_host.h"

namespace {

// The real desktop, except that message boxes take their first button and are printed, and
// the end of the program is only noted.
class ShotDesktop : public kf::GuiDesktop {
 public:
  int MsgBox(const std::string& text, int code, const std::string& title) override {
    RefreshViews();
    std::cout << "  box: " << title << " | " << text << "\n";
    int n = 0;
    return kf::ButtonFromName(kf::ButtonsOf(code, n)[0]);
  }

 protected:
  void OnEndProgram() override { std::cout << "  the program ended\n"; }
};

class Session {
 public:
  explicit Session(const std::string& scenario) {
    env_.now = [] { return kf::DateTime{kf::Date{2026, 12, 12}, 10, 0, 0}; };
    env_.programFolder = env_.workingDirectory = env_.logFolder = QDir::tempPath().toStdString();
    env_.helpFile = "index.html";  // the windows offer Help as when the guide is installed
    kf::TrainingOptions options;
    if (!scenario.empty()) options.scenarioPath = std::string(KF_SCENARIO_DIR) + "/" + scenario;
    options.settingsFolder = QDir::tempPath().toStdString() + "/";
    options.answerDelayMs = 0;
    options.env = &env_;
    host_ = std::make_unique<kf::TrainingHost>(options);
    ctx_ = std::make_unique<kf::Context>(*host_, desktop_, env_);
    kf::RegisterForms(*ctx_);
    ctx_->forms.Show("FrmMain");
    Settle();
  }
  ~Session() {
    desktop_.DropViews();
    ctx_.reset();
  }
  kf::view::FormView& View(const std::string& form) { return *desktop_.ViewOf(*ctx_->forms.Get(form)); }
  void Click(const std::string& form, const char* control) {
    QWidget* w = View(form).WidgetFor(control);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) QTest::mouseClick(b, Qt::LeftButton);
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
  }
  {
    Session s("");
    s.Click("FrmMain", "cmdModify");
    s.Save("FrmFF", file("modify"));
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
  return 0;
}
