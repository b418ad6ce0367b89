/*
 * These tests drive a Qt FormView built over a model window that has one control of each kind, and
 * check that the two stay in step. The model's fields and event handlers live in SampleForm.
 * FormView shows them as widgets placed at the model's geometry, in the scale of 15 model units to
 * one pixel. Each test changes the model and then calls Refresh, or acts on a widget through QTest
 * and reads the model back. Errors and the end of the program are seen through the harness's fake
 * desktop and the view's end callback. The keyboard fixture also activates the window, so that
 * focus, Tab and access keys reach the widgets.
 */
#include "forms/view/form_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <memory>

#include "common/text.h"
#include "grid/view/grid_view.h"
#include "support/window_harness.h"

namespace kf::view {
namespace {

// A window with one control of each kind, wired as the program's windows wire theirs.
class SampleForm : public Form {
 public:
  // Every control is added in the member initialiser list, so each reference member is bound
  // before the constructor body sets captions, geometry and handlers.
  explicit SampleForm(Context& ctx)
      : Form(ctx, "frmSample", "Sample window"),
        cmdGo(Add<Button>("cmdGo")),
        cmdFail(Add<Button>("cmdFail")),
        chkPub(Add<CheckBox>("chkPub")),
        txtair(Add<TextBox>("txtair")),
        Text1(Add<TextBox>("Text1")),
        Label1(Add<Label>("Label1")),
        CboFF(Add<ComboBox>("CboFF")),
        Frame1(Add<Frame>("Frame1")),
        chkFC(Add<CheckBox>("chkFC")),
        Timer1(Add<Timer>("Timer1")),
        farFF(Add<GridControl>("farFF")) {
    // Model units: 6000 by 4500 shows as 400 by 300 pixels, and cmdGo's 150, 150, 1200, 375 as 10,
    // 10, 80, 25.
    geo = {0, 0, 6000, 4500};
    cmdGo.caption = "Go";
    cmdGo.geo = {150, 150, 1200, 375};
    // Each click also grows the window to 6000 units high, which is 400 pixels. This lets a test
    // see a model resize reach the view.
    cmdGo.onClick = [this] {
      ++clicks;
      Label1.caption = "Pressed " + std::to_string(clicks);
      Text1.SetText(Text1.Text() + "\r\nline " + std::to_string(clicks));
      geo.height = 6000;
    };
    cmdFail.caption = "Fail";
    cmdFail.geo = {1500, 150, 1200, 375};
    // Throws a run-time error, which the view must report in a message box.
    cmdFail.onClick = [] { throw RuntimeError(err::kObjectNotSet, "Object variable not set", "Sample"); };
    chkPub.caption = "Public fare only";
    chkPub.geo = {150, 600, 2000, 255};
    chkPub.onClick = [this] { Label1.caption = "pub " + std::to_string(chkPub.value); };
    txtair.geo = {150, 900, 1000, 285};
    txtair.fontName = "Verdana";
    // The key filter records every character it receives. It drops '#' by returning 0 and
    // upper-cases the rest, so typing "v#n" gives "VN".
    txtair.onKeyPress = [this](char c) -> char {
      keys += c;
      if (c == '#') return 0;
      return UCase(std::string(1, c))[0];
    };
    Text1.multiLine = true;
    // A locked, multi-line box becomes a read-only QPlainTextEdit.
    Text1.locked = true;
    Text1.geo = {3000, 900, 2800, 1200};
    Label1.geo = {150, 1300, 2000, 255};
    Label1.caption = "Select FF";
    CboFF.geo = {150, 1600, 1000, 315};
    // A fixed-pitch font name, so the combo's font reports fixedPitch.
    CboFF.fontName = "Courier New";
    CboFF.AddItem("FF1");
    CboFF.AddItem("FF2");
    CboFF.listIndex = 0;
    CboFF.onClick = [this] { Label1.caption = "chose " + CboFF.Text(); };
    Frame1.caption = "Get following information from old ticket";
    Frame1.geo = {150, 2000, 3000, 800};
    chkFC.caption = "FC";
    // Placed inside Frame1, so hiding the frame also hides this box.
    chkFC.container = "Frame1";
    chkFC.geo = {300, 2300, 800, 255};
    Timer1.interval = 400;
    // The timer starts stopped. The timer test starts it through the model.
    Timer1.enabled = false;
    farFF.geo = {150, 3000, 5000, 1200};
    // A grid of two columns and one row, which the Tab test walks cell by cell.
    farFF.grid.S().SetMaxCols(2);
    farFF.grid.S().SetMaxRows(1);
  }
  // Counts unloads and ends the program through the desktop. Closing the view must lead here.
  void Form_Unload() override {
    ++unloads;
    ctx_.desktop.EndProgram();
  }

