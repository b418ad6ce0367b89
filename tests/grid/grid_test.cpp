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

}  // namespace
}  // namespace kf
