// The three task windows on the training host, driven through their real Qt views: mouse and
// keyboard on the window's widgets and on the grid views, then the widgets and models checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "app/gui/gui_desktop.h"
#include "common/number.h"
#include "common/view/view_support.h"
#include "exchange/frmexch.h"
#include "farefile/frmff.h"
#include "forms/view/form_view.h"
#include "grid/view/grid_view.h"
#include "quote/frmquote.h"
#include "support/gui_program.h"
#include "support/host_wrapper.h"
#include "support/window_harness.h"
#include "training/training_host.h"

namespace kf {
namespace {

// The real desktop, except that message boxes are answered from a queue (else with their
// default button) without a dialog, and the end of the program is recorded.
class QueueGuiDesktop : public GuiDesktop {
 public:
  std::deque<int> answers;
  std::vector<test::ShownBox> boxes;
  std::function<void()> onBox;   // runs while a box would be on screen
  std::function<void()> onIdle;  // runs while the host keeps an answer back
  bool ended = false;

  // Shows real message boxes, each closed with Enter once it is up, instead of answering them.
  bool realBoxes = false;

  int MsgBox(const std::string& text, int code, const std::string& title) override {
    if (realBoxes) {
      QTimer::singleShot(0, [] {
        if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key_Return);
      });
      const int answer = GuiDesktop::MsgBox(text, code, title);
      boxes.push_back({text, code, title, answer});
      return answer;
    }
    // The windows show what the event did so far, as before a real box.
    RefreshViews();
    if (onBox) onBox();
    int answer = 0;
    if (!answers.empty()) {
      answer = answers.front();
      answers.pop_front();
    } else {
      answer = DefaultButton(code);
    }
    boxes.push_back({text, code, title, answer});
    return answer;
  }
  // Repaints on every call rather than every 40 ms, so that a test sees the windows as they
  // stand during each host call.
  void Idle() override {
    RefreshViews();
    GuiDesktop::Idle();
    if (onIdle) onIdle();
  }
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : boxes) out.push_back(b.title + " | " + b.text);
    return out;
  }

 protected:
  void OnEndProgram() override { ended = true; }
};

// The host as the windows reach it: while `held`, each call waits (calling the desktop's
// Idle, as a slow host does) until the test lets it go. Records the terminal entries.
class HeldHost : public test::HostWrapper {
 public:
  HeldHost(HostFactory& inner, std::function<void()> idle) : HostWrapper(inner), idle_(std::move(idle)) {}
  bool held = false;
  std::vector<std::string> entries;

 protected:
  bool BeforeEntry(const std::string& text) override {
    entries.push_back(text);
    Hold();
    return false;
  }
  void BeforeRequest(const std::string&) override { Hold(); }

 private:
  void Hold() {
    // Never longer than 5 s, should the test forget to let go.
    for (int i = 0; held && i < 5000; ++i) {
      idle_();
      QTest::qSleep(1);
    }
    held = false;
  }
  std::function<void()> idle_;
};

bool IsRed(const QVariant& v) { return v.value<QColor>() == QColor(255, 0, 0); }
std::string FromShown(const QModelIndex& i) { return view::FromQt(i.data().toString()); }

class WindowsTest : public ::testing::Test {
 protected:
  QueueGuiDesktop desktop;  // outlives the harness's context
  test::WindowHarness harness;
  std::filesystem::path folder = harness.folder.path();
  HeldHost* heldHost = nullptr;
  Context* ctx = nullptr;

  void TearDown() override {
    desktop.onBox = nullptr;
    desktop.onIdle = nullptr;
    Close();
  }
  void Close() {
    test::CloseProgram(harness, desktop);
    ctx = nullptr;
    heldHost = nullptr;
  }

  // Starts the program on the training host with a scenario of KF_SCENARIO_DIR (empty: the
  // bundled default) and shows the menu. A positive delay makes the host keep each answer
  // back that long, letting the windows repaint meanwhile.
  void Start(const std::string& scenario = "", int answerDelayMs = 0) {
    test::HarnessOptions o = test::GuiOptions(desktop);
    o.answerDelayMs = answerDelayMs;
    o.idle = [this] { desktop.Idle(); };
    o.wrapHost = [this](HostFactory& recorded) {
      auto held = std::make_unique<HeldHost>(recorded, [this] { desktop.Idle(); });
      heldHost = held.get();
      return held;
    };
    ctx = &test::StartAtMainMenu(harness,
                                 scenario.empty() ? std::string()
                                 : std::filesystem::path(scenario).is_absolute()
                                     ? scenario
                                     : std::string(KF_SCENARIO_DIR) + "/" + scenario,
                                 o);
  }

  // Presses a menu button and returns the view of the window it opened.
  view::FormView* Open(const char* button, const std::string& window) {
    view::FormView* menu = View("FrmMain");
    EXPECT_NE(menu, nullptr);
    if (!menu) return nullptr;
    Click(menu, button);
    QCoreApplication::processEvents();
    view::FormView* v = View(window);
    EXPECT_NE(v, nullptr) << window;
    if (v) {
      EXPECT_TRUE(v->isVisible()) << window;
    }
    return v;
  }

