// The stored fare detail reader of both windows, the placing of its passenger groups on the
// modify-fare sheets, and the filed fare display reader.
#include "booking/stored_fare_detail.h"

#include <gtest/gtest.h>

#include "booking/filed_fare_displays.h"
#include "common/errors.h"
#include "common/text.h"
#include "fareops/stored_fare_sheet.h"
#include "forms/form.h"
#include "grid/grid.h"
#include "host/transcript.h"
#include "host/xmlrequest.h"
#include "support/window_harness.h"
#include "training/tape_host.h"

namespace kf {
namespace {

// Amounts arrive as digit strings whose last `decimals` digits are the fraction. "1500" with 2
// gives 15, and "0350" gives 3.5 with its leading zero ignored. Ten places still come out exactly
// as 0.0000000005, but eleven already give 0.
TEST(ImpliedDecimals, Amounts) {
  struct Case {
    const char* amount;
    int decimals;
    const char* value;
  } cases[] = {
      {"1500", 2, "15"},
      {"0350", 2, "3.5"},
      {"380", 2, "3.8"},
      {"50", 2, "0.5"},
      {"5", 2, "0.05"},  // fewer digits than decimal places
      {"380", 0, "380"},
      {"12345", 3, "12.345"},
      {"", 2, "0"},
      // Beyond the fractional digits a Decimal keeps; a huge count reads as 0, at once.
      {"5", 10, "0.0000000005"},
      {"5", 11, "0"},
      {"-5", 12, "0"},
      {"5", 2000000000, "0"},
  };
  for (const Case& c : cases) {
    // Labels each failure with its amount and count, since all cases share one loop.
    SCOPED_TRACE(std::string(c.amount) + " / " + std::to_string(c.decimals));
    EXPECT_EQ(ImpliedDecimalAmount(c.amount, c.decimals).ToString(), c.value);
  }
  // FormatDot00 writes two places without a leading zero, so the 0.5 read from "50" shows as
  // ".50".
  EXPECT_EQ(FormatDot00(ImpliedDecimalAmount("50", 2)), ".50");
}

// StoredFareDate rewrites the host's yyyymmdd as dd/mm/yyyy and passes an empty date through as
// empty. It throws RuntimeError on a date one digit short.
TEST(StoredFareDates, Conversion) {
  EXPECT_EQ(StoredFareDate("20240315"), "15/03/2024");
  EXPECT_EQ(StoredFareDate(""), "");
  EXPECT_THROW(StoredFareDate("2024031"), RuntimeError);
}

// A grid shaped like the modify-fare window's sheets, and a tape host answering one stored fare.
class StoredFareDetail : public ::testing::Test {
 protected:
  // Sheet for fare `fare` and passenger `p`: row 1 the passenger line, rows 2-3 segments 1 and 2
  // (DEN-SFO, SFO-LAX), rows 4-6 FARE, EQUI, ROE, row 7 FARE CALCULATION.
  void AddSheet(int fare, const std::string& passengerNumber) {
    // Grows the grid by one sheet per call. With no sheets yet both branches give 1, so afterwards
    // the count is always sheets + 1.
    grid.SetSheetCount(sheets == 0 ? 1 : sheets + 1);
    ++sheets;
    // Sheets are numbered from 1, so after the increment `sheets` is the new sheet's number and
    // the writes below go to it.
    grid.SetAddressedSheet(sheets);
    Sheet& s = grid.S();
    s.Reset(22);
    // Row 0 column 12 carries the fare label. OnlySheetsOfTheFareAndItsPassengers shows that a
    // sheet labelled for another fare is not filled.
    s.SetText(12, 0, "FF" + std::to_string(fare));
    AddGridRow(grid);
    // For "01" this reads "P01 PASSENGER/01". It is the only place the passenger number reaches
    // the sheet, so it decides which sheets a passenger group lands on.
    s.SetText(1, 1, "P" + passengerNumber + " PASSENGER/" + passengerNumber);
    const char* cities[] = {"DEN", "SFO"};
    for (int i = 0; i < 2; ++i) {
      // Segment 1 lands on row 2 and segment 2 on row 3, each with its city in column 3 and its
      // number in column 12.
      int r = AddGridRow(grid);
      s.SetText(3, r, cities[i]);
      s.SetText(12, r, std::to_string(i + 1));
      // Columns 10 and 21 start with a placeholder date, so ValidityDates can see that an empty
      // not-valid-after date leaves the cell alone.
      s.SetText(10, r, "01/01/2024");
      s.SetText(21, r, "01/01/2024");
    }
    // FARE, EQUI and ROE take rows 4 to 6, the three rows taxes fill, and FARE CALCULATION takes
    // row 7, which tax placement must not reach.
    for (const char* label : {"FARE", "EQUI", "ROE", "FARE CALCULATION"}) s.SetText(1, AddGridRow(grid), label);
  }

