// The exchange window's booking retrieval: the open booking's passengers, filed fares,
// ticket numbers and segments, laid out in the passenger list and the itinerary list.
#pragma once
#include <string>
#include <vector>

#include "booking/booking.h"
#include "booking/filed_fare_list.h"

namespace kf {

struct Context;
class Grid;
struct Label;

// The passenger list handles as many filed fares as the booking reader keeps.
static_assert(kMaxFiledFares == kMaxBookingFares);

// Columns of the passenger list (far); the last two are hidden.
namespace farcol {
inline constexpr int kName = 1;
inline constexpr int kFare = 2;
inline constexpr int kTicket = 3;
inline constexpr int kCommission = 4;  // as shown and typed
inline constexpr int kSelect = 5;      // check box
inline constexpr int kPassenger = 6;   // the passenger's name number
inline constexpr int kStoredCommission = 7;
inline constexpr int kCount = 7;
}  // namespace farcol

// Columns of the itinerary list (itifar).
namespace iti {
inline constexpr int kFlight = 1;
inline constexpr int kDate = 2;
inline constexpr int kRoute = 3;  // board " - " off
inline constexpr int kHostDate = 4;
inline constexpr int kClass = 5;
inline constexpr int kFlown = 6;  // "Y" when flown
inline constexpr int kCount = 6;
}  // namespace iti
// Highest host segment number taken into the itinerary; segments numbered above it are left out.
inline constexpr int kMaxSegmentNumber = 999;

inline const std::string kNoValidFiledFareMessage = "Booking has no valid Filed fare";
inline const std::string kTooManyFaresMessage =
    "The booking has more than 100 filed fares. Only filed fares 1 to 100 are listed.";

// Reads the open booking ("*HTI" for its tickets) and fills:
//  - far: one row per ticket of a passenger, or per filed fare of a passenger without ticket
//    (7 columns: name, filed fare, ticket, commission shown, selection check box, passenger
//    index and commission as stored, the last two hidden);
//  - itifar: one row per host segment number (6 columns: flight, date text, board - off,
//    host date, booking class, flown "Y");
//  - recordLocator: the booking's record locator;
//  - ctx.shared: AirlineCodeList, BookingOwnerPcc, BookingRecordLocator.
// An unusable booking ends the program after its message. Any other fault while reading
// raises RuntimeError and leaves what was filled before it.
void LoadExchangeBooking(Context& ctx, Grid& far, Grid& itifar, Label& recordLocator);

// The lines of programFolder/aircode.txt and one empty element more; two empty elements when
// the file is absent.
std::vector<std::string> ReadAirlineCodeList(const std::string& programFolder);

// The date text of a segment: day, month name, year minus 2000 ("20050305" -> "05MAR5").
// A month outside 1 to 12 raises RuntimeError 9.
std::string SegmentDateText(const std::string& ymd);
// The segment line: carrier and flight right-aligned in 6, date text right-aligned in 7,
// board, off, the host's date text; longer texts are not cut.
std::string SegmentLine(const std::string& carrierFlight, const std::string& dateText, const std::string& board,
                        const std::string& off, const std::string& ymd);

}  // namespace kf
