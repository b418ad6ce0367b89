#include "grid/grid.h"

#include <gtest/gtest.h>

namespace kf {
namespace {

TEST(AddGridRow, AppendsUpperCaseCourierRowAndLeavesEarlierRows) {
  Grid g;
  g.S().Reset(3);
  EXPECT_EQ(AddGridRow(g), 1);
  g.S().At(2, 1).fontName = "Arial";
  g.S().At(2, 1).charCase = CharCase::Normal;
  EXPECT_EQ(AddGridRow(g), 2);
  EXPECT_EQ(g.S().MaxRows(), 2);
  EXPECT_EQ(g.S().At(3, 2).fontName, "Courier New");
  EXPECT_EQ(g.S().At(3, 2).fontSize, 9);
  EXPECT_EQ(g.S().At(1, 2).charCase, CharCase::Upper);
  EXPECT_EQ(g.S().At(2, 1).fontName, "Arial");
  EXPECT_EQ(g.S().At(2, 1).charCase, CharCase::Normal);
}

// Rows added one by one after the columns grew, and after the rows were cut back: every row
// has every column, and the cells already there keep their settings.
TEST(AddGridRow, ManyRowsEachWithEveryColumnAfterResizes) {
  Grid g;
  Sheet& s = g.S();
  s.Reset(2);
  for (int i = 1; i <= 50; ++i) s.SetText(1, AddGridRow(g), "R" + std::to_string(i));
  s.SetMaxCols(30);
  s.SetMaxRows(20);
  for (int i = 21; i <= 200; ++i) s.SetText(30, AddGridRow(g), "N" + std::to_string(i));
  ASSERT_EQ(s.MaxRows(), 200);
  EXPECT_EQ(s.Text(1, 20), "R20");
  EXPECT_EQ(s.At(2, 20).fontName, "Courier New");
  EXPECT_EQ(s.At(30, 20).fontName, "");  // a column added later is a default cell
  for (int r : {21, 50, 200}) {
    EXPECT_EQ(s.Text(1, r), "") << r;  // rows cut off come back empty
    EXPECT_EQ(s.Text(30, r), "N" + std::to_string(r)) << r;
    EXPECT_EQ(s.At(30, r).charCase, CharCase::Upper) << r;
  }
  s.SetText(30, 200, "LAST");
  EXPECT_EQ(s.Text(30, 200), "LAST");
}

// A cell keeps its rare texts and font compactly; a copy must still be a copy of its own.
TEST(Cell, CopiesKeepTheirOwnCaptionNoteAndFont) {
  Sheet s;
  s.Reset(2);
  s.SetMaxRows(1);
  Cell& c = s.At(1, 1);
  c.caption = "SMITH/JOHN MR";
  c.note = "Old value = ABC";
  c.fontName = "Verdana";
  Cell copy = c;
  c.caption = "JONES/ANN MS";
  c.note.clear();
  c.fontName = "Courier New";
  EXPECT_EQ(copy.caption, "SMITH/JOHN MR");
  EXPECT_EQ(copy.note, "Old value = ABC");
  EXPECT_EQ(copy.fontName, "Verdana");
  EXPECT_EQ(c.caption, "JONES/ANN MS");
  EXPECT_TRUE(c.note.empty());
  EXPECT_EQ(c.note, "");
  // An empty text or name is no text or name at all.
  c.caption = std::string();
  c.fontName = "";
  EXPECT_TRUE(c.caption.empty());
  EXPECT_TRUE(c.fontName.empty());
  EXPECT_EQ(FontName("Verdana"), copy.fontName);
  EXPECT_FALSE(FontName("Verdana ") == copy.fontName);
  // Copying a whole sheet (the header row is copied when rows are cleared) keeps them too.
  s.At(2, 0).caption = "PAX";
  s.At(2, 0).note = "header note";
  s.ClearRows();
  EXPECT_EQ(s.At(2, 0).caption, "PAX");
  EXPECT_EQ(s.At(2, 0).note, "header note");
}

TEST(Grid, AgentActionsFireEvents) {
  Grid g;
  g.SetSheetCount(2);
  g.sheet(2).Reset(4);
  g.sheet(2).SetMaxRows(2);
  g.sheet(2).At(1, 1).charCase = CharCase::Upper;
  g.sheet(2).SetType(2, 1, CellType::CheckBox);
  std::vector<std::string> events;
  g.onChange = [&](int c, int r) { events.push_back("change " + std::to_string(c) + "," + std::to_string(r)); };
  g.onButtonClicked = [&](int c, int r) { events.push_back("click " + std::to_string(c) + "," + std::to_string(r)); };
  g.onSheetChanged = [&](int o, int n) { events.push_back("sheet " + std::to_string(o) + ">" + std::to_string(n)); };
  g.AgentShowSheet(2);
  g.AgentEdit(1, 1, "ylow");
  g.AgentClickCheck(2, 1, 1);
  EXPECT_EQ(g.sheet(2).Text(1, 1), "YLOW");
  EXPECT_EQ(g.sheet(2).Value(2, 1), 1);
  EXPECT_EQ(events, (std::vector<std::string>{"sheet 1>2", "change 1,1", "click 2,1"}));
}

TEST(Grid, NumberCellsKeepTheirFormatAndOutOfRangeIsIgnored) {
  Sheet s;
  s.Reset(3);
  s.SetMaxRows(1);
  s.SetType(2, 1, CellType::Number);
  s.SetText(2, 1, " 25");
  EXPECT_EQ(s.Text(2, 1), "25.00");
  s.SetText(2, 1, " .5");
  EXPECT_EQ(s.Text(2, 1), "0.50");
  s.SetText(2, 1, "");
  EXPECT_EQ(s.Text(2, 1), "");
  s.SetText(9, 9, "x");  // outside the sheet: dropped
  EXPECT_EQ(s.Text(9, 9), "");
  EXPECT_EQ(s.MaxRows(), 1);
}

// The detail line: a cell's name (the window's, else its column title), its whole text, and for
// a changed cell its loaded value; a check box by its caption, ticked or not.
TEST(Grid, DetailTextNamesTheCellWithItsWholeTextAndItsValueWhenLoaded) {
  Grid g;
  Sheet& s = g.S();
  s.Reset(4);
  s.SetMaxRows(2);
  s.SetText(1, 0, "Fare basis");
  const std::string calc = "LAX UA SFO 100.00UA X/DEN UA CHI 290.00/-NYC AA LAX 390.00 USD780.00";
  s.SetText(1, 1, "YHIGH");
  s.SetText(2, 1, calc);
  s.SetText(3, 1, "");
  s.SetType(4, 1, CellType::CheckBox);
  s.At(4, 1).caption = "TRAN/THI MAI MRS";
  s.SetValue(4, 1, 1);
  s.SetType(4, 2, CellType::Button);
  s.SetText(4, 2, "APPLY TO");
  struct Case {
    int col, row;
    const char* expected;
  };
  // Without the window's description: the column title, no loaded value.
  for (const Case& c : {Case{1, 1, "Fare basis: YHIGH"}, Case{2, 1, nullptr}, Case{4, 1, "TRAN/THI MAI MRS: ticked"},
                        Case{4, 2, "APPLY TO (button)"}, Case{0, 1, ""}, Case{1, 3, ""}})
    EXPECT_EQ(g.DetailText(c.col, c.row), c.expected ? c.expected : calc) << c.col << "," << c.row;

  // The window names its fields and tells what each was loaded with.
  g.describe = [](const Sheet&, int col, int row) {
    Grid::CellInfo info;
    if (row != 1) return info;
    const char* names[] = {"", "Fare basis, seg 2", "Fare calculation", "Tour code", ""};
    const char* loaded[] = {"", "YLOW", "", "", "0"};
    info.name = names[col];
    info.loaded = std::string(loaded[col]);
    return info;
  };
  for (const Case& c : {Case{1, 1, "Fare basis, seg 2: YHIGH    was: YLOW"}, Case{3, 1, "Tour code: "},
                        Case{4, 1, "TRAN/THI MAI MRS: ticked    was: not ticked"}})
    EXPECT_EQ(g.DetailText(c.col, c.row), c.expected) << c.col;
  EXPECT_EQ(g.DetailText(2, 1), "Fare calculation: " + calc + "    was: (empty)");
}

}  // namespace
}  // namespace kf

