// Host answers for the exchange window's tests, in the element layout the host uses: the
// booking with its filed fare list, the "*HTI" ticket list, the electronic ticket and the
// stored fare detail; tapes and temporary folders.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/codepage.h"
#include "forms/form.h"
#include "host/transcript.h"
#include "support/fake_desktop.h"
#include "training/tape_host.h"

namespace kf::test::exa {

// Wraps the content in an opening and a closing tag of that name, with the content put in
// verbatim, so nested calls build nested elements and a plain string becomes text.
inline std::string El(const std::string& name, const std::string& content) {
  return "<" + name + ">" + content + "</" + name + ">";
}

// ---- Booking with its filed fare list ---------------------------------------------------

struct NameGroup {
  std::string last;
  std::vector<std::string> firsts;
  std::string nameType;  // "I" for an infant group
};

// One filed fare of the booking; its position in Booking::fares plus one becomes its FareNum.
struct FareEntry {
  std::vector<int> passengers;  // AssocPsgrs elements, one per passenger; none: unassociated
  std::string percent;          // CommissionMod/Percent, "" for none
  std::string ticketNumber;     // AdditionalPsgrFareInfo/TkNum
};

struct AirSegment {
  // Written as SegNum as it stands; nothing checks it against the segment's position in the list.
  int number = 1;
  std::string airline = "VN";
  std::string flight = "213";
  std::string date = "20240315";
  std::string board = "SGN";
  std::string off = "HAN";
  std::string bookingClass = "Y";
  // Only the Air kind writes this into FltFlownInd; the Open and Arnk elements leave it out.
  std::string flown = "N";
  // Arnk writes only the segment number; Open writes status NO and drops the flight number, the
  // times and the flown flag.
  enum Kind { Air, Open, Arnk } kind = Air;
};

// The defaults give one name group with one passenger, one fare associated with absolute passenger
// 1, one air segment and a stored quote.
struct Booking {
  std::string recordLocator = "XK7Q2B";
  std::string owner = "7XY1";
  std::vector<NameGroup> groups{{"SMITH", {"JOHN MR"}, ""}};
  std::vector<std::string> nameRemarks;  // "AbsNameNum:remark"
  // One fare tied to absolute passenger 1, with no commission and an empty ticket number.
  std::vector<FareEntry> fares{{{1}, "", ""}};
  std::vector<AirSegment> segments{AirSegment{}};
  // When set, an ErrText element follows the booking; the booking part is still written in full.
  bool errorCode = false;
  // When cleared, BookingXml writes no FareRedisplay; StoredFareXml relies on this to splice in
  // its own.
  bool storedQuote = true;
};

// Writes the general booking information, each name group followed by its first names, the name
// remarks, the segments and two counters, then the filed fare list and the error, each only when
// asked for.
inline std::string BookingXml(const Booking& b) {
  std::string pnr = El("GenPNRInfo", El("FileAddr", "A3B1C2") + El("RecLoc", b.recordLocator) +
                                         El("OwningAgncyPCC", b.owner) + El("CreationDt", "20240210"));
  // abs numbers passengers across all groups from 1, while PsgrNum restarts in each group; for
  // example groups SMITH {JOHN, MARY} and JONES {ANN} give JOHN 1/1, MARY 2/2, ANN 1/3, and names
  // ends at 3.
  int abs = 0, names = 0;
  for (size_t g = 0; g < b.groups.size(); ++g) {
    const NameGroup& grp = b.groups[g];
    pnr += El("LNameInfo", El("LNameNum", std::to_string(g + 1)) + El("NumPsgrs", std::to_string(grp.firsts.size())) +
                               El("NameType", grp.nameType) + El("LName", grp.last));
    for (size_t f = 0; f < grp.firsts.size(); ++f) {
      ++abs;
      pnr += El("FNameInfo", El("PsgrNum", std::to_string(f + 1)) + El("AbsNameNum", std::to_string(abs)) +
                                 El("FName", grp.firsts[f]));
    }
    names += static_cast<int>(grp.firsts.size());
  }
  for (const std::string& r : b.nameRemarks) {
    // Without a colon, find returns npos, so substr(0, npos) is the whole remark and colon + 1
    // wraps to 0: both AbsNameNum and NameRmk then get the whole text.
    const size_t colon = r.find(':');
    pnr += El("NameRmkInfo", El("AbsNameNum", r.substr(0, colon)) + El("NameRmk", r.substr(colon + 1)));
  }
  for (const AirSegment& s : b.segments) {
    if (s.kind == AirSegment::Arnk) {
      pnr += El("ARNK", El("SegNum", std::to_string(s.number)));
    } else if (s.kind == AirSegment::Open) {
      pnr += El("OpenAirSeg", El("SegNum", std::to_string(s.number)) + El("Status", "NO") + El("Dt", s.date) +
                                  El("AirV", s.airline) + El("StartAirp", s.board) + El("EndAirp", s.off) +
                                  El("BIC", s.bookingClass));
    } else {
      // NumPsgrs is the total over all groups, so every air segment claims every passenger of the
      // booking.
      pnr += El("AirSeg", El("SegNum", std::to_string(s.number)) + El("Status", "HK") + El("Dt", s.date) +
                              El("DayChg", "00") + El("AirV", s.airline) + El("NumPsgrs", std::to_string(names)) +
                              El("StartAirp", s.board) + El("EndAirp", s.off) + El("StartTm", "800") +
                              El("EndTm", "1005") + El("BIC", s.bookingClass) + El("FltNum", s.flight) +
                              El("COG", "N") + El("TklessInd", "Y") + El("FltFlownInd", s.flown));
    }
  }
  // BP10 counts name groups and BP12 counts passengers; the default booking gives 1 and 1.
  pnr += El("Klr", El("ID", "BP10") + El("NumOccur", std::to_string(b.groups.size())));
  pnr += El("Klr", El("ID", "BP12") + El("NumOccur", std::to_string(names)));

  std::string quote;
  // Each fare adds its number, its quote dates, its associations, an optional commission and its
  // ticket number, in that order.
  for (size_t i = 0; i < b.fares.size(); ++i) {
    const FareEntry& f = b.fares[i];
    quote += El("FareNumInfo", El("FareNumAry", El("FareNum", std::to_string(i + 1))));
    quote += El("GenQuoteInfo", El("LastTkDt", "20240310") + El("QuoteDt", "20240210"));
    // Every association names last-name group 1, passenger 1; only AbsNameNum follows the
    // passenger, so a passenger of a second group is still reported under group 1.
    for (int p : f.passengers)
      quote +=
          El("AssocPsgrs",
             El("PsgrAry", El("Psgr", El("LNameNum", "1") + El("PsgrNum", "1") + El("AbsNameNum", std::to_string(p)))));
    if (!f.percent.empty()) quote += El("CommissionMod", El("Percent", f.percent));
    quote += El("AdditionalPsgrFareInfo", El("TkNum", f.ticketNumber) + El("PsgrType", "ADT"));
  }
  // KLRCnt is always 12, whatever the two counters above say.
  std::string body = El("PNRBFRetrieve", El("Control", El("KLRCnt", "12")) + pnr);
  if (b.storedQuote) body += El("FareRedisplay", El("DocProdDisplayStoredQuote", quote));
  if (b.errorCode) body += El("ErrText", El("ErrorCode", "2") + El("Text", "NO PNR"));
  // The answer always ends with this closing tag; StoredFareXml cuts it off by length to append
  // its fare.
  return El("PNRBFManagement_11", body);
}

// A "*HTI" ticket line for a name (as the display shows it: the first 16 characters).
inline std::string TicketLine(const std::string& name, const std::string& ticket, const std::string& tail = "") {
  // The name is cut to 16 characters: "SMITH/JOHN MR" (13) stays whole, a 20-character name loses
  // its last 4; tail follows the issuing office.
  return name.substr(0, std::min<size_t>(16, name.size())) + "-/" + ticket + "/15FEB24/7XY1" + tail +
         "<CARRIAGE_RETURN/>";
}
inline std::vector<std::string> HtiLines(const std::vector<std::string>& ticketLines) {
  // Two heading lines come before the ticket lines and the SOM line comes last, so the display is
  // one page in that order.
  std::vector<std::string> lines{"TINS REPORT      XK7Q2B<CARRIAGE_RETURN/>",
                                 "NAME-/TKT NBR/ISSUED/PCC<CARRIAGE_RETURN/>"};
  lines.insert(lines.end(), ticketLines.begin(), ticketLines.end());
  lines.push_back("><SOM/>");
  return lines;
}

// ---- Electronic ticket -------------------------------------------------------------------

struct TicketCoupon {
  // The defaults describe an open coupon on the same route and carrier as the default AirSegment.
  std::string status = "OPEN";
  std::string date = "20240315";
  std::string board = "SGN";
  std::string off = "HAN";
  std::string airline = "VN";
  std::string fareBasis = "YOW";
  // Empty by default; designator, nvb and nva still go out as empty elements rather than being
  // left out.
  std::string designator;
  std::string nvb;
  std::string nva;
  std::string allowInd = "K";
  std::string allowCnt = "20";
};

struct ETicket {
  std::vector<TicketCoupon> coupons{TicketCoupon{}};
  std::string fareConstruct = "SGN VN HAN100.00NUC100.00END ROE1.0 XT 2.50AX3.00C4";
  std::vector<std::string> taxes{"VN5.00"};  // TaxdataElement items, code then amount
  // The amount is digits with a separate decimal count: 10000 with 2 decimals matches the 100.00
  // in the default fare construction.
  std::string baseCurrency = "USD", baseAmount = "10000", baseDecimals = "2";
  // Empty by default, and then written as empty elements.
  std::string equivCurrency, equivAmount, equivDecimals;
  std::vector<std::string> endorsement;  // FreeText 0010 lines
};

// The ticket number is the same for every answer; coupons are numbered by position from 1, and
// every coupon gets the same flight number and booking class.
inline std::string ETicketXml(const ETicket& t) {
  std::string body = El("TkNum", "7381234567890");
  for (size_t i = 0; i < t.coupons.size(); ++i) {
    const TicketCoupon& c = t.coupons[i];
    body +=
        El("AirSegInfo", El("CouponNum", std::to_string(i + 1)) + El("CouponStatus", c.status) + El("Dt", c.date) +
                             El("StartAirp", c.board) + El("EndAirp", c.off) + El("AirV", c.airline) +
                             El("FltNum", "213") + El("BIC", "Y") + El("FIC", c.fareBasis) +
                             El("TkDesignator", c.designator) + El("NotValidBeforeDt", c.nvb) +
                             El("NotValidAfterDt", c.nva) + El("AllowInd", c.allowInd) + El("AllowCnt", c.allowCnt));
  }
  body += El("FareConstruction", El("FareConstructText", t.fareConstruct));
  // Each item is split after its second character: "VN5.00" gives Country VN and Amt 5.00; an item
  // shorter than two characters makes substr throw std::out_of_range.
  for (const std::string& x : t.taxes)
    body += El("TaxdataElement", El("Country", x.substr(0, 2)) + El("Amt", x.substr(2)));
  body += El("BaseFareCurrency", t.baseCurrency) + El("BaseFareAmt", t.baseAmount) + El("BaseDecPos", t.baseDecimals);
  body += El("EquivCurrency", t.equivCurrency) + El("EquivAmt", t.equivAmount) + El("EquivDecPos", t.equivDecimals);
  // Endorsement lines come first, each as its own FreeText, then the fixed 0002 text always closes
  // the ticket.
  for (const std::string& line : t.endorsement) body += El("FreeText", El("InfoType", "0010") + El("Text", line));
  body += El("FreeText", El("InfoType", "0002") + El("Text", "ISSUED IN EXCHANGE"));
  return El("ETicketRetrieval_1_0", El("ETkt", body));
}

// Same root element as a ticket, with ErrText in place of ETkt.
inline std::string ETicketErrorXml(const std::string& text) {
  return El("ETicketRetrieval_1_0", El("ErrText", El("Err", "E") + El("Text", text)));
}

// ---- Stored fare detail (with the booking) --------------------------------------------------

struct StoredSegment {
  // The number goes into both RelSegNum and AssocSegs, so each stored segment relates only to
  // itself.
  int segment = 1;
  std::string fareBasis = "YOWVN";
  std::string designator;
  std::string nvb, nva;
  std::string baggage = "20K";
};

struct StoredFare {
  int fareNumber = 1;
  std::vector<std::string> taxes{"VN5.00"};  // TaxData items, code then amount
  std::vector<StoredSegment> segments{StoredSegment{}};
  std::vector<std::string> pfc;  // "AIRP:amount"
  // One decimal count for the whole ZP breakdown, written once as its DecPos.
  std::string zpDecimals = "2";
  std::vector<std::string> zp;  // "CITY:digits"
  std::string baseCurrency = "USD", baseAmount = "12000", baseDecimals = "2";
  std::string equivCurrency, equivAmount, equivDecimals;
  std::string fareConstruct = "SGN VN HAN120.00NUC120.00END ROE1.0";
  // Every message gets MsgNum 1.
  std::vector<std::string> infoMessages{"NONREF"};
  // When set, a fixed 7 percent commission is written.
  bool commission = false;
};

// Builds the stored quote first, then the booking without its own quote, and puts the quote just
// before the booking's closing root tag.
inline std::string StoredFareXml(const StoredFare& f, const Booking& booking = Booking{}) {
  std::string quote = El("FareNumInfo", El("FareNumAry", El("FareNum", std::to_string(f.fareNumber))));
  std::string taxes;
  for (const std::string& x : f.taxes) taxes += El("TaxData", El("Country", x.substr(0, 2)) + El("Amt", x.substr(2)));
  quote +=
      El("GenQuoteDetails", El("QuoteType", "M") + El("TaxDataAry", taxes) + El("BaseFareCurrency", f.baseCurrency) +
                                El("BaseFareAmt", f.baseAmount) + El("BaseDecPos", f.baseDecimals) +
                                El("EquivCurrency", f.equivCurrency) + El("EquivAmt", f.equivAmount) +
                                El("EquivDecPos", f.equivDecimals) + El("TotCurrency", "USD"));
  // The passenger description always applies to absolute passenger 1, whatever the booking's fares
  // associate.
  quote += El("AgntEnteredPsgrDescInfo", El("ApplesToAry", El("AppliesTo", El("AbsNameNum", "1"))));
  if (f.commission) quote += El("CommissionMod", El("Percent", "7"));
  for (const StoredSegment& s : f.segments)
    quote += El("SegRelatedInfo",
                El("RelSegNum", std::to_string(s.segment)) + El("AssocSegs", El("SegNum", std::to_string(s.segment))) +
                    El("FIC", s.fareBasis) + El("TkDesignator", s.designator) + El("NotValidBeforeDt", s.nvb) +
                    El("NotValidAfterDt", s.nva) + El("BagInfo", s.baggage));
  if (!f.pfc.empty()) {
    std::string items;
    // Split at the first colon; with no colon, npos makes both Airp and Amt the whole item, since
    // npos + 1 wraps to 0.
    for (const std::string& p : f.pfc)
      items += El("PFC", El("Airp", p.substr(0, p.find(':'))) + El("Amt", p.substr(p.find(':') + 1)));
    quote += El("PsgrFacilityCharge", El("PFCAry", items));
  }
  if (!f.zp.empty()) {
    std::string items;
    for (const std::string& z : f.zp)
      items += El("Tax", El("City", z.substr(0, z.find(':'))) + El("Amt", z.substr(z.find(':') + 1)));
    quote += El("TaxBreakdown", El("DecPos", f.zpDecimals) + El("TaxAry", items));
  }
  quote += El("FareConstruction", El("FareConstructText", f.fareConstruct));
  for (const std::string& m : f.infoMessages) quote += El("InfoMsg", El("MsgNum", "1") + El("Text", m));
  quote += El("DocumentSelect", El("ETInd", "Y"));

  // A copy, so the caller's booking keeps its flag; clearing storedQuote leaves only the spliced
  // FareRedisplay. An errorCode booking keeps its ErrText, which then comes before the stored
  // fare.
  Booking b = booking;
  b.storedQuote = false;
  std::string pnr = BookingXml(b);
  // The booking part, then the stored fare.
  const std::string close = "</PNRBFManagement_11>";
  // Works only because BookingXml's answer always ends with the root's closing tag.
  return pnr.substr(0, pnr.size() - close.size()) + El("FareRedisplay", El("DocProdDisplayStoredQuote", quote)) + close;
}

// ---- A tape and a window on it ---------------------------------------------------------------

class Tape {
 public:
  // Each call adds one terminal entry with a single page; the lines go through Cp1252ToUtf8, but
  // unlike TapeBuilder::Entry the entry text is stored as given.
  Tape& Entry(const std::string& entry, const std::vector<std::string>& lines) {
    nlohmann::json page = nlohmann::json::array();
    for (const std::string& l : lines) page.push_back(Cp1252ToUtf8(l));
    terminal_.push_back({{"entry", entry}, {"pages", nlohmann::json::array({page})}});
    return *this;
  }
  // Stores the text and the answer as a pair, both as given, with no conversion.
  Tape& Xml(const std::string& contains, const std::string& answer) {
    xml_.push_back({{"contains", contains}, {"answer", answer}});
    return *this;
  }
  // Unlike TapeBuilder::Json, no strict flag is written.
  std::string Json() const { return nlohmann::json{{"terminal", terminal_}, {"xml", xml_}}.dump(); }

 private:
  // Starting as empty arrays makes Json give [] rather than null when nothing was added.
  nlohmann::json terminal_ = nlohmann::json::array();
  nlohmann::json xml_ = nlohmann::json::array();
};

// A tape for loading the booking: the booking answer and the "*HTI" display.
inline Tape LoadTape(const Booking& b, const std::vector<std::string>& ticketLines) {
  Tape t;
  // The booking answer is keyed to the text "<Action>I</Action>"; the ticket list follows as the
  // "*HTI" entry.
  t.Xml("<Action>I</Action>", BookingXml(b));
  t.Entry("*HTI", HtiLines(ticketLines));
  return t;
}

}  // namespace kf::test::exa
