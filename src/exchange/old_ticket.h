// The old ticket on the exchange fare sheet: the coupon rules, and the filling of a sheet
// from the old ticket and the new stored fare.
#pragma once
#include <string>
#include <vector>

#include "booking/old_ticket.h"
#include "booking/stored_fare_detail.h"
#include "common/dates.h"
#include "grid/grid.h"

namespace kf::exch {

using Coupon = ETicketCoupon;

// The coupon's date as the system reads its short date text (month or day first); raises
// RuntimeError 13 when the date is no date.
Date CouponDate(const std::string& ymd, DateOrder order);

// The index (0-based) of the first coupon still to travel: the first "OPEN" coupon, or an
// "ARPT" coupon without a date or dated today or later; failing that, the first "OPEN" or
// "ARPT" coupon; -1 when there is none of either.
int FirstUsableCoupon(const std::vector<Coupon>& coupons, const Date& today, DateOrder order);

// Adds one leg to a routing string; a leg that does not start where the string ends is set
// off by "//" ("SGNVNHAN", then "SGNVNHAN//DADVNSGN").
void AppendLeg(std::string& routing, const std::string& board, const std::string& airline, const std::string& off);

// The old allowance: pieces ("2PC") or weight with its unit ("20K").
std::string OldAllowance(const Coupon& c);

struct OldTicketResult {
  bool usable = false;
  std::string cityPair;  // "SGN/HAN", or "" when the sheet is not usable
};

// Which old-ticket values the agent asked to carry over (the window's option boxes).
struct OldTicketOptions {
  bool fareBasis = false;
  bool notValidBefore = false;
  bool notValidAfter = false;
  bool baggage = false;
  bool fareCalc = false;
  bool endorsement = false;
};

// Fills the addressed sheet of farTicket, whose itinerary rows are laid out, from the old
// ticket (its coupons from firstCoupon on) and the new stored fare: per-segment fare data,
// old-ticket values, fare calculation, tax rows, amounts and the additional collection.
// Returns the journey's city pair. A part the readers could not read raises its fault where
// that part is placed, so the sheet keeps what was placed before it.
std::string FillFareSheet(Grid& farTicket, const ETicket& old, int firstCoupon, const StoredFareBySegment& fare,
                          const OldTicketOptions& options);

}  // namespace kf::exch
