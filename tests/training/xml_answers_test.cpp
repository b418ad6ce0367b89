// The training host's XML answers read back with the program's own DOM reader, walked the
// way the booking, stored fare and e-ticket readers walk them: every field must land where
// those readers look for it, for every sample scenario.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/dates.h"
#include "common/number.h"
#include "common/text.h"
#include "training/answers.h"
#include "training/state.h"
#include "training_support.h"

namespace kf {
namespace {

using training::FiledFare;
using training::Scenario;

// The bundled scenarios that hold a booking; the loops below run every check over each of them,
// and each must give an answer that BookingAnswerFails accepts. nobooking.json is used only by the
// error cases.
const char* const kBookings[] = {"default.json", "single.json",  "shared.json",  "voidrefund.json",
                                 "allused.json", "nofares.json", "refusals.json"};

// The elements of a list, copied (a range-for over a temporary list's items would dangle).
std::vector<XmlElement> Items(const XmlNodeList& list) { return list.items(); }

// One row of the filed fare table. A passenger of -1 marks a fare the booking reader cannot tie to
// a single passenger. A commission of -1 means no CommissionMod was met on the walk.
struct FareRow {
  int passenger;
  int commission;
  bool operator==(const FareRow&) const = default;
};

// The filed fare table of the booking reader: per FareNumInfo, the walk over its siblings.
std::map<int, FareRow> FareTable(const XmlDocument& doc) {
  std::map<int, FareRow> table;
  XmlElement quote = doc.getElementsByTagName("DocProdDisplayStoredQuote").Item(0);
  XmlNodeList infos = quote.getElementsByTagName("FareNumInfo");
  long names = doc.Count("FNameInfo");
  for (long i = 0; i < infos.length(); ++i) {
    int count = 0, passenger = 1, commission = -1;
    bool unusable = false;
    // The walk starts at the sibling after each FareNumInfo, not at its children, so a fare's
    // details are the elements that follow it in the stored quote.
    XmlElement node = infos.Item(i).nextSibling();
    // At most 101 siblings are looked at, and the walk also stops when the siblings run out.
    for (int k = 0; k < 101 && !node.IsNull(); ++k, node = node.nextSibling()) {
      std::string name = node.nodeName();
      if (name == "AssocPsgrs") {
        // A second AssocPsgrs means the fare is associated with more than one passenger. It is
        // then marked unusable and its walk ends at once, so a CommissionMod after it is not read
        // (shared.json gives {-1, -1}).
        if (++count > 1) {
          unusable = true;
          break;
        }
        passenger = static_cast<int>(ValInt(node.getElementsByTagName("AbsNameNum").Item(0).Text()));
      } else if (name == "AdditionalPsgrFareInfo") {
        // AdditionalPsgrFareInfo always ends this fare's walk. A non-empty TkNum in it marks the
        // fare as already ticketed, which also makes it unusable.
        if (!node.SelectNodes("TkNum").Item(0).Text().empty()) unusable = true;
        break;
      } else if (name == "CommissionMod") {
        commission = static_cast<int>(ValInt(node.SelectNodes("Percent").Item(0).Text()));
      }
    }
    // With no association at all the passenger stays 1 only when the booking has a single name.
    // Example: single.json has one FNameInfo and gives {1, -1}; with two or more names the fare
    // maps to -1.
    if (unusable || (count == 0 && names > 1)) passenger = -1;
    // Fares are keyed 1, 2, 3 … by the order of their FareNumInfo elements, not by any number they
    // carry.
    table[static_cast<int>(i) + 1] = {passenger, commission};
  }
  return table;
}

// Digits with an implied number of decimals, as the exchange reads amounts.
std::string AmountText(const std::string& digits, const std::string& decPos) {
  // Worked example: digits "78000" with decPos "2" give Left "780" plus "." plus Right "00", that
  // is "780.00", the figure the default e-ticket test expects.
  long n = ValInt(decPos);
  // An absent amount gives an empty string, so a missing base amount compares as the currency
  // alone.
  if (digits.empty()) return {};
  return Left(digits, static_cast<long>(digits.size()) - n) + "." + Right(digits, n);
}

TEST(BookingAnswer, FiledFareTableFollowsAssociationsTicketsAndCommission) {
  struct {
    const char* scenario;
    std::map<int, FareRow> expected;
  } cases[] = {
      {"default.json", {{1, {1, 5}}, {2, {3, 5}}, {3, {-1, -1}}}},  // fare 3 is shared: not usable
      {"single.json", {{1, {1, -1}}}},                              // one name, no association: passenger 1
      {"shared.json", {{1, {-1, -1}}}},                             // two associations: not usable, walk ends
      {"voidrefund.json", {{1, {1, -1}}, {2, {2, -1}}}},
      {"refusals.json", {{1, {1, 5}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario);
    TrainingHost host(test::Options(c.scenario));
    XmlDocument doc;
    test::Xml(host, req::kBookingWithFares, doc);
    // ASSERT returns from the whole test, so an answer that fails stops the remaining scenarios as
    // well as this one.
    ASSERT_FALSE(BookingAnswerFails(doc, true));
    EXPECT_EQ(FareTable(doc), c.expected);
  }
}

TEST(BookingAnswer, TicketedFareIsNotUsable) {
  TrainingHost host(test::Options("default.json"));
  // The answer is built from the host's live state, so the change must come before the request.
  // Giving the second filed fare a ticket number puts a TkNum in its AdditionalPsgrFareInfo.
  // FareTable then maps fare 2 to -1, while fare 1 keeps {1, 5}.
  host.State().scenario.fares[1].ticketNumber = "0167382451099";
  XmlDocument doc;
  test::Xml(host, req::kBookingWithFares, doc);
  EXPECT_EQ(FareTable(doc)[1], (FareRow{1, 5}));
  EXPECT_EQ(FareTable(doc)[2].passenger, -1);
}

TEST(BookingAnswer, NamesRemarksAndSegmentsReadBackForEveryBooking) {
  for (const char* name : kBookings) {
    SCOPED_TRACE(name);
    TrainingHost host(test::Options(name));
    const Scenario& s = host.State().scenario;
    for (const std::string& request : {req::kBookingOnly, req::kBookingWithFares}) {
      XmlDocument doc;
      test::Xml(host, request, doc);
      ASSERT_FALSE(BookingAnswerFails(doc, true));
      EXPECT_EQ(doc.FirstText("RecLoc"), s.recordLocator);
      EXPECT_EQ(doc.FirstText("OwningAgncyPCC"), s.owningPcc);
      // A stored quote is present only for the request form that asks for fares, and only when the
      // scenario files any.
      EXPECT_EQ(doc.Count("DocProdDisplayStoredQuote") > 0, request == req::kBookingWithFares && !s.fares.empty());

      // Record counts: BP10 the last-name groups, BP12 the passengers.
      long groups = -1, passengers = -1;
      // The Klr records carry the counts: BP10 the last-name groups and BP12 the passengers. Both
      // start at -1, so a missing record fails the ASSERTs below.
      for (const auto& k : Items(doc.getElementsByTagName("Klr"))) {
        if (k.SelectNodes("ID").Item(0).Text() == "BP10") groups = ValInt(k.SelectNodes("NumOccur").Item(0).Text());
        if (k.SelectNodes("ID").Item(0).Text() == "BP12") passengers = ValInt(k.SelectNodes("NumOccur").Item(0).Text());
      }
      ASSERT_EQ(groups, static_cast<long>(s.nameGroups.size()));
      ASSERT_EQ(passengers, s.PassengerCount());

      // Names: group by group, one running passenger number over all groups.
      XmlNodeList lnames = doc.getElementsByTagName("LNameInfo");
      XmlNodeList fnames = doc.getElementsByTagName("FNameInfo");
      long p = 0;
      // The FNameInfo list is flat over all groups and is indexed by the running passenger number.
      // Example: groups of 2 and 1 take first names 0 and 1, then 2.
      for (long g = 0; g < groups; ++g) {
        XmlElement group = lnames.Item(g);
        long count = ValInt(group.SelectNodes("NumPsgrs").Item(0).Text());
        for (long k = 0; k < count; ++k) {
          ++p;
          std::string full =
              group.SelectNodes("LName").Item(0).Text() + "/" + fnames.Item(p - 1).SelectNodes("FName").Item(0).Text();
          EXPECT_EQ(full, s.PassengerName(static_cast<int>(p)));
          // Only the infant type "I" is compared. Every other name type counts as the same.
          EXPECT_EQ(group.SelectNodes("NameType").Item(0).Text() == "I",
                    s.PassengerNameType(static_cast<int>(p)) == "I");
        }
      }
      EXPECT_EQ(p, passengers);
      ASSERT_EQ(doc.Count("NameRmkInfo"), static_cast<long>(s.nameRemarks.size()));
      for (size_t i = 0; i < s.nameRemarks.size(); ++i) {
        XmlElement r = doc.getElementsByTagName("NameRmkInfo").Item(static_cast<long>(i));
        EXPECT_EQ(ValInt(r.FirstText("AbsNameNum")), s.nameRemarks[i].nameNumber);
        EXPECT_EQ(r.FirstText("NameRmk"), s.nameRemarks[i].text);
      }

      // Segments: air, open and ARNK elements by their own segment numbers.
      long total = doc.Count("AirSeg") + doc.Count("OpenAirSeg") + doc.Count("ARNK");
      // Air, open and ARNK elements together must match the scenario's segments one for one.
      ASSERT_EQ(total, static_cast<long>(s.segments.size()));
      for (const char* kind : {"AirSeg", "OpenAirSeg", "ARNK"}) {
        for (const auto& e : Items(doc.getElementsByTagName(kind))) {
          const training::Segment* seg =
              s.FindSegment(static_cast<int>(ValInt(e.SelectNodes("SegNum").Item(0).Text())));
          ASSERT_NE(seg, nullptr);
          if (std::string(kind) == "ARNK") {
            EXPECT_EQ(seg->kind, training::SegmentKind::Arnk);
            continue;
          }
          EXPECT_EQ(e.FirstText("AirV"), seg->carrier);
          EXPECT_EQ(e.FirstText("Dt"), seg->date);
          EXPECT_EQ(e.FirstText("StartAirp"), seg->board);
          EXPECT_EQ(e.FirstText("EndAirp"), seg->off);
          EXPECT_EQ(e.FirstText("BIC"), seg->bookingClass);
          if (std::string(kind) == "AirSeg") {
            EXPECT_EQ(e.FirstText("FltNum"), seg->flight);
            EXPECT_EQ(e.FirstText("FltFlownInd") == "Y", seg->flown);
            // The date as the booking reader turns it into month number 1 to 12.
            long month = ValInt(Mid(e.FirstText("Dt"), 5, 2));
            EXPECT_GE(month, 1);
            EXPECT_LE(month, 12);
          }
        }
      }
    }
  }
}

// The stored fare detail walk: from the first FareNumInfo over its siblings up to
// DocumentSelect, checking every element against the filed fare it describes.
void CheckStoredFare(const XmlDocument& doc, const Scenario& s, const FiledFare& f) {
  XmlElement quote = doc.getElementsByTagName("DocProdDisplayStoredQuote").Item(0);
  // Unlike FareTable, this walk starts at the FareNumInfo itself, so it is recorded in the order
  // list. The requested fare must be the first one in the quote.
  XmlElement node = quote.getElementsByTagName("FareNumInfo").Item(0);
  EXPECT_EQ(ValInt(node.FirstText("FareNum")), f.number);
  std::vector<std::string> order;
  std::vector<std::string> taxes;
  bool ended = false;
  size_t segIndex = 0;
  // At most 100 elements are walked. The walk ends at DocumentSelect, and reaching it is checked
  // after the loop.
  for (int k = 0; k < 100 && !node.IsNull(); ++k, node = node.nextSibling()) {
    std::string name = node.nodeName();
    order.push_back(name);
    if (name == "DocumentSelect") {
      ended = true;
      break;
    }
    if (name == "GenQuoteDetails") {
      XmlElement ary = node.getElementsByTagName("TaxDataAry").Item(0);
      // Taxes are gathered as country followed by the trimmed amount. They are compared with the
      // model's code and amount once the walk is done.
      for (const auto& t : Items(ary.getElementsByTagName("TaxData")))
        taxes.push_back(t.FirstText("Country") + Trim(t.FirstText("Amt")));
      EXPECT_EQ(
          node.FirstText("BaseFareCurrency") + AmountText(node.FirstText("BaseFareAmt"), node.FirstText("BaseDecPos")),
          f.base.currency + f.base.amount);
      if (f.equivalent.Empty()) {
        EXPECT_EQ(node.FirstText("EquivCurrency"), "");
      } else {
        EXPECT_EQ(node.FirstText("EquivCurrency"), f.equivalent.currency);
        // Compared as Decimal values, so "12.5" and "12.50" are equal.
        EXPECT_EQ(Val(AmountText(node.FirstText("EquivAmt"), node.FirstText("EquivDecPos"))),
                  Decimal::Parse(f.equivalent.amount));
      }
    } else if (name == "AgntEnteredPsgrDescInfo") {
      std::string list, expected;
      XmlElement ary = node.getElementsByTagName("ApplesToAry").Item(0);
      // Passenger numbers are joined with no separator, so passengers 1 and 3 read as "13" on both
      // sides.
      for (const auto& a : Items(ary.getElementsByTagName("AppliesTo"))) list += a.FirstText("AbsNameNum");
      for (int p : training::FarePassengers(s, f)) expected += std::to_string(p);
      EXPECT_EQ(list, expected);
      EXPECT_FALSE(taxes.empty() && !f.taxes.empty()) << "the taxes must come before the passengers";
    } else if (name == "SegRelatedInfo") {
      // ARNK segments of the fare have no SegRelatedInfo, so they are skipped. segIndex moves
      // through the fare's segments in order. Example: with air, ARNK, air, the first
      // SegRelatedInfo matches index 0 and the second skips to index 2.
      while (segIndex < f.segments.size() &&
             s.FindSegment(f.segments[segIndex].segment)->kind == training::SegmentKind::Arnk)
        ++segIndex;
      ASSERT_LT(segIndex, f.segments.size());
      EXPECT_EQ(node.FirstText("RelSegNum"), std::to_string(training::RelativeSegmentNumber(s, f, segIndex)));
      const auto& fs = f.segments[segIndex++];
      EXPECT_EQ(ValInt(node.getElementsByTagName("AssocSegs").Item(0).FirstText("SegNum")), fs.segment);
      EXPECT_EQ(node.FirstText("FIC") + node.FirstText("TkDesignator"), fs.fareBasis + fs.ticketDesignator);
      // Both dates go through YmdToDmy, so they are compared in the form the reader shows.
      EXPECT_EQ(YmdToDmy(node.FirstText("NotValidBeforeDt")), YmdToDmy(fs.notValidBefore));
      EXPECT_EQ(YmdToDmy(node.FirstText("NotValidAfterDt")), YmdToDmy(fs.notValidAfter));
      EXPECT_EQ(node.FirstText("BagInfo"), fs.baggage);
    } else if (name == "PsgrFacilityCharge") {
      auto pfcs = node.getElementsByTagName("PFC").items();
      ASSERT_EQ(pfcs.size(), f.pfc.size());
      for (size_t i = 0; i < pfcs.size(); ++i) {
        EXPECT_EQ(pfcs[i].FirstText("Airp"), f.pfc[i].place);
        EXPECT_EQ(Val(pfcs[i].FirstText("Amt")), Decimal::Parse(f.pfc[i].amount));
      }
    } else if (name == "TaxBreakdown") {
      // A TaxBreakdown must come after a SegRelatedInfo whenever the fare has segments.
      EXPECT_FALSE(std::find(order.begin(), order.end(), "SegRelatedInfo") == order.end() && !f.segments.empty());
      long dec = ValInt(node.FirstText("DecPos"));
      auto items = node.getElementsByTagName("TaxAry").Item(0).getElementsByTagName("Tax").items();
      ASSERT_EQ(items.size(), f.zp.size());
      for (size_t i = 0; i < items.size(); ++i) {
        std::string s2 = PlainNumText(Val(items[i].FirstText("Amt")));
        // The amount is printed plain, then its last DecPos digits are split off as decimals.
        // Example: "1250" with DecPos 2 reads as 12.50.
        Decimal amount = Val(Left(s2, static_cast<long>(s2.size()) - dec) + "." + Right(s2, dec));
        EXPECT_EQ(items[i].FirstText("City"), f.zp[i].place);
        EXPECT_EQ(amount, Decimal::Parse(f.zp[i].amount));
      }
    }
  }
  EXPECT_TRUE(ended) << "no DocumentSelect closes the stored fare";
  std::vector<std::string> modelTaxes;
  for (const auto& t : f.taxes) modelTaxes.push_back(t.code + t.amount);
  EXPECT_EQ(taxes, modelTaxes);
  // The order the readers rely on.
  auto pos = [&](const char* n) { return std::find(order.begin(), order.end(), n) - order.begin(); };
  EXPECT_LT(pos("GenQuoteDetails"), pos("AgntEnteredPsgrDescInfo"));
  if (!f.pfc.empty() && !f.zp.empty()) {
    EXPECT_LT(pos("PsgrFacilityCharge"), pos("TaxBreakdown"));
  }

  // Read anywhere in the answer by the exchange.
  EXPECT_EQ(doc.FirstText("FareConstructText"), f.fareCalculation);
  // CommissionMod may stand anywhere in the answer, as the exchange reads it.
  EXPECT_EQ(doc.Count("CommissionMod") > 0, f.commission.has_value());
  std::string info;
  for (const auto& m : Items(doc.getElementsByTagName("InfoMsg"))) info += m.FirstText("Text") + "/";
  // The InfoMsg texts are joined with "/" each. The endorsement, when the fare has one, comes
  // first, followed by the info messages in order.
  std::string expectedInfo = f.endorsement.empty() ? "" : f.endorsement + "/";
  for (const auto& m : f.infoMessages) expectedInfo += m + "/";
  EXPECT_EQ(info, expectedInfo);
  std::string endorsement;
  for (const auto& t : Items(doc.getElementsByTagName("FreeText")))
    if (t.FirstText("InfoType") == "0010") endorsement += t.FirstText("Text");
  EXPECT_EQ(endorsement, f.endorsement);
}

TEST(StoredFareAnswer, BothRequestFormsCarryEveryFiledFareInReaderOrder) {
  for (const char* name : kBookings) {
    SCOPED_TRACE(name);
    TrainingHost host(test::Options(name));
    const Scenario& s = host.State().scenario;
    for (const auto& f : s.fares) {
      SCOPED_TRACE(f.number);
      XmlDocument exchange, modify;
      // The exchange form answers with the booking and its stored fare, and is checked as a
      // retrieving answer.
      test::Xml(host, req::BookingWithStoredFare(std::to_string(f.number)), exchange);
      ASSERT_FALSE(BookingAnswerFails(exchange, true));
      CheckStoredFare(exchange, s, f);
      test::Xml(host, req::StoredFareOnly(std::to_string(f.number)), modify);
      // The stored-fare-only form is checked with the flag false, as its error cases are, and must
      // carry no GenPNRInfo.
      ASSERT_FALSE(BookingAnswerFails(modify, false));
      EXPECT_EQ(modify.Count("GenPNRInfo"), 0);
      CheckStoredFare(modify, s, f);
    }
  }
}

TEST(ETicketAnswer, CouponsAmountsTaxesAndEndorsementReadBack) {
  for (const char* name : kBookings) {
    SCOPED_TRACE(name);
    TrainingHost host(test::Options(name));
    for (const auto& t : host.State().scenario.tickets) {
      SCOPED_TRACE(t.number);
      XmlDocument doc;
      test::Xml(host, req::ETicket(t.number), doc);
      // Coupons are compared by position with the ticket's coupons.
      auto coupons = doc.getElementsByTagName("AirSegInfo").items();
      ASSERT_EQ(coupons.size(), t.coupons.size());
      for (size_t i = 0; i < coupons.size(); ++i) {
        const auto& c = t.coupons[i];
        const XmlElement& e = coupons[i];
        EXPECT_EQ(e.FirstText("CouponStatus"), c.status);
        EXPECT_EQ(e.FirstText("Dt"), c.date);
        EXPECT_EQ(e.FirstText("StartAirp") + e.FirstText("EndAirp"), c.board + c.off);
        EXPECT_EQ(e.FirstText("AirV"), c.carrier);
        EXPECT_EQ(e.FirstText("BIC"), c.bookingClass);
        EXPECT_EQ(e.FirstText("FIC"), c.fareBasis);
        EXPECT_EQ(e.FirstText("TkDesignator"), c.ticketDesignator);
        EXPECT_EQ(e.FirstText("NotValidBeforeDt"), c.notValidBefore);
        EXPECT_EQ(e.FirstText("NotValidAfterDt"), c.notValidAfter);
        EXPECT_EQ(e.FirstText("AllowCnt") + e.FirstText("AllowInd"), c.allowCount + c.allowIndicator);
      }
      EXPECT_EQ(doc.FirstText("FareConstructText"), t.fareCalculation);
      EXPECT_EQ(
          doc.FirstText("BaseFareCurrency") + AmountText(doc.FirstText("BaseFareAmt"), doc.FirstText("BaseDecPos")),
          t.base.currency + t.base.amount);
      std::string equiv = doc.FirstText("EquivCurrency");
      // An empty EquivCurrency is accepted only when the ticket has no equivalent amount.
      if (!equiv.empty()) {
        EXPECT_EQ(equiv, t.equivalent.currency);
        EXPECT_EQ(Val(AmountText(doc.FirstText("EquivAmt"), doc.FirstText("EquivDecPos"))),
                  Decimal::Parse(t.equivalent.amount));
      } else {
        EXPECT_TRUE(t.equivalent.Empty());
      }
      auto taxes = doc.getElementsByTagName("TaxdataElement").items();
      ASSERT_EQ(taxes.size(), t.taxes.size());
      for (size_t i = 0; i < taxes.size(); ++i)
        EXPECT_EQ(taxes[i].FirstText("Country") + taxes[i].FirstText("Amt"), t.taxes[i].code + t.taxes[i].amount);
      std::vector<std::string> lines;
      for (const auto& ft : Items(doc.getElementsByTagName("FreeText")))
        if (ft.FirstText("InfoType") == "0010") lines.push_back(ft.FirstText("Text"));
      // Endorsement texts are kept as separate lines here, in answer order.
      EXPECT_EQ(lines, t.endorsements);
    }
  }
}

TEST(ETicketAnswer, DefaultTicketGivesTheOldFareFiguresByHand) {
  // No scenario is named, so the host runs on its default state.
  TrainingHost host(test::Options());
  XmlDocument doc;
  test::Xml(host, req::ETicket("0167382451001"), doc);
  EXPECT_EQ(AmountText(doc.FirstText("BaseFareAmt"), doc.FirstText("BaseDecPos")), "780.00");
  auto coupons = doc.getElementsByTagName("AirSegInfo").items();
  ASSERT_EQ(coupons.size(), 4u);
  EXPECT_EQ(coupons[0].FirstText("CouponStatus"), "USED");
  EXPECT_EQ(coupons[1].FirstText("CouponStatus"), "OPEN");
}

// Each case must produce an error answer that holds an ErrorCode and a non-empty Text. The cases
// are a booking that is absent, fare number 7 or X when the default booking files three fares, a
// booking with no fares, an unknown element or root, a truncated request and text that is not XML.
// retrieves is passed through as BookingAnswerFails' flag.
TEST(ErrorAnswers, HostErrorsCarryAnErrorElement) {
  struct {
    const char* scenario;
    std::string request;
    bool retrieves;
  } cases[] = {
      {"nobooking.json", req::kBookingOnly, true},
      {"nobooking.json", req::kBookingWithFares, true},
      {"nobooking.json", req::BookingWithStoredFare("1"), true},
      {"nobooking.json", req::StoredFareOnly("1"), false},
      {"default.json", req::BookingWithStoredFare("7"), true},
      {"default.json", req::StoredFareOnly("7"), false},
      {"default.json", req::StoredFareOnly("X"), false},
      {"nofares.json", req::StoredFareOnly("1"), false},
      {"default.json", "<PNRBFManagement_11><Unknown/></PNRBFManagement_11>", false},
      {"default.json", "<SomethingElse_1_0/>", false},
      {"default.json", "<PNRBFManagement_11><PNRBFRetrieveMods>", false},
      {"default.json", "not xml at all \xE9", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scenario + std::string(" ") + c.request);
    TrainingHost host(test::Options(c.scenario));
    XmlDocument doc;
    test::Xml(host, c.request, doc);
    EXPECT_TRUE(BookingAnswerFails(doc, c.retrieves));
    EXPECT_GT(doc.Count("ErrorCode"), 0);
    EXPECT_FALSE(doc.FirstTextOrEmpty("Text").empty());
  }
}

TEST(ErrorAnswers, UnknownTicketHasNoCouponsButAnErrorText) {
  TrainingHost host(test::Options());
  XmlDocument doc;
  test::Xml(host, req::ETicket("0160000000000"), doc);
  EXPECT_EQ(doc.Count("AirSegInfo"), 0);
  // The first Text element carries the message. No coupon is given.
  EXPECT_EQ(doc.getElementsByTagName("Text").Item(0).Text(), "TICKET NUMBER NOT FOUND");
}

TEST(ErrorAnswers, BookingWithoutFaresHasNoStoredQuote) {
  TrainingHost host(test::Options("nofares.json"));
  XmlDocument doc;
  test::Xml(host, req::kBookingWithFares, doc);
  // A booking with no fares is not an error. Its answer simply leaves out the stored quote.
  EXPECT_FALSE(BookingAnswerFails(doc, true));
  EXPECT_EQ(doc.Count("DocProdDisplayStoredQuote"), 0);
}

TEST(XmlText, HostCodePageTextTravelsAsUtf8AndReadsBack) {
  TrainingHost host(test::Options());
  // The third name group's last name is changed in the live state before the session asks for the
  // booking.
  host.State().scenario.nameGroups[2].lastName = "L\xCA";  // LÊ in Windows-1252
  auto session = host.CreateXmlSession();
  std::string answer = session->ExecuteXMLQuery(req::kBookingOnly, kXmlRequestHeader);
  EXPECT_NE(answer.find("L\xC3\x8A"), std::string::npos);  // UTF-8 on the wire
  XmlDocument doc;
  // Loaded back through the DOM reader, the text returns to the host code page. LName at index 2
  // is that third group's element.
  doc.LoadXML(answer);
  EXPECT_EQ(doc.getElementsByTagName("LName").Item(2).Text(), "L\xCA");
}

}  // namespace
}  // namespace kf
