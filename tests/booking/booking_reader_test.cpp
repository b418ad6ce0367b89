// The readers that turn the booking, the ticket list, the old e-ticket and the exchange's
// stored fare by segment into plain data, and keep a missing element as a fault of the part it spoils.
#include <gtest/gtest.h>

#include <memory>

#include "booking/booking.h"
#include "booking/old_ticket.h"
#include "booking/stored_fare_detail.h"
#include "common/errors.h"
#include "exchange/exchange_answers.h"
#include "host/xmldom.h"

namespace kf::test::exa {
namespace {

// The load is expected to succeed, but ReadBooking still runs on whatever the document holds, so a
// bad fixture shows up as both failures.
kf::Booking Read(const std::string& xml) {
  XmlDocument doc;
  EXPECT_TRUE(doc.LoadXML(xml));
  return ReadBooking(doc);
}

TEST(ReadBooking, PassengersSegmentsAndFares) {
  Booking b;
  // The second group's "I" marks its single passenger as an infant, giving three passengers across
  // the two groups.
  b.groups = {{"SMITH", {"JOHN MR", "ANNA MRS"}, ""}, {"LE", {"BABY"}, "I"}};
  // Only the remark that begins P-C is kept as a child remark, and it is tied to passenger 2.
  b.nameRemarks = {"2:P-C07", "1:P-OTHER"};
  // The first fare covers passenger 2 with commission 7, the second is shared by passengers 1 and
  // 2, and the third already has a ticket number.
  b.fares = {FareEntry{{2}, "7", ""}, FareEntry{{1, 2}, "", ""}, FareEntry{{3}, "", "7381111111111"}};
  AirSegment open;
  open.number = 3;
  open.kind = AirSegment::Open;
  open.date = "";
  AirSegment arnk;
  arnk.number = 2;
  arnk.kind = AirSegment::Arnk;
  AirSegment flown;
  flown.number = 4;
  flown.flown = "Y";
  // The segments are given in the order air, open numbered 3, ARNK numbered 2, flown numbered 4;
  // reading sorts them by kind.
  b.segments = {AirSegment{}, open, arnk, flown};
  const kf::Booking r = Read(BookingXml(b));

  EXPECT_EQ(r.recordLocator, "XK7Q2B");
  EXPECT_EQ(r.pnrRecordLocator, std::optional<std::string>("XK7Q2B"));
  EXPECT_EQ(r.ownerPcc, "7XY1");
  EXPECT_EQ(r.statedGroups, std::optional<long>(2));
  EXPECT_EQ(r.statedPassengers, std::optional<long>(3));
  ASSERT_EQ(r.passengers.size(), 3u);
  EXPECT_EQ(r.passengers[1].Name(), "SMITH/ANNA MRS");
  EXPECT_EQ(r.passengers[1].number, 2);
  EXPECT_EQ(r.passengers[2].group, 2);
  EXPECT_TRUE(r.passengers[2].infant);
  EXPECT_FALSE(r.passengers[0].infant);
  ASSERT_EQ(r.childRemarks.size(), 1u);  // only the P-C remark
  EXPECT_EQ(r.childRemarks[0].passenger, 2);
  EXPECT_EQ(r.childRemarks[0].text, "P-C07");

  // Air segments first, then open, then ARNK, each keeping its own number.
  ASSERT_EQ(r.segments.size(), 4u);
  EXPECT_EQ(r.segments[0].kind, BookingSegment::Air);
  // The flown segment numbered 4 is still an air segment, so it comes before the open segment
  // numbered 3.
  EXPECT_EQ(r.segments[1].number, 4);
  EXPECT_TRUE(r.segments[1].flown);
  EXPECT_EQ(r.segments[2].kind, BookingSegment::Open);
  // The open segment's date was set to an empty text, and the reader still counts it as a date
  // that is present.
  EXPECT_TRUE(r.segments[2].hasDate);
  EXPECT_EQ(r.segments[2].date, "");
  EXPECT_EQ(r.segments[3].kind, BookingSegment::Arnk);
  EXPECT_EQ(r.segments[3].number, 2);
  EXPECT_FALSE(r.segmentsFault || r.passengersFault || r.faresFault || r.statedCountsFault);

  // One passenger per usable fare; a shared or ticketed fare cannot be used.
  EXPECT_TRUE(r.hasFareList);
  ASSERT_EQ(r.fares.size(), 3u);
  EXPECT_EQ(r.fares[0].passenger, 2);
  EXPECT_EQ(r.fares[0].commission, Decimal(7));
  // -1 marks a fare that has no single passenger who could use it.
  EXPECT_EQ(r.fares[1].passenger, -1);
  EXPECT_EQ(r.fares[2].passenger, -1);
  EXPECT_EQ(r.fares[2].ticketNumber, "7381111111111");
}

TEST(ReadBooking, FareListBeyondTheLimitIsCountedNotRead) {
  Booking b;
  b.fares.assign(kMaxBookingFares + 3, FareEntry{{1}, "", ""});
  const kf::Booking r = Read(BookingXml(b));
  // fareCount keeps the full total, while only the first kMaxBookingFares entries are read into
  // fares.
  EXPECT_EQ(r.fareCount, kMaxBookingFares + 3);
  EXPECT_EQ(r.fares.size(), static_cast<size_t>(kMaxBookingFares));
}

// Each missing element spoils its own part only, and the part keeps what came before it.
struct FaultCase {
  const char* what;
  // Only the first place where from occurs in the generated XML is replaced by to.
  std::string from, to;  // text replaced in the answer
  bool fares, counts, passengers, segments;
  // How many passengers and segments are still read, in spite of the fault.
  size_t passengersKept, segmentsKept;
};

class BookingFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(BookingFaultTest, FaultStaysWithItsPart) {
  const FaultCase& c = GetParam();
  Booking b;
  b.groups = {{"SMITH", {"JOHN MR", "ANNA MRS"}, ""}};
  AirSegment second;
  second.number = 2;
  second.bookingClass = "M";
  b.segments = {AirSegment{}, second};
  std::string xml = BookingXml(b);
  const size_t at = xml.find(c.from);
  ASSERT_NE(at, std::string::npos) << c.what;
  xml.replace(at, c.from.size(), c.to);
  const kf::Booking r = Read(xml);
  EXPECT_EQ(static_cast<bool>(r.faresFault), c.fares) << c.what;
  EXPECT_EQ(static_cast<bool>(r.statedCountsFault), c.counts) << c.what;
  EXPECT_EQ(static_cast<bool>(r.passengersFault), c.passengers) << c.what;
  EXPECT_EQ(static_cast<bool>(r.segmentsFault), c.segments) << c.what;
  EXPECT_EQ(r.passengers.size(), c.passengersKept) << c.what;
  EXPECT_EQ(r.segments.size(), c.segmentsKept) << c.what;
  if (r.segmentsFault) {
    // A segment fault carries error number 91, and RaiseIf turns it into a RuntimeError.
    EXPECT_EQ(r.segmentsFault.number, 91);
    EXPECT_THROW(RaiseIf(r.segmentsFault), RuntimeError);
  }
}

// A missing first name keeps only the passenger read before it, while a group with no count loses
// both passengers. A child remark inserted at the front with no name number spoils the passengers
// yet still leaves both of them read.
const FaultCase kFaultCases[] = {
    {"second first name gone", "<FName>ANNA MRS</FName>", "", false, false, true, false, 1, 2},
    {"group without its count", "<NumPsgrs>2</NumPsgrs>", "", false, false, true, false, 0, 2},
    {"second segment without class", "<BIC>M</BIC>", "", false, false, false, true, 2, 1},
    {"fare association without name number", "<AbsNameNum>1</AbsNameNum></Psgr>", "</Psgr>", true, false, false, false,
     2, 2},
    {"stated count without number", "<NumOccur>1</NumOccur>", "", false, true, false, false, 2, 2},
    {"child remark without name number", "<PNRBFRetrieve>",
     "<PNRBFRetrieve><NameRmkInfo><NameRmk>P-C05</NameRmk></NameRmkInfo>", false, false, true, false, 2, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, BookingFaultTest, ::testing::ValuesIn(kFaultCases));

// Neither the open segment's missing date and class nor the ARNK's missing number is a fault: only
// the matching flags are cleared. With no fare element in the answer, hasFareList is false.
TEST(ReadBooking, OpenSegmentAndArnkMayLackWhatTheQuoteDoesNotNeed) {
  const kf::Booking r = Read(
      "<R><GenPNRInfo><RecLoc>ABC</RecLoc></GenPNRInfo>"
      "<OpenAirSeg><SegNum>1</SegNum><AirV>VN</AirV><StartAirp>SGN</StartAirp><EndAirp>HAN</EndAirp></OpenAirSeg>"
      "<ARNK/></R>");
  ASSERT_EQ(r.segments.size(), 2u);
  EXPECT_FALSE(r.segments[0].hasDate);
  EXPECT_FALSE(r.segments[0].hasClass);
  EXPECT_FALSE(r.segments[1].hasNumber);
  EXPECT_FALSE(r.segmentsFault);
  EXPECT_FALSE(r.hasFareList);
}

TEST(ReadTicketList, TicketLinesOnly) {
  const std::vector<std::string> lines = {
      "TINS REPORT      XK7Q2B<CARRIAGE_RETURN/>",
      TicketLine("SMITH/JOHN MR", "7381234567890"),
      "XK " + TicketLine("NGUYEN/AN MS", "7381234567891"),
      TicketLine("SMITH/ANNA MRS", "7381234567892", "/RFND"),
      "SMITH/JOHN MR-/7381234567893",  // no line end: not a ticket line
      "><SOM/>",
  };
  // A line counts only when it has TicketLine's shape; a prefix such as "XK " is accepted. The
  // report header, the line with no line end and the closing tag are skipped.
  const std::vector<TicketListEntry> t = ReadTicketList(lines);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].name, "SMITH/JOHN MR");
  EXPECT_EQ(t[0].number, "7381234567890");
  EXPECT_FALSE(t[0].refundedOrVoid);
  EXPECT_EQ(t[1].name, "NGUYEN/AN MS");
  // The "/RFND" suffix is what marks this ticket as refunded or void.
  EXPECT_TRUE(t[2].refundedOrVoid);
}

// ---- Old ticket and the exchange's stored fare -------------------------------------------

std::unique_ptr<XmlDocument> Doc(const std::string& xml) {
  // The document lives on the heap, so the readers can take it by reference straight from the
  // call.
  auto doc = std::make_unique<XmlDocument>();
  EXPECT_TRUE(doc->LoadXML(xml));
  return doc;
}

TEST(ReadETicket, CouponsTaxesAmountsAndEndorsement) {
  const auto doc =
      Doc("<T><AirSegInfo><CouponStatus>OPEN</CouponStatus><StartAirp>SGN</StartAirp><EndAirp>HAN</EndAirp>"
          "<FIC>YOW</FIC></AirSegInfo>"
          "<FareConstructText>SGN VN HAN 100.00 END</FareConstructText>"
          "<TaxdataElement><Country>US</Country><Amt>5.00</Amt></TaxdataElement>"
          "<TaxdataElement><Country>XT</Country><Amt>9.00</Amt></TaxdataElement>"
          "<BaseFareCurrency>USD</BaseFareCurrency><BaseFareAmt>10000</BaseFareAmt><BaseDecPos>2</BaseDecPos>"
          "<EquivCurrency>VND</EquivCurrency>"
          "<FreeText><InfoType>0010</InfoType><Text>/NONREF</Text><Text>VN ONLY</Text></FreeText>"
          "<FreeText><InfoType>0020</InfoType><Text>OTHER</Text></FreeText></T>");
  const kf::ETicket t = ReadETicket(*doc);
  ASSERT_TRUE(t.hasCoupons);
  ASSERT_EQ(t.coupons.size(), 1u);
  EXPECT_EQ(t.coupons[0].fareBasis, "YOW");
  // Only the US tax is kept; the XT entry does not appear among the taxes.
  EXPECT_EQ(t.taxes, std::vector<std::string>{"US5.00"});
  EXPECT_EQ(t.amounts.currency, "USD");
  // The base amount has its currency, amount and decimals, so the amounts themselves are not
  // faulted.
  EXPECT_FALSE(t.amounts.fault);
  // The equivalent's currency without its amount spoils only the equivalent.
  EXPECT_TRUE(t.amounts.equivFault);
  // Only the texts of info type 0010 become endorsements, each with the leading "/" removed.
  EXPECT_EQ(t.endorsements, (std::vector<std::string>{"NONREF", "VN ONLY"}));
}

TEST(ReadETicket, NoCouponsKeepsTheHostText) {
  const kf::ETicket t = ReadETicket(*Doc("<T><Error><Text>TICKET NOT FOUND</Text></Error></T>"));
  EXPECT_FALSE(t.hasCoupons);
  // When there are no coupons, the host's error text is kept for the user.
  EXPECT_EQ(t.hostText, "TICKET NOT FOUND");
}

// The stored fare segment by segment, as the exchange sheet takes it.
TEST(ReadStoredFareBySegment, SegmentsChargesAndFaults) {
  const std::string quote =
      "<DocProdDisplayStoredQuote>"
      "<SegRelatedInfo><AssocSegs><SegNum>1</SegNum></AssocSegs><FIC>YOW</FIC><TkDesignator>CH</TkDesignator>"
      "<BagInfo>20K</BagInfo></SegRelatedInfo>"
      "<SegRelatedInfo><FIC>MOW</FIC></SegRelatedInfo>"
      "<PFC><Airp>SGN</Airp><Amt>4.50</Amt></PFC><PFC><Airp>HAN</Airp></PFC>"
      "<TaxBreakdown><DecPos>2</DecPos><Tax><City>SGN</City><Amt>450</Amt></Tax></TaxBreakdown>"
      "</DocProdDisplayStoredQuote>";
  const StoredFareDetailRead read =
      ReadStoredFareDetail(*Doc("<B>" + quote + "<InfoMsg><Text>NONEND</Text></InfoMsg></B>"));
  ASSERT_EQ(read.status, StoredFareStatus::kUsable);
  const StoredFareBySegment& f = read.detail.bySegment;
  // The second SegRelatedInfo has no AssocSegs, so it is dropped and segmentsFault is set.
  ASSERT_EQ(f.segments.size(), 1u);  // the second has no segment number
  EXPECT_TRUE(f.segmentsFault);
  // The fare basis is joined with the ticket designator: YOW plus CH.
  EXPECT_EQ(f.segments[0].fareBasis, "YOWCH");
  EXPECT_EQ(f.segments[0].position, 1);
  ASSERT_EQ(f.pfcs.size(), 2u);
  EXPECT_EQ(f.pfcs[0].amount, std::optional<std::string>("4.50"));
  // The second PFC has no amount, yet pfcsFault stays false.
  EXPECT_FALSE(f.pfcs[1].amount.has_value());  // needed only if the city is on the itinerary
  EXPECT_FALSE(f.pfcsFault);
  EXPECT_TRUE(f.hasSegmentTaxes);
  // The tax decimals are kept as text, just as they appear in the answer.
  EXPECT_EQ(f.segmentTaxDecimals, "2");
  // Without the quote details there are no new taxes and no new amounts to read.
  EXPECT_TRUE(f.taxesFault);
  EXPECT_TRUE(f.amounts.fault);
  EXPECT_EQ(f.infoMessages, std::vector<std::string>{"NONEND"});

  // When the answer has no stored quote at all, the status is kNoStoredFare.
  EXPECT_EQ(ReadStoredFareDetail(*Doc("<B><GenPNRInfo/></B>")).status, StoredFareStatus::kNoStoredFare);
}

}  // namespace
}  // namespace kf::test::exa
