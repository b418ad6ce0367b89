// Editing the fare sheets: change marks, the connection tick, copying to other passengers.
#include "ff_fixture.h"

namespace kf::test {
namespace {

// Each editing test starts from a window that has already retrieved the booking. If the retrieve
// fails, the ASSERT in SetUp stops the test before any edit reaches a grid with no sheets.
class Editing : public FrmFFTest {
 protected:
  void SetUp() override {
    FrmFFTest::SetUp();
    ASSERT_TRUE(Start());
  }
};

// Column 7 of row 2 holds the first segment's fare basis. The typed text is stored upper-cased and
// marked as changed, with its loaded value in the note. The mark depends only on the loaded copy
// eleven columns to the right (column 18): typing YLOW back clears both the mark and the note,
// even after an earlier edit.
TEST_F(Editing, TypedValueIsMarkedAndTypingTheOldValueBackUnmarksIt) {
  G().AgentEdit(7, 2, "yhigh");
  EXPECT_EQ(S(1).Text(7, 2), "YHIGH");
  EXPECT_EQ(S(1).At(7, 2).back, kChanged);
  EXPECT_EQ(S(1).At(7, 2).note, "Old value = YLOW");
  EXPECT_EQ(S(1).Text(18, 2), "YLOW");  // the loaded copy stays
  EXPECT_EQ(S(1).At(7, 3).back, kWhite);
  G().AgentEdit(7, 2, "YLOW");
  EXPECT_EQ(S(1).At(7, 2).back, kWhite);
  EXPECT_EQ(S(1).At(7, 2).note, "");
}

// Emptying a cell counts as a change like any other. Label cells in column 1 keep kLabel, and the
// passenger row and the city cells keep kShade.
TEST_F(Editing, EmptiedCellIsMarkedAndLabelsAndPassengerRowAreNot) {
  G().AgentEdit(2, 9, "");
  EXPECT_EQ(S(1).At(2, 9).back, kChanged);
  EXPECT_EQ(S(1).At(2, 9).note, "Old value = NONREF/NO CHANGES");
  EXPECT_EQ(S(1).At(1, 9).back, kLabel);
  EXPECT_EQ(S(1).At(1, 1).back, kShade);
  EXPECT_EQ(S(1).At(3, 2).back, kShade);
}

// A tick is compared with its loaded value, like text. Row 4's box was loaded unticked, so ticking
// it marks it and unticking it unmarks it. Row 2's box was loaded ticked, so clearing it marks it.
// Check boxes never get an "Old value" note.
TEST_F(Editing, ConnectionTick) {
  G().AgentClickCheck(6, 4, 1);
  EXPECT_EQ(S(1).At(6, 4).back, kChanged);
  EXPECT_EQ(S(1).At(6, 4).note, "");
  G().AgentClickCheck(6, 4, 0);
  EXPECT_EQ(S(1).At(6, 4).back, kWhite);
  G().AgentClickCheck(6, 2, 0);  // loaded ticked
  EXPECT_EQ(S(1).At(6, 2).back, kChanged);
}

// After another sheet is shown, edits go to that sheet. Sheet 1's baggage cell keeps its loaded
// 20K.
TEST_F(Editing, SheetChangeAddressesTheShownSheet) {
  G().AgentShowSheet(2);
  EXPECT_EQ(G().AddressedSheet(), 2);
  G().AgentEdit(11, 2, "30K");
  EXPECT_EQ(S(2).At(11, 2).back, kChanged);
  EXPECT_EQ(S(1).Text(11, 2), "20K");
}

// Row 10 holds the apply-to button in column 1 and a tick box per other passenger of the fare.
// Each copied cell gets the target's own mark and note, measured against the target's loaded copy.
// Cells that end up equal to their loaded value stay white. The passenger row and the hidden
// loaded copies are not copied, and the addressed sheet returns to the source.
TEST_F(Editing, ApplyToCopiesEveryEditableCellToTheTickedPassenger) {
  G().AgentEdit(7, 2, "YHIGH");
  G().AgentClickCheck(2, 10, 1);
  G().AgentPressButton(1, 10);
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, "Changes have been applied to selected passgenger(s)");
  EXPECT_EQ(desk.boxes[0].code, 64);
  EXPECT_EQ(desk.boxes[0].title, "Kelm Fare");
  EXPECT_EQ(S(2).Text(7, 2), "YHIGH");
  EXPECT_EQ(S(2).At(7, 2).back, kChanged);
  EXPECT_EQ(S(2).At(7, 2).note, "Old value = YLOW");
  EXPECT_EQ(S(2).Text(18, 2), "YLOW");
  EXPECT_EQ(S(2).At(7, 3).back, kWhite);  // copied, equal to its loaded value
  EXPECT_EQ(S(2).Value(6, 2), 1);
  EXPECT_EQ(S(2).Text(2, 9), "NONREF/NO CHANGES");
  EXPECT_EQ(S(2).Text(1, 1), Left(PassengerHeader(2, "SMITH/JANE MRS"), 56));  // passenger row not copied
  EXPECT_EQ(G().AddressedSheet(), 1);
  EXPECT_EQ(S(3).Text(7, 2), "BLOW");  // the other fare is untouched
}

// The target's note records the text it held just before the copy (its own edit, 25K), not its
// loaded 20K.
TEST_F(Editing, ApplyToNotesTheTargetsTextBeforeTheCopy) {
  G().AgentShowSheet(2);
  G().AgentEdit(11, 2, "25K");
  G().AgentShowSheet(1);
  G().AgentEdit(11, 2, "30K");
  G().AgentClickCheck(2, 10, 1);
  G().AgentPressButton(1, 10);
  EXPECT_EQ(S(2).Text(11, 2), "30K");
  EXPECT_EQ(S(2).At(11, 2).note, "Old value = 25K");
}

// Two presses, both reporting "Nothing changed" with code 32. The first has no passenger ticked.
// The second has a tick, but the ticked passenger's sheet is hidden. The target keeps its loaded
// fare basis.
TEST_F(Editing, NothingTickedOrTickedSheetHidden) {
  G().AgentEdit(7, 2, "YHIGH");
  G().AgentPressButton(1, 10);
  G().AgentClickCheck(2, 10, 1);
  S(2).visible = false;
  G().AgentPressButton(1, 10);
  ASSERT_EQ(desk.boxes.size(), 2u);
  for (const ShownBox& b : desk.boxes) {
    EXPECT_EQ(b.text, "Nothing changed");
    EXPECT_EQ(b.code, 32);
    EXPECT_EQ(b.title, "Kelm Fare");
  }
  EXPECT_EQ(S(2).Text(7, 2), "YLOW");
}

// Shading every cell except the baggage cell of row 2 leaves one cell to copy. The box wording is
// then singular ("Change has been applied") rather than the plural shown when several cells go
// across.
TEST_F(Editing, OneEditableCellReportsOneChange) {
  Sheet& s = S(1);
  for (int r = 2; r <= s.MaxRows(); ++r)
    for (int c = 1; c <= 11; ++c)
      if (!(c == 11 && r == 2)) s.At(c, r).back = kShade;
  G().AgentClickCheck(2, 10, 1);
  G().AgentPressButton(1, 10);
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, "Change has been applied to selected passgenger(s)");
  EXPECT_EQ(desk.boxes[0].code, 64);
}

}  // namespace
}  // namespace kf::test
