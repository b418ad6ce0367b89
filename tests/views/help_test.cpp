// Help and About in the real views: F1 opens the user guide at the window's section, the
// exchange's Help button opens it too, Save log says where it wrote, and the main menu's
// About box names the version, the host and the folders. The desktop's browser is faked: it
// records the URLs it is asked to open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "app/gui/gui_desktop.h"
#include "forms/view/form_view.h"
#include "support/gui_program.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

class BrowserFakeDesktop : public GuiDesktop {
 public:
  std::vector<QUrl> opened;
  std::vector<test::ShownBox> boxes;
  bool browserWorks = true;

  int MsgBox(const std::string& text, int code, const std::string& title) override {
    int answer = DefaultButton(code);
    boxes.push_back({text, code, title, answer});
    return answer;
  }
  // The agent takes the proposed folder.
  std::string ChooseNewFolder(const std::string&, const std::string& proposed) override { return proposed; }

 protected:
  bool OpenUrl(const QUrl& url) override {
    opened.push_back(url);
    return browserWorks;
  }
  void OnEndProgram() override {}
};

class HelpTest : public ::testing::Test {
 protected:
  BrowserFakeDesktop desktop;  // outlives the harness's context
  test::WindowHarness harness;
  fs::path folder = harness.folder.path();
  std::string guide;
  Context* ctx = nullptr;

  void SetUp() override {
    fs::create_directories(folder / "guide");
    guide = (folder / "guide" / "index.html").string();
    std::ofstream(guide) << "<html></html>";
    desktop.SetGuide(guide);
    test::HarnessOptions o = test::GuiOptions(desktop);
    o.helpFile = guide;
    ctx = &test::StartAtMainMenu(harness, "", o);
  }
  void TearDown() override { test::CloseProgram(harness, desktop); }
  view::FormView* Show(const std::string& name) {
    ctx->forms.Show(name);
    view::FormView* v = desktop.ViewOf(*ctx->forms.Get(name));
    if (v) {
      v->activateWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(v)) << name;
    }
    return v;
  }
  QUrl GuideAt(const char* section) const {
    QUrl url = QUrl::fromLocalFile(QString::fromStdString(guide));
    url.setFragment(QString::fromLatin1(section));
    return url;
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : desktop.boxes) out.push_back(b.title + " | " + b.text);
    return out;
  }
};

TEST_F(HelpTest, F1OpensTheGuideAtTheWindowsSection) {
  struct {
    const char* window;
    const char* section;
  } cases[] = {{"FrmMain", "main-menu"}, {"frmquote", "quote"},     {"FrmFF", "modify"},
               {"frmexch", "exchange"},  {"FrmHistory", "history"}, {"FrmSettings", "settings"}};
  for (const auto& c : cases) {
    view::FormView* v = Show(c.window);
    ASSERT_NE(v, nullptr) << c.window;
    desktop.opened.clear();
    QTest::keyClick(v, Qt::Key_F1);
    EXPECT_EQ(desktop.opened, std::vector<QUrl>{GuideAt(c.section)}) << c.window;
  }
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

// The main menu is hidden while a task window is open: Ctrl+Shift+R saves the report there.
TEST_F(HelpTest, CtrlShiftRSavesAProblemReportFromATaskWindow) {
  ::setenv("KELMFARE_HISTORY_DIR", (folder / "history").c_str(), 1);
  view::FormView* v = Show("FrmFF");
  ASSERT_NE(v, nullptr);
  QTest::keyClick(v, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
  ::unsetenv("KELMFARE_HISTORY_DIR");
  const fs::path report = folder / "reports" / "kelmfare-report-20261212-100000";
  EXPECT_TRUE(fs::exists(report / "version.txt"));
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Kelm Fare | The problem report was saved in " + report.string() + "."});
}

// The report dialog opens in the reports folder, made when missing; the agent's Save takes
// the proposed name there (not in the working folder).
TEST_F(HelpTest, ReportDialogOpensInTheReportsFolderEvenBeforeItExists) {
  const fs::path reports = folder / "reports";
  const std::string proposed = (reports / "kelmfare-report-20261212-100000").string();
  QString shownIn;
  QTimer answer;  // the agent, once the dialog is up
  answer.setInterval(10);
  QObject::connect(&answer, &QTimer::timeout, [&shownIn, &answer] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    answer.stop();
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      shownIn = dialog->directory().absolutePath();
      static_cast<QDialog*>(dialog)->accept();  // the agent presses Save
    } else {
      modal->close();
    }
  });
  answer.start();
  const std::string chosen = desktop.GuiDesktop::ChooseNewFolder("Save a problem report", proposed);
  EXPECT_EQ(QDir::toNativeSeparators(shownIn).toStdString(), reports.string());
  EXPECT_EQ(chosen, proposed);
  EXPECT_TRUE(fs::is_directory(reports));
}