  view::FormView* View(const std::string& name) {
    Form* f = ctx->forms.Get(name);
    return f ? desktop.ViewOf(*f) : nullptr;
  }
  template <typename F>
  F& Window(const std::string& name) {
    return *static_cast<F*>(ctx->forms.Get(name));
  }
  template <typename W>
  static W* Widget(view::FormView* v, const char* name) {
    auto* w = qobject_cast<W*>(v->WidgetFor(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  static void Click(view::FormView* v, const char* button) {
    auto* b = Widget<QPushButton>(v, button);
    if (b) QTest::mouseClick(b, Qt::LeftButton);
  }
  // A click on the box itself (its indicator), wherever its short caption ends.
  static void ClickCheckBox(QCheckBox* box) {
    QStyleOptionButton opt;
    opt.initFrom(box);
    QPoint p = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box).center();
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, p);
  }

  // Grid view helpers; columns and rows as the grid counts them.
  static QString Shown(view::GridView* g, int col, int row) { return g->IndexOf(col, row).data().toString(); }
  static void ClickCell(view::GridView* g, int col, int row) {
    QTableView* t = g->Table();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, t->visualRect(g->IndexOf(col, row)).center());
  }
  // Opens the cell's editor with a double click, types over its text, checks what the editor
  // shows and commits with Enter. (QTest's double click on a widget is the second press
  // alone: the first click comes before it.)
  static void TypeIntoCell(view::GridView* g, int col, int row, const char* text, const char* editorShows) {
    QTableView* t = g->Table();
    QModelIndex i = g->IndexOf(col, row);
    t->scrollTo(i);
    const QPoint p = t->visualRect(i).center();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QTest::mouseRelease(t->viewport(), Qt::LeftButton, Qt::NoModifier, p);
    QPointer<QLineEdit> editor = t->findChild<QLineEdit*>();
    ASSERT_FALSE(editor.isNull()) << "no editor on " << col << "," << row;
    editor->selectAll();
    QTest::keyClicks(editor, text);
    EXPECT_EQ(editor->text(), editorShows);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(editor.isNull()) << "editor left open on " << col << "," << row;
  }
  // The first row whose column 1 reads label (blanks ignored), 0 when none.
  static int RowLabelled(view::GridView* g, const QString& label) {
    for (int r = 1; r <= g->Model()->rowCount(); ++r)
      if (Shown(g, 1, r).trimmed() == label) return r;
    return 0;
  }
};

// ---------------------------------------------------------------------------------------
// Exchange

