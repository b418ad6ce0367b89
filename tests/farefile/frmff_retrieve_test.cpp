// The modify-fare window's retrieve: filed fare list, sheets from the displays and the
// stored fare detail, the fare choice.
#include "ff_fixture.h"

namespace kf::test {
namespace {

using Retrieve = FrmFFTest;

// With the default tape (two fares; fare 1 for passengers 1 and 2, fare 2 for passenger 3), each
// sheet is built from its own display. Each display *FB<fare>P<passenger> is followed by FBI, in
// passenger order. Only the first fare's sheets are visible after the load.
TEST_F(Retrieve, TwoFaresThreePassengersGiveThreeSheetsAndTwoItems) {
  ASSERT_TRUE(Start());
  EXPECT_TRUE(desk.boxes.empty());
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FF", "*FB1P1", "FBI", "*FB1P2", "FBI", "*FB2P3", "FBI"}));
  EXPECT_EQ(w->CboFF.items, (std::vector<std::string>{"FF1", "FF2"}));
  EXPECT_EQ(w->CboFF.Text(), "FF1");
  ASSERT_EQ(G().SheetCount(), 3);
  EXPECT_EQ(S(1).name, "SMITH/JOHN MR");
  EXPECT_EQ(S(2).name, "SMITH/JANE MRS");
  EXPECT_EQ(S(3).name, "DOE/ALEX MR");
  EXPECT_EQ(S(1).Text(12, 0), "FF1");
  EXPECT_EQ(S(2).Text(12, 0), "FF1");
  EXPECT_EQ(S(3).Text(12, 0), "FF2");
  EXPECT_TRUE(S(1).visible);
  EXPECT_TRUE(S(2).visible);
  EXPECT_FALSE(S(3).visible);
  EXPECT_EQ(G().ActiveSheet(), 1);
  EXPECT_TRUE(w->sheetsLoaded);
}

// The model keeps the list, the displays and the stored fares apart from the grid. List codes are
// indexed by fare number, so slot 0 is empty. Stored fares are keyed by fare number. Fare 1's
// single group covers passengers "12".
TEST_F(Retrieve, TheModelKeepsWhatEachAnswerSaid) {
  ASSERT_TRUE(Start());
  const FiledFareModel& m = w->model();
  EXPECT_EQ(m.list.codes, (std::vector<std::string>{"", "P1P2", "P3"}));
  ASSERT_EQ(m.displays.size(), 3u);
  EXPECT_EQ(m.displays[2].fareNumber, 2);
  EXPECT_TRUE(m.unreadDisplays.empty());
  EXPECT_EQ(m.shownFares, (std::vector<int>{1, 2}));
  ASSERT_EQ(m.storedFares.size(), 2u);
  ASSERT_EQ(m.storedFares.at(1).groups.size(), 1u);
  EXPECT_EQ(m.storedFares.at(1).groups[0].passengers, "12");
  // Fare 2 has no PFC: nothing of fare 1's reached its sheet.
  EXPECT_TRUE(m.storedFares.at(2).groups.at(0).pfcs.empty());
  EXPECT_EQ(S(3).Text(4, 2).find("XF"), std::string::npos);
}

// The stored fare requests are the transcript lines that start with "X ". There is one per fare,
// each carrying its fare number, and none asks for the booking modifiers.
TEST_F(Retrieve, StoredFaresAreAskedForEachFare) {
  ASSERT_TRUE(Start());
  std::vector<std::string> requests;
  for (const std::string& l : sent.lines)
    if (StartsWith(l, "X ")) requests.push_back(l.substr(2));
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find("<FareNum>1</FareNum>"), std::string::npos);
  EXPECT_NE(requests[1].find("<FareNum>2</FareNum>"), std::string::npos);
  EXPECT_EQ(requests[0].find("PNRBFRetrieveMods"), std::string::npos);
}

// One expected cell text, by sheet, column and row.
struct CellCase {
  int sheet, col, row;
  std::string text;
};

// Segment dates appear as day/month/year. With the test clock at 20 Feb 2024, a 15MAR travel date
// falls in 2024. The XF/ZP cell joins each segment's PFC and ZP amounts, and column 12 carries the
// segment number. The ARNK row of sheet 3 has no segment number.
TEST_F(Retrieve, SheetCellsFromTheDisplayPositionsAndTheStoredFare) {
  ASSERT_TRUE(Start());
  const std::string pax1 = Left(PassengerHeader(1, "SMITH/JOHN MR"), 56);
  CellCase cases[] = {
      {1, 1, 1, pax1},
      // Segment rows: flight, cities, XF/ZP, connection, fare basis / designator, dates, bag, segment.
      {1, 1, 2, "  UA 1234 Y 15MAR "},
      {1, 3, 2, "DEN"},
      {1, 4, 2, "XF4.5ZP3.80"},
      {1, 5, 2, "SFO"},
      {1, 6, 2, "1"},
      {1, 7, 2, "YLOW"},
      {1, 8, 2, ""},
      {1, 9, 2, ""},
      {1, 10, 2, "15/03/2024"},
      {1, 11, 2, "20K"},
      {1, 12, 2, "1"},
      {1, 1, 3, "  UA  567 Y 15MAR "},
      {1, 3, 3, "SFO"},
      {1, 4, 3, "XF4.5ZP3.80"},
      {1, 5, 3, "LAX"},
      {1, 6, 3, "0"},
      {1, 12, 3, "2"},
      {1, 4, 4, ""},
      {1, 5, 4, "DEN"},
      {1, 7, 4, "YLOW"},
      {1, 8, 4, "CH"},
      {1, 10, 4, "22/03/2024"},
      {1, 12, 4, "3"},
      // Amounts, taxes, fare calculation, endorsement.
      {1, 1, 5, "FARE"},
      {1, 2, 5, "USD850.00"},
      {1, 4, 5, "TAXES"},
      {1, 5, 5, "US63.75"},
      {1, 6, 5, "AY11.20"},
      {1, 7, 5, "XF9.00"},
      {1, 8, 5, "ZP7.60"},
      {1, 9, 5, ""},
      {1, 1, 6, "EQUI"},
      {1, 2, 6, ""},
      {1, 1, 7, "ROE"},
      {1, 2, 7, ""},
      {1, 1, 8, "FARE CALCULATION"},
      {1, 2, 8, "DEN UA X/SFO UA LAX 425.00 UA DEN 425.00 USD850.00"},
      {1, 1, 9, "ENDORSEMENTS"},
      {1, 2, 9, "NONREF/NO CHANGES"},
      {1, 1, 10, "APPLY TO"},
      // The one-passenger fare with a surface segment.
      {3, 1, 2, "  UA 1234 Y 15MAR "},
      {3, 5, 2, "SFO"},
      {3, 6, 2, "1"},
      {3, 9, 2, "15/03/2024"},
      {3, 11, 2, "1PC"},
      {3, 1, 3, "     ARNK"},
      {3, 12, 3, ""},
      {3, 3, 4, "LAX"},
      {3, 12, 4, "3"},
      {3, 2, 5, "USD700.00"},
      {3, 5, 5, "US52.50"},
      {3, 6, 5, "AY5.60"},
      {3, 2, 6, "EUR645.00"},
      {3, 2, 7, "0.921428"},
      {3, 2, 8, "DEN UA SFO 350.00 /-LAX UA DEN 350.00 USD700.00"},
      {3, 2, 9, ""},
  };
  // SCOPED_TRACE puts the sheet, column and row into every failure message, since the table is too
  // long to find a row by eye.
  for (const CellCase& c : cases) {
    SCOPED_TRACE("sheet " + std::to_string(c.sheet) + " col " + std::to_string(c.col) + " row " +
                 std::to_string(c.row));
    EXPECT_EQ(S(c.sheet).Text(c.col, c.row), c.text);
  }
  // Every editable value has its loaded copy eleven columns to the right.
  for (int k : {1, 3})
    for (int r = 2; r <= 9; ++r)
      for (int c = 2; c <= 11; ++c) {
        SCOPED_TRACE("sheet " + std::to_string(k) + " col " + std::to_string(c) + " row " + std::to_string(r));
        // Shaded and label cells are skipped: they cannot be edited, so they are not expected to
        // have a loaded copy.
        if (S(k).At(c, r).back != kShade && S(k).At(c, r).back != kLabel) {
          EXPECT_EQ(S(k).Text(c + 11, r), S(k).Text(c, r));
        }
      }
}

// Columns 12 to 22 are hidden loaded copies, and column 11 is the last one the agent sees. The
// passenger row is red and locked. City cells are shaded and right-aligned. Editable text uses an
// upper-case Courier New font. The connection column is a check box and column 9 a date.
TEST_F(Retrieve, SheetLayout) {
  ASSERT_TRUE(Start());
  const Sheet& s = S(1);
  EXPECT_EQ(s.MaxCols(), 22);
  EXPECT_EQ(s.Text(1, 0), "Flight");
  EXPECT_EQ(s.Text(8, 0), "Ticket designator");
  for (int c = 12; c <= 22; ++c) EXPECT_TRUE(s.ColHidden(c));
  EXPECT_FALSE(s.ColHidden(11));
  EXPECT_EQ(s.At(1, 1).fore, kRed);
  EXPECT_TRUE(s.At(11, 1).locked);
  EXPECT_EQ(s.At(3, 2).back, kShade);
  EXPECT_EQ(s.At(3, 2).align, HAlign::Right);
  EXPECT_EQ(s.At(4, 2).back, kWhite);
  EXPECT_EQ(s.At(6, 2).type, CellType::CheckBox);
  EXPECT_EQ(s.At(9, 2).type, CellType::Date);
  EXPECT_EQ(s.At(4, 5).back, kLabel);
  EXPECT_EQ(s.At(1, 5).back, kLabel);
  EXPECT_EQ(s.At(7, 3).fontName, "Courier New");
  EXPECT_EQ(s.At(7, 3).charCase, CharCase::Upper);
  // The unticketed segment offers nothing to change.
  for (int c = 1; c <= 11; ++c) EXPECT_EQ(S(3).At(c, 3).back, kShade);
}

// Only fares with several passengers get the tenth row, with the apply-to button and a tick box
// captioned with the other passenger's name. Sheet 3 (one passenger) has nine rows and no button
// on any row.
TEST_F(Retrieve, ApplyToRowOnlyForFaresOfSeveralPassengers) {
  ASSERT_TRUE(Start());
  EXPECT_EQ(S(1).At(1, 10).type, CellType::Button);
  EXPECT_EQ(S(1).At(2, 10).type, CellType::CheckBox);
  EXPECT_EQ(S(1).At(2, 10).caption, "SMITH/JANE MRS");
  EXPECT_EQ(S(1).At(3, 10).type, CellType::Edit);
  EXPECT_EQ(S(2).At(2, 10).caption, "SMITH/JOHN MR");
  EXPECT_EQ(S(1).MaxRows(), 10);
  EXPECT_EQ(S(3).MaxRows(), 9);
  for (int r = 1; r <= S(3).MaxRows(); ++r) EXPECT_NE(S(3).At(1, r).type, CellType::Button);
}

// Choosing list index 1 (FF2) shows only sheet 3 and makes it both the active and the addressed
// sheet. Choosing index 0 brings back the FF1 sheets and makes sheet 1 active.
TEST_F(Retrieve, ChoosingAFareShowsItsSheetsOnly) {
  ASSERT_TRUE(Start());
  w->CboFF.SetListIndex(1);
  EXPECT_FALSE(S(1).visible);
  EXPECT_FALSE(S(2).visible);
  EXPECT_TRUE(S(3).visible);
  EXPECT_EQ(G().ActiveSheet(), 3);
  EXPECT_EQ(G().AddressedSheet(), 3);
  w->CboFF.SetListIndex(0);
  EXPECT_TRUE(S(1).visible);
  EXPECT_TRUE(S(2).visible);
  EXPECT_FALSE(S(3).visible);
  EXPECT_EQ(G().ActiveSheet(), 1);
}

// A window opened from the quote starts on the last fare rather than the first.
TEST_F(Retrieve, OpenedFromQuoteShowsTheLastFare) {
  ASSERT_TRUE(Start(true));
  EXPECT_EQ(w->CboFF.Text(), "FF2");
  EXPECT_EQ(G().ActiveSheet(), 3);
  EXPECT_FALSE(S(1).visible);
}

// Item 0 of the terminal tape answers *FF. When no fare is filed, the program ends after that one
// entry with an error box (code 1).
TEST_F(Retrieve, NoFiledFaresEndsTheProgram) {
  tape["terminal"][0] = Entry("*FF", {"FILED FARES DO NOT EXIST", "<SOM/>"});
  EXPECT_FALSE(Start());
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, "Booking has no filed fare");
  EXPECT_EQ(desk.boxes[0].code, 1);
  EXPECT_EQ(desk.boxes[0].title, "Error");
  EXPECT_TRUE(desk.ended);
  EXPECT_EQ(TakeEntries(), (std::vector<std::string>{"*FF"}));
}

