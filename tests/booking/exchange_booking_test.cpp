// The exchange window's booking retrieval: passengers, filed fares, tickets and segments
// laid out in the passenger list and the itinerary list.
#include "fareops/exchange_booking.h"

#include <gtest/gtest.h>

#include <fstream>

#include "common/errors.h"
#include "exchange/exchange_answers.h"
#include "grid/grid.h"
#include "support/window_harness.h"

namespace kf::test::exa {
namespace {

// Fixture that opens a harness context on a scripted tape, then loads the booking into the
// passenger grid far, the itinerary grid itifar and the record locator label.
class LoadExchangeBookingTest : public ::testing::Test {
 protected:
  // A context on the tape, with the clock at 9:00 on 1 March 2024.
  Context& Open(const Tape& tape) {
    HarnessOptions o;
    o.now = DateTime{Date{2024, 3, 1}, 9, 0, 0};
    // Month-first order makes the harness read and write dates as month/day.
    o.dateOrder = DateOrder::MonthFirst;
    return harness.Open(tape.Json(), o);
  }
  // Loads the booking from the tape; false when the program ended.
  bool Load(const Tape& tape) {
    Context& ctx = Open(tape);
    // The lambda captures ctx and the fixture's grids and label by reference, so a run that ends
    // the program still leaves whatever rows were written before the end for the test to inspect.
    return WindowHarness::Survives([&] { LoadExchangeBooking(ctx, far, itifar, label); });
  }
  // Row r of the passenger list: name|fare|ticket|commission|selection|passenger|stored.
  std::string FarRow(int r) const {
    // Joins columns 1 to 7 of sheet 1 with "|" and puts no separator before the first cell, giving
    // for example "SMITH/JOHN MR|1||0|0|1|-1".
    const Sheet& s = far.sheet(1);
    std::string out;
    for (int c = 1; c <= 7; ++c) out += (c > 1 ? "|" : "") + s.Text(c, r);
    return out;
  }
  std::vector<std::string> FarRows() const {
    std::vector<std::string> rows;
    // Rows are 1-based up to MaxRows, so an empty sheet yields an empty vector.
    for (int r = 1; r <= far.sheet(1).MaxRows(); ++r) rows.push_back(FarRow(r));
    return rows;
  }
  // Itinerary row r as flight|date text|board - off|raw date|class|flown, e.g. "VN1234|20NOV24|SGN
  // - BKK|20241120|M|Y".
  std::string ItiRow(int r) const {
    const Sheet& s = itifar.sheet(1);
    std::string out;
    for (int c = 1; c <= 6; ++c) out += (c > 1 ? "|" : "") + s.Text(c, r);
    return out;
  }

