// Reading the host's filed fare list ("*FF") and filed fare displays ("*FB") for the
// modify-fare window. Pure functions over normalised display lines.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "common/dates.h"

namespace kf {

inline constexpr int kMaxFiledFares = 100;

// What the "*FF" display tells.
struct FiledFareList {
  bool noFiledFares = false;          // "FILED FARES DO NOT EXIST"
  std::vector<std::string> codes;     // codes[n]: "P1P3" for fare n (index 0 unused)
  std::array<std::string, 10> names;  // passenger names by passenger digit
  int passengerLines = 0;             // the number of sheets
  bool passengersOverNine = false;    // a passenger numbered 10 or more was listed
};

// The fare numbers that have passenger codes, in order.
std::vector<int> FaresWithPassengers(const FiledFareList& list);

FiledFareList ReadFiledFareList(const std::vector<std::string>& lines);

// One segment line of a display, with what the following line adds to it.
struct DisplaySegment {
  bool arnk = false;
  std::string flight;       // characters 7-22 behind two blanks, or "     ARNK"
  std::string departure;    // characters 3-5
  std::string arrival;      // characters 3-5 of the next line
  bool connection = false;  // the next line begins with "X"
  std::string fareBasis;
  std::string designator;
  std::string nvb;  // "dd/mm/yyyy" or ""
  std::string nva;
  std::string baggage;
  std::string segment;  // segment number as text ("" for ARNK)
};

// One passenger's part of a filed fare display: what one fare sheet shows.
struct PassengerFareDisplay {
  int fareNumber = 0;
  std::string passengerLine;  // first 56 characters of the passenger line
  std::vector<DisplaySegment> segments;
  std::string baseFare, equivalent, roe;
  std::vector<std::string> taxes;  // code then amount, in slot order
  std::string fareCalc;
  std::string endorsement;
  std::string PassengerDigit() const;  // third character of the passenger line
};

// Walks the collected display lines: a "*FB" line starts a filed fare, each passenger line
// ("P0", fourth character blank) starts a sheet. today dates the five-character validity dates.
std::vector<PassengerFareDisplay> ReadFiledFareDisplayLines(const std::vector<std::string>& lines, const Date& today);

// What one "*FB" display gives for the filed fare and passenger code it was asked for: the
// passenger's sheet, or (sheet empty) why the display does not belong to them. An empty
// answer, a display of another fare or passenger, or one without its fare line gives no sheet.
struct OwnFiledFareDisplay {
  std::vector<PassengerFareDisplay> sheet;  // at most one
  std::string problem;                      // "" when the sheet was read
};
OwnFiledFareDisplay ReadOwnFiledFareDisplay(const std::vector<std::string>& lines, int fare, const std::string& code,
                                            const Date& today);

// A five-character display date (15MAR) as "dd/mm/yyyy": of the years around the segment's
// travel date the one nearest to it; with no travel date, the next occurrence from today.
// "....." and anything that is not a day and month give "".
std::string DisplayDateToDmy(const std::string& ddmon, const std::string& travelDdmon, const Date& today);

// The fare calculation without its tail: a final "END", else everything from the first
// "END ROE", else from "END XF", else from "END ZP"; trimmed.
std::string TrimFareCalc(const std::string& text);

}  // namespace kf
