/*
 * Reads the stored fare detail answer in two shapes at once. ReadBySegment looks up elements by
 * name anywhere in the stored quote for the exchange sheet. ReadSiblings walks the elements after
 * FareNumInfo, in order, to build passenger groups for the modify-fare sheets.
 * ReadStoredFareDetail runs the booking tests and the stored quote check, fills the segment shape,
 * then runs the group walk, keeping a thrown RuntimeError as the read's fault.
 */
#include "booking/stored_fare_detail.h"

#include "common/dates.h"
#include "common/text.h"
#include "host/xmldom.h"
#include "host/xmlrequest.h"

namespace kf {

Decimal ImpliedDecimalAmount(const std::string& amount, int decimals) {
  // Going through Val first drops leading zeros, so the digits counted are those of the value
  // itself; with no decimals that value is the result.
  std::string s = Val(amount).ToString();
  if (decimals <= 0) return Val(s);
  std::string sign;
  if (!s.empty() && s[0] == '-') {
    sign = "-";
    s = s.substr(1);
  }
  // More leading zeros than a Decimal keeps fractional digits: the value is 0 (and a host's
  // absurd count must not make a string of that many zeros).
  if (decimals > static_cast<int>(s.size()) + Decimal::kScaleDigits + 1) return Decimal();
  // Too few digits for the decimal places: the missing ones are leading zeros.
  if (static_cast<long>(s.size()) < decimals) s = std::string(static_cast<size_t>(decimals) - s.size(), '0') + s;
  // Trace: "0350", 2 gives s "350" and whole 1, so "3" + "." + "50" is 3.50; "-5", 2 gives sign
  // "-", s padded to "05" and whole 0, so "-.05" reads as -0.05.
  long whole = static_cast<long>(s.size()) - decimals;
  return Val(sign + Left(s, whole) + "." + Right(s, decimals));
}

std::string StoredFareDate(const std::string& ymd) { return YmdToDmy(ymd); }

namespace {

constexpr int kMaxTaxItems = 100;  // the answer's tax item list
constexpr int kMaxSiblings = 100;  // the walk gives up when no DocumentSelect comes

// The items of a list element's first array child: TaxDataAry/TaxData and the like.
XmlNodeList ArrayItems(const XmlElement& parent, const std::string& array, const std::string& item) {
  return parent.FirstElement(array).getElementsByTagName(item);
}

// The passenger groups: a walk over the siblings that follow node, in the answer's order,
// because each group takes the taxes read before it and the dates and charges read after it.
void ReadSiblings(XmlElement node, StoredFareDetail& detail) {
  std::vector<std::string> taxes;
  // Points into detail.groups; it is set again right after each push_back, the only change to that
  // vector here, so a reallocation never leaves it dangling.
  StoredFarePassengerGroup* group = nullptr;  // the latest passenger description
  // The walk also stops at a null sibling, so an answer that runs out of siblings before
  // DocumentSelect still ends.
  for (int step = 0; step < kMaxSiblings && !node.IsNull(); ++step, node = node.nextSibling()) {
    const std::string name = node.nodeName();
    if (name == "DocumentSelect") break;

    if (name == "GenQuoteDetails") {
      // Each GenQuoteDetails replaces the taxes in force, so a group takes the list of the nearest
      // GenQuoteDetails before it.
      taxes.clear();
      const XmlNodeList taxDataItems = ArrayItems(node, "TaxDataAry", "TaxData");
      for (const XmlElement& t : taxDataItems.items()) {
        if (static_cast<int>(taxes.size()) >= kMaxTaxItems) break;
        // A RuntimeError raised anywhere in this walk ends it; ReadStoredFareDetail keeps it as
        // the fault, along with the groups read so far.
        taxes.push_back(t.FirstText("Country") + Trim(t.FirstText("Amt")));
      }
    } else if (name == "AgntEnteredPsgrDescInfo") {
      StoredFarePassengerGroup g;
      const XmlNodeList appliesToItems = ArrayItems(node, "ApplesToAry", "AppliesTo");
      for (const XmlElement& a : appliesToItems.items()) g.passengers += a.FirstText("AbsNameNum");
      g.taxes = taxes;
      detail.groups.push_back(std::move(g));
      group = &detail.groups.back();
    } else if (name == "SegRelatedInfo") {
      StoredFareSegmentDates d;
      d.segment = Trim(node.FirstText("RelSegNum"));
      d.nvb = StoredFareDate(node.FirstText("NotValidBeforeDt"));
      d.nva = StoredFareDate(node.FirstText("NotValidAfterDt"));
      // Dates of a segment that comes before any group, or that carries no date at all, are
      // dropped.
      if (group != nullptr && (!d.nvb.empty() || !d.nva.empty())) group->dates.push_back(std::move(d));
    } else if (name == "PsgrFacilityCharge") {
      const XmlNodeList pFCItems = ArrayItems(node, "PFCAry", "PFC");
      for (const XmlElement& p : pFCItems.items()) {
        StoredFareCityAmount a{p.FirstText("Airp"), "XF" + PlainNumText(Val(p.FirstText("Amt")))};
        // Facility charges met before any passenger description apply to nobody and are not kept.
        if (group != nullptr) group->pfcs.push_back(std::move(a));
      }
    } else if (name == "TaxBreakdown") {
      // One DecPos serves the whole breakdown: an Amt of "380" with DecPos 2 becomes 3.80 and the
      // text "ZP3.80".
      const int decimals = static_cast<int>(ValInt(node.FirstText("DecPos")));
      const XmlNodeList taxItems = ArrayItems(node, "TaxAry", "Tax");
      for (const XmlElement& t : taxItems.items()) {
        StoredFareCityAmount a{t.FirstText("City"),
                               "ZP" + FormatDot00(ImpliedDecimalAmount(t.FirstText("Amt"), decimals))};
        if (group != nullptr) group->zps.push_back(std::move(a));
      }
    }
  }
}

void ReadSegments(const XmlElement& quote, StoredFareBySegment& f) {
  const XmlNodeList segments = quote.getElementsByTagName("SegRelatedInfo");
  f.segments.reserve(static_cast<size_t>(segments.length()));
  for (long i = 0; i < segments.length(); ++i) {
    const XmlElement seg = segments.Item(i);
    const XmlElement assoc = seg.FirstElement("AssocSegs");
    const XmlElement number = assoc.IsNull() ? XmlElement() : assoc.FirstElement("SegNum");
    // A SegRelatedInfo without AssocSegs/SegNum ends the list: the segments before it are kept and
    // segmentsFault is set.
    if (number.IsNull()) {
      f.segmentsFault = MissingElement();
      return;
    }
    StoredFareSegment s;
    s.segment = ValInt(number.Text());
    // position counts SegRelatedInfo elements from 1 in document order, while segment is the
    // booking segment number the answer names.
    s.position = i + 1;
    s.fareBasis = seg.FirstTextOrEmpty("FIC") + seg.FirstTextOrEmpty("TkDesignator");
    s.notValidBefore = seg.FirstTextOrEmpty("NotValidBeforeDt");
    s.notValidAfter = seg.FirstTextOrEmpty("NotValidAfterDt");
    s.baggage = seg.FirstTextOrEmpty("BagInfo");
    f.segments.push_back(std::move(s));
  }
}

// The city charges of a list; false at the first one without its city.
bool ReadCharges(const XmlNodeList& all, const char* cityTag, std::vector<CityCharge>& out) {
  for (const XmlElement& e : all.items()) {
    const XmlElement city = e.FirstElement(cityTag);
    if (city.IsNull()) return false;
    CityCharge c{city.Text(), std::nullopt};
    if (const XmlElement amount = e.FirstElement("Amt"); !amount.IsNull()) c.amount = amount.Text();
    out.push_back(std::move(c));
  }
  return true;
}

void ReadTaxes(const XmlNodeList& details, StoredFareBySegment& f) {
  if (details.length() == 0) {
    f.taxesFault = MissingElement();
    return;
  }
  for (const XmlNodeList all = details.Item(0).getElementsByTagName("TaxData"); const XmlElement& t : all.items()) {
    const XmlElement code = t.FirstElement("Country");
    if (code.IsNull()) {
      f.taxesFault = MissingElement();
      return;
    }
    const std::string country = code.Text();
    // XT is skipped before its Amt is looked at, so an XT item without an amount is no fault.
    if (country == "XT") continue;
    const XmlElement amount = t.FirstElement("Amt");
    if (amount.IsNull()) {
      f.taxesFault = MissingElement();
      return;
    }
    f.taxes.push_back(country + Trim(amount.Text()));
  }
}

// The fare segment by segment, by name anywhere in the stored quote.
void ReadBySegment(const XmlDocument& doc, const XmlElement& quote, StoredFareBySegment& f) {
  ReadSegments(quote, f);
  f.fareConstruct = doc.FirstTextOrEmpty("FareConstructText");

  const XmlNodeList details = quote.getElementsByTagName("GenQuoteDetails");
  ReadTaxes(details, f);
  // Each part records its own fault, and a failure in one does not stop the parts after it.
  if (!ReadCharges(quote.getElementsByTagName("PFC"), "Airp", f.pfcs)) f.pfcsFault = MissingElement();
  if (const XmlNodeList breakdown = quote.getElementsByTagName("TaxBreakdown"); breakdown.length() > 0) {
    f.hasSegmentTaxes = true;
    const XmlNodeList decimals = breakdown.Item(0).getElementsByTagName("DecPos");
    // With no DecPos the taxes are not read at all; with a Tax lacking its City, those before it
    // are kept. Either way segmentTaxDecimals stays empty.
    if (decimals.length() == 0 || !ReadCharges(breakdown.Item(0).getElementsByTagName("Tax"), "City", f.segmentTaxes))
      f.segmentTaxesFault = MissingElement();
    else
      f.segmentTaxDecimals = decimals.Item(0).Text();
  }
  if (details.length() > 0)
    f.amounts = ReadFareAmounts(details.Item(0));
  else
    f.amounts.fault = MissingElement();

  for (const XmlNodeList all = doc.getElementsByTagName("InfoMsg"); const XmlElement& m : all.items())
    f.infoMessages.push_back(m.FirstTextOrEmpty("Text"));
}

}  // namespace

StoredFareDetailRead ReadStoredFareDetail(const XmlDocument& doc, StoredFareRequest request) {
  StoredFareDetailRead read;
  if (BookingAnswerFails(doc, request == StoredFareRequest::WithBooking)) {
    read.status = StoredFareStatus::kAnswerFails;
    return read;
  }
  const XmlElement quote = doc.FirstElement("DocProdDisplayStoredQuote");
  if (quote.IsNull()) {
    read.status = StoredFareStatus::kNoStoredFare;
    return read;
  }
  // The segment shape is read in full before the walk, so a fault in the walk does not take it
  // away.
  ReadBySegment(doc, quote, read.detail.bySegment);
  // A caught fault leaves status at kUsable, yet ok() turns false because fault is set.
  try {
    ReadSiblings(quote.FirstElement("FareNumInfo"), read.detail);
  } catch (const RuntimeError& e) {
    // What was read before the missing element stays in the detail.
    read.fault = e;
  }
  return read;
}

std::string FareOnlyStopMessage(StoredFareStatus status) {
  switch (status) {
    case StoredFareStatus::kAnswerFails:
      return kNoBookingMessage;
    case StoredFareStatus::kNoStoredFare:
      return "Booking has no valid Filed fare";
    // kUsable has no message: the empty string means nothing stops the window.
    case StoredFareStatus::kUsable:
      break;
  }
  return "";
}

}  // namespace kf
