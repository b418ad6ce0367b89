// The columns of a modify-fare sheet, by name. Columns 1 to 11 are what the agent sees and
// edits; each of them keeps the value it was loaded with in a hidden twin further right, which
// change marks and saves compare against. Column 12 is hidden too: the sheet's fare tag
// ("FF2") in the header row and the booking segment number on segment rows.
#pragma once
#include <string>

namespace kf::ffsheet {

// Visible columns. Several hold different things depending on the row kind.
inline constexpr int kRowLabel = 1;    // row labels; the passenger line (row 1); the flight
inline constexpr int kAmount = 2;      // FARE / EQUI / ROE amount, fare calculation, endorsement
inline constexpr int kDeparture = 3;   // segment rows: departure city
inline constexpr int kXfZp = 4;        // segment rows: PFC and ZP amounts ("XF4.5ZP3.80")
inline constexpr int kArrival = 5;     // segment rows: arrival city
inline constexpr int kConnection = 6;  // segment rows: connection tick box
inline constexpr int kFareBasis = 7;   // segment rows
inline constexpr int kDesignator = 8;  // segment rows: ticket designator
inline constexpr int kNvb = 9;         // segment rows: not valid before, dd/mm/yyyy
inline constexpr int kNva = 10;        // segment rows: not valid after
inline constexpr int kBaggage = 11;    // segment rows
inline constexpr int kFirstTax = 5;    // FARE / EQUI / ROE rows: tax slots, seven a row
inline constexpr int kLastTax = 11;
inline constexpr int kTaxesPerRow = kLastTax - kFirstTax + 1;
inline constexpr int kTaxSlots = 3 * kTaxesPerRow;  // FARE, EQUI and ROE rows
inline constexpr int kFirstTickBox = 2;             // APPLY TO rows: passenger tick boxes up to kLastVisible
inline constexpr int kLastVisible = 11;

// Hidden columns.
inline constexpr int kTag = 12;      // header row: "FF" and the fare number
inline constexpr int kSegment = 12;  // segment rows: booking segment number ("" for ARNK)
inline constexpr int kColumns = 2 * kLastVisible;

// The hidden column holding the loaded value of visible column col.
constexpr int Loaded(int col) { return col + kLastVisible; }

// Rows: row 0 is the header row, row 1 the passenger line, then the segment rows and the
// labelled rows below.
inline constexpr int kPassengerRow = 1;
inline constexpr int kFirstBodyRow = 2;

inline const std::string kFareLabel = "FARE";
inline const std::string kEquivLabel = "EQUI";
inline const std::string kRoeLabel = "ROE";
inline const std::string kFareCalcLabel = "FARE CALCULATION";
inline const std::string kEndorsementLabel = "ENDORSEMENTS";

// The tag of fare n's sheets ("FF2").
inline std::string FareTag(int fareNumber) { return "FF" + std::to_string(fareNumber); }

}  // namespace kf::ffsheet
