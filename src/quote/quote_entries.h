// The fare quote entries: selection lists, the main and alternative quote entries and the
// filing suffix, composed from the quote window's ticks and fields.
#pragma once
#include <string>
#include <vector>

namespace kf {

// An itinerary row as the quote reads it.
struct QuoteSegmentRow {
  std::string caption;  // segment caption: board point at 20-22, off point at 25-27
  bool ticked = true;
  bool transit = false;
  int number = 0;  // the booking's own segment number (flown segments are not listed)
};

// A passenger row; its passenger number is its position (1-based).
struct QuotePassengerRow {
  bool ticked = true;
  std::string type;      // as the agent left it
  std::string typeRead;  // as read from the booking
};

struct QuoteFields {
  std::string account;    // A
  std::string fareBasis;  // B
  std::string carrier;    // C
  std::string currency;   // K
  bool publicOnly = false;
  std::string separator = "|";  // E
};

struct QuoteEntries {
  std::string error;         // set when the selection allows no quote; nothing is then sent
  std::string S;             // segment list, ranges collapsed ("" when every segment is chosen)
  std::string U;             // unticked segments joined by ","
  std::string X;             // transit list ("" when no transit mark)
  std::string P;             // passenger list ("" when every passenger is chosen unchanged)
  std::string main;          // M
  std::string alt[3];        // FQ.Y, FQBA, FQBB forms
  std::string filingSuffix;  // F
  std::string currency;      // Q
};

// The caption of an ARNK row.
inline const std::string kArnkCaption = "   ARNK      ";
inline bool IsArnkCaption(const std::string& caption) { return caption == kArnkCaption; }

inline const std::string kSelectSegmentMessage = "Please select at least 1 segment";
inline const std::string kSelectPaxMessage = "Please select at least 1 pax";

// Shortens each run of two or more consecutive single-digit numbers in a "."-joined list
// to its first and last number joined by "-" ("S1.2.3.5" -> "S1-3.5"). Numbers from 10 up stay as they are and
// never join a run.
std::string CollapseRanges(const std::string& text);

std::string NumberText(long n);

QuoteEntries ComposeQuoteEntries(const std::vector<QuoteSegmentRow>& segments,
                                 const std::vector<QuotePassengerRow>& passengers, const QuoteFields& fields);

}  // namespace kf