  // Wraps the body as a FareRedisplay answer for any structured request containing this fare's
  // FareNum. Each call builds a new harness, so sent lines and message boxes reflect only the
  // latest run. The grid carries over between runs.
  void Run(const std::string& body, int fare = 1) {
    std::string answer = "<PNRBFManagement_11><FareRedisplay>" + body + "</FareRedisplay></PNRBFManagement_11>";
    // The answer is spliced into a JSON string as it is, so a body must hold no double quotes or
    // backslashes.
    std::string json = R"({"xml": [{"contains": "<FareNum>)" + std::to_string(fare) + R"(</FareNum>", "answer": ")" +
                       answer + R"("}]})";
    test::HarnessOptions o;
    o.now = DateTime{Date{2024, 2, 20}, 9, 0, 0};
    harness = std::make_unique<test::WindowHarness>(json, o);
    // The tests below show two outcomes after Run returns. A program stop is seen through
    // harness->desktop, while a RuntimeError from the load still reaches the caller.
    test::WindowHarness::Survives([&] { LoadStoredFareDetail(harness->ctx(), grid, fare); });
  }

  // Every quote carries fare number 1 and ends with DocumentSelect, the element
  // WalkEndsWithoutDocumentSelect leaves out.
  static std::string Quote(const std::string& inner) {
    return "<DocProdDisplayStoredQuote><FareNumInfo><FareNumAry><FareNum>1</FareNum></FareNumAry></FareNumInfo>" +
           inner + "<DocumentSelect/></DocProdDisplayStoredQuote>";
  }
  // Tax i gets the code "T" plus the last digit of i, and the amount " i.00 " with spaces around
  // it. On the sheet the spaces are gone and code and amount are joined, so tax 12 shows as
  // "T212.00".
  static std::string Taxes(int n) {
    std::string s = "<GenQuoteDetails><TaxDataAry>";
    for (int i = 1; i <= n; ++i)
      s += "<TaxData><Country>T" + std::to_string(i % 10) + "</Country><Amt> " + std::to_string(i) +
           ".00 </Amt></TaxData>";
    return s + "</TaxDataAry></GenQuoteDetails>";
  }
  // Adds one AppliesTo element per character, so each passenger number here is a single digit.
  static std::string AppliesTo(const std::string& numbers) {
    std::string s = "<AgntEnteredPsgrDescInfo><ApplesToAry>";
    for (char c : numbers) s += std::string("<AppliesTo><AbsNameNum>") + c + "</AbsNameNum></AppliesTo>";
    return s + "</ApplesToAry></AgntEnteredPsgrDescInfo>";
  }

  Grid grid;
  // Count of sheets added so far, which is also the number of the last one.
  int sheets = 0;
  std::unique_ptr<test::WindowHarness> harness;
};

// Slot i is at column 5 + (i - 1) % 7, in row 4 for taxes 1 to 7 and row 5 from tax 8 on. A copy
// sits eleven columns to the right, so tax 9 lands in column 6 of row 5. The tenth slot, column 7
// of row 5, stays empty.
TEST_F(StoredFareDetail, NineTaxesFillTheFareRowAndTwoSlotsOfTheNext) {
  AddSheet(1, "01");
  grid.SetAddressedSheet(1);
  Run(Quote(Taxes(9) + AppliesTo("1")));
  // Exactly one request goes out, and it asks only for the fare, so no PNRBFRetrieveMods appears
  // in it.
  ASSERT_EQ(harness->sent.lines.size(), 1u);
  EXPECT_EQ(harness->sent.lines[0].find("PNRBFRetrieveMods"), std::string::npos);
  const Sheet& s = grid.sheet(1);
  for (int i = 1; i <= 9; ++i) {
    int row = i <= 7 ? 4 : 5, col = 5 + (i - 1) % 7;
    std::string item = "T" + std::to_string(i % 10) + std::to_string(i) + ".00";
    EXPECT_EQ(s.Text(col, row), item);
    EXPECT_EQ(s.Text(col + 11, row), item);
  }
  EXPECT_EQ(s.Text(7, 5), "");
}

