/*
 * Builds the host entry texts of a fare quote from the itinerary rows, passenger rows and quote
 * fields: the segment, passenger and transit parts, the main entry, three alternative entries and
 * the suffix used for filing. CollapseRanges shortens a dot-separated list of segment numbers by
 * joining runs of single digits, and a selection that leaves no segment or no passenger ticked
 * returns an error message instead of entries.
 */
#include "quote/quote_entries.h"

#include "common/text.h"

namespace kf {

namespace {
// The single digit 1-9 that a list item consists of (after an optional non-digit prefix
// when prefixAllowed), else 0.
int SingleDigit(const std::string& item, bool prefixAllowed) {
  // Examples: "S1" gives 1 with a prefix allowed, "7" gives 7, "10" gives 0 because it ends in 0,
  // and "12" gives 0 because a digit comes before the last.
  if (item.empty()) return 0;
  char last = item.back();
  if (last < '1' || last > '9') return 0;
  if (item.size() == 1) return last - '0';
  if (!prefixAllowed) return 0;
  for (size_t i = 0; i + 1 < item.size(); ++i)
    if (IsDigit(item[i])) return 0;
  return last - '0';
}
}  // namespace

std::string NumberText(long n) { return std::to_string(n); }

std::string CollapseRanges(const std::string& text) {
  // Items are compared whole, so that 1 followed by 23 (or 12 by 34) is never taken for
  // a run of single digits.
  std::vector<std::string> items = Split(text, ".");
  std::vector<std::string> out;
  size_t i = 0;
  while (i < items.size()) {
    size_t j = i;
    int first = SingleDigit(items[i], true);
    if (first > 0)
      while (j + 1 < items.size() && SingleDigit(items[j + 1], false) == first + static_cast<int>(j + 1 - i)) ++j;
    if (j > i) {
      out.push_back(items[i] + "-" + items[j]);
    } else {
      out.push_back(items[i]);
    }
    i = j + 1;
  }
  return Join(out, ".");
}

QuoteEntries ComposeQuoteEntries(const std::vector<QuoteSegmentRow>& segments,
                                 const std::vector<QuotePassengerRow>& passengers, const QuoteFields& f) {
  QuoteEntries q;

  // Segments: unticked ones for the cancel warning, transit marks on ticked ones.
  bool allSegments = true;
  std::string transit = "X";
  for (const QuoteSegmentRow& r : segments) {
    // ARNK rows are skipped for every list; each unticked number goes into U, comma-separated.
    if (IsArnkCaption(r.caption)) continue;
    if (!r.ticked) {
      q.U += NumberText(r.number) + ",";
      allSegments = false;
    } else if (r.transit) {
      transit += NumberText(r.number) + ".";
    }
  }
  if (EndsWith(q.U, ",")) q.U.pop_back();

  if (!allSegments) {
    std::string s = "S";
    for (const QuoteSegmentRow& r : segments)
      if (!IsArnkCaption(r.caption) && r.ticked) s += NumberText(r.number) + ".";
    // Nothing ticked beyond ARNKs returns the select-segment error with no entries.
    if (s == "S") {
      q.error = kSelectSegmentMessage;
      return q;
    }
    s.pop_back();
    q.S = CollapseRanges(s);
  }

  // Passengers: listed when some are left out or a type was changed.
  bool allPassengers = true, typeChanged = false;
  for (const QuotePassengerRow& p : passengers) {
    if (!p.ticked) allPassengers = false;
    if (p.type != p.typeRead) typeChanged = true;
  }
  // Passenger numbers are row positions and a changed type follows a star: three rows with the
  // second unticked and the third typed C05 over ADT give "P1.3*C05".
  if (!allPassengers || typeChanged) {
    std::string p = "P";
    for (size_t i = 0; i < passengers.size(); ++i) {
      const QuotePassengerRow& r = passengers[i];
      if (!r.ticked) continue;
      p += NumberText(static_cast<long>(i + 1));
      if (r.type != r.typeRead) p += "*" + r.type;
      p += ".";
    }
    if (p == "P") {
      q.error = kSelectPaxMessage;
      return q;
    }
    p.pop_back();
    q.P = p;
  }

  // Drops the trailing dot: transit rows 2 and 4 give X2.4.
  if (transit.size() > 1) q.X = transit.substr(0, transit.size() - 1);

  const std::string& A = f.account;
  const std::string& B = f.fareBasis;
  const std::string& E = f.separator;
  if (!A.empty()) {
    q.main = "FQ-" + A;
    if (!B.empty()) q.main += "@" + B;
    q.alt[1] = "FQBA" + E + E + "-AB-" + A + ":NR";
    q.alt[2] = "FQBB" + E + E + "-AB-" + A;
  } else {
    q.main = B.empty() ? "FQ" : "FQ@" + B;
    q.alt[1] = "FQBA" + E + E + "-AB";
    q.alt[2] = "FQBB" + E + E + "-AB";
  }
  q.alt[0] = "FQ.Y";

  std::string selection;
  if (!q.S.empty()) selection += "/" + q.S;
  if (!q.P.empty()) selection += "/" + q.P;
  const std::string carrier = q.X.empty() ? "/C" + f.carrier : "/" + q.X + "/C" + f.carrier;
  // VND gets no currency code; any other currency is named before /ET.
  const std::string currency = f.currency == "VND" ? "/ET" : ":" + f.currency + "/ET";
  const std::string publicOnly = f.publicOnly ? ":N" : "";
  const std::string modifiers = carrier + currency + publicOnly;

  // With no account, fare basis, unticked rows, changed types or transits, carrier ZZ and currency
  // USD, main becomes "FQ/CZZ:USD/ET".
  q.main += selection + modifiers;
  for (std::string& alt : q.alt) alt += selection + modifiers;
  // The filing suffix repeats the modifiers without the selection and without a leading slash.
  q.filingSuffix = (q.X.empty() ? "C" + f.carrier : q.X + "/C" + f.carrier) + currency + publicOnly;
  q.currency = f.currency;
  return q;
}

}  // namespace kf
