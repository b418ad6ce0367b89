/*
 * Drives a real GridView over a Grid to check that the sheet's layout, cell kinds, locks and sheet
 * tabs reach the Qt table, and that user actions come back as grid events. The fixture builds
 * sheets whose rows and columns start at 1, with row 0 as the header, while the table's indexes
 * start at 0. IndexOf is used to turn sheet coordinates into table indexes. Each user action runs
 * through the fixture's runner, which counts it, runs the handler and then refreshes the view.
 * Changes the program makes to the grid directly show only after an explicit Refresh.
 */
#include "grid/view/grid_view.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "common/view/view_support.h"

namespace kf::view {
namespace {

// A grid of three sheets (the third hidden) with every kind of cell, shown in a GridView
// whose runner records each event and refreshes the view as a window does.
class GridViewTest : public ::testing::Test {
 protected:
  Grid grid;
  std::vector<std::string> events;
  // Counts the actions that went through the runner, so a test can check that one edit ran exactly
  // one handler.
  int runs = 0;
  std::unique_ptr<GridView> view;

  void SetUp() override {
    grid.SetSheetCount(3);
    Sheet& s = grid.sheet(1);
    s.name = "ONE";
    s.SetMaxCols(4);
    s.SetMaxRows(5);
    s.At(1, 0).text = "Flight";
    s.At(3, 0).text = "Dep city";
    s.At(4, 0).text = "Fare basis";
    // Header span over sheet columns 1 and 2 in row 0; LayoutFollowsTheSheet reads it back through
    // HeaderSpan.
    s.AddSpan(1, 0, 2, 1);
    s.SetColWidth(1, 10);
    s.SetColHidden(3, true);
    s.SetRowHidden(4, true);
    s.SetRowHeight(2, 22);
    s.At(1, 1).charCase = CharCase::Upper;
    s.At(1, 1).note = "Old value = ABC";
    s.At(2, 1).text = "LOCKED";
    s.At(2, 1).locked = true;
    s.SetType(1, 2, CellType::CheckBox);
    s.At(1, 2).caption = "SMITH/JOHN";
    s.SetType(2, 2, CellType::CheckBox);
    s.At(2, 2).locked = true;
    s.SetType(1, 3, CellType::Button);
    s.At(1, 3).text = "APPLY TO";
    // A body span of three columns starting at sheet cell (2,5), which becomes table row 4, column
    // 1.
    s.AddSpan(2, 5, 3, 1);
    s.At(2, 5).text = "FARE CALCULATION TEXT";
    Sheet& t = grid.sheet(2);
    t.name = "TWO";
    t.SetMaxCols(2);
    t.SetMaxRows(2);
    t.At(1, 1).text = "SECOND";
    grid.sheet(3).name = "HIDDEN";
    grid.sheet(3).visible = false;

    // Each callback logs a readable line, so tests can compare the whole ordered event list at
    // once.
    grid.onChange = [this](int c, int r) { events.push_back("change " + std::to_string(c) + "," + std::to_string(r)); };
    grid.onButtonClicked = [this](int c, int r) {
      events.push_back("button " + std::to_string(c) + "," + std::to_string(r));
    };
    grid.onSheetChanged = [this](int o, int n) {
      events.push_back("sheet " + std::to_string(o) + "->" + std::to_string(n));
    };

    // The runner refreshes after the handler so the view reflects whatever the handler changed in
    // the grid, as the window would.
    view = std::make_unique<GridView>(grid, [this](const std::function<void()>& h) {
      ++runs;
      h();
      view->Refresh();
    });
    view->resize(600, 300);
    view->show();
    // Clicks aim at visualRect centres, which are only meaningful once the window is laid out and
    // exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
  }