// Three rows of seven give 21 slots, and tax 21 fills column 11 of row 6. Taxes 22 and 23 would
// spill into row 7, which must keep its content.
TEST_F(StoredFareDetail, TaxesBeyondTwentyOneSlotsAreNotPlaced) {
  AddSheet(1, "01");
  Run(Quote(Taxes(23) + AppliesTo("1")));
  const Sheet& s = grid.sheet(1);
  EXPECT_EQ(s.Text(11, 6), "T121.00");
  EXPECT_EQ(s.Text(5, 7), "");  // the fare calculation row stays as it was
}

// Sheet 1 is fare 1 passenger 01, sheet 2 fare 1 passenger 02, sheet 3 fare 2 passenger 02 and
// sheet 4 fare 1 passenger 11. Passenger 2 of fare 1 reaches only sheet 2. The sheet addressed
// before the load is addressed again afterwards.
TEST_F(StoredFareDetail, OnlySheetsOfTheFareAndItsPassengers) {
  AddSheet(1, "01");
  AddSheet(1, "02");
  AddSheet(2, "02");
  AddSheet(1, "11");
  grid.SetAddressedSheet(2);
  Run(Quote(Taxes(1) + AppliesTo("2")));
  EXPECT_EQ(grid.sheet(1).Text(5, 4), "");
  EXPECT_EQ(grid.sheet(2).Text(5, 4), "T11.00");
  EXPECT_EQ(grid.sheet(3).Text(5, 4), "");
  EXPECT_EQ(grid.sheet(4).Text(5, 4), "");
  EXPECT_EQ(grid.AddressedSheet(), 2);
  // Passengers 1 and 11 share the digit the sheets are matched by.
  Run(Quote(Taxes(1) + AppliesTo("1")));
  // The grid is kept between the two runs, so sheet 2 still holds the first run's tax while sheets
  // 1 and 4 now get theirs.
  EXPECT_EQ(grid.sheet(1).Text(5, 4), "T11.00");
  EXPECT_EQ(grid.sheet(4).Text(5, 4), "T11.00");
}

// RelSegNum 2 points at row 3, where the not-valid-before date goes into columns 9 and 20 as
// dd/mm/yyyy. Segment 1 is not named in the answer, so row 2 stays empty.
TEST_F(StoredFareDetail, ValidityDates) {
  AddSheet(1, "01");
  Run(Quote(AppliesTo("1") +
            "<SegRelatedInfo><RelSegNum>2</RelSegNum><FIC>YLOW</FIC><NotValidBeforeDt>20240315</NotValidBeforeDt>"
            "<NotValidAfterDt></NotValidAfterDt></SegRelatedInfo>"));
  const Sheet& s = grid.sheet(1);
  EXPECT_EQ(s.Text(9, 3), "15/03/2024");
  EXPECT_EQ(s.Text(20, 3), "15/03/2024");
  EXPECT_EQ(s.Text(10, 3), "01/01/2024");  // an empty date leaves the cell
  EXPECT_EQ(s.Text(21, 3), "01/01/2024");
  EXPECT_EQ(s.Text(9, 2), "");
}

// The DEN charge of 4.50 is written as "XF4.5", ahead of the ZP entries. The breakdown uses two
// implied decimals, so 380 becomes ZP3.80 on the DEN row and 50 becomes ZP.50 on the SFO row,
// matched by the city in column 3. ORD matches no segment row and appears nowhere.
TEST_F(StoredFareDetail, PfcInFrontAndZpBehind) {
  AddSheet(1, "01");
  Run(Quote(
      AppliesTo("1") +
      "<PsgrFacilityCharge><PFCAry><PFC><Airp>DEN</Airp><Amt>4.50</Amt></PFC></PFCAry></PsgrFacilityCharge>"
      "<TaxBreakdown><DecPos>2</DecPos><TaxAry><Tax><City>DEN</City><Amt>380</Amt></Tax>"
      "<Tax><City>SFO</City><Amt>50</Amt></Tax><Tax><City>ORD</City><Amt>100</Amt></Tax></TaxAry></TaxBreakdown>"));
  const Sheet& s = grid.sheet(1);
  EXPECT_EQ(s.Text(4, 2), "XF4.5ZP3.80");
  EXPECT_EQ(s.Text(15, 2), "XF4.5ZP3.80");
  EXPECT_EQ(s.Text(4, 3), "ZP.50");
  EXPECT_EQ(s.Text(15, 3), "ZP.50");
}