  Button& cmdGo;
  Button& cmdFail;
  CheckBox& chkPub;
  TextBox& txtair;
  TextBox& Text1;
  Label& Label1;
  ComboBox& CboFF;
  Frame& Frame1;
  CheckBox& chkFC;
  Timer& Timer1;
  GridControl& farFF;
  int clicks = 0;
  int unloads = 0;
  std::string keys;
};

class FormViewTest : public ::testing::Test {
 protected:
  // The harness is declared before the form so that its context exists when the form is built from
  // it.
  test::WindowHarness harness{"{}"};
  test::FakeDesktop& desktop = harness.desktop;
  SampleForm form{harness.ctx()};
  int ended = 0;
  std::unique_ptr<FormView> view;

  void SetUp() override {
    // The end callback counts the times the view reports that the program ended.
    view = std::make_unique<FormView>(form, nullptr, [this] { ++ended; });
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }
  template <typename W>
  W* Widget(const char* name) {
    // Looks up the widget shown for a named control. A missing one, or one of the wrong kind,
    // gives nullptr and a failed expectation.
    auto* w = qobject_cast<W*>(view->WidgetFor(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
};

TEST_F(FormViewTest, ControlsStandAtTheirGeometryWithTheirTexts) {
  EXPECT_EQ(view->windowTitle(), "Sample window");
  // The designed size, and the status line below the controls.
  EXPECT_EQ(view->DesignedSize(), QSize(400, 300));
  // The status line sits below the designed area and adds its own height to the window.
  EXPECT_EQ(view->size(), QSize(400, 300 + view->StatusLine()->height()));
  EXPECT_EQ(view->StatusLine()->geometry().top(), 300);
  auto* go = Widget<QPushButton>("cmdGo");
  EXPECT_EQ(go->geometry(), QRect(10, 10, 80, 25));
  // Command buttons get an access letter; here the G of "Go".
  EXPECT_EQ(go->text(), "&Go");
  EXPECT_EQ(Widget<QCheckBox>("chkPub")->text(), "&Public fare only");
  EXPECT_EQ(Widget<QLabel>("Label1")->text(), "Select FF");
  EXPECT_EQ(Widget<QGroupBox>("Frame1")->title(), "Get following information from old ticket");
  EXPECT_TRUE(Widget<QPlainTextEdit>("Text1")->isReadOnly());
  EXPECT_FALSE(Widget<QLineEdit>("txtair")->isReadOnly());
  auto* combo = Widget<QComboBox>("CboFF");
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentText(), "FF1");
  EXPECT_TRUE(Widget<QWidget>("CboFF")->font().fixedPitch());
  EXPECT_NE(view->GridFor("farFF"), nullptr);
  // A timer has no widget. TimerFor gives its QTimer instead.
  EXPECT_EQ(view->WidgetFor("Timer1"), nullptr);
}

TEST_F(FormViewTest, ButtonClickRunsTheEventAndRefreshes) {
  QTest::mouseClick(Widget<QPushButton>("cmdGo"), Qt::LeftButton);
  EXPECT_EQ(form.clicks, 1);
  EXPECT_EQ(Widget<QLabel>("Label1")->text(), "Pressed 1");
  EXPECT_EQ(view->DesignedSize(), QSize(400, 400));  // the window resized by the model
  EXPECT_EQ(view->size(), QSize(400, 400 + view->StatusLine()->height()));
  auto* log = Widget<QPlainTextEdit>("Text1");
  // Text1 starts empty, so the first line is empty, and "\r\n" shows as a single newline.
  EXPECT_EQ(log->toPlainText(), "\nline 1");
  QTest::mouseClick(Widget<QPushButton>("cmdGo"), Qt::LeftButton);
  EXPECT_EQ(log->toPlainText(), "\nline 1\nline 2");

  // Disabled and hidden buttons follow the model.
  form.cmdGo.enabled = false;
  form.cmdFail.visible = false;
  view->Refresh();
  EXPECT_FALSE(Widget<QPushButton>("cmdGo")->isEnabled());
  EXPECT_FALSE(Widget<QPushButton>("cmdFail")->isVisible());
  // A click on the disabled button runs no event, so the count stays at 2.
  QTest::mouseClick(Widget<QPushButton>("cmdGo"), Qt::LeftButton);
  EXPECT_EQ(form.clicks, 2);
}

TEST_F(FormViewTest, ARunTimeErrorInAnEventIsReportedInAMessageBox) {
  QTest::mouseClick(Widget<QPushButton>("cmdFail"), Qt::LeftButton);
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].title, "Error");
  // The message is built from the error number and source, then a carriage return, then the
  // description.
  EXPECT_EQ(desktop.boxes[0].text, "Error # 91 was generated by Sample\rObject variable not set");
  // The error does not close the window.
  EXPECT_TRUE(view->isVisible());
}

TEST_F(FormViewTest, TypingGoesThroughTheKeyFilterCharacterByCharacter) {
  auto* box = Widget<QLineEdit>("txtair");
  QTest::keyClicks(box, "v#n");
  EXPECT_EQ(form.keys, "v#n");
  EXPECT_EQ(form.txtair.Text(), "VN");
  EXPECT_EQ(box->text(), "VN");
  // An edit made in the widget flows back into the model's text.
  QTest::keyClick(box, Qt::Key_Backspace);
  EXPECT_EQ(form.txtair.Text(), "V");
  // The program's own change shows in the box.
  form.txtair.SetText("USD");
  view->Refresh();
  EXPECT_EQ(box->text(), "USD");
  // A locked box takes no typing.
  form.txtair.locked = true;
  view->Refresh();
  // Once locked, the box ignores typed keys and the model keeps "USD".
  QTest::keyClicks(box, "x");
  EXPECT_EQ(form.txtair.Text(), "USD");
}

TEST_F(FormViewTest, CheckBoxAndComboBoxFireTheirClicks) {
  QTest::mouseClick(Widget<QCheckBox>("chkPub"), Qt::LeftButton);
  EXPECT_EQ(form.chkPub.value, 1);
  EXPECT_EQ(Widget<QLabel>("Label1")->text(), "pub 1");
  // The program's change shows.
  form.chkPub.value = 0;
  view->Refresh();
  EXPECT_FALSE(Widget<QCheckBox>("chkPub")->isChecked());

  auto* combo = Widget<QComboBox>("CboFF");
  combo->setFocus();
  // The Down key moves the selection to the second item and fires the combo's click, which writes
  // the label.
  QTest::keyClick(combo, Qt::Key_Down);
  EXPECT_EQ(form.CboFF.listIndex, 1);
  EXPECT_EQ(Widget<QLabel>("Label1")->text(), "chose FF2");
  form.CboFF.Clear();
  form.CboFF.AddItem("FF7");
  form.CboFF.listIndex = 0;
  view->Refresh();
  EXPECT_EQ(combo->count(), 1);
  EXPECT_EQ(combo->currentText(), "FF7");
}

TEST_F(FormViewTest, AHiddenFrameHidesTheControlsItHolds) {
  EXPECT_TRUE(Widget<QCheckBox>("chkFC")->isVisible());
  form.Frame1.visible = false;
  view->Refresh();
  EXPECT_FALSE(Widget<QGroupBox>("Frame1")->isVisible());
  EXPECT_FALSE(Widget<QCheckBox>("chkFC")->isVisible());
  form.Frame1.visible = true;
  form.chkFC.visible = false;
  view->Refresh();
  // A visible frame does not show a box that is hidden in its own right.
  EXPECT_FALSE(Widget<QCheckBox>("chkFC")->isVisible());
}

// A log shows its latest lines after each change, whether replaced or added to; a box read
// from the top (a preview, a history record) shows its first lines.
TEST_F(FormViewTest, LongTextShowsItsEndOrItsStartAsTheBoxAsks) {
  auto* box = Widget<QPlainTextEdit>("Text1");
  std::string text;
  // Sixty lines are more than the box can show, so the scroll bar has a range to test.
  for (int i = 1; i <= 60; ++i) text += "line " + std::to_string(i) + "\r\n";
  const struct {
    bool showEnd;
    const char* what;
  } cases[] = {{true, "a log"}, {false, "a text read from the top"}};
  for (const auto& c : cases) {
    form.Text1.showEnd = c.showEnd;
    form.Text1.SetText(text + c.what);
    view->Refresh();
    QScrollBar* bar = box->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << c.what;
    // A showEnd box is scrolled to the bottom and any other box to the top. The same holds again
    // after text is appended.
    EXPECT_EQ(bar->value(), c.showEnd ? bar->maximum() : 0) << c.what;
    form.Text1.SetText(form.Text1.Text() + "\r\nmore");
    view->Refresh();
    EXPECT_EQ(bar->value(), c.showEnd ? bar->maximum() : 0) << c.what << ", added to";
  }
}

TEST_F(FormViewTest, TimersFollowTheModel) {
  QTimer* t = view->TimerFor("Timer1");
  ASSERT_NE(t, nullptr);
  EXPECT_FALSE(t->isActive());
  form.Timer1.enabled = true;
  view->Refresh();
  EXPECT_TRUE(t->isActive());
  EXPECT_EQ(t->interval(), 400);
  // An interval of 0 stops the timer even though it is still enabled.
  form.Timer1.interval = 0;
  view->Refresh();
  EXPECT_FALSE(t->isActive());
}

TEST_F(FormViewTest, ClosingTheWindowUnloadsItAndEndsTheProgram) {
  view->close();
  EXPECT_EQ(form.unloads, 1);
  EXPECT_TRUE(desktop.ended);
  EXPECT_EQ(ended, 1);
}

TEST_F(FormViewTest, ModelMovesApplyAndAgentMovesAreKept) {
  form.geo.left = 1500;
  form.geo.top = 3000;
  view->Refresh();
  // Model position 1500, 3000 divided by 15 places the window at 100, 200 pixels.
  EXPECT_EQ(view->pos(), QPoint(100, 200));
  EXPECT_EQ(form.geo.top, 3000);
  view->move(120, 240);
  // A move by the user is written back: 120, 240 pixels times 15 give 1800, 3600.
  EXPECT_EQ(form.geo.left, 1800);
  EXPECT_EQ(form.geo.top, 3600);
}

// ---- Keyboard ------------------------------------------------------------------------------

class FormViewKeys : public FormViewTest {
 protected:
  void SetUp() override {
    FormViewTest::SetUp();
    // The window must be active before keys sent to the focused widget are delivered.
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
  }
  // The control that has the focus (a grid's table counts as its grid).
  std::string Focused() {
    QWidget* f = QApplication::focusWidget();
    // Walks up from the focused widget, so the grid's inner table reports the grid's name. An
    // unnamed widget gives "?" and its class name; no focus gives "none".
    for (QWidget* w = f; w; w = w->parentWidget())
      if (!w->objectName().isEmpty() && w != view.get() && view->WidgetFor(w->objectName().toStdString()) == w)
        return w->objectName().toStdString();
    return f ? std::string("?") + f->metaObject()->className() : std::string("none");
  }
  void Key(int key, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key), m);
    // Processes pending events so that focus changes land before the next check.
    QCoreApplication::processEvents();
  }
};

