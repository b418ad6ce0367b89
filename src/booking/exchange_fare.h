// The new stored fare of an exchange as plain data, read once from the booking answer that
// carries one stored fare in detail.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "booking/old_ticket.h"

namespace kf {

class XmlDocument;

// One fare segment of the stored fare.
struct StoredFareSegment {
  long segment = 0;                           // the booking segment it prices
  long position = 0;                          // its place among the stored fare's segments, from 1
  std::string fareBasis;                      // fare basis and ticket designator together
  std::string notValidBefore, notValidAfter;  // yyyymmdd
  std::string baggage;
};

// A charge bound to a city: a passenger facility charge (XF) or a segment tax (ZP). The
// amount is read only for a city the itinerary holds, so it may be missing.
struct CityCharge {
  std::string city;
  std::optional<std::string> amount;
};

struct ExchangeFare {
  bool hasStoredFare = false;
  std::vector<StoredFareSegment> segments;  // up to the first unreadable one
  ReadFault segmentsFault;
  std::string fareConstruct;       // "" when absent
  std::vector<std::string> taxes;  // code then trimmed amount, XT totals left out
  ReadFault taxesFault;
  std::vector<CityCharge> pfcs;  // up to the first one without its city
  ReadFault pfcsFault;
  bool hasSegmentTaxes = false;    // the answer has a tax breakdown
  std::string segmentTaxDecimals;  // decimals implied in the breakdown's amounts
  std::vector<CityCharge> segmentTaxes;
  ReadFault segmentTaxesFault;
  FareAmounts amounts;
  std::vector<std::string> infoMessages;  // texts of the fare's information messages
};

ExchangeFare ReadExchangeFare(const XmlDocument& doc);

}  // namespace kf