namespace kf {
namespace {

// A sheet with a date column titled NVA and a tax cell, wired to record refusals.
struct TypedCells : ::testing::Test {
  Grid g;
  std::vector<std::string> refusals;
  int changes = 0;
  void SetUp() override {
    g.S().Reset(3);
    g.S().SetMaxRows(2);
    g.S().SetText(2, 0, "NVA");
    g.S().SetType(2, 1, CellType::Date);
    g.S().SetText(2, 1, "05/11/2024");
    g.S().SetText(1, 2, "NEW TAXES");
    g.S().At(3, 2).amount = AmountForm::TaxItem;
    g.S().At(3, 2).charCase = CharCase::Upper;
    g.S().SetText(3, 2, "US12.50");
    g.typedInput.today = [] { return Date{2026, 3, 20}; };
    g.typedInput.decimalSeparator = [] { return ','; };
    g.typedInput.refuse = [&](const std::string& text, const std::string& title) {
      refusals.push_back(title + ": " + text);
    };
    g.onChange = [&](int, int) { ++changes; };
  }
};

TEST_F(TypedCells, ARefusedTextLeavesTheCellAndFiresNothing) {
  EXPECT_FALSE(g.AgentEdit(2, 1, "31/04/2024"));
  EXPECT_FALSE(g.AgentEdit(3, 2, "us2.675"));
  EXPECT_EQ(g.S().Text(2, 1), "05/11/2024");
  EXPECT_EQ(g.S().Text(3, 2), "US12.50");
  EXPECT_EQ(changes, 0);
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0].rfind("Invalid date: NVA (row 1): \"31/04/2024\" is not a date.\r", 0), 0u) << refusals[0];
  EXPECT_NE(refusals[0].find("ddMONyy"), std::string::npos);
  EXPECT_EQ(refusals[1].rfind("Invalid amount: NEW TAXES (row 2, column 3): \"US2.675\"", 0), 0u) << refusals[1];
}

TEST_F(TypedCells, AnAcceptedTextIsStoredInItsNormalForm) {
  EXPECT_TRUE(g.AgentEdit(2, 1, "20jan27"));
  EXPECT_EQ(g.S().Text(2, 1), "20/01/2027");
  EXPECT_TRUE(g.AgentEdit(3, 2, "yq7,5"));
  EXPECT_EQ(g.S().Text(3, 2), "YQ7.5");
  EXPECT_TRUE(g.AgentEdit(2, 1, ""));
  EXPECT_EQ(g.S().Text(2, 1), "");
  EXPECT_EQ(changes, 3);
  EXPECT_TRUE(refusals.empty());
}

}  // namespace
}  // namespace kf