TEST_F(FormViewKeys, TabFollowsTheVisualOrderAndLeavesTheGridAtItsEnds) {
  // Both grid cells are filled, which gives the table two columns to move across.
  form.farFF.grid.S().At(1, 1).text = "A";
  form.farFF.grid.S().At(2, 1).text = "B";
  view->Refresh();
  Widget<QPushButton>("cmdGo")->setFocus(Qt::TabFocusReason);
  std::vector<std::string> order{Focused()};
  // Seven presses of Tab after the start give eight controls, the last being the grid.
  for (int i = 0; i < 7; ++i) {
    Key(Qt::Key_Tab);
    order.push_back(Focused());
  }
  // Top to bottom, left to right within a row of controls.
  EXPECT_EQ(order,
            (std::vector<std::string>{"cmdGo", "cmdFail", "chkPub", "txtair", "Text1", "CboFF", "chkFC", "farFF"}));
  QTableView* table = view->GridFor("farFF")->Table();
  // Tab into the grid lands on its first column.
  EXPECT_EQ(table->currentIndex().column(), 0);
  // Inside the grid Tab moves on, after the last cell it leaves the grid.
  Key(Qt::Key_Tab);
  EXPECT_EQ(Focused(), "farFF");
  EXPECT_EQ(table->currentIndex().column(), 1);
  // Ctrl+Tab keeps moving inside, wrapping round.
  Key(Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(Focused(), "farFF");
  EXPECT_EQ(table->currentIndex().column(), 0);
  Key(Qt::Key_Tab);
  // The first press moves from column 0 to column 1. The second leaves the last cell and wraps
  // round to cmdGo.
  Key(Qt::Key_Tab);
  EXPECT_EQ(Focused(), "cmdGo");
  // Shift+Tab comes back into the grid and leaves it before its first cell.
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Focused(), "farFF");
  table->setCurrentIndex(table->model()->index(0, 0));
  // From the first cell, Shift+Tab leaves the grid for chkFC, the control before it.
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(Focused(), "chkFC");
}