// An ErrorCode element makes the load show one box with code 17, end the program and place
// nothing. An answer without a stored quote also ends the program, but with the no-filed-fare
// text.
TEST_F(StoredFareDetail, FailedAnswersStopTheProgram) {
  AddSheet(1, "01");
  Run("<ErrorCode>12</ErrorCode>" + Quote(Taxes(1) + AppliesTo("1")));
  ASSERT_EQ(harness->desktop.boxes.size(), 1u);
  EXPECT_EQ(harness->desktop.boxes[0].text, "Error retrieving booking or no booking present");
  EXPECT_EQ(harness->desktop.boxes[0].title, "Error found");
  EXPECT_EQ(harness->desktop.boxes[0].code, 17);
  EXPECT_TRUE(harness->desktop.ended);
  EXPECT_EQ(grid.sheet(1).Text(5, 4), "");
  Run("<FareNumInfo/>");
  ASSERT_EQ(harness->desktop.boxes.size(), 1u);
  EXPECT_EQ(harness->desktop.boxes[0].text, "Booking has no valid Filed fare");
  EXPECT_TRUE(harness->desktop.ended);
}

// Without DocumentSelect the walk stops at the end of the quote, after placing what it read, and
// the program keeps running.
TEST_F(StoredFareDetail, WalkEndsWithoutDocumentSelect) {
  AddSheet(1, "01");
  Run("<DocProdDisplayStoredQuote><FareNumInfo/>" + Taxes(1) + AppliesTo("1") + "</DocProdDisplayStoredQuote>");
  EXPECT_EQ(grid.sheet(1).Text(5, 4), "T11.00");
  EXPECT_FALSE(harness->desktop.ended);
}

TEST_F(StoredFareDetail, MissingElementRaisesAfterPlacingWhatWasRead) {
  AddSheet(1, "01");
  // The second segment entry lacks its not-valid-after date.
  EXPECT_THROW(
      {
        try {
          Run(Quote(Taxes(1) + AppliesTo("1") +
                    "<SegRelatedInfo><RelSegNum>1</RelSegNum><NotValidBeforeDt>20240315</NotValidBeforeDt>"
                    "<NotValidAfterDt/></SegRelatedInfo>"
                    "<SegRelatedInfo><RelSegNum>2</RelSegNum><NotValidBeforeDt>20240316</NotValidBeforeDt>"
                    "</SegRelatedInfo>"));
        } catch (const RuntimeError& e) {
          // Checks the error number, then rethrows so that EXPECT_THROW still sees the exception.
          EXPECT_EQ(e.number(), err::kObjectNotSet);
          throw;
        }
      },
      RuntimeError);
  // The tax and segment 1's date, both read before the incomplete entry, are on the sheet. Segment
  // 2's date is absent although its not-valid-before came first, so an entry is placed only once
  // it has been read whole.
  const Sheet& s = grid.sheet(1);
  EXPECT_EQ(s.Text(5, 4), "T11.00");
  EXPECT_EQ(s.Text(9, 2), "15/03/2024");
  EXPECT_EQ(s.Text(9, 3), "");
  EXPECT_FALSE(harness->desktop.ended);
}