TEST_F(HelpTest, ExchangeHelpButtonOpensTheGuideAtTheExchange) {
  view::FormView* v = Show("frmexch");
  ASSERT_NE(v, nullptr);
  auto* help = qobject_cast<QPushButton*>(v->WidgetFor("Command2"));
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->text(), "&Help");  // with its access letter
  EXPECT_TRUE(help->isVisible());
  QTest::mouseClick(help, Qt::LeftButton);
  EXPECT_EQ(desktop.opened, std::vector<QUrl>{GuideAt("exchange")});
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

// Without a web browser, F1 and the exchange's Help button both open the guide in the program's
// own window, at the window's section; a missing guide is said in one text.
TEST_F(HelpTest, WithoutABrowserTheGuideOpensInAWindowOfItsOwn) {
  desktop.browserWorks = false;
  struct {
    const char* window;
    const char* section;
    bool button;
  } cases[] = {{"FrmMain", "main-menu", false}, {"FrmFF", "modify", false}, {"frmexch", "exchange", true}};
  for (const auto& c : cases) {
    view::FormView* v = Show(c.window);
    ASSERT_NE(v, nullptr) << c.window;
    desktop.opened.clear();
    if (c.button)
      QTest::mouseClick(qobject_cast<QPushButton*>(v->WidgetFor("Command2")), Qt::LeftButton);
    else
      QTest::keyClick(v, Qt::Key_F1);
    EXPECT_EQ(desktop.opened, std::vector<QUrl>{GuideAt(c.section)}) << c.window;  // the browser was tried
    QWidget* own = desktop.GuideWindow();
    ASSERT_NE(own, nullptr) << c.window;
    EXPECT_TRUE(own->isVisible()) << c.window;
    auto* browser = own->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->source(), GuideAt(c.section)) << c.window;
    own->close();
  }
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  fs::remove(guide);
  view::FormView* menu = Show("FrmMain");
  QTest::keyClick(menu, Qt::Key_F1);
  view::FormView* exch = Show("frmexch");
  QTest::mouseClick(qobject_cast<QPushButton*>(exch->WidgetFor("Command2")), Qt::LeftButton);
  const std::string missing = "Kelm Fare help | The user guide was not found at " + guide + ".";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{missing, missing}));
}

TEST_F(HelpTest, SaveLogSaysWhereItWrote) {
  struct {
    const char* window;
    const char* file;
  } cases[] = {{"frmexch", "exchange.log"}, {"FrmFF", "kelmfare.log"}};
  for (const auto& c : cases) {
    view::FormView* v = Show(c.window);
    ASSERT_NE(v, nullptr) << c.window;
    desktop.boxes.clear();
    QTest::mouseClick(qobject_cast<QPushButton*>(v->WidgetFor("cmdlog")), Qt::LeftButton);
    const std::string path = (folder / c.file).string();
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Save log | The log was saved to " + path + "."}) << c.window;
  }
}

TEST_F(HelpTest, AboutBoxNamesVersionHostAndFolders) {
  GuiDesktop::AboutInfo about;
  about.version = "9.8.7";
  about.host = "training host, scenario /opt/kf/default.json";
  about.folders = {{"Settings (dat32com.ini)", "/home/a/.config/kelmfare/"}, {"Logs", "/home/a/logs"}};
  desktop.SetAbout(about);
  view::FormView* menu = Show("FrmMain");
  auto* button = menu->findChild<QPushButton*>("cmdAbout");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  // Below the three task buttons, inside the menu.
  EXPECT_GE(button->geometry().top(), menu->WidgetFor("cmdExch")->geometry().bottom());
  EXPECT_LE(button->geometry().bottom(), menu->height());
  QTest::mouseClick(button, Qt::LeftButton);
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].title, "About Kelm Fare");
  EXPECT_EQ(desktop.boxes[0].code, mb::kInformation);
  const std::string& text = desktop.boxes[0].text;
  for (const char* part : {"Kelm Fare 9.8.7", "Host: training host, scenario /opt/kf/default.json",
                           "Settings (dat32com.ini): /home/a/.config/kelmfare/", "Logs: /home/a/logs"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // The menu stays as it was: no task window opened.
  EXPECT_TRUE(menu->isVisible());
}

}  // namespace
}  // namespace kf
