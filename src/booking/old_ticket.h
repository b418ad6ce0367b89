// The old electronic ticket of an exchange as plain data, read once from the host's
// e-ticket answer.
#pragma once
#include <string>
#include <vector>

#include "booking/booking.h"

namespace kf {

class XmlDocument;
class XmlElement;

// One coupon of the ticket; every field is "" when the answer leaves it out.
struct ETicketCoupon {
  std::string status;  // CouponStatus
  std::string date;    // yyyymmdd
  std::string board;
  std::string off;
  std::string airline;
  std::string fareBasis;
  std::string designator;
  std::string notValidBefore;  // yyyymmdd
  std::string notValidAfter;   // yyyymmdd
  std::string allowanceIndicator;
  std::string allowanceCount;
};

// A fare in a currency: its digits and how many of them are decimals, as the host sends
// amounts; the equivalent fare only when the answer names its currency.
struct FareAmounts {
  std::string currency, digits, decimals;
  std::string equivCurrency, equivDigits, equivDecimals;
  ReadFault fault;       // a base fare element is missing
  ReadFault equivFault;  // the equivalent's currency is named, but its amount is missing
};
// Reads the fare amounts under an element (or the whole document).
FareAmounts ReadFareAmounts(const XmlElement& from);
FareAmounts ReadFareAmounts(const XmlDocument& from);

struct ETicket {
  bool hasCoupons = false;
  std::string hostText;  // the first Text element: the host's own words on a refusal
  std::vector<ETicketCoupon> coupons;
  std::string fareConstruct;       // "" when absent
  std::vector<std::string> taxes;  // code then amount, XT totals left out
  FareAmounts amounts;
  std::vector<std::string> endorsements;  // lines of the endorsement free texts, in order
};

ETicket ReadETicket(const XmlDocument& doc);

}  // namespace kf
