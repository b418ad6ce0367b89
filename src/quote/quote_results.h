// The pages the host answers an alternative quote with, read by position: the fare lines,
// the dearest of them, the fare components of its construction, and the filing entry the
// option files with.
#pragma once
#include <string>
#include <vector>

#include "common/number.h"
#include "quote/quote_entries.h"

namespace kf {

// What one quote entry's answer says, read once from its raw lines.
struct QuotePage {
  enum Kind {
    Quoted,   // the answer starts by repeating the main quote entry: the host priced it
    NoFare,   // no valid fare for the request
    Fares,    // an alternative's fare lines (alternatives only)
    Refused,  // anything else (main quote only)
  };
  Kind kind = Refused;
  // The host's words for the agent: the first line of a refused main quote, or the second
  // line of an alternative answered as a priced quote; line-end marks removed.
  std::string message;
  std::vector<std::string> lines;  // every line normalised once (Fares only)
};
// Reads the answer to the main quote (alternative 0) or to alternative 1 to 3. The later
// alternatives also take "NO FARES AVAILABLE" as no fare.
QuotePage ReadQuotePage(const std::vector<std::string>& raw, const std::string& mainEntry, int alternative);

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

// Fare lines of the first alternative: lines that start with "FQM " and are priced in the
// quote's currency (columns 15-17). The amount stands in columns 18-29; the option column
// shows the passenger field, fare, taxes and total with type, cut from their fixed columns.
FareLines ReadSingleLineFares(const std::vector<std::string>& lines, const std::string& currency);

// Fare lines of the second and third alternatives, which start with "FQG " or "FQM ". A line
// that carries the currency itself (columns 23-25) is complete; otherwise its amount and
// figures are on the next line, which counts only when it shows the currency followed by
// three blanks in columns 20-25 (a fare line at the very end has an empty next line).
// Amounts stand in columns 27-34.
FareLines ReadPairedLineFares(const std::vector<std::string>& lines, const std::string& currency);

// Fare components listed under the last component header of a construction display: the
// numbered lines after it, each from column 10 up to the wide gap that ends the component
// (a line without that gap gives an empty component), padded to kComponentWidth.
std::vector<std::string> ReadFareComponents(const std::vector<std::string>& stored);

// A component's cities and fare basis: origin 1-3, destination 5-7, basis from 8 (trimmed).
std::string ComponentOrigin(const std::string& component);
std::string ComponentDestination(const std::string& component);
std::string ComponentFareBasis(const std::string& component);

struct SegmentText {
  std::string text;  // the "S" part of the filing entry
  bool gap = false;  // the walk passed an unticked segment
};

// Matches the components to the itinerary rows in order and names, for each, its segment
// or run of segments and the fare basis after an "@" ("S1-2@YOW", "S1@Y.2@B"). Segment
// numbers are the rows' booking numbers; ARNK rows are passed over.
SegmentText BuildSegmentText(const std::vector<QuoteSegmentRow>& rows, const std::vector<std::string>& components);

// The entry that files an option: "FQ/", then the segment text, the passenger selection
// when there is one, and the suffix, separated by "/".
std::string FilingEntry(const std::string& segmentText, const std::string& passengers, const std::string& suffix);

}  // namespace kf