  QTableView* table() { return view->Table(); }
  // The editor hands its text over once the key press is done.
  static void Commit(QLineEdit* editor) {
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
  }
  void Click(int col, int row) {
    QModelIndex i = view->IndexOf(col, row);
    // Mouse events go to the viewport, not the table, because the viewport is the widget that
    // holds the cells.
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, table()->visualRect(i).center());
  }
};

TEST_F(GridViewTest, LayoutFollowsTheSheet) {
  EXPECT_EQ(view->Model()->rowCount(), 5);
  EXPECT_EQ(view->Model()->columnCount(), 4);
  // Sheet columns and rows shift down by one in the table because row 0 and column numbering start
  // at 1 in the sheet.
  EXPECT_TRUE(table()->isColumnHidden(2));  // sheet column 3
  EXPECT_FALSE(table()->isColumnHidden(1));
  EXPECT_TRUE(table()->isRowHidden(3));  // sheet row 4
  EXPECT_FALSE(table()->isRowHidden(2));
  // Width 10 and height 22 in sheet units are expected as these pixel sizes once the view applies
  // them.
  EXPECT_EQ(table()->columnWidth(0), 75);
  EXPECT_EQ(table()->rowHeight(1), 30);
  EXPECT_EQ(table()->columnSpan(4, 1), 3);
  EXPECT_EQ(view->Model()->HeaderSpan(1), std::make_pair(0, 1));
  EXPECT_EQ(view->Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Flight");
  EXPECT_TRUE(table()->horizontalHeader()->isVisible());
  EXPECT_EQ(view->IndexOf(1, 1).data(Qt::ToolTipRole).toString(), "Old value = ABC");

  // The grid is changed directly, so nothing shows until Refresh; these lines check that Refresh
  // also undoes hiding.
  grid.sheet(1).SetHeaderRowHidden(true);
  grid.sheet(1).SetColHidden(3, false);
  grid.sheet(1).SetRowHidden(4, false);
  view->Refresh();
  EXPECT_FALSE(table()->horizontalHeader()->isVisible());
  EXPECT_FALSE(table()->isColumnHidden(2));
  EXPECT_FALSE(table()->isRowHidden(3));
}

TEST_F(GridViewTest, LockedCellsAreReadOnly) {
  QModelIndex locked = view->IndexOf(2, 1);
  EXPECT_FALSE(locked.flags() & Qt::ItemIsEditable);
  table()->setCurrentIndex(locked);
  // Asking to edit a locked cell must not create a QLineEdit, and keys typed on it must not reach
  // the sheet.
  table()->edit(locked);
  EXPECT_EQ(table()->findChild<QLineEdit*>(), nullptr);
  QTest::keyClicks(table(), "X");
  EXPECT_EQ(grid.sheet(1).Text(2, 1), "LOCKED");
  // A locked check box cannot be clicked.
  Click(2, 2);
  table()->setCurrentIndex(view->IndexOf(2, 2));
  QTest::keyClick(table(), Qt::Key_Space);
  EXPECT_EQ(grid.sheet(1).Value(2, 2), 0);
  // Blocked attempts fire no event at all, not even a change with the same value.
  EXPECT_TRUE(events.empty());
}

TEST_F(GridViewTest, EditingACellFiresChangeWithUpperCase) {
  QModelIndex i = view->IndexOf(1, 1);
  table()->setCurrentIndex(i);
  table()->edit(i);
  auto* editor = table()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, "y2b");
  // Upper case is applied as the text is typed, before the commit.
  EXPECT_EQ(editor->text(), "Y2B");
  Commit(editor);
  EXPECT_EQ(grid.sheet(1).Text(1, 1), "Y2B");
  EXPECT_EQ(events, std::vector<std::string>{"change 1,1"});
  // A single commit produces one change event and one runner call.
  EXPECT_EQ(runs, 1);
  // Committing the same text again is no change.
  table()->edit(i);
  editor = table()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  Commit(editor);
  EXPECT_EQ(events.size(), 1u);
}

TEST_F(GridViewTest, DeleteAndBackspaceEmptyAnEditableCellNeverALockedOne) {
  Sheet& s = grid.sheet(1);
  s.At(1, 1).text = "YLOW";
  view->Refresh();
  table()->setFocus();
  table()->setCurrentIndex(view->IndexOf(1, 1));
  // Delete and Backspace empty the cell directly without opening an editor, and each one fires a
  // change.
  QTest::keyClick(table(), Qt::Key_Delete);
  EXPECT_EQ(s.Text(1, 1), "");
  EXPECT_EQ(events, std::vector<std::string>{"change 1,1"});
  EXPECT_EQ(table()->findChild<QLineEdit*>(), nullptr);  // emptied, no editor opened
  s.At(1, 1).text = "YLOW";
  view->Refresh();
  QTest::keyClick(table(), Qt::Key_Backspace);
  EXPECT_EQ(s.Text(1, 1), "");
  // A locked cell keeps its text.
  table()->setCurrentIndex(view->IndexOf(2, 1));
  QTest::keyClick(table(), Qt::Key_Delete);
  QTest::keyClick(table(), Qt::Key_Backspace);
  EXPECT_EQ(s.Text(2, 1), "LOCKED");
  // Two events, one for Delete and one for Backspace on the editable cell; the locked cell added
  // none.
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(GridViewTest, ARefusedDateKeepsTheCellThroughTheView) {
  Sheet& s = grid.sheet(1);
  s.SetType(1, 1, CellType::Date);
  s.At(1, 1).text = "05/11/2024";
  std::vector<std::string> refused;
  // The refuse hook collects the rejected text, so the test can see that validation ran and turned
  // the input down.
  grid.typedInput.refuse = [&](const std::string& text, const std::string&) { refused.push_back(text); };
  view->Refresh();
  QModelIndex i = view->IndexOf(1, 1);
  table()->setCurrentIndex(i);
  table()->edit(i);
  auto* editor = table()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->selectAll();
  QTest::keyClicks(editor, "31/04/2024");
  Commit(editor);
  EXPECT_EQ(s.Text(1, 1), "05/11/2024");
  // The model keeps showing the old date, not the refused text left in the editor.
  EXPECT_EQ(FromQt(i.data().toString()), "05/11/2024");
  EXPECT_EQ(refused.size(), 1u);
  EXPECT_TRUE(events.empty());
}

TEST_F(GridViewTest, CheckBoxClickReachesTheModelAndFiresTheEvent) {
  // The display and tooltip of a check box show its caption, and the tick comes from its value.
  EXPECT_EQ(view->IndexOf(1, 2).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
  EXPECT_EQ(view->IndexOf(1, 2).data(Qt::DisplayRole).toString(), "SMITH/JOHN");
  EXPECT_EQ(view->IndexOf(1, 2).data(Qt::ToolTipRole).toString(), "SMITH/JOHN");
  Click(1, 2);
  EXPECT_EQ(grid.sheet(1).Value(1, 2), 1);
  EXPECT_EQ(view->IndexOf(1, 2).data(Qt::CheckStateRole).toInt(), Qt::Checked);
  table()->setCurrentIndex(view->IndexOf(1, 2));
  QTest::keyClick(table(), Qt::Key_Space);
  EXPECT_EQ(grid.sheet(1).Value(1, 2), 0);
  // Toggling a check box fires a button event rather than a change, once for the click and once
  // for Space.
  EXPECT_EQ(events, (std::vector<std::string>{"button 1,2", "button 1,2"}));
}

TEST_F(GridViewTest, ButtonCellPressFiresTheEvent) {
  Click(1, 3);
  table()->setCurrentIndex(view->IndexOf(1, 3));
  QTest::keyClick(table(), Qt::Key_Space);
  QTest::keyClick(table(), Qt::Key_Return);
  // Click, Space and Return each fire one press, and the button's text never becomes editable.
  EXPECT_EQ(events, (std::vector<std::string>{"button 1,3", "button 1,3", "button 1,3"}));
  EXPECT_EQ(grid.sheet(1).Text(1, 3), "APPLY TO");
  // A double click is two presses, never an editor.
  events.clear();
  QPoint p = table()->visualRect(view->IndexOf(1, 3)).center();
  QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, p);
  EXPECT_EQ(table()->findChild<QLineEdit*>(), nullptr);
}

TEST_F(GridViewTest, SheetTabsShowVisibleSheetsAndSwitchThroughTheGrid) {
  QTabBar* tabs = view->Tabs();
  EXPECT_TRUE(tabs->isVisible());
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), "ONE");
  EXPECT_EQ(tabs->tabText(1), "TWO");
  // Tab 1 maps to sheet 2 because the hidden third sheet has no tab; a user switch fires
  // onSheetChanged.
  QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center());
  EXPECT_EQ(grid.ActiveSheet(), 2);
  EXPECT_EQ(events, std::vector<std::string>{"sheet 1->2"});
  EXPECT_EQ(view->Model()->rowCount(), 2);
  EXPECT_EQ(view->IndexOf(1, 1).data().toString(), "SECOND");

  // The program's own switch and a newly hidden sheet show on refresh, without an event.
  grid.SetActiveSheet(1);
  grid.sheet(2).visible = false;
  view->Refresh();
  EXPECT_EQ(tabs->count(), 1);
  EXPECT_EQ(view->Model()->rowCount(), 5);
  EXPECT_EQ(events.size(), 1u);

  grid.SetSheetCount(1);
  view->Refresh();
  // With a single sheet left, the tab bar is hidden.
  EXPECT_FALSE(tabs->isVisible());
}