  WindowHarness harness;
  // Records every message box shown and whether the program was ended; tests check boxes for stops
  // and warnings.
  FakeDesktop& desktop = harness.desktop;
  Grid far, itifar;
  // The load writes the booking's record locator into this label's caption.
  Label label{"Label1"};
};

// One passenger list scenario: the booking to retrieve, the lines answered to the *HTI ticket list
// entry, and the rows expected in the passenger grid.
struct PassengerCase {
  const char* what;
  Booking booking;
  std::vector<std::string> ticketLines;
  std::vector<std::string> rows;  // name|fare|ticket|commission|selection|passenger|stored
};

class PassengerListTest : public LoadExchangeBookingTest, public ::testing::WithParamInterface<PassengerCase> {};

// A successful load must also show no message box, so every case here is a non-stopping booking.
TEST_P(PassengerListTest, RowsFollowTicketsAndFiledFares) {
  const PassengerCase& c = GetParam();
  // ASSERT so that the row comparison is skipped when the load ended the program.
  ASSERT_TRUE(Load(LoadTape(c.booking, c.ticketLines))) << c.what;
  EXPECT_EQ(FarRows(), c.rows) << c.what;
  EXPECT_TRUE(desktop.boxes.empty()) << c.what;
}

// A single name group SMITH with two first names, so JOHN MR is passenger 1 and ANNA MRS passenger
// 2.
Booking TwoPassengers(std::vector<FareEntry> fares) {
  Booking b;
  b.groups = {{"SMITH", {"JOHN MR", "ANNA MRS"}, ""}};
  b.fares = std::move(fares);
  return b;
}

Booking OneFare(const std::string& last, const std::string& first, FareEntry fare) {
  Booking b;
  b.groups = {{last, {first}, ""}};
  b.fares = {std::move(fare)};
  return b;
}

// Column 2 is the 1-based fare number, column 5 is 1 only on a ticket row, and column 7 is -1 for
// an empty commission and the commission otherwise. In the fourth case fare 1 covers passengers 1
// and 2 and is skipped, so JOHN takes fare 3 and ANNA fare 2.
const PassengerCase kPassengerCases[] = {
    {"single name, fare without association: the fare is passenger 1's",
     OneFare("SMITH", "JOHN MR", FareEntry{{}, "", ""}),
     {},
     {"SMITH/JOHN MR|1||0|0|1|-1"}},
    {"a ticket line gives a selected ticket row",
     OneFare("SMITH", "JOHN MR", FareEntry{{1}, "", ""}),
     {TicketLine("SMITH/JOHN MR", "7381234567890")},
     {"SMITH/JOHN MR|1|7381234567890|0|1|1|-1"}},
    {"commission shown and stored",
     OneFare("SMITH", "JOHN MR", FareEntry{{1}, "7", ""}),
     {TicketLine("SMITH/JOHN MR", "7381234567890")},
     {"SMITH/JOHN MR|1|7381234567890|7|1|1|7"}},
    {"a fare for two passengers is not usable; each passenger takes his own fare",
     TwoPassengers({FareEntry{{1, 2}, "", ""}, FareEntry{{2}, "", ""}, FareEntry{{1}, "", ""}}),
     {},
     {"SMITH/JOHN MR|3||0|0|1|-1", "SMITH/ANNA MRS|2||0|0|2|-1"}},
    {"an unassociated fare in a booking of two names is not usable",
     TwoPassengers({FareEntry{{}, "", ""}, FareEntry{{2}, "", ""}}),
     {},
     {"SMITH/ANNA MRS|2||0|0|2|-1"}},
    {"XK line counts as the line without XK",
     OneFare("SMITH", "JOHN MR", FareEntry{{1}, "", ""}),
     {"XK " + TicketLine("SMITH/JOHN MR", "7381234567890")},
     {"SMITH/JOHN MR|1|7381234567890|0|1|1|-1"}},
    {"void and refunded tickets add no row; the filed fare row stands in",
     OneFare("SMITH", "JOHN MR", FareEntry{{1}, "", ""}),
     {"SMITH/JOHN MR-/7381234567890/VOID<CARRIAGE_RETURN/>", "SMITH/JOHN MR-/7381234567891/RFND<CARRIAGE_RETURN/>"},
     {"SMITH/JOHN MR|1||0|0|1|-1"}},
    {"a long name matches by its first 16 characters",
     OneFare("VANDERBERGHENKAMP", "ALEXANDRA MRS", FareEntry{{1}, "", ""}),
     {TicketLine("VANDERBERGHENKAMP/ALEXANDRA MRS", "7381234567890")},
     {"VANDERBERGHENKAMP/ALEXANDRA MRS|1|7381234567890|0|1|1|-1"}},
    {"two ticket lines give two rows on the passenger's first fare",
     TwoPassengers({FareEntry{{2}, "", ""}, FareEntry{{1}, "", ""}, FareEntry{{1}, "", ""}}),
     {TicketLine("SMITH/JOHN MR", "7381234567890"), TicketLine("SMITH/JOHN MR", "7381234567891")},
     {"SMITH/JOHN MR|2|7381234567890|0|1|1|-1", "SMITH/JOHN MR|2|7381234567891|0|1|1|-1",
      "SMITH/ANNA MRS|1||0|0|2|-1"}},
    {"a ticket of a passenger without a usable fare adds no row",
     TwoPassengers({FareEntry{{1, 2}, "", ""}, FareEntry{{1}, "", ""}}),
     {TicketLine("SMITH/ANNA MRS", "7381234567891")},
     {"SMITH/JOHN MR|2||0|0|1|-1"}},
    {"lines without the ticket marks are no ticket lines",
     OneFare("SMITH", "JOHN MR", FareEntry{{1}, "", ""}),
     {"SMITH/JOHN MR-/7381234567890/15FEB24", "SMITH/JOHN MR-7381234567890/15FEB24<CARRIAGE_RETURN/>",
      "SMITH/JOHN MR-/7381234567890<SOM/>"},
     {"SMITH/JOHN MR|1||0|0|1|-1"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, PassengerListTest, ::testing::ValuesIn(kPassengerCases));

// A fare that already carries a ticket number is skipped, so JOHN, whose only fare is ticketed,
// gets no row.
TEST_F(LoadExchangeBookingTest, TicketedFareIsNotUsable) {
  Booking b = TwoPassengers({FareEntry{{1}, "", "7381111111111"}, FareEntry{{2}, "", ""}});
  ASSERT_TRUE(Load(LoadTape(b, {})));
  EXPECT_EQ(FarRows(), std::vector<std::string>{"SMITH/ANNA MRS|2||0|0|2|-1"});
}

// The grid has seven columns, and the passenger and stored commission columns are hidden. The
// selection column is a checkbox that is ticked on a ticket row, and the commission column stays
// editable.
TEST_F(LoadExchangeBookingTest, PassengerGridLayout) {
  ASSERT_TRUE(Load(LoadTape(Booking{}, {TicketLine("SMITH/JOHN MR", "7381234567890")})));
  const Sheet& s = far.sheet(1);
  EXPECT_EQ(s.MaxCols(), 7);
  EXPECT_TRUE(s.ColHidden(6));
  EXPECT_TRUE(s.ColHidden(7));
  EXPECT_EQ(s.At(5, 1).type, CellType::CheckBox);
  EXPECT_EQ(s.Value(5, 1), 1);
  EXPECT_FALSE(s.At(4, 1).locked);
}

// The record locator goes to both the label and the shared values; the owner goes to the shared
// booking owner value.
TEST_F(LoadExchangeBookingTest, SharedValuesAndRecordLocator) {
  Booking b;
  b.recordLocator = "QQ12AB";
  b.owner = "2G3H";
  ASSERT_TRUE(Load(LoadTape(b, {})));
  EXPECT_EQ(label.caption, "QQ12AB");
  EXPECT_EQ(harness.ctx().shared.BookingRecordLocator, "QQ12AB");
  EXPECT_EQ(harness.ctx().shared.BookingOwnerPcc, "2G3H");
  // No aircode.txt: two empty elements.
  EXPECT_EQ(harness.ctx().shared.AirlineCodeList, (std::vector<std::string>{"", ""}));
}

TEST_F(LoadExchangeBookingTest, AirlineCodeListHasOneEmptyElementMore) {
  // Binary mode keeps the CRLF endings exactly as written; the two lines give two codes plus one
  // trailing empty element.
  std::ofstream(harness.folder.File("aircode.txt"), std::ios::binary) << "738VN\r\n160CX\r\n";
  ASSERT_TRUE(Load(LoadTape(Booking{}, {})));
  EXPECT_EQ(harness.ctx().shared.AirlineCodeList, (std::vector<std::string>{"738VN", "160CX", ""}));
}

// A child name remark on passenger 2 leaves the rows identical to the same booking without the
// remark.
TEST_F(LoadExchangeBookingTest, ChildRemarkMakesNoRowChange) {
  Booking b = TwoPassengers({FareEntry{{1}, "", ""}, FareEntry{{2}, "", ""}});
  b.nameRemarks = {"2:P-C05"};
  ASSERT_TRUE(Load(LoadTape(b, {})));
  EXPECT_EQ(FarRows(), (std::vector<std::string>{"SMITH/JOHN MR|1||0|0|1|-1", "SMITH/ANNA MRS|2||0|0|2|-1"}));
}

// Passenger numbers run across name groups (1, 2, 3), and each passenger takes the fare that names
// it, here in reverse order.
TEST_F(LoadExchangeBookingTest, NamesOfSeveralGroups) {
  Booking b;
  b.groups = {{"SMITH", {"JOHN MR"}, ""}, {"NGUYEN", {"AN MS", "BAO MSTR"}, ""}};
  b.fares = {FareEntry{{3}, "", ""}, FareEntry{{2}, "", ""}, FareEntry{{1}, "", ""}};
  ASSERT_TRUE(Load(LoadTape(b, {})));
  EXPECT_EQ(FarRows(), (std::vector<std::string>{"SMITH/JOHN MR|3||0|0|1|-1", "NGUYEN/AN MS|2||0|0|2|-1",
                                                 "NGUYEN/BAO MSTR|1||0|0|3|-1"}));
}

// ---- Stops ------------------------------------------------------------------------------------

struct StopCase {
  const char* what;
  Booking booking;
  const char* message;
};

// Parameterised over bookings that must stop the load.
class StopTest : public LoadExchangeBookingTest, public ::testing::WithParamInterface<StopCase> {};

// Each stop shows exactly one box with title "Error found" and code 17, then ends the program.
TEST_P(StopTest, MessageThenProgramEnds) {
  const StopCase& c = GetParam();
  EXPECT_FALSE(Load(LoadTape(c.booking, {}))) << c.what;
  ASSERT_EQ(desktop.boxes.size(), 1u) << c.what;
  EXPECT_EQ(desktop.boxes[0].text, c.message);
  EXPECT_EQ(desktop.boxes[0].title, "Error found");
  EXPECT_EQ(desktop.boxes[0].code, 17);
  EXPECT_TRUE(desktop.ended);
}

// Each helper changes one field of a default Booking, so only that field decides the stop.
Booking WithError() {
  Booking b;
  b.errorCode = true;
  return b;
}
Booking WithoutRecordLocator() {
  Booking b;
  b.recordLocator = "";
  return b;
}
Booking WithoutStoredQuote() {
  Booking b;
  b.storedQuote = false;
  return b;
}

// Retrieval failures and bookings left without any usable filed fare end with different texts.
const StopCase kStopCases[] = {
    {"host error element", WithError(), "Error retrieving booking or no booking present"},
    {"empty record locator", WithoutRecordLocator(), "Error retrieving booking or no booking present"},
    {"no stored fare list", WithoutStoredQuote(), "Booking has no valid Filed fare"},
    {"only fare for two passengers", TwoPassengers({FareEntry{{1, 2}, "", ""}}), "Booking has no valid Filed fare"},
    {"only fare ticketed", OneFare("SMITH", "JOHN MR", FareEntry{{1}, "", "7381111111111"}),
     "Booking has no valid Filed fare"},
};

INSTANTIATE_TEST_SUITE_P(Cases, StopTest, ::testing::ValuesIn(kStopCases));

// A retrieval answer holding only a Control element counts as no booking present.
TEST_F(LoadExchangeBookingTest, NoBookingOpen) {
  Tape t;
  t.Xml("<Action>I</Action>", "<PNRBFManagement_11><PNRBFRetrieve><Control/></PNRBFRetrieve></PNRBFManagement_11>");
  EXPECT_FALSE(Load(t));
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text, "Error retrieving booking or no booking present");
}

// With 102 fares the list keeps the first hundred in order (row 100 holds fare 100), shows a
// message and does not end the program.
TEST_F(LoadExchangeBookingTest, MoreThanHundredFaresListsTheFirstHundredWithAMessage) {
  Booking b;
  b.fares.assign(102, FareEntry{{1}, "", ""});
  ASSERT_TRUE(Load(LoadTape(b, {})));
  ASSERT_EQ(desktop.boxes.size(), 1u);
  EXPECT_EQ(desktop.boxes[0].text, kTooManyFaresMessage);
  EXPECT_FALSE(desktop.ended);
  ASSERT_EQ(far.sheet(1).MaxRows(), 100);
  EXPECT_EQ(far.sheet(1).Text(2, 100), "100");
}

// ---- Itinerary ---------------------------------------------------------------------------------

TEST_F(LoadExchangeBookingTest, ItineraryRows) {
  Booking b;
  // Fields not set keep the AirSegment defaults, which row 1 shows as carrier VN, SGN - HAN and
  // class Y.
  AirSegment s1;  // 5 March 2005: date text 05MAR5, one blank in front
  s1.number = 1;
  s1.date = "20050305";
  s1.flight = "7";
  AirSegment s2;
  s2.number = 2;
  s2.kind = AirSegment::Arnk;
  AirSegment s3;
  s3.number = 3;
  s3.kind = AirSegment::Open;
  s3.date = "";
  s3.board = "HAN";
  s3.off = "SGN";
  AirSegment s4;
  s4.number = 4;
  s4.date = "20241120";
  s4.flight = "1234";
  s4.board = "SGN";
  s4.off = "BKK";
  s4.bookingClass = "M";
  s4.flown = "Y";
  b.segments = {s1, s2, s3, s4};
  ASSERT_TRUE(Load(LoadTape(b, {})));
  ASSERT_EQ(itifar.sheet(1).MaxRows(), 4);
  // The date column is right-aligned to seven characters: " 05MAR5", "20NOV24" and "   OPEN" each
  // take seven.
  EXPECT_EQ(ItiRow(1), "VN7| 05MAR5|SGN - HAN|20050305|Y|");
  // An ARNK row keeps only its label and the " - " between the empty board and off points.
  EXPECT_EQ(ItiRow(2), "ARNK|| - |||");
  EXPECT_EQ(ItiRow(3), "VNOPEN|   OPEN|HAN - SGN||Y|");
  EXPECT_EQ(ItiRow(4), "VN1234|20NOV24|SGN - BKK|20241120|M|Y");
}

TEST_F(LoadExchangeBookingTest, SegmentLineLayout) {
  // The year prints without a leading zero: 2005 gives "5", while 2024 gives "24".
  EXPECT_EQ(SegmentDateText("20050305"), "05MAR5");
  // Layout: a blank, flight, a blank, date text, then board, off and raw date with no separators.
  EXPECT_EQ(SegmentLine("VN213", "05MAR5", "SGN", "HAN", "20050305"), " VN213 05MAR5SGNHAN20050305");
  // Month 13 has no month name and raises a RuntimeError.
  EXPECT_THROW(SegmentDateText("20051305"), RuntimeError);
}

TEST_F(LoadExchangeBookingTest, SegmentNumbersAboveTheCountKeepTheirRows) {
  // A hotel segment holds number 2: the air segments are 1 and 3, and row 3 is segment 3.
  Booking b;
  AirSegment s1;
  AirSegment s3;
  s3.number = 3;
  s3.board = "HAN";
  s3.off = "SGN";
  s3.date = "20240320";
  b.segments = {s1, s3};
  ASSERT_TRUE(Load(LoadTape(b, {})));
  // Row 2 stays as an empty, hidden row so that segment 3 keeps row 3.
  const Sheet& s = itifar.sheet(1);
  ASSERT_EQ(s.MaxRows(), 3);
  EXPECT_EQ(ItiRow(1), "VN213|15MAR24|SGN - HAN|20240315|Y|");
  EXPECT_EQ(ItiRow(2), "|||||");
  EXPECT_TRUE(s.RowHidden(2));
  EXPECT_EQ(s.Text(1, 2), "");
  EXPECT_EQ(ItiRow(3), "VN213|20MAR24|HAN - SGN|20240320|Y|");
}

// The passenger list is written before the itinerary, so when segment 1's month 13 raises error 9
// the passenger grid already has its one row and the itinerary grid has none.
TEST_F(LoadExchangeBookingTest, MonthOutsideTheTableIsARunTimeFaultAfterThePassengerList) {
  Booking b;
  b.segments[0].date = "20241315";
  Tape t = LoadTape(b, {TicketLine("SMITH/JOHN MR", "7381234567890")});
  Context& ctx = Open(t);
  try {
    LoadExchangeBooking(ctx, far, itifar, label);
    FAIL() << "expected a run-time fault";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 9);
  }
  EXPECT_EQ(far.sheet(1).MaxRows(), 1);
  EXPECT_EQ(itifar.sheet(1).MaxRows(), 0);
}

TEST_F(LoadExchangeBookingTest, UnreadablePassengerStopsBeforeTheTicketList) {
  Tape t;
  std::string xml = BookingXml(Booking{});
  // Removes the first name element, whose text is 22 characters long, so reading passenger 1
  // fails.
  xml.replace(xml.find("<FName>JOHN MR</FName>"), 22, "");
  t.Xml("<Action>I</Action>", xml);
  t.Entry("*HTI", HtiLines({}));
  Context& ctx = Open(t);
  try {
    LoadExchangeBooking(ctx, far, itifar, label);
    FAIL() << "expected a run-time fault";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 91);
  }
  // The record locator was shown; the ticket list was never asked for.
  EXPECT_EQ(label.caption, "XK7Q2B");
  // Only the booking request was sent; its "X " prefix marks the XML request, and *HTI never went
  // out.
  ASSERT_EQ(harness.sent.lines.size(), 1u);
  EXPECT_EQ(harness.sent.lines[0].substr(0, 2), "X ");
}

TEST_F(LoadExchangeBookingTest, RequestsTheBookingWithItsFareList) {
  Tape t = LoadTape(Booking{}, {});
  LoadExchangeBooking(Open(t), far, itifar, label);
  ASSERT_EQ(harness.sent.lines.size(), 2u);
  // The booking request asks for the current PNR and a fare redisplay with action I.
  EXPECT_EQ(harness.sent.lines[0],
            "X <PNRBFManagement_11><PNRBFRetrieveMods><CurrentPNR/></PNRBFRetrieveMods><FareRedisplayMods>"
            "<DisplayAction><Action>I</Action></DisplayAction></FareRedisplayMods></PNRBFManagement_11>");
  // Terminal entries are logged with a "> " prefix.
  EXPECT_EQ(harness.sent.lines[1], "> *HTI");
}

}  // namespace
}  // namespace kf::test::exa