TEST_F(WindowsTest, ExchangeOptionsRetrieveAndTaxEditThroughTheViews) {
  Start();
  view::FormView* v = Open("cmdExch", "frmexch");
  ASSERT_NE(v, nullptr);
  FrmExch& w = Window<FrmExch>("frmexch");
  EXPECT_EQ(desktop.Boxes(), std::vector<std::string>{});
  EXPECT_EQ(v->DesignedSize().height(), view::TwipsToPx(FrmExch::kPassengerLayoutHeight));

  // Passenger list: the two ticketed passengers, ticked for the exchange.
  view::GridView* far = v->GridFor("far");
  ASSERT_NE(far, nullptr);
  EXPECT_TRUE(far->isVisible());
  ASSERT_EQ(far->Model()->rowCount(), 2);
  struct PaxRow {
    const char* name;
    const char* fare;
    const char* ticket;
  } pax[] = {{"TRAN/VAN HUNG MR", "1", "0167382451001"}, {"TRAN/MINH KHOA MSTR", "2", "0167382451003"}};
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(Shown(far, 1, r), pax[r - 1].name);
    EXPECT_EQ(Shown(far, 2, r), pax[r - 1].fare);
    EXPECT_EQ(Shown(far, 3, r), pax[r - 1].ticket);
    EXPECT_EQ(far->IndexOf(5, r).data(Qt::CheckStateRole).toInt(), Qt::Checked) << r;
    EXPECT_TRUE(far->IndexOf(3, r).flags() & Qt::ItemIsEditable) << r;  // the ticket number can be typed
    EXPECT_FALSE(far->IndexOf(1, r).flags() & Qt::ItemIsEditable) << r;
  }
  EXPECT_TRUE(far->Table()->isColumnHidden(5));  // passenger number
  EXPECT_TRUE(far->Table()->isColumnHidden(6));  // stored commission

  // Itinerary: one row per booking segment, the flown one marked.
  view::GridView* iti = v->GridFor("itifar");
  ASSERT_NE(iti, nullptr);
  EXPECT_TRUE(iti->isVisible());
  ASSERT_EQ(iti->Model()->rowCount(), 5);
  const char* flights[] = {"UA523", "UA1180", "UA642", "ARNK", "AA117"};
  for (int r = 1; r <= 5; ++r) EXPECT_EQ(Shown(iti, 1, r), flights[r - 1]);
  EXPECT_EQ(Shown(iti, 3, 2), "SFO - DEN");
  EXPECT_EQ(Shown(iti, 6, 1), "Y");
  EXPECT_EQ(Shown(iti, 6, 2), "");

  // ALL ticks the four old-ticket options and never the validity dates.
  auto* all = Widget<QCheckBox>(v, "chkALL");
  ASSERT_NE(all, nullptr);
  ClickCheckBox(all);
  EXPECT_TRUE(all->isChecked());
  EXPECT_EQ(w.chkALL.value, 1);
  for (const char* name : {"chkFB", "chkFC", "chkBAG", "chkEndor"}) {
    EXPECT_TRUE(Widget<QCheckBox>(v, name)->isChecked()) << name;
    EXPECT_EQ(static_cast<CheckBox*>(w.Find(name))->value, 1) << name;
  }
  for (const char* name : {"chkNVA", "chkNVB"}) {
    EXPECT_FALSE(Widget<QCheckBox>(v, name)->isChecked()) << name;
    EXPECT_EQ(static_cast<CheckBox*>(w.Find(name))->value, 0) << name;
  }
  // Unticking ALL unticks them again; a third click ticks them for the Retrieve below.
  ClickCheckBox(all);
  EXPECT_FALSE(Widget<QCheckBox>(v, "chkFB")->isChecked());
  EXPECT_EQ(w.chkEndor.value, 0);
  ClickCheckBox(all);
  EXPECT_TRUE(Widget<QCheckBox>(v, "chkEndor")->isChecked());

  // Retrieve: the sheet layout, one tab per ticketed passenger; the window grows evenly up
  // and down from where the desktop centred it.
  const int topBefore = w.geo.top;
  EXPECT_GT(topBefore, 0);
  Click(v, "CmdRET");
  EXPECT_EQ(desktop.Boxes(), std::vector<std::string>{});
  view::GridView* sheets = v->GridFor("farTicket");
  ASSERT_NE(sheets, nullptr);
  EXPECT_TRUE(sheets->isVisible());
  EXPECT_EQ(sheets->geometry().top(), view::TwipsToPx(w.far.geo.top));
  EXPECT_FALSE(far->isVisible());
  EXPECT_FALSE(iti->isVisible());
  for (const char* name : {"Frame1", "chkALL", "chkFB", "chkFC", "chkBAG", "chkEndor"})
    EXPECT_FALSE(v->WidgetFor(name)->isVisible()) << name;
  EXPECT_TRUE(Widget<QPushButton>(v, "CmdCalc")->isEnabled());
  EXPECT_FALSE(Widget<QPushButton>(v, "CmdRET")->isEnabled());
  EXPECT_TRUE(Widget<QPushButton>(v, "cmdSOver")->isEnabled());
  EXPECT_EQ(v->DesignedSize().height(), view::TwipsToPx(FrmExch::kSheetLayoutHeight));
  EXPECT_NEAR(w.geo.top, topBefore - (FrmExch::kSheetLayoutHeight - FrmExch::kPassengerLayoutHeight) / 2, 1);
  EXPECT_EQ(v->pos().y(), view::TwipsToPx(w.geo.top));
  QTabBar* tabs = sheets->Tabs();
  EXPECT_TRUE(tabs->isVisible());
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "FF1:TRAN/VAN HUNG MR");
  EXPECT_EQ(tabs->tabText(1), "FF2:TRAN/MINH KHOA MSTR");
  EXPECT_EQ(tabs->currentIndex(), 0);
  // Only the nine working columns show.
  for (int c = 1; c <= 29; ++c) EXPECT_EQ(sheets->Table()->isColumnHidden(c - 1), c > 9) << c;

  // The additional collection: red, right-aligned, read-only, 70.00 fare + 10.95 taxes.
  const int adc = RowLabelled(sheets, "ADC");
  ASSERT_GT(adc, 0);
  QModelIndex adcCell = sheets->IndexOf(2, adc);
  EXPECT_TRUE(IsRed(adcCell.data(Qt::ForegroundRole)));
  EXPECT_FALSE(adcCell.flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(adcCell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight);
  EXPECT_EQ(Val(FromShown(adcCell)), Val("80.95"));
  // The old ticket's fare basis, taken by the ticked FB option, shows on the first unflown segment.
  EXPECT_EQ(Shown(sheets, 6, 2), "YSAVE");

  // A new tax typed through the cell editor recomputes the collection shown.
  const int newTaxes = RowLabelled(sheets, "NEW TAXES");
  ASSERT_GT(newTaxes, 0);
  EXPECT_EQ(Shown(sheets, 2, newTaxes), "US63.75");
  TypeIntoCell(sheets, 2, newTaxes, "us73.75", "US73.75");  // upper-case editing
  EXPECT_EQ(Shown(sheets, 2, newTaxes), "US73.75");
  EXPECT_EQ(w.farTicket.grid.sheet(1).Text(2, newTaxes), "US73.75");
  EXPECT_EQ(Val(FromShown(sheets->IndexOf(2, adc))), Val("90.95"));
  EXPECT_TRUE(IsRed(sheets->IndexOf(2, adc).data(Qt::ForegroundRole)));
  EXPECT_EQ(desktop.Boxes(), std::vector<std::string>{});

  // The second passenger's sheet keeps its own collection; the first keeps the edit.
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
  EXPECT_EQ(w.farTicket.grid.ActiveSheet(), 2);
  const int adc2 = RowLabelled(sheets, "ADC");
  ASSERT_GT(adc2, 0);
  EXPECT_EQ(Val(FromShown(sheets->IndexOf(2, adc2))), Val("62.13"));
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(0).center());
  EXPECT_EQ(Val(FromShown(sheets->IndexOf(2, adc))), Val("90.95"));

  // Start Over: the passenger layout again, in its place; the validity options stay hidden.
  Click(v, "cmdSOver");
  EXPECT_FALSE(sheets->isVisible());
  EXPECT_TRUE(far->isVisible());
  EXPECT_EQ(far->geometry().left(), view::TwipsToPx(120));
  EXPECT_TRUE(iti->isVisible());
  for (const char* name : {"Frame1", "chkALL", "chkFB", "chkFC", "chkBAG", "chkEndor"})
    EXPECT_TRUE(v->WidgetFor(name)->isVisible()) << name;
  for (const char* name : {"chkNVA", "chkNVB"}) EXPECT_FALSE(v->WidgetFor(name)->isVisible()) << name;
  EXPECT_TRUE(Widget<QPushButton>(v, "CmdRET")->isEnabled());
  EXPECT_FALSE(Widget<QPushButton>(v, "CmdCalc")->isEnabled());
  EXPECT_EQ(v->DesignedSize().height(), view::TwipsToPx(FrmExch::kPassengerLayoutHeight));
  EXPECT_EQ(desktop.Boxes(), std::vector<std::string>{});
}

// An edit still open when the agent clicks another passenger's tab belongs to the sheet it
// was typed on. The tab bar takes no focus, so the grid view must hand the editor's text over
// before it switches sheets; today the text is dropped and the editor goes on over the other
// sheet's cell. Enable once the view does so.
TEST_F(WindowsTest, ExchangeEditOpenWhenAnotherSheetIsChosenStaysOnItsSheet) {
  Start();
  view::FormView* v = Open("cmdExch", "frmexch");
  ASSERT_NE(v, nullptr);
  FrmExch& w = Window<FrmExch>("frmexch");
  Click(v, "CmdRET");
  view::GridView* sheets = v->GridFor("farTicket");
  ASSERT_NE(sheets, nullptr);
  QTableView* t = sheets->Table();
  const int newTaxes = RowLabelled(sheets, "NEW TAXES");
  ASSERT_GT(newTaxes, 0);
  const std::string secondBefore = w.farTicket.grid.sheet(2).Text(2, newTaxes);
  const QPoint p = t->visualRect(sheets->IndexOf(2, newTaxes)).center();
  QTest::mouseClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, p);
  QTest::mouseDClick(t->viewport(), Qt::LeftButton, Qt::NoModifier, p);
  QTest::mouseRelease(t->viewport(), Qt::LeftButton, Qt::NoModifier, p);
  QPointer<QLineEdit> editor = t->findChild<QLineEdit*>();
  ASSERT_FALSE(editor.isNull());
  editor->selectAll();
  QTest::keyClicks(editor, "US73.75");

  QTabBar* tabs = sheets->Tabs();
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(w.farTicket.grid.ActiveSheet(), 2);
  EXPECT_EQ(w.farTicket.grid.sheet(1).Text(2, newTaxes), "US73.75");
  EXPECT_EQ(Val(w.farTicket.grid.sheet(1).Text(13, 1)), Val("90.95"));  // recomputed on its own sheet
  EXPECT_EQ(w.farTicket.grid.sheet(2).Text(2, newTaxes), secondBefore);
  EXPECT_TRUE(editor.isNull() || !editor->isVisible());
}

