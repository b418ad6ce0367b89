// The old ticket reader of the exchange's Retrieve: reads the passenger's electronic ticket and
// the booking's stored fare, and fills the rest of the addressed fare sheet.
#pragma once
#include <string>
#include <vector>

#include "common/dates.h"
#include "host/host.h"

namespace kf {
class FrmExch;
}

namespace kf::exch {

// One coupon of the electronic ticket (AirSegInfo).
struct Coupon {
  std::string status;   // CouponStatus
  std::string date;     // Dt, yyyymmdd, may be empty
  std::string board;    // StartAirp
  std::string off;      // EndAirp
  std::string airline;  // AirV
  std::string fareBasis;
  std::string designator;
  std::string notValidBefore;
  std::string notValidAfter;
  std::string allowanceIndicator;
  std::string allowanceCount;
};

// The coupon's date as the system reads its short date text (month or day first); raises
// RuntimeError 13 when Dt is not a date.
Date CouponDate(const std::string& ymd, DateOrder order);

// The index (0-based) of the first usable coupon: the first "OPEN" coupon or "ARPT" coupon
// without a date or dated today or later; else the first "OPEN" or "ARPT" coupon; -1 when no
// coupon is "OPEN" or "ARPT".
int FirstUsableCoupon(const std::vector<Coupon>& coupons, const Date& today, DateOrder order);

// Adds one leg to a routing string: "//" & board when the string does not end at board, then
// airline & off ("SGNVNHAN", "SGNVNHAN//DADVNSGN").
void AppendLeg(std::string& routing, const std::string& board, const std::string& airline, const std::string& off);

// The old allowance: count & "PC" for a piece allowance ("P"), else count & indicator ("20K").
std::string OldAllowance(const Coupon& c);

struct OldTicketResult {
  bool usable = false;
  std::string cityPair;  // "SGN/HAN", or "" when the sheet is not usable
};

// Reads the old ticket and the stored fare for one sheet (the addressed sheet of farTicket,
// whose itinerary rows are laid out) and fills the tax, amount and additional collection
// rows. Not usable: the ticket has no coupon left to exchange (the agent was told).
OldTicketResult ReadOldTicket(FrmExch& w, HostXmlSession& session, int fareNumber, const std::string& ticketNumber);

}  // namespace kf::exch
