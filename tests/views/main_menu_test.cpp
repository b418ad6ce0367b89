#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <memory>

#include "app/frm_main.h"
#include "app/gui/gui_desktop.h"
#include "common/view/view_support.h"
#include "forms/view/form_view.h"
#include "support/gui_program.h"

namespace kf {
namespace {

// The real desktop, except that message boxes are answered without a dialog and the end of
// the program is recorded instead of ending the test.
class TestGuiDesktop : public GuiDesktop {
 public:
  std::vector<test::ShownBox> boxes;
  bool ended = false;
  int endedInEvent = 0;
  int MsgBox(const std::string& text, int code, const std::string& title) override {
    int answer = DefaultButton(code);
    boxes.push_back({text, code, title, answer});
    return answer;
  }

 protected:
  void OnEndProgram() override { ended = true; }
  void ProgramEndedInEvent() override { ++endedInEvent; }
};

struct MenuCase {
  const char* button;
  const char* caption;
  const char* window;
  const char* windowCaption;
};

class MainMenuTest : public ::testing::TestWithParam<MenuCase> {
 protected:
  TestGuiDesktop desktop;  // outlives the harness's context
  // The training host with its bundled booking answers whatever each window sends on load.
  test::WindowHarness harness;
  Context* ctx = nullptr;

  void SetUp() override {
    test::HarnessOptions o = test::GuiOptions(desktop);
    o.idle = [this] { desktop.Idle(); };
    ctx = &test::StartAtMainMenu(harness, "", o);
  }
  void TearDown() override { test::CloseProgram(harness, desktop); }
  view::FormView* View(const std::string& name) {
    Form* f = ctx->forms.Get(name);
    return f ? desktop.ViewOf(*f) : nullptr;
  }
  std::vector<std::string> VisibleViews() {
    std::vector<std::string> names;
    for (const char* n : {"FrmMain", "frmquote", "FrmFF", "frmexch", "FrmHistory", "FrmSettings"})
      if (view::FormView* v = View(n); v && v->isVisible()) names.push_back(n);
    return names;
  }
};

TEST_F(MainMenuTest, MenuShowsTheTaskButtonsAndHistoryWithTheirCaptions) {
  view::FormView* menu = View("FrmMain");
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(menu->windowTitle(), "Kelm Fare");
  EXPECT_EQ(menu->DesignedSize(), QSize(188, view::TwipsToPx(FrmMain::kHeight)));
  struct {
    const char* name;
    const char* caption;
    QRect geometry;
  } buttons[] = {{"cmdQuote", "&Quote fare", QRect(32, 16, 121, 33)},
                 {"cmdModify", "&Modify fare", QRect(32, 68, 121, 33)},
                 {"cmdExch", "&Exchange", QRect(32, 120, 121, 33)},
                 {"cmdHistory", "&History", QRect(17, 168, 151, 27)},
                 {"cmdReport", "&Save a problem report", QRect(17, 202, 151, 27)},
                 {"cmdSettings", "Se&ttings", QRect(17, 236, 151, 27)}};
  for (const auto& b : buttons) {
    auto* w = qobject_cast<QPushButton*>(menu->WidgetFor(b.name));
    ASSERT_NE(w, nullptr) << b.name;
    EXPECT_EQ(w->text(), b.caption);
    EXPECT_EQ(w->geometry(), b.geometry) << b.name;
    EXPECT_TRUE(w->isVisible() && w->isEnabled()) << b.name;
  }
  // The activation placed the menu above the middle of the screen.
  QCoreApplication::processEvents();
  int screenTwips = desktop.ScreenHeightTwips();
  EXPECT_EQ(ctx->forms.Get("FrmMain")->geo.top, static_cast<int>(screenTwips / 2.0 - 2.0 * (FrmMain::kHeight / 3.0)));
  EXPECT_EQ(menu->pos().y(), view::TwipsToPx(ctx->forms.Get("FrmMain")->geo.top));
}

TEST_P(MainMenuTest, PressingAButtonShowsExactlyItsWindowAndHidesTheMenu) {
  const MenuCase& c = GetParam();
  view::FormView* menu = View("FrmMain");
  ASSERT_NE(menu, nullptr);
  auto* button = qobject_cast<QPushButton*>(menu->WidgetFor(c.button));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text().remove('&'), c.caption);  // with its access letter
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_FALSE(desktop.ended);
  for (const auto& b : desktop.boxes) ADD_FAILURE() << "message box " << b.title << ": " << b.text;
  EXPECT_EQ(VisibleViews(), std::vector<std::string>{c.window});
  EXPECT_EQ(View(c.window)->windowTitle(), c.windowCaption);
  EXPECT_FALSE(menu->isVisible());
}

INSTANTIATE_TEST_SUITE_P(Buttons, MainMenuTest,
                         ::testing::Values(MenuCase{"cmdQuote", "Quote fare", "frmquote", "Kelm fare quote"},
                                           MenuCase{"cmdModify", "Modify fare", "FrmFF", "Kelm Fare Modify"},
                                           MenuCase{"cmdExch", "Exchange", "frmexch", "Kelm Exchange"},
                                           MenuCase{"cmdHistory", "History", "FrmHistory", "Kelm Fare History"},
                                           MenuCase{"cmdSettings", "Settings", "FrmSettings", "Kelm Fare Settings"}),
                         [](const auto& info) { return std::string(info.param.button); });

// The Settings window from the keyboard alone: Alt+T on the menu opens it, the labels' letters
// reach their boxes, Escape returns to the menu without saving, Return in a text box saves and
// returns.
TEST_F(MainMenuTest, SettingsFromTheKeyboard) {
  auto activate = [](view::FormView* v) {
    v->activateWindow();
    return QTest::qWaitForWindowActive(v);
  };
  view::FormView* menu = View("FrmMain");
  ASSERT_TRUE(activate(menu));
  QTest::keyClick(menu, Qt::Key_T, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([this] { return VisibleViews() == std::vector<std::string>{"FrmSettings"}; }, 2000));
  view::FormView* settings = View("FrmSettings");
  ASSERT_TRUE(activate(settings));
  auto* name = qobject_cast<QLineEdit*>(settings->WidgetFor("txtReceivedFrom"));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->text(), "sordane");
  name->setFocus(Qt::TabFocusReason);
  QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(name, "jones");
  QTest::keyClick(settings, Qt::Key_Escape);
  EXPECT_EQ(VisibleViews(), std::vector<std::string>{"FrmMain"});
  EXPECT_EQ(ctx->agency.receivedFrom, "sordane");