// ---------------------------------------------------------------------------------------
// Quote

TEST_F(WindowsTest, QuoteEndingInAMessageLeavesTheWaitTextHiddenAndItsTimerStopped) {
  // The host keeps every answer back a moment, so the window repaints during each call.
  Start("quoteunable.json", 1);
  view::FormView* v = Open("cmdQuote", "frmquote");
  ASSERT_NE(v, nullptr);
  FrmQuote& w = Window<FrmQuote>("frmquote");
  EXPECT_EQ(desktop.Boxes(), std::vector<std::string>{});
  auto* wait = Widget<QLineEdit>(v, "txtwait");
  QTimer* blink = v->TimerFor("Timer1");
  ASSERT_TRUE(wait && blink);
  EXPECT_EQ(wait->text(), "Processing, please wait...");
  EXPECT_FALSE(wait->isVisible());
  EXPECT_FALSE(blink->isActive());

  // What the agent sees while the host works and while a message box is up.
  int waitShownInCall = 0, blinkingInCall = 0;
  // The wait text shows in the status line, never over the grids.
  auto waitShown = [&] { return v->StatusLine()->text().contains("Processing, please wait..."); };
  desktop.onIdle = [&] {
    waitShownInCall += waitShown();
    blinkingInCall += blink->isActive();
    EXPECT_FALSE(wait->isVisible());
  };
  std::vector<std::pair<bool, bool>> atBox;  // wait text shown, timer running
  desktop.onBox = [&] { atBox.emplace_back(waitShown(), blink->isActive()); };
  auto expectWaitOver = [&](const char* step) {
    EXPECT_FALSE(waitShown()) << step;
    EXPECT_FALSE(wait->isVisible()) << step;
    EXPECT_FALSE(blink->isActive()) << step;
    EXPECT_FALSE(w.txtwait.visible) << step;
    EXPECT_FALSE(w.Timer1.enabled) << step;
    for (const auto& [shown, running] : atBox) {
      EXPECT_FALSE(shown) << step;
      EXPECT_FALSE(running) << step;
    }
  };

  // Every segment unticked in the grid: the quote stops with its message.
  view::GridView* iti = v->GridFor("Itifar");
  ASSERT_NE(iti, nullptr);
  ASSERT_EQ(iti->Model()->rowCount(), 2);
  for (int r = 1; r <= 2; ++r) {
    EXPECT_EQ(iti->IndexOf(1, r).data(Qt::CheckStateRole).toInt(), Qt::Checked) << r;
    ClickCell(iti, 1, r);
    EXPECT_EQ(iti->IndexOf(1, r).data(Qt::CheckStateRole).toInt(), Qt::Unchecked) << r;
    EXPECT_EQ(w.Itifar.grid.S().Value(1, r), 0) << r;
  }
  Click(v, "CmdQuote");
  EXPECT_EQ(desktop.Boxes(), std::vector<std::string>{"Error | Please select at least 1 segment"});
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].code, mb::kCritical);
  expectWaitOver("no segment");
  EXPECT_EQ(v->DesignedSize().height(), view::TwipsToPx(2415));  // no options shown

  // Ticked again, the quote shows its options; meanwhile the wait text showed, its timer running.
  for (int r = 1; r <= 2; ++r) ClickCell(iti, 1, r);
  Click(v, "CmdQuote");
  EXPECT_EQ(desktop.boxes.size(), 1u);
  EXPECT_GT(waitShownInCall, 0);
  EXPECT_GT(blinkingInCall, 0);
  expectWaitOver("options");
  view::GridView* options = v->GridFor("faropt");
  ASSERT_NE(options, nullptr);
  EXPECT_TRUE(options->isVisible());
  EXPECT_EQ(v->DesignedSize().height(), view::TwipsToPx(FrmQuote::kResultHeight));
  EXPECT_EQ(Shown(options, 1, 1), "Choose this option");
  EXPECT_FALSE(options->Table()->isColumnHidden(0));
  EXPECT_FALSE(options->Table()->isColumnHidden(1));
  EXPECT_TRUE(options->Table()->isColumnHidden(2));  // the same filing as option 2

  // Choosing an option the host refuses to file: its message, and the window stays.
  waitShownInCall = blinkingInCall = 0;
  desktop.answers = {vbYes};
  ClickCell(options, 1, 1);
  EXPECT_EQ(desktop.Boxes(),
            (std::vector<std::string>{"Error | Please select at least 1 segment",
                                      "Warning | Fare quoted with this option will not be GUARANTEED. Continue",
                                      "Kelm fare | UNABLE TO FILE"}));
  EXPECT_GT(waitShownInCall, 0);
  expectWaitOver("unable to file");
  EXPECT_TRUE(v->isVisible());
  view::FormView* ff = View("FrmFF");
  EXPECT_TRUE(ff == nullptr || !ff->isVisible());
  EXPECT_FALSE(desktop.ended);
}

