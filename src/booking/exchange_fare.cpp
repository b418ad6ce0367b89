/*
 * Reads the first stored quote of a booking answer into an ExchangeFare: its segments, taxes,
 * facility charges, optional tax breakdown and amounts. The fare construct and information
 * messages come from anywhere in the answer. Each part records a MissingElement fault in its own
 * field and keeps what it read before the gap, and the other parts are still read.
 */
#include "booking/exchange_fare.h"

#include "common/number.h"
#include "common/text.h"
#include "host/xmldom.h"

namespace kf {

namespace {

// A SegRelatedInfo without AssocSegs/SegNum ends the read with a fault. position follows quote
// order from 1, even when segment numbers skip.
void ReadSegments(const XmlElement& quote, ExchangeFare& f) {
  const XmlNodeList segments = quote.getElementsByTagName("SegRelatedInfo");
  f.segments.reserve(static_cast<size_t>(segments.length()));
  for (long i = 0; i < segments.length(); ++i) {
    const XmlElement seg = segments.Item(i);
    const XmlNodeList assoc = seg.getElementsByTagName("AssocSegs");
    const XmlNodeList number = assoc.length() > 0 ? assoc.Item(0).getElementsByTagName("SegNum") : XmlNodeList();
    if (number.length() == 0) {
      f.segmentsFault = MissingElement();
      return;
    }
    StoredFareSegment s;
    s.segment = ValInt(number.Item(0).Text());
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
    const XmlNodeList city = e.getElementsByTagName(cityTag);
    if (city.length() == 0) return false;
    CityCharge c{city.Item(0).Text(), std::nullopt};
    if (const XmlNodeList amount = e.getElementsByTagName("Amt"); amount.length() > 0) c.amount = amount.Item(0).Text();
    out.push_back(std::move(c));
  }
  return true;
}

void ReadTaxes(const XmlNodeList& details, ExchangeFare& f) {
  if (details.length() == 0) {
    f.taxesFault = MissingElement();
    return;
  }
  for (const XmlNodeList all = details.Item(0).getElementsByTagName("TaxData"); const XmlElement& t : all.items()) {
    const XmlNodeList code = t.getElementsByTagName("Country");
    if (code.length() == 0) {
      f.taxesFault = MissingElement();
      return;
    }
    const std::string country = code.Item(0).Text();
    // XT totals are skipped before their amount is looked up, so an XT without Amt is no fault.
    if (country == "XT") continue;
    const XmlNodeList amount = t.getElementsByTagName("Amt");
    if (amount.length() == 0) {
      f.taxesFault = MissingElement();
      return;
    }
    f.taxes.push_back(country + Trim(amount.Item(0).Text()));
  }
}

}  // namespace

ExchangeFare ReadExchangeFare(const XmlDocument& doc) {
  ExchangeFare f;
  const XmlNodeList quotes = doc.getElementsByTagName("DocProdDisplayStoredQuote");
  f.hasStoredFare = quotes.length() > 0;
  if (!f.hasStoredFare) return f;
  const XmlElement quote = quotes.Item(0);

  ReadSegments(quote, f);
  // FareConstructText and InfoMsg are searched in the whole answer, not only in the first quote.
  f.fareConstruct = doc.FirstTextOrEmpty("FareConstructText");

  const XmlNodeList details = quote.getElementsByTagName("GenQuoteDetails");
  ReadTaxes(details, f);
  if (!ReadCharges(quote.getElementsByTagName("PFC"), "Airp", f.pfcs)) f.pfcsFault = MissingElement();
  if (const XmlNodeList breakdown = quote.getElementsByTagName("TaxBreakdown"); breakdown.length() > 0) {
    f.hasSegmentTaxes = true;
    // Without DecPos, ReadCharges is not run and segmentTaxes stays empty. The decimals are stored
    // only when DecPos is present and every Tax has its city.
    const XmlNodeList decimals = breakdown.Item(0).getElementsByTagName("DecPos");
    if (decimals.length() == 0 || !ReadCharges(breakdown.Item(0).getElementsByTagName("Tax"), "City", f.segmentTaxes))
      f.segmentTaxesFault = MissingElement();
    else
      f.segmentTaxDecimals = decimals.Item(0).Text();
  }
  // The amounts come from the same first GenQuoteDetails the taxes used, so without it both carry
  // a fault.
  if (details.length() > 0)
    f.amounts = ReadFareAmounts(details.Item(0));
  else
    f.amounts.fault = MissingElement();

  for (const XmlNodeList all = doc.getElementsByTagName("InfoMsg"); const XmlElement& m : all.items())
    f.infoMessages.push_back(m.FirstTextOrEmpty("Text"));
  return f;
}

}  // namespace kf