// The reader alone, on answers loaded into a document.
class StoredFareReader : public ::testing::Test {
 protected:
  // Loads the answer inside the same FareRedisplay wrapping the tape uses, then reads it. The
  // request defaults to fare only.
  StoredFareDetailRead Read(const std::string& answer, StoredFareRequest request = StoredFareRequest::FareOnly) {
    doc.LoadXML("<PNRBFManagement_11><FareRedisplay>" + answer + "</FareRedisplay></PNRBFManagement_11>");
    return ReadStoredFareDetail(doc, request);
  }
  // Unlike the window fixture, FareNumInfo is empty here; inside a quote that is enough for the
  // reader.
  static std::string Quote(const std::string& inner) {
    return "<DocProdDisplayStoredQuote><FareNumInfo/>" + inner + "<DocumentSelect/></DocProdDisplayStoredQuote>";
  }
  static std::string Tax(const std::string& code, const std::string& amount) {
    return "<GenQuoteDetails><TaxDataAry><TaxData><Country>" + code + "</Country><Amt>" + amount +
           "</Amt></TaxData></TaxDataAry></GenQuoteDetails>";
  }
  static std::string Passengers(const std::string& numbers) {
    std::string s = "<AgntEnteredPsgrDescInfo><ApplesToAry>";
    for (char c : numbers) s += std::string("<AppliesTo><AbsNameNum>") + c + "</AbsNameNum></AppliesTo>";
    return s + "</ApplesToAry></AgntEnteredPsgrDescInfo>";
  }
  static std::string Pfc(const std::string& airport, const std::string& amount) {
    return "<PsgrFacilityCharge><PFCAry><PFC><Airp>" + airport + "</Airp><Amt>" + amount +
           "</Amt></PFC></PFCAry></PsgrFacilityCharge>";
  }
  XmlDocument doc;
};

// A group opens at each AppliesTo list and takes the tax list read last before it. Charges, ZP
// entries and dates read after the list belong to that group until the next list. So "13" gets US
// and the DEN charge, and "2" gets YQ and the SFO breakdown.
TEST_F(StoredFareReader, EachPassengerGroupKeepsTheTaxesInForceAndWhatFollowsIt) {
  StoredFareDetailRead r = Read(Quote(Pfc("LAX", "9") + Tax("US", " 10.00 ") + Passengers("13") + Pfc("DEN", "4.50") +
                                      Tax("YQ", "5.00") + Passengers("2") + Pfc("SFO", "3") +
                                      "<TaxBreakdown><DecPos>2</DecPos><TaxAry><Tax><City>SFO</City><Amt>380</Amt>"
                                      "</Tax></TaxAry></TaxBreakdown>"
                                      "<SegRelatedInfo><RelSegNum> 4 </RelSegNum><NotValidBeforeDt/>"
                                      "<NotValidAfterDt/></SegRelatedInfo>"));
  ASSERT_TRUE(r.ok());
  ASSERT_EQ(r.detail.groups.size(), 2u);
  const StoredFarePassengerGroup& first = r.detail.groups[0];
  EXPECT_EQ(first.passengers, "13");
  EXPECT_EQ(first.taxes, (std::vector<std::string>{"US10.00"}));
  ASSERT_EQ(first.pfcs.size(), 1u);  // the LAX charge came before any passenger: nobody's
  EXPECT_EQ(first.pfcs[0].city, "DEN");
  EXPECT_EQ(first.pfcs[0].text, "XF4.5");
  const StoredFarePassengerGroup& second = r.detail.groups[1];
  EXPECT_EQ(second.passengers, "2");
  EXPECT_EQ(second.taxes, (std::vector<std::string>{"YQ5.00"}));
  ASSERT_EQ(second.zps.size(), 1u);
  EXPECT_EQ(second.zps[0].text, "ZP3.80");
  EXPECT_TRUE(second.dates.empty());  // a segment without dates changes nothing
}

// Every case fails with its status and leaves both shapes empty. Text that is not XML counts as no
// stored fare, not as a failing answer. A WithBooking request also needs GenPNRInfo with a
// non-empty RecLoc, and TransactionErrorCode fails it just as ErrorCode does.
TEST_F(StoredFareReader, UnusableAnswersSayWhy) {
  const std::string booking = "<GenPNRInfo><RecLoc>ABC123</RecLoc></GenPNRInfo>";
  struct Case {
    const char* name;
    std::string answer;
    StoredFareRequest request;
    StoredFareStatus status;
  } cases[] = {
      {"error element", "<ErrorCode>1</ErrorCode>" + Quote(Passengers("1")), StoredFareRequest::FareOnly,
       StoredFareStatus::kAnswerFails},
      {"no stored fare", "<FareNumInfo/>", StoredFareRequest::FareOnly, StoredFareStatus::kNoStoredFare},
      {"not XML", "<<<", StoredFareRequest::FareOnly, StoredFareStatus::kNoStoredFare},
      // With the booking asked for in the same request, the answer must carry it.
      {"no booking", Quote(Passengers("1")), StoredFareRequest::WithBooking, StoredFareStatus::kAnswerFails},
      {"no record locator", "<GenPNRInfo><RecLoc/></GenPNRInfo>" + Quote(Passengers("1")),
       StoredFareRequest::WithBooking, StoredFareStatus::kAnswerFails},
      {"booking without stored fare", booking, StoredFareRequest::WithBooking, StoredFareStatus::kNoStoredFare},
      {"error with the booking", booking + "<TransactionErrorCode/>" + Quote(Passengers("1")),
       StoredFareRequest::WithBooking, StoredFareStatus::kAnswerFails},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoredFareDetailRead r = Read(c.answer, c.request);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, c.status);
    EXPECT_TRUE(r.detail.groups.empty());
    EXPECT_TRUE(r.detail.bySegment.segments.empty());
  }
  doc.LoadXML("<<<");
  // The request argument left at its default gives the same status for unreadable text.
  EXPECT_EQ(ReadStoredFareDetail(doc).status, StoredFareStatus::kNoStoredFare);
  // The booking itself is enough to read the stored fare of the exchange's request.
  EXPECT_TRUE(Read(booking + Quote(Passengers("1")), StoredFareRequest::WithBooking).ok());
}