// A read-only box (a log, a preview) is reached by Tab, and its text is selected and copied
// from the keyboard; typing never changes it.
TEST_F(FormViewKeys, ReadOnlyBoxIsSelectedAndCopiedFromTheKeyboard) {
  form.Text1.SetText("FBUFB1/YLOWX\r\nFBF");
  view->Refresh();
  Widget<QLineEdit>("txtair")->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Tab);
  ASSERT_EQ(Focused(), "Text1");
  QApplication::clipboard()->clear();
  Key(Qt::Key_A, Qt::ControlModifier);
  Key(Qt::Key_C, Qt::ControlModifier);
  // The "\r\n" in the model is copied as a plain newline.
  EXPECT_EQ(QApplication::clipboard()->text(), QString("FBUFB1/YLOWX\nFBF"));
  Key(Qt::Key_X);
  Key(Qt::Key_Delete);
  EXPECT_EQ(form.Text1.Text(), "FBUFB1/YLOWX\r\nFBF");
}

// Check boxes get access letters too, after the command buttons: "FC" cannot take the F of
// "Fail" and takes its C. Alt and the letter ticks the box as a click does, and unticks it.
TEST_F(FormViewKeys, AltAndACheckBoxsLetterTicksIt) {
  const struct {
    const char* box;
    const char* text;
    Qt::Key key;
    const char* label;  // what the box's click handler shows (empty: none)
  } cases[] = {{"chkPub", "&Public fare only", Qt::Key_P, "pub 1"}, {"chkFC", "F&C", Qt::Key_C, ""}};
  // cmdFail keeps F, so chkFC must take its C.
  EXPECT_EQ(Widget<QPushButton>("cmdFail")->text(), "&Fail");
  for (const auto& c : cases) {
    auto* box = Widget<QCheckBox>(c.box);
    EXPECT_EQ(box->text(), c.text);
    Widget<QPushButton>("cmdGo")->setFocus(Qt::TabFocusReason);
    // The box shows itself pressed for a moment, then clicks.
    Key(c.key, Qt::AltModifier);
    // The press shows for a moment before the click, so the tick is awaited for up to 2000 ms.
    EXPECT_TRUE(QTest::qWaitFor([box] { return box->isChecked(); }, 2000)) << c.box;
    if (*c.label) {
      EXPECT_EQ(form.Label1.caption, c.label);
    }
    Key(c.key, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([box] { return !box->isChecked(); }, 2000)) << c.box;
  }
  EXPECT_EQ(form.chkPub.value, 0);
  // The Alt keys ticked and unticked chkPub, leaving it at 0. cmdGo, which had the focus, was
  // never pressed.
  EXPECT_EQ(form.clicks, 0);
}

