// Reading the alternative quote answers: fare lines by position, the most expensive fare
// line, the fare components of its construction, and the filing entry built from them.
#pragma once
#include <string>
#include <vector>

#include "common/number.h"
#include "quote/quote_entries.h"

namespace kf {

// Fare lines of one alternative's answer.
struct FareLines {
  std::vector<std::string> shown;  // texts for the option column, in answer order
  int count = 0;                   // fare lines counted
  Decimal best;                    // highest amount met (0 when none)
  int bestIndex = 0;               // the count at which it was met; asked for with "FQN"
};

// The option column header row.
inline const std::string kOptionHeader = "PSGR        FARE   TAXES      TOTAL PTC";
// The header line of a fare construction answer.
inline const std::string kComponentHeader = "FARE  COMPONENT   BASIS";
inline constexpr long kComponentWidth = 22;

// "FQ.Y" answers: a fare line begins "FQM " and has the currency at 15-17; amount 18-29;
// shown as "P" & 5-11 & 22-29 & 33-40 & 43-57.
FareLines ReadSingleLineFares(const std::vector<std::string>& lines, const std::string& currency);

// "FQBA" / "FQBB" answers: a line beginning "FQG " or "FQM " is a fare line. With the
// currency at 23-25 (one-line form): amount 27-34, shown as "P" & 5-10 & 26-57. Otherwise
// (two-line form) the following line holds the amount at 27-34 and is shown as "P" &
// 5-11 of this line & 27-57 of the following line, only when its 20-25 are the currency
// and three blanks. A fare line that is the last line reads an empty following line.
FareLines ReadPairedLineFares(const std::vector<std::string>& lines, const std::string& currency);

// Fare components under the last "FARE  COMPONENT   BASIS" header (searched from the end
// down to line 1): every later line whose first 6 characters read a number above 0, from
// character 10 on, cut after the first blank of its first run of six blanks (no run: empty),
// padded to 22 characters (a longer one is kept whole).
std::vector<std::string> ReadFareComponents(const std::vector<std::string>& stored);

// A component's cities and fare basis: origin 1-3, destination 5-7, basis from 8 (trimmed).
std::string ComponentOrigin(const std::string& component);
std::string ComponentDestination(const std::string& component);
std::string ComponentFareBasis(const std::string& component);

struct SegmentText {
  std::string text;  // the "S" part of the filing entry
  bool gap = false;  // the walk passed an unticked segment
};

// Matches the components to the itinerary rows in order and writes each as its segment
// number or range with "@" & fare basis ("S1-2@YOW", "S1@Y.2@B"). Segment numbers are the
// rows' booking numbers; ARNK rows are passed over.
SegmentText BuildSegmentText(const std::vector<QuoteSegmentRow>& rows, const std::vector<std::string>& components);

// "FQ/" & segment text & "/" [& P & "/"] & F.
std::string FilingEntry(const std::string& segmentText, const std::string& passengers, const std::string& suffix);

}  // namespace kf