// kUsable maps to an empty text. kAnswerFails shares kNoBookingMessage, whose wording
// FailedAnswersStopTheProgram shows.
TEST(StoredFareStopMessages, ModifyFareTexts) {
  EXPECT_EQ(FareOnlyStopMessage(StoredFareStatus::kAnswerFails), kNoBookingMessage);
  EXPECT_EQ(FareOnlyStopMessage(StoredFareStatus::kNoStoredFare), "Booking has no valid Filed fare");
  EXPECT_EQ(FareOnlyStopMessage(StoredFareStatus::kUsable), "");
}

// One answer read once gives the exchange its segments and the modify-fare window its
// passenger groups, from the same elements.
TEST_F(StoredFareReader, OneAnswerGivesBothShapes) {
  // For the exchange, the segment number comes from AssocSegs and the fare basis joins FIC and
  // TkDesignator into "YOWCH". The not-valid-before date stays as yyyymmdd there. The passenger
  // group instead gets the RelSegNum text "2" and the date as dd/mm/yyyy.
  const std::string segment =
      "<SegRelatedInfo><RelSegNum>2</RelSegNum><AssocSegs><SegNum>2</SegNum></AssocSegs><FIC>YOW</FIC>"
      "<TkDesignator>CH</TkDesignator><NotValidBeforeDt>20240315</NotValidBeforeDt><NotValidAfterDt/>"
      "<BagInfo>20K</BagInfo></SegRelatedInfo>";
  StoredFareDetailRead r = Read(Quote("<GenQuoteDetails><TaxDataAry><TaxData><Country>US</Country><Amt> 5.00 </Amt>"
                                      "</TaxData><TaxData><Country>XT</Country><Amt>9.00</Amt></TaxData></TaxDataAry>"
                                      "<BaseFareCurrency>USD</BaseFareCurrency><BaseFareAmt>10000</BaseFareAmt>"
                                      "<BaseDecPos>2</BaseDecPos></GenQuoteDetails>" +
                                      Passengers("2") + segment + Pfc("DEN", "4.50")) +
                                "<FareConstructText>DEN UA SFO100.00</FareConstructText>");
  ASSERT_TRUE(r.ok());
  const StoredFareBySegment& f = r.detail.bySegment;
  ASSERT_EQ(f.segments.size(), 1u);
  EXPECT_EQ(f.segments[0].segment, 2);
  EXPECT_EQ(f.segments[0].fareBasis, "YOWCH");
  EXPECT_EQ(f.segments[0].notValidBefore, "20240315");
  EXPECT_EQ(f.segments[0].baggage, "20K");
  EXPECT_EQ(f.taxes, std::vector<std::string>{"US5.00"});  // the XT total left out
  EXPECT_FALSE(f.taxesFault);
  EXPECT_EQ(f.amounts.currency, "USD");
  // FareConstructText sits outside the quote, yet it still reaches the by-segment shape.
  EXPECT_EQ(f.fareConstruct, "DEN UA SFO100.00");
  ASSERT_EQ(f.pfcs.size(), 1u);
  // The by-segment charge keeps the amount text "4.50", while the group's charge holds "XF4.5".
  EXPECT_EQ(f.pfcs[0].amount, std::optional<std::string>("4.50"));
  EXPECT_FALSE(f.hasSegmentTaxes);

  ASSERT_EQ(r.detail.groups.size(), 1u);
  const StoredFarePassengerGroup& g = r.detail.groups[0];
  EXPECT_EQ(g.taxes, (std::vector<std::string>{"US5.00", "XT9.00"}));  // every slot, as the sheet holds them
  ASSERT_EQ(g.dates.size(), 1u);
  EXPECT_EQ(g.dates[0].segment, "2");
  EXPECT_EQ(g.dates[0].nvb, "15/03/2024");
  ASSERT_EQ(g.pfcs.size(), 1u);
  EXPECT_EQ(g.pfcs[0].text, "XF4.5");
}