TEST_F(FormViewKeys, ReturnPressesTheFocusedButtonAndTheDefaultButtonFromATextBox) {
  auto* go = Widget<QPushButton>("cmdGo");
  go->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Return);
  EXPECT_EQ(form.clicks, 1);
  // The keypad Enter presses the focused button just as Return does.
  Key(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(form.clicks, 2);
  // Return in a text box: the window's default button when it has one.
  Widget<QLineEdit>("txtair")->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Return);
  // With no default button set, Return in a text box presses nothing.
  EXPECT_EQ(form.clicks, 2);
  form.defaultButton = "cmdGo";
  Key(Qt::Key_Return);
  EXPECT_EQ(form.clicks, 3);
  // Not while the button is disabled.
  form.cmdGo.enabled = false;
  view->Refresh();
  Key(Qt::Key_Return);
  EXPECT_EQ(form.clicks, 3);
}

TEST_F(FormViewKeys, CommandButtonsGetDistinctAccessLetters) {
  form.cmdFail.caption = "Go & fail";  // a word start already taken, and an ampersand
  view->Refresh();
  EXPECT_EQ(Widget<QPushButton>("cmdGo")->text(), "&Go");
  // The G is already taken by cmdGo, so the f of "fail" is used. The literal ampersand is doubled
  // so that it shows as text.
  EXPECT_EQ(Widget<QPushButton>("cmdFail")->text(), "Go && &fail");
  EXPECT_EQ(Widget<QPushButton>("cmdGo")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_G));
  EXPECT_EQ(Widget<QPushButton>("cmdFail")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F));
}

}  // namespace
}  // namespace kf::view