// An infant line and a passenger numbered 10 are added to the fare list. Neither gets a sheet, and
// one box with code 48 explains passengers "10 and above".
TEST_F(Retrieve, InfantLinesAndPassengersOverNine) {
  auto ff = FfDisplay();
  ff.insert(ff.begin() + 4, FfPassengerLine(4, "SMITH/BABY", "INF"));
  ff.insert(ff.begin() + 5, Cols({{2, "P10"}, {6, "JONES/TEN MR"}, {38, "ADT"}}));
  tape["terminal"][0] = Entry("*FF", ff);
  ASSERT_TRUE(Start());
  EXPECT_EQ(G().SheetCount(), 3);  // the infant and passenger 10 get no sheet
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].code, 48);
  EXPECT_NE(desk.boxes[0].text.find("10 and above"), std::string::npos);
}

// Unloading the window ends the program and clears sheetsLoaded.
TEST_F(Retrieve, UnloadEndsTheProgram) {
  ASSERT_TRUE(Start());
  EXPECT_FALSE(Run([this] { w->Form_Unload(); }));
  EXPECT_FALSE(w->sheetsLoaded);
  EXPECT_TRUE(desk.ended);
}

// An ErrorCode in the stored fare answer stops the load with one error box, and Start reports that
// the program ended.
TEST_F(Retrieve, ErrorInStoredFareAnswerStops) {
  tape["xml"][0]["answer"] = "<PNRBFManagement_11><ErrorCode>1</ErrorCode></PNRBFManagement_11>";
  EXPECT_FALSE(Start());
  ASSERT_EQ(desk.boxes.size(), 1u);
  EXPECT_EQ(desk.boxes[0].text, "Error retrieving booking or no booking present");
  EXPECT_EQ(desk.boxes[0].title, "Error found");
}

}  // namespace
}  // namespace kf::test