// While the host works the window is busy: wait cursor, command buttons and grids disabled,
// the status line saying so; what the agent clicks or types meanwhile is dropped, never run
// afterwards, so a second Quote does nothing.
TEST_F(WindowsTest, InputDuringHostWorkIsDroppedAndASecondQuoteDoesNothing) {
  Start();
  view::FormView* v = Open("cmdQuote", "frmquote");
  ASSERT_NE(v, nullptr);
  FrmQuote& w = Window<FrmQuote>("frmquote");
  auto* quote = Widget<QPushButton>(v, "CmdQuote");
  auto* plating = Widget<QLineEdit>(v, "txtair");
  view::GridView* pax = v->GridFor("Paxfar");
  ASSERT_TRUE(quote && plating && pax);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  int calls = 0;
  desktop.onIdle = [&] {
    if (++calls != 1) return;
    EXPECT_TRUE(desktop.Busy());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(quote->isEnabled());
    EXPECT_FALSE(pax->isEnabled());
    EXPECT_FALSE(v->StatusLine()->text().isEmpty());
    // Quote clicked again and Return pressed in a text box (which presses Quote), as the
    // window system hands them over while the host still works; a letter typed.
    const QPoint c = quote->rect().center();
    QCoreApplication::postEvent(quote, new QMouseEvent(QEvent::MouseButtonPress, c, quote->mapToGlobal(c),
                                                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(quote, new QMouseEvent(QEvent::MouseButtonRelease, c, quote->mapToGlobal(c),
                                                       Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QCoreApplication::postEvent(plating, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
    QCoreApplication::postEvent(plating, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
    QCoreApplication::postEvent(plating, new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    heldHost->held = false;
  };
  desktop.answers = {vbNo, vbNo};
  heldHost->held = true;
  Click(v, "CmdQuote");
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_GT(calls, 0);
  // One quote: its entry once, its question once.
  EXPECT_EQ(std::count(heldHost->entries.begin(), heldHost->entries.end(), "<FORMAT>FQ/CUA:USD/ET</FORMAT>"), 1)
      << ::testing::PrintToString(heldHost->entries);
  EXPECT_EQ(desktop.Boxes(),
            (std::vector<std::string>{"Kelm fare | Fare quote sucessfully. Do you want to view fare mask"}));
  EXPECT_EQ(w.txtair.Text(), "UA");
  // Busy no more.
  EXPECT_FALSE(desktop.Busy());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(quote->isEnabled());
  EXPECT_TRUE(pax->isEnabled());
  EXPECT_TRUE(v->StatusLine()->text().isEmpty());
}

// Each quote shows its own options: three options share the grid's width without a scroll
// bar; after a quote that prices at once, no option column is left to press.
TEST_F(WindowsTest, OptionsGridFollowsEachQuote) {
  // quoteoptions.json, with the second best-buy quote giving an option of its own.
  std::ifstream in(std::string(KF_SCENARIO_DIR) + "/quoteoptions.json");
  nlohmann::json j = nlohmann::json::parse(in);
  nlohmann::json& solutions = j["pricing"]["solutions"];
  nlohmann::json other = solutions[1];
  solutions[1]["quotes"] = {"FQBA"};
  other["quotes"] = {"FQBB"};
  other["components"][0]["basis"] = "MOX";
  other["fares"]["CNN"]["bases"] = {"MOXCH", "LOWCH"};
  solutions.push_back(other);
  const std::string path = (folder / "three.json").string();
  std::ofstream(path) << j.dump();
  Start(path);
  view::FormView* v = Open("cmdQuote", "frmquote");
  ASSERT_NE(v, nullptr);
  FrmQuote& w = Window<FrmQuote>("frmquote");
  view::GridView* options = v->GridFor("faropt");
  ASSERT_NE(options, nullptr);
  QTableView* table = options->Table();
  Click(v, "CmdQuote");
  QCoreApplication::processEvents();
  EXPECT_EQ(desktop.Boxes(), std::vector<std::string>{});
  ASSERT_TRUE(options->isVisible());
  int widths = 0;
  for (int c = 0; c < 3; ++c) {
    EXPECT_FALSE(table->isColumnHidden(c)) << c;
    widths += table->columnWidth(c);
  }
  EXPECT_LE(widths, table->viewport()->width());
  EXPECT_FALSE(table->horizontalScrollBar()->isVisible());

  // Priced at once: the columns of the earlier options are gone and press nothing.
  w.TxtFB.SetText("BOW");
  desktop.answers = {vbNo};
  Click(v, "CmdQuote");
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(table->isColumnHidden(c)) << c;
  const size_t boxes = desktop.boxes.size();
  for (int n = 1; n <= 3; ++n) {
    options->Model()->Press(options->IndexOf(n, 1));
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(desktop.boxes.size(), boxes);
  EXPECT_FALSE(desktop.ended);
}

// Every command button of a window has an access letter of its own.
TEST_F(WindowsTest, EveryCommandButtonHasAnAccessLetterOfItsOwn) {
  const std::pair<const char*, const char*> windows[] = {
      {"cmdQuote", "frmquote"}, {"cmdModify", "FrmFF"}, {"cmdExch", "frmexch"}};
  for (const auto& [button, window] : windows) {
    if (ctx) Close();
    Start();
    for (view::FormView* v : {View("FrmMain"), Open(button, window)}) {
      ASSERT_NE(v, nullptr) << window;
      std::set<QChar> letters;
      for (QPushButton* b : v->findChildren<QPushButton*>()) {
        if (b->window() != v || b->objectName().isEmpty()) continue;
        QString t = b->text();
        t.replace("&&", "");
        ASSERT_EQ(t.count('&'), 1) << v->objectName().toStdString() << " " << b->text().toStdString();
        const QChar letter = t[t.indexOf('&') + 1].toUpper();
        EXPECT_TRUE(letters.insert(letter).second)
            << v->objectName().toStdString() << " " << b->text().toStdString() << " clashes";
      }
      EXPECT_GE(letters.size(), 2u) << v->objectName().toStdString();
    }
  }
}

// A passenger type typed into the quote window's grid is upper case.
TEST_F(WindowsTest, TypedPassengerTypeIsUpperCase) {
  Start();
  view::FormView* v = Open("cmdQuote", "frmquote");
  ASSERT_NE(v, nullptr);
  view::GridView* pax = v->GridFor("Paxfar");
  ASSERT_NE(pax, nullptr);
  TypeIntoCell(pax, 2, 1, "cnn", "CNN");
  EXPECT_EQ(Window<FrmQuote>("frmquote").Paxfar.grid.S().Text(2, 1), "CNN");
}

// The quote fields take what is typed in upper case, in the widget and in the window.
TEST_F(WindowsTest, QuoteFieldsShowTypedLettersInUpperCase) {
  Start();
  view::FormView* v = Open("cmdQuote", "frmquote");
  ASSERT_NE(v, nullptr);
  FrmQuote& w = Window<FrmQuote>("frmquote");
  auto* plating = Widget<QLineEdit>(v, "txtair");
  ASSERT_NE(plating, nullptr);
  EXPECT_EQ(plating->text(), "UA");  // the carrier of segment 1
  struct Case {
    const char* box;
    const char* typed;
    const char* shown;
  } cases[] = {
      {"txtair", "vn", "VN"}, {"txtAcc", "ab12x", "AB12X"}, {"txtCurr", "eur", "EUR"}, {"TxtFB", "yow", "YOW"}};
  for (const Case& c : cases) {
    auto* box = Widget<QLineEdit>(v, c.box);
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);  // select all: typing replaces it
    QTest::keyClicks(box, c.typed);
    EXPECT_EQ(box->text(), c.shown) << c.box;
    EXPECT_EQ(static_cast<TextBox*>(w.Find(c.box))->Text(), c.shown) << c.box;
  }
  // Typed after the text, at the cursor.
  plating->end(false);
  QTest::keyClicks(plating, "x");
  EXPECT_EQ(plating->text(), "VNX");
  QTest::keyClick(plating, Qt::Key_Backspace);
  EXPECT_EQ(w.txtair.Text(), "VN");
  EXPECT_EQ(desktop.Boxes(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------
// Modify fare

TEST_F(WindowsTest, ModifyFareMarksAnEditedFareBasisAndUnmarksItWhenRestored) {
  Start();
  view::FormView* v = Open("cmdModify", "FrmFF");
  ASSERT_NE(v, nullptr);
  FrmFF& w = Window<FrmFF>("FrmFF");
  EXPECT_EQ(desktop.Boxes(), std::vector<std::string>{});
  view::GridView* sheets = v->GridFor("farFF");
  ASSERT_NE(sheets, nullptr);
  QTableView* table = sheets->Table();
  const QColor white(255, 255, 255), changed(255, 255, 128);
  // The background the view paints inside a cell, clear of its text and of the current-cell frame.
  auto painted = [&](int col, int row) {
    QRect r = table->visualRect(sheets->IndexOf(col, row));
    return table->viewport()->grab().toImage().pixelColor(r.right() - 6, r.center().y());
  };
  // Row 2 is the first segment (SFO-DEN) of FF1, fare basis in column 7.
  ASSERT_EQ(Shown(sheets, 3, 2), "SFO");
  ASSERT_EQ(Shown(sheets, 7, 2), "YLOW");
  QModelIndex basis = sheets->IndexOf(7, 2);
  EXPECT_TRUE(basis.flags() & Qt::ItemIsEditable);
  EXPECT_EQ(basis.data(Qt::BackgroundRole).value<QColor>(), white);
  EXPECT_FALSE(basis.data(Qt::ToolTipRole).isValid());

  // A new fare basis, typed in small letters: upper case, yellow, the old value as its tip.
  TypeIntoCell(sheets, 7, 2, "yhigh", "YHIGH");
  EXPECT_EQ(Shown(sheets, 7, 2), "YHIGH");
  EXPECT_EQ(w.farFF.grid.sheet(1).Text(7, 2), "YHIGH");
  EXPECT_EQ(basis.data(Qt::BackgroundRole).value<QColor>(), changed);
  EXPECT_EQ(basis.data(Qt::ToolTipRole).toString(), "Old value = YLOW");
  QTest::qWait(5);
  EXPECT_EQ(painted(7, 2), changed);
  // The agent resting the mouse on the cell sees the tip.
  const QPoint at = table->visualRect(basis).center();
  QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
  QApplication::sendEvent(table->viewport(), &help);
  EXPECT_EQ(QToolTip::text(), "Old value = YLOW");
  QToolTip::hideText();
  // Nothing else was marked: the next segment's fare basis stays white.
  EXPECT_EQ(sheets->IndexOf(7, 3).data(Qt::BackgroundRole).value<QColor>(), white);
  EXPECT_FALSE(sheets->IndexOf(7, 3).data(Qt::ToolTipRole).isValid());

  // The old value typed back: white again, no tip.
  TypeIntoCell(sheets, 7, 2, "ylow", "YLOW");
  EXPECT_EQ(Shown(sheets, 7, 2), "YLOW");
  EXPECT_EQ(basis.data(Qt::BackgroundRole).value<QColor>(), white);
  EXPECT_FALSE(basis.data(Qt::ToolTipRole).isValid());
  QTest::qWait(5);
  EXPECT_EQ(painted(7, 2), white);
  EXPECT_EQ(desktop.Boxes(), std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------
// The agent's flow from the keyboard

// A date or amount refused in a cell leaves the agent on that cell, whatever the message box did
// to the focus, in every window with typed cells.
TEST_F(WindowsTest, RefusedCellKeepsTheFocusInEveryWindow) {
  struct Case {
    const char* button;
    const char* window;
    const char* grid;
    bool retrieve;
    int col, row;
    const char* typed;
    const char* title;
  } cases[] = {
      {"cmdModify", "FrmFF", "farFF", false, 9, 2, "31/02/2027", "Invalid date"},
      {"cmdModify", "FrmFF", "farFF", false, 5, 6, "US7X", "Invalid amount"},
      {"cmdExch", "frmexch", "farTicket", true, 7, 2, "99/99/2027", "Invalid date"},
  };
  for (const Case& c : cases) {
    if (ctx) Close();
    Start();
    view::FormView* v = Open(c.button, c.window);
    ASSERT_NE(v, nullptr) << c.window;
    if (c.retrieve) Click(v, "CmdRET");
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    view::GridView* g = v->GridFor(c.grid);
    ASSERT_NE(g, nullptr);
    const std::string before = FromShown(g->IndexOf(c.col, c.row));
    desktop.realBoxes = true;
    desktop.boxes.clear();
    TypeIntoCell(g, c.col, c.row, c.typed, c.typed);
    QTest::qWait(20);
    desktop.realBoxes = false;
    ASSERT_EQ(desktop.boxes.size(), 1u) << c.window;
    EXPECT_EQ(desktop.boxes[0].title, c.title);
    EXPECT_EQ(FromShown(g->IndexOf(c.col, c.row)), before) << c.window;
    // The window active again, as the window manager makes it once the box is gone.
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v));
    QWidget* focus = QApplication::focusWidget();
    EXPECT_EQ(focus, g->Table()) << c.window << " focus on "
                                 << (focus ? focus->objectName().toStdString() : std::string("nothing"));
    EXPECT_EQ(g->Table()->currentIndex(), g->IndexOf(c.col, c.row)) << c.window;
  }
}

// The detail line under a grid shows the current cell's name and whole text, and for a changed
// cell its value when loaded; the APPLY TO names and the fare calculation are read there.
TEST_F(WindowsTest, DetailLineShowsTheWholeTextAndTheValueWhenLoaded) {
  Start();
  view::FormView* v = Open("cmdModify", "FrmFF");
  ASSERT_NE(v, nullptr);
  view::GridView* sheets = v->GridFor("farFF");
  ASSERT_NE(sheets, nullptr);
  ASSERT_EQ(Shown(sheets, 7, 2), "YLOW");
  // Segments are numbered as the filed fare numbers them.
  TypeIntoCell(sheets, 7, 2, "yhigh", "YHIGH");
  sheets->Table()->setCurrentIndex(sheets->IndexOf(7, 2));
  EXPECT_EQ(sheets->Detail()->FullText(), "Fare basis, seg 1: YHIGH    was: YLOW");
  // Typed back, the cell is no longer changed.
  TypeIntoCell(sheets, 7, 2, "ylow", "YLOW");
  sheets->Table()->setCurrentIndex(sheets->IndexOf(7, 2));
  EXPECT_EQ(sheets->Detail()->FullText(), "Fare basis, seg 1: YLOW");
  // A passenger under APPLY TO is named in full (FF3 is shared by two passengers).
  FrmFF& w = Window<FrmFF>("FrmFF");
  const auto ff3 = std::find(w.CboFF.items.begin(), w.CboFF.items.end(), "FF3");
  ASSERT_NE(ff3, w.CboFF.items.end());
  v->Run([&] { w.CboFF.SetListIndex(static_cast<int>(ff3 - w.CboFF.items.begin())); });
  const int applyTo = RowLabelled(sheets, "APPLY TO");
  ASSERT_GT(applyTo, 0);
  const QString name = sheets->IndexOf(2, applyTo).data().toString();
  sheets->Table()->setCurrentIndex(sheets->IndexOf(2, applyTo));
  EXPECT_EQ(sheets->Detail()->FullText(), name + ": not ticked");
  EXPECT_TRUE(name.startsWith("TRAN/") || name.startsWith("LE/")) << name.toStdString();
  Close();

  // The exchange's fare calculation, whole.
  Start();
  v = Open("cmdExch", "frmexch");
  ASSERT_NE(v, nullptr);
  Click(v, "CmdRET");
  view::GridView* farTicket = v->GridFor("farTicket");
  const int calc = RowLabelled(farTicket, "FARE CALCULATION");
  ASSERT_GT(calc, 0);
  farTicket->Table()->setCurrentIndex(farTicket->IndexOf(2, calc));
  EXPECT_EQ(farTicket->Detail()->FullText(), "Fare calculation: " + Shown(farTicket, 2, calc));
  EXPECT_GT(Shown(farTicket, 2, calc).size(), 60);
}

// After Retrieve the agent is in the first sheet at its first cell to change; the log takes no
// typing. Tab and Shift+Tab move between the cells the agent can change and leave the grid after
// the last; arrow keys still visit every cell.
TEST_F(WindowsTest, RetrieveFocusesTheFirstCellAndTabSkipsLockedCells) {
  Start();
  view::FormView* v = Open("cmdExch", "frmexch");
  ASSERT_NE(v, nullptr);
  v->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(v));
  FrmExch& w = Window<FrmExch>("frmexch");
  Click(v, "CmdRET");
  QCoreApplication::processEvents();
  view::GridView* g = v->GridFor("farTicket");
  ASSERT_NE(g, nullptr);
  QTableView* t = g->Table();
  EXPECT_EQ(QApplication::focusWidget(), t);
  // Row 1 is the flown segment (hidden): the first cell to change is segment 2's charges.
  EXPECT_EQ(t->currentIndex(), g->IndexOf(4, 2));

  // The log is read-only: typed text never reaches it.
  auto* log = Widget<QPlainTextEdit>(v, "Text1");
  ASSERT_NE(log, nullptr);
  EXPECT_TRUE(log->isReadOnly());
  const std::string logBefore = w.Text1.Text();
  log->setFocus();
  QTest::keyClicks(log, "typed");
  EXPECT_EQ(w.Text1.Text(), logBefore);

  // Tab through the sheet: every stop is a cell the agent can change; the grid is left after the
  // last one, to the control below it.
  t->setFocus();
  t->setCurrentIndex(g->IndexOf(4, 2));
  std::vector<QModelIndex> visited{t->currentIndex()};
  int presses = 0;
  while (QApplication::focusWidget() == t && presses < 200) {
    QTest::keyClick(t, Qt::Key_Tab);
    ++presses;
    if (QApplication::focusWidget() == t) visited.push_back(t->currentIndex());
  }
  ASSERT_NE(QApplication::focusWidget(), t);
  const Sheet& s = w.farTicket.grid.sheet(1);
  for (const QModelIndex& i : visited) {
    const Cell& c = s.At(i.column() + 1, i.row() + 1);
    EXPECT_TRUE(!c.locked || c.type == CellType::Button) << i.column() + 1 << "," << i.row() + 1;
  }
  // The fare calculation, the tour code and the APPLY TO box are on the way; the labels, the
  // cities and the additional collection are not.
  auto seen = [&](int col, int row) { return std::count(visited.begin(), visited.end(), g->IndexOf(col, row)) > 0; };
  const int calc = RowLabelled(g, "FARE CALCULATION"), newAmount = RowLabelled(g, "NEW AMOUNT"),
            adc = RowLabelled(g, "ADC"), applyTo = s.MaxRows();
  EXPECT_TRUE(seen(2, calc));
  EXPECT_TRUE(seen(9, newAmount));
  EXPECT_TRUE(seen(2, applyTo));
  EXPECT_FALSE(seen(1, calc));
  EXPECT_FALSE(seen(3, 2));
  EXPECT_FALSE(seen(2, adc));
  EXPECT_EQ(visited.back(), g->IndexOf(2, applyTo));
  EXPECT_LT(presses, 60);
  // Shift+Tab comes back to the last stop.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  EXPECT_EQ(QApplication::focusWidget(), t);
  EXPECT_EQ(t->currentIndex(), g->IndexOf(2, applyTo));
  // Arrow keys visit the locked cells too.
  t->setCurrentIndex(g->IndexOf(4, 2));
  QTest::keyClick(t, Qt::Key_Left);
  EXPECT_EQ(t->currentIndex(), g->IndexOf(3, 2));
}

// Enlarging a window widens the grid's columns (the long texts most) and gives the log a third
// of the added height; Start Over keeps the agent's size and position.
TEST_F(WindowsTest, EnlargedWindowGrowsColumnsAndLogAndStartOverKeepsIt) {
  Start();
  view::FormView* v = Open("cmdExch", "frmexch");
  ASSERT_NE(v, nullptr);
  Click(v, "CmdRET");
  QCoreApplication::processEvents();
  view::GridView* g = v->GridFor("farTicket");
  auto* log = Widget<QPlainTextEdit>(v, "Text1");
  ASSERT_TRUE(g && log);
  QTableView* t = g->Table();
  const int charges = t->columnWidth(3), city = t->columnWidth(2), logHeight = log->height(), gridHeight = g->height();
  const QSize designed = v->size();
  v->resize(designed + QSize(300, 150));
  QCoreApplication::processEvents();
  const int chargesGrew = t->columnWidth(3) - charges, cityGrew = t->columnWidth(2) - city;
  EXPECT_GT(cityGrew, 0);
  EXPECT_GT(chargesGrew, 2 * cityGrew);
  EXPECT_FALSE(t->horizontalScrollBar()->isVisible());
  EXPECT_NEAR(log->height() - logHeight, 50, 1);
  EXPECT_NEAR(g->height() - gridHeight, 100, 1);
  EXPECT_GT(log->geometry().top(), g->geometry().bottom());

  // The agent moves the window; Start Over leaves it there, as large as the agent made it.
  v->move(v->pos() + QPoint(0, 40));
  QCoreApplication::processEvents();
  const QPoint moved = v->pos();
  Click(v, "cmdSOver");
  QCoreApplication::processEvents();
  EXPECT_EQ(v->pos(), moved);
  const int statusLine = designed.height() - view::TwipsToPx(FrmExch::kSheetLayoutHeight);
  EXPECT_EQ(v->size(),
            QSize(designed.width() + 300, view::TwipsToPx(FrmExch::kPassengerLayoutHeight) + statusLine + 150));
}

// The quote's text boxes are reached with the access letters of their labels.
TEST_F(WindowsTest, QuoteTextBoxesHaveAccessLettersOfTheirLabels) {
  Start();
  view::FormView* v = Open("cmdQuote", "frmquote");
  ASSERT_NE(v, nullptr);
  v->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(v));
  std::set<QChar> letters;
  for (const auto& [label, box] : std::vector<std::pair<const char*, const char*>>{
           {"Label1", "txtair"}, {"Label2", "txtAcc"}, {"Label3", "txtCurr"}, {"Label4", "TxtFB"}}) {
    auto* l = Widget<QLabel>(v, label);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->buddy(), v->WidgetFor(box)) << label;
    const QString text = l->text();
    ASSERT_EQ(text.count('&'), 1) << text.toStdString();
    const QChar letter = text[text.indexOf('&') + 1].toUpper();
    EXPECT_TRUE(letters.insert(letter).second) << text.toStdString();
    Widget<QPushButton>(v, "CmdQuote")->setFocus();
    QTest::keyClick(v, letter.toLatin1(), Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), v->WidgetFor(box)) << label;
  }
  // No button or check box of the window has one of those letters.
  for (QAbstractButton* b : v->findChildren<QAbstractButton*>()) {
    const QString t = b->text();
    if (t.count('&') == 1) {
      EXPECT_EQ(letters.count(t[t.indexOf('&') + 1].toUpper()), 0u) << t.toStdString();
    }
  }
}

// The main menu shows the host in use instead of an empty status line.
TEST_F(WindowsTest, MainMenuNamesTheHostAndHasNoStatusLine) {
  Start();
  view::FormView* menu = View("FrmMain");
  ASSERT_NE(menu, nullptr);
  EXPECT_FALSE(menu->StatusLine()->isVisible());
  auto* host = menu->findChild<QLabel*>("hostLine");
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->isVisible());
  EXPECT_TRUE(host->text().startsWith("Host: ")) << host->text().toStdString();
  EXPECT_LE(host->geometry().bottom(), menu->height());
  auto* about = menu->findChild<QPushButton*>("cmdAbout");
  ASSERT_NE(about, nullptr);
  EXPECT_LT(about->geometry().bottom(), host->geometry().top());
}

}  // namespace
}  // namespace kf
