// The filed fare update entries on the training host: what an update changes, what it
// refuses, and that the display and the XML answers show a filed change (round trip).
#include <gtest/gtest.h>

#include "common/dates.h"
#include "common/text.h"
#include "training/answers.h"
#include "training_support.h"

namespace kf {
namespace {

using training::FiledFare;

// Each test gets its own host on the given scenario, default.json unless a subclass names another.
class FareUpdate : public ::testing::Test {
 protected:
  explicit FareUpdate(const std::string& scenario = "default.json") : host_(test::Options(scenario)) {}
  std::string Send(const std::string& entry) { return test::Joined(test::Entry(host_, entry)); }
  // Reads the host's stored fare, which changes only when an update is filed.
  const FiledFare& Fare(int n) { return *host_.State().scenario.FindFare(n); }
  TrainingHost host_;
};

TEST_F(FareUpdate, SavedChangesShowInTheDisplayAndTheStoredFare) {
  // Updates need a displayed fare, so each test displays one first.
  Send("*FB1P1");
  // X1/ clears the connection on fare segment 1, and the other items set its basis, designator,
  // dates and baggage plus a new calculation.
  EXPECT_EQ(Send("FBUX1/+FB1/YLOW7/CH+NVB1/16JAN27+NVA1/20JAN27+BG1/1PC+FC/SFO UA DEN UA CHI 900.00/-NYC AA LAX"),
            "DATA ACCEPTED *\n");
  // "|" separates items like "+"; TAX4/ with no value empties slot 4.
  EXPECT_NE(Send("FBUTAX1/70.00US|TAX4/").find("DATA ACCEPTED *"), std::string::npos);
  EXPECT_NE(Send("FBUFARE/USD900.00").find("DATA ACCEPTED *"), std::string::npos);
  EXPECT_NE(Send("FBUEB/NONREF/NO CHANGES").find("DATA ACCEPTED *"), std::string::npos);
  EXPECT_NE(Send("FBUPFC/SFO4.50DEN4.50").find("DATA ACCEPTED *"), std::string::npos);
  EXPECT_NE(Send("FBUTB1/ZPSFO5.20").find("DATA ACCEPTED *"), std::string::npos);
  std::string totals = Send("FBUTTL/");
  EXPECT_NE(totals.find("TOTAL USD 999.10"), std::string::npos) << totals;  // 900 + 70 + 15.60 + 13.50
  EXPECT_NE(Send("FBF").find("MANUAL FARE FILED"), std::string::npos);

  const FiledFare& f = Fare(1);
  EXPECT_FALSE(f.segments[0].connection);
  EXPECT_EQ(f.segments[0].fareBasis, "YLOW7");
  EXPECT_EQ(f.segments[0].ticketDesignator, "CH");
  // Dates are stored as YYYYMMDD, and 16JAN27 becomes 20270116.
  EXPECT_EQ(f.segments[0].notValidBefore, "20270116");
  EXPECT_EQ(f.segments[0].notValidAfter, "20270120");
  EXPECT_EQ(f.segments[0].baggage, "1PC");
  ASSERT_EQ(f.taxes.size(), 3u);  // slot 4 emptied, the rest keep their order
  EXPECT_EQ(f.taxes[0].code + f.taxes[0].amount, "US70.00");
  EXPECT_EQ(f.taxes[2].code + f.taxes[2].amount, "XF13.50");
  EXPECT_EQ(f.base.amount, "900.00");
  EXPECT_EQ(f.endorsement, "NONREF/NO CHANGES");
  ASSERT_EQ(f.pfc.size(), 2u);
  ASSERT_EQ(f.zp.size(), 1u);
  // A new fare calculation without its END gets one, with the ZP and PFC summary.
  EXPECT_EQ(f.fareCalculation, "SFO UA DEN UA CHI 900.00/-NYC AA LAX END ZP SFO XF SFO4.5DEN4.5");

  // The display shows the new values at their positions.
  auto lines = test::Entry(host_, "*FB1P1");
  EXPECT_EQ(Mid(lines[4], 31, 16), "YLOW7/CH        ");
  // Characters 47 to 57 hold both dates and the blank between them.
  EXPECT_EQ(Mid(lines[4], 47, 11), "16JAN 20JAN");
  EXPECT_EQ(Mid(lines[4], 59, 3), "1PC");
  EXPECT_EQ(Left(lines[5], 1), "O");  // segment 2 no longer connects at DEN
  EXPECT_EQ(Trim(Mid(lines[9], 10, 8)), "900.00");
  EXPECT_EQ(Mid(lines[10], 11, 10), "  70.00 US");
  // Only three taxes remain, so the fourth field starts with its empty-field dot.
  EXPECT_EQ(Mid(lines[10], 50, 1), ".");

  // The stored fare detail too.
  XmlDocument doc;
  test::Xml(host_, req::StoredFareOnly("1"), doc);
  XmlElement seg = doc.getElementsByTagName("SegRelatedInfo").Item(0);
  EXPECT_EQ(seg.FirstText("FIC"), "YLOW7");
  EXPECT_EQ(seg.FirstText("TkDesignator"), "CH");
  EXPECT_EQ(YmdToDmy(seg.FirstText("NotValidBeforeDt")), "16/01/2027");
  EXPECT_EQ(seg.FirstText("BagInfo"), "1PC");
  EXPECT_EQ(doc.Count("TaxData"), 3);
  EXPECT_EQ(doc.Count("PFC"), 2);
  // XML amounts carry no decimal point: the ZP 5.20 reads as 520, and 900.00 below as 90000.
  EXPECT_EQ(doc.getElementsByTagName("Tax").Item(0).FirstText("Amt"), "520");
  EXPECT_EQ(doc.getElementsByTagName("InfoMsg").Item(0).FirstText("Text"), "NONREF/NO CHANGES");
  EXPECT_EQ(doc.FirstText("BaseFareAmt"), "90000");
}

// Fare 1 covers booking segments 2, 3, (ARNK 4) and 5: its own segment numbers are 1 to 3, as
// the display's SEG column and RelSegNum give them and the update items use them.
TEST_F(FareUpdate, UpdateItemsNameTheFaresOwnSegmentNumbers) {
  auto lines = test::Entry(host_, "*FB1P1");
  EXPECT_EQ(Mid(lines[7], 3, 3) + Mid(lines[7], 63), "JFK3");
  XmlDocument doc;
  test::Xml(host_, req::BookingWithStoredFare("1"), doc);
  XmlElement last = doc.getElementsByTagName("SegRelatedInfo").Item(2);
  EXPECT_EQ(last.FirstText("RelSegNum"), "3");
  // The fare's segment 3 is booking segment 5, as AssocSegs shows.
  EXPECT_EQ(last.getElementsByTagName("AssocSegs").Item(0).FirstText("SegNum"), "5");
  EXPECT_EQ(Send("FBUBG3/1PC"), "DATA ACCEPTED *\n");
  Send("FBF");
  // BG3 landed on index 3, booking segment 5, because index 2 holds the ARNK.
  EXPECT_EQ(Fare(1).segments[3].segment, 5);
  EXPECT_EQ(Fare(1).segments[3].baggage, "1PC");
  EXPECT_EQ(Fare(1).segments[0].baggage, "2PC");
}

TEST_F(FareUpdate, ChainItemsSplitOnEitherSeparator) {
  Send("*FB1P1");
  EXPECT_EQ(Send("FBUBG1/1PC+BG2/1PC|BG3/1PC"), "DATA ACCEPTED *\n");
  Send("FBF");
  for (const auto& fs : Fare(1).segments) {
    // Booking segment 4 is the ARNK, which the BG items cannot name.
    if (fs.segment != 4) {
      EXPECT_EQ(fs.baggage, "1PC") << fs.segment;
    }
  }
}

TEST_F(FareUpdate, TaxSlotsKeepTheirNumbersUntilTheFiling) {
  // The exchange empties the slots in one entry and writes them in the next.
  Send("*FB1");
  // Emptied slots keep their numbers within the update, so the next entry can write slots 1 to 4
  // again.
  EXPECT_EQ(Send("FBUTAX1/+TAX2/+TAX3/+TAX4/"), "DATA ACCEPTED *\n");
  EXPECT_EQ(Send("FBUTAX1/68.00US+TAX2/15.60ZP+TAX3/13.50XF+TAX4/11.20AY+TAX5/2.50YC"), "DATA ACCEPTED *\n");
  EXPECT_EQ(Send("FBUPFC/SFO4.50DEN4.50JFK4.50"), "DATA ACCEPTED *\n");
  EXPECT_EQ(Send("FBUTB1/ZPSFO5.20DEN5.20JFK5.20"), "DATA ACCEPTED *\n");
  Send("FBUTTL/");
  // The exact answer to a successful filing, including the echoed entry line.
  EXPECT_EQ(Send("FBF"), ">FBF\nMANUAL FARE FILED - FQ1\n");
  std::string taxes;
  for (const auto& t : Fare(1).taxes) taxes += t.code + t.amount + " ";
  EXPECT_EQ(taxes, "US68.00 ZP15.60 XF13.50 AY11.20 YC2.50 ");
}

TEST_F(FareUpdate, SplitEntriesUpdateTheSameSlots) {
  Send("*FB1P1");
  Send("FBUTAX1/");
  Send("FBUTAX2/50.00ZP");
  Send("FBF");
  std::string taxes;
  for (const auto& t : Fare(1).taxes) taxes += t.code + t.amount + " ";
  // Slot 1 emptied and slot 2 rewritten in separate entries give ZP50.00 first, then the untouched
  // XF and AY.
  EXPECT_EQ(taxes, "ZP50.00 XF13.50 AY11.20 ");
}

TEST_F(FareUpdate, RateOfExchangeRebuildsTheEndOfTheFareCalculation) {
  Send("*FB1P1");
  Send("FBUFC/SFO UA DEN 100.00 NUC100.00+ROE/1.000000");
  Send("FBF");
  // END is appended right after the calculation text, with no blank, followed by ROE and its
  // value.
  EXPECT_EQ(Fare(1).fareCalculation, "SFO UA DEN 100.00 NUC100.00END ROE1.000000");
  Send("*FB1P1");
  Send("FBUROE/1.050000");
  Send("FBF");
  // A later ROE item rewrites only this ending and the stored roe.
  EXPECT_EQ(Fare(1).fareCalculation, "SFO UA DEN 100.00 NUC100.00END ROE1.050000");
  EXPECT_EQ(Fare(1).roe, "1.050000");
}

TEST_F(FareUpdate, MalformedItemsAreRefusedAndTheWholeEntryIsDropped) {
  struct {
    const char* entry;
    const char* answer;
  } cases[] = {
      {"FBUNVB1/32JAN27", "INVALID DATE - NVB1/32JAN27"},
      {"FBUNVA1/15XXX27", "INVALID DATE - NVA1/15XXX27"},
      {"FBUFB9/YLOW", "INVALID SEGMENT NUMBER - FB9/YLOW"},
      {"FBUFB4/YLOW", "INVALID SEGMENT NUMBER - FB4/YLOW"},  // three fare segments besides the ARNK
      {"FBUFB0/YLOW", "INVALID SEGMENT NUMBER - FB0/YLOW"},
      {"FBUFB1/", "INVALID FARE BASIS - FB1/"},
      {"FBUBG1/TOOLONG", "INVALID BAGGAGE - BG1/TOOLONG"},
      {"FBUTAX1/ABC", "INVALID TAX - TAX1/ABC"},
      {"FBUTAX0/1.00US", "INVALID FORMAT - TAX0/1.00US"},
      {"FBUFARE/USDX", "INVALID AMOUNT - FARE/USDX"},
      {"FBUEQ/12.00", "INVALID AMOUNT - EQ/12.00"},
      {"FBUROE/ABC", "INVALID ROE - ROE/ABC"},
      {"FBUPFC/SFO", "INVALID PFC - PFC/SFO"},
      {"FBUTB1/XX", "INVALID FORMAT - TB1/XX"},
      {"FBUX1/Y", "INVALID FORMAT - X1/Y"},
      {"FBUQQ/1", "INVALID FORMAT - QQ/1"},
      {"FBU", "INVALID FORMAT"},
      {"FBUBG1/1PC+NVB1/XX", "INVALID DATE - NVB1/XX"},
  };
  Send("*FB1P1");
  // Each refusal names its error and echoes the failing item. The last case shows that an accepted
  // item before a bad one is dropped too.
  for (const auto& c : cases) EXPECT_EQ(Send(c.entry), std::string(c.answer) + "\n") << c.entry;
  Send("FBF");
  EXPECT_EQ(Fare(1).segments[0].baggage, "2PC");  // the refused entry changed nothing
}

TEST_F(FareUpdate, UpdatesNeedADisplayedFareAndIgnoreDropsIt) {
  EXPECT_EQ(Send("FBUBG1/1PC"), "NO FILED FARE DISPLAYED\n");
  // FBF is refused the same way as an update when no fare is displayed.
  EXPECT_EQ(Send("FBF"), "NO FILED FARE DISPLAYED\n");
  Send("*FB1P1");
  Send("FBUBG1/1PC");
  EXPECT_EQ(Send("FBI"), "IGNORED\n");
  // FBI drops the display, so a following FBF finds nothing to file.
  EXPECT_EQ(Send("FBF"), "NO FILED FARE DISPLAYED\n");
  EXPECT_EQ(Fare(1).segments[0].baggage, "2PC");
  EXPECT_EQ(Send("FBI"), "IGNORED\n");  // the display reader's FBI after every display
}

TEST_F(FareUpdate, FilingStampsTheHostDate) {
  Environment env;
  // The injected clock fixes the host's date for the filing stamp and for today.
  env.now = [] { return DateTime{Date{2026, 12, 14}, 9, 30, 0}; };
  TrainingOptions o = test::Options();
  o.env = &env;
  TrainingHost host(o);
  test::Entry(host, "*FB2P3");
  test::Entry(host, "FBF");
  // The filing stamps the clock's date as YYYYMMDD.
  EXPECT_EQ(host.State().scenario.FindFare(2)->filedDate, "20261214");
  EXPECT_EQ(host.State().today, (Date{2026, 12, 14}));
}

class FareUpdateSingle : public FareUpdate {
 protected:
  // Runs the FareUpdate tests' helpers on single.json, whose fare lacks PFC and tax-breakdown
  // lists.
  FareUpdateSingle() : FareUpdate("single.json") {}
};

TEST_F(FareUpdateSingle, EmptyListsOnAFareWithoutThemAnswerTheirOwnLine) {
  Send("*FB1");
  // Emptying a list the fare does not have answers its own line instead of DATA ACCEPTED.
  EXPECT_EQ(Send("FBUPFC/"), "PFC ITEMS DO NOT EXIST\n");
  EXPECT_EQ(Send("FBUTB1/"), "TAX BREAKDOWN DOES NOT EXIST\n");
  EXPECT_EQ(Send("FBUEQ/VND31000000"), "DATA ACCEPTED *\n");
  EXPECT_NE(Send("FBF").find("MANUAL FARE FILED"), std::string::npos);
  EXPECT_EQ(Fare(1).equivalent.amount, "31000000");
  // Emptying existing lists is an ordinary change.
  Send("*FB1");
  Send("FBUPFC/NRT4.50");
  // Once the PFC list exists, emptying it is accepted.
  EXPECT_EQ(Send("FBUPFC/"), "DATA ACCEPTED *\n");
}

class FareUpdateRefusals : public FareUpdate {
 protected:
  // Runs on refusals.json, whose fare refuses the NVA item in the next test.
  FareUpdateRefusals() : FareUpdate("refusals.json") {}
};

TEST_F(FareUpdateRefusals, RefusedItemAndFilingDoNotCarryTheAcceptanceMarkers) {
  Send("*FB1P1");
  std::string nva = Send("FBUNVA1/16JAN27");
  EXPECT_EQ(nva.find("DATA ACCEPTED *"), std::string::npos);
  // The refusal has its own wording without the acceptance marker, and the next item is still
  // accepted.
  EXPECT_EQ(nva, "ITEM NOT ACCEPTED - NVA1/16JAN27\n");
  EXPECT_EQ(Send("FBUNVB1/16JAN27"), "DATA ACCEPTED *\n");
  std::string filed = Send("FBF");
  EXPECT_EQ(filed.find("MANUAL FARE FILED"), std::string::npos);
  // The accepted NVB is not stored either, so after the refusal FBF filed nothing.
  EXPECT_EQ(Fare(1).segments[0].notValidBefore, "20270115");  // nothing filed
}

TEST(FareUpdateDump, DescribeBookingShowsFiledItemsModifiersAndRemarks) {
  TrainingHost host(test::Options());
  test::Entry(host, "*FB1P1");
  test::Entry(host, "FBUBG1/1PC");
  test::Entry(host, "FBF");
  // Ticket modifiers and remarks are written straight into the host state, and the dump shows
  // them.
  host.State().ticketModifiers.push_back({1, "FEX0167382451001"});
  host.State().remarks.push_back("7SG1/7SG1/KQ7X2M");
  std::string dump = test::Joined(host.DescribeBooking());
  EXPECT_NE(dump.find("BOOKING KQ7X2M OWNER 7SG1"), std::string::npos);
  // Booking segment 2 is the fare's segment 1; its filed 1PC baggage and connection appear on one
  // line.
  EXPECT_NE(dump.find("  SEGMENT 2 AS FARE SEG 1 FB YLOW NVB 2027-01-15 NVA 2027-01-15 BG 1PC CONNECTION"),
            std::string::npos)
      << dump;
  EXPECT_NE(dump.find("  TAXES 1:US63.75 2:ZP15.60 3:XF13.50 4:AY11.20"), std::string::npos);
  EXPECT_NE(dump.find("TICKET MODIFIER FARE 1 FEX0167382451001"), std::string::npos);
  EXPECT_NE(dump.find("REMARK 7SG1/7SG1/KQ7X2M"), std::string::npos);
  TrainingHost closed(test::Options("nobooking.json"));
  // A host without a booking gives a single-line dump.
  EXPECT_EQ(closed.DescribeBooking(), std::vector<std::string>{"NO BOOKING OPEN"});
}

}  // namespace
}  // namespace kf