  ASSERT_TRUE(activate(menu));
  QTest::keyClick(menu, Qt::Key_T, Qt::AltModifier);
  ASSERT_TRUE(QTest::qWaitFor([this] { return VisibleViews() == std::vector<std::string>{"FrmSettings"}; }, 2000));
  ASSERT_TRUE(activate(settings));
  EXPECT_EQ(name->text(), "sordane");  // the settings in use, not what was typed and left
  // Each label's letter takes the agent to its box.
  QTest::keyClick(settings, Qt::Key_Q, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), settings->WidgetFor("txtQueue"));
  QTest::keyClick(settings, Qt::Key_R, Qt::AltModifier);
  EXPECT_EQ(QApplication::focusWidget(), name);
  QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(name, "jones");
  QTest::keyClick(name, Qt::Key_Return);
  EXPECT_EQ(VisibleViews(), std::vector<std::string>{"FrmMain"});
  EXPECT_EQ(ctx->agency.ReceivedFromEntry(), "r.jones");
  for (const auto& b : desktop.boxes) ADD_FAILURE() << "message box " << b.title << ": " << b.text;
}

// The message box answers with the buttons of its code; the first button is the default.
TEST(GuiMessageBox, ButtonsAndIconFollowTheCode) {
  struct Case {
    int code;
    QMessageBox::Icon icon;
    std::vector<QMessageBox::StandardButton> buttons;
    QMessageBox::StandardButton press;
    int result;
  } cases[] = {
      {0, QMessageBox::NoIcon, {QMessageBox::Ok}, QMessageBox::Ok, vbOK},
      {16, QMessageBox::Critical, {QMessageBox::Ok}, QMessageBox::Ok, vbOK},
      {17, QMessageBox::Critical, {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel, vbCancel},
      {21, QMessageBox::Critical, {QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Retry, vbRetry},
      {32, QMessageBox::Question, {QMessageBox::Ok}, QMessageBox::Ok, vbOK},
      {36, QMessageBox::Question, {QMessageBox::Yes, QMessageBox::No}, QMessageBox::No, vbNo},
      {48, QMessageBox::Warning, {QMessageBox::Ok}, QMessageBox::Ok, vbOK},
      {49, QMessageBox::Warning, {QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel, vbCancel},
      {50,
       QMessageBox::Warning,
       {QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore},
       QMessageBox::Ignore,
       vbIgnore},
      {64, QMessageBox::Information, {QMessageBox::Ok}, QMessageBox::Ok, vbOK},
  };
  for (const Case& c : cases) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(box->icon(), c.icon) << c.code;
      EXPECT_EQ(box->windowTitle(), "Title");
      EXPECT_EQ(box->text(), "first\nsecond");
      ASSERT_EQ(box->buttons().size(), static_cast<qsizetype>(c.buttons.size())) << c.code;
      for (auto b : c.buttons) EXPECT_NE(box->button(b), nullptr) << c.code;
      EXPECT_EQ(box->defaultButton(), box->button(c.buttons[0])) << c.code;
      box->button(c.press)->click();
    });
    EXPECT_EQ(GuiDesktop::ShowMessageBox(nullptr, "first\rsecond", c.code, "Title"), c.result) << c.code;
    EXPECT_TRUE(seen) << c.code;
  }
}

// Escape closes every box with its way out, the answer that changes nothing: Cancel, No, or of
// Abort, Retry and Ignore the Retry that goes back to the window. The default button is the
// first, or the second when the code asks for it (a question whose safe answer is No).
TEST(GuiMessageBox, EscapeAnswersWithTheWayOutAndTheDefaultFollowsTheCode) {
  struct Case {
    int code;
    int escaped;
    QMessageBox::StandardButton byDefault;
  } cases[] = {
      {mb::kOk, vbOK, QMessageBox::Ok},
      {mb::kOkCancelCritical, vbCancel, QMessageBox::Ok},
      {mb::kRetryCancelCritical, vbCancel, QMessageBox::Retry},
      {mb::kYesNoQuestion, vbNo, QMessageBox::Yes},
      {mb::kYesNoQuestion + mb::kDefaultButton2, vbNo, QMessageBox::No},
      {mb::kAbortRetryIgnoreExclamation, vbRetry, QMessageBox::Abort},
      {mb::kInformation, vbOK, QMessageBox::Ok},
  };
  for (const Case& c : cases) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr) << c.code;
      seen = true;
      EXPECT_EQ(box->defaultButton(), box->button(c.byDefault)) << c.code;
      QTest::keyClick(box, Qt::Key_Escape);
      // A box Escape did not close is closed here, so that the test goes on (and fails).
      if (box->isVisible()) box->defaultButton()->click();
    });
    EXPECT_EQ(GuiDesktop::ShowMessageBox(nullptr, "Sure?", c.code, "Kelm Fare"), c.escaped) << c.code;
    EXPECT_TRUE(seen) << c.code;
  }
}

}  // namespace
}  // namespace kf