// A fault in one shape spoils only that shape: a segment without its RelSegNum ends the passenger
// walk, while the exchange, which numbers segments by AssocSegs, reads on.
TEST_F(StoredFareReader, AFaultSpoilsOnlyItsShape) {
  StoredFareDetailRead r = Read(Quote(Passengers("1") + "<SegRelatedInfo><AssocSegs><SegNum>1</SegNum></AssocSegs>"
                                                        "<NotValidBeforeDt/><NotValidAfterDt/></SegRelatedInfo>"));
  // The fault is reported beside a usable status. The group read before the segment survives, and
  // the by-segment walk keeps its one segment with no fault of its own.
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->number(), err::kObjectNotSet);
  EXPECT_EQ(r.status, StoredFareStatus::kUsable);
  EXPECT_EQ(r.detail.groups.size(), 1u);
  ASSERT_EQ(r.detail.bySegment.segments.size(), 1u);
  EXPECT_FALSE(r.detail.bySegment.segmentsFault);
}

// The second charge lacks Amt. The reader records kObjectNotSet, keeps the status usable and keeps
// the DEN charge read before it, while the SFO one is dropped.
TEST_F(StoredFareReader, MissingElementIsAFaultKeepingWhatCameBefore) {
  StoredFareDetailRead r = Read(Quote(Passengers("1") + Pfc("DEN", "4.50") +
                                      "<PsgrFacilityCharge><PFCAry><PFC><Airp>SFO</Airp></PFC></PFCAry>"
                                      "</PsgrFacilityCharge>"));
  ASSERT_TRUE(r.fault.has_value());
  EXPECT_EQ(r.fault->number(), err::kObjectNotSet);
  EXPECT_EQ(r.status, StoredFareStatus::kUsable);
  ASSERT_EQ(r.detail.groups.size(), 1u);
  ASSERT_EQ(r.detail.groups[0].pfcs.size(), 1u);
  EXPECT_EQ(r.detail.groups[0].pfcs[0].city, "DEN");
}

// Codes are indexed by fare number, and empty ones send nothing. "P1P2" at index 1 gives *FB1P1
// and *FB1P2, "P" at index 3 gives *FB3P, and every display entry is followed by FBI. In the
// gathered lines the tape's <SOM/> page becomes ">", <PILLOW/> becomes "@" and <CARRIAGE_RETURN/>
// disappears.
TEST(FiledFareDisplays, OneDisplayPerCodeEachClosedWithFbi) {
  const char* json = R"({"terminal": [
    {"entry": "*FB1P1", "pages": [["*FB1P1", "P01 SMITH"], ["<SOM/>"]]},
    {"entry": "*FB1P2", "pages": [["*FB1P2", "ROE <PILLOW/>...<CARRIAGE_RETURN/>"]]},
    {"entry": "*FB3P", "pages": [["*FB3P"]]}]})";
  TapeHost host(ParseTape(json, "inline"), "/nonexistent/");
  test::TranscriptLines sent;
  // The recorder writes each entry sent through its terminals into `sent`, prefixed with "> ".
  RecordingHostFactory recorder(host, sent);
  auto terminal = recorder.CreateTerminal();
  std::vector<std::string> lines;
  ReadFiledFareDisplays(*terminal, {"", "P1P2", "", "P"}, lines);
  EXPECT_EQ(sent.lines, (std::vector<std::string>{"> *FB1P1", "> FBI", "> *FB1P2", "> FBI", "> *FB3P", "> FBI"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"", "*FB1P1", "P01 SMITH", ">", "*FB1P2", "ROE @...", "*FB3P"}));
}

}  // namespace
}  // namespace kf