TEST_F(GridViewTest, RefreshKeepsTheCurrentCellWhenRowsAreAdded) {
  QModelIndex i = view->IndexOf(2, 3);
  table()->setCurrentIndex(i);
  AddGridRow(grid);
  grid.S().SetText(1, 6, "NEW");
  view->Refresh();
  EXPECT_EQ(view->Model()->rowCount(), 6);
  // Refresh keeps the current cell in place when rows grow, rather than resetting it.
  EXPECT_EQ(table()->currentIndex(), view->IndexOf(2, 3));
  EXPECT_EQ(view->IndexOf(1, 6).data().toString(), "NEW");
  // Rows removed under the current cell leave a valid view.
  grid.S().SetMaxRows(1);
  view->Refresh();
  // Shrinking below the current row must still leave a consistent model.
  EXPECT_EQ(view->Model()->rowCount(), 1);
}

TEST_F(GridViewTest, WindowsTextsAreConvertedAtTheEdge) {
  // The grid holds single-byte host text; the view converts it to Qt's Unicode strings and back on
  // commit.
  grid.sheet(1).At(4, 1).text = std::string(
      "A\xB7"
      "B");  // the middle dot of the host
  view->Refresh();
  EXPECT_EQ(view->IndexOf(4, 1).data().toString(), QString::fromUtf8("A\u00B7B"));
  table()->setCurrentIndex(view->IndexOf(4, 2));
  table()->edit(view->IndexOf(4, 2));
  auto* editor = table()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText(QString::fromUtf8("\u00E9T\u00C9"));
  Commit(editor);
  EXPECT_EQ(grid.sheet(1).Text(4, 2), std::string("\xE9T\xC9"));
}

// A grid the window has not set up yet (or set up with columns only) shows empty.
TEST(GridViewFresh, AnUnsetGridShowsEmpty) {
  Grid grid;
  grid.SetSheetCount(2);
  grid.sheet(2).SetMaxCols(3);
  // No runner is given; the test only refreshes, so none is needed.
  GridView view(grid, nullptr);
  // A sheet with no rows or columns set shows as an empty table.
  EXPECT_EQ(view.Model()->rowCount(), 0);
  EXPECT_EQ(view.Model()->columnCount(), 0);
  grid.SetActiveSheet(2);
  view.Refresh();
  EXPECT_EQ(view.Model()->columnCount(), 3);
  // Columns alone do not create rows: three columns, zero rows.
  EXPECT_EQ(view.Model()->rowCount(), 0);
}

}  // namespace
}  // namespace kf::view
