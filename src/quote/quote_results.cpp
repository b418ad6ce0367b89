/*
 * Reads the host's answers to quote entries by fixed position and turns them into filing data.
 * ReadQuotePage sorts an answer into priced, no fare, refused or fare lines. Fare lines go through
 * the single- or paired-line reader, which counts them through CountFare and keeps the dearest
 * with its 1-based position. Components from ReadFareComponents are matched by BuildSegmentText
 * against the itinerary rows, and FilingEntry wraps the resulting segment text.
 */
#include "quote/quote_results.h"

#include "common/text.h"
#include "host/entry.h"

namespace kf {

namespace {
// count is raised before the comparison, so bestIndex is the fare's 1-based position among counted
// lines. The strict > keeps the first of equal amounts, and amounts not above the starting best
// leave bestIndex at 0.
void CountFare(FareLines& f, const Decimal& amount) {
  ++f.count;
  if (amount > f.best) {
    f.best = amount;
    f.bestIndex = f.count;
  }
}

// The number a text ends with (all its trailing digits), 0 when it ends in none.
long TrailingNumber(const std::string& text) {
  // Scans back over the trailing digits: "S1.12" gives 12, while "S1." and "" give 0.
  size_t i = text.size();
  while (i > 0 && IsDigit(text[i - 1])) --i;
  return i == text.size() ? 0 : ValInt(text.substr(i));
}
}  // namespace

QuotePage ReadQuotePage(const std::vector<std::string>& raw, const std::string& mainEntry, int alternative) {
  auto lineAt = [&](size_t i) { return i < raw.size() ? raw[i] : std::string(); };
  const std::string first = lineAt(0);
  QuotePage page;
  // The pillow mark stands for "@" in the repeated entry.
  if (Contains(ReplaceMarks(first, MarkUp().Pillow("@")), mainEntry)) {
    page.kind = QuotePage::Quoted;
    if (alternative > 0) page.message = ReplaceMarks(lineAt(1), MarkUp().CarriageReturn(""));
    return page;
  }
  if (Contains(first, "NO VALID FARE FOR INPUT CRITERIA") ||
      (alternative > 1 && Contains(first, "NO FARES AVAILABLE"))) {
    page.kind = QuotePage::NoFare;
    return page;
  }
  if (alternative == 0) {
    page.kind = QuotePage::Refused;
    page.message = ReplaceMarks(first, MarkUp().CarriageReturn(""));
    return page;
  }
  page.kind = QuotePage::Fares;
  page.lines.reserve(raw.size());
  for (const std::string& line : raw) page.lines.push_back(NormaliseLine(line));
  return page;
}

FareLines ReadSingleLineFares(const std::vector<std::string>& lines, const std::string& currency) {
  FareLines f;
  for (const std::string& line : lines) {
    if (Left(line, 4) != "FQM " || Mid(line, 15, 3) != currency) continue;
    CountFare(f, Val(Mid(line, 18, 12)));
    // The option text is "P" followed by columns 5-11, 22-29, 33-40 and 43-57 of the line.
    f.shown.push_back("P" + Mid(line, 5, 7) + Mid(line, 22, 8) + Mid(line, 33, 8) + Mid(line, 43, 15));
  }
  return f;
}

FareLines ReadPairedLineFares(const std::vector<std::string>& lines, const std::string& currency) {
  FareLines f;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    const std::string head = Left(line, 4);
    if (head != "FQG " && head != "FQM ") continue;
    if (Mid(line, 23, 3) == currency) {
      CountFare(f, Val(Mid(line, 27, 8)));
      f.shown.push_back("P" + Mid(line, 5, 6) + Mid(line, 26, 32));
    } else {
      // The next line's amount is counted whether or not that line passes the currency test, so
      // count and bestIndex can run ahead of the shown texts.
      const std::string next = i + 1 < lines.size() ? lines[i + 1] : std::string();
      CountFare(f, Val(Mid(next, 27, 8)));
      if (Mid(next, 20, 6) == currency + "   ") f.shown.push_back("P" + Mid(line, 5, 7) + Mid(next, 27, 31));
    }
  }
  return f;
}

std::vector<std::string> ReadFareComponents(const std::vector<std::string>& stored) {
  std::vector<std::string> components;
  size_t header = 0;
  // Searches from the last line down to index 1. A header found nowhere, or only at index 0,
  // leaves header at 0 and gives no components.
  for (size_t i = stored.size(); i-- > 1;)
    if (Contains(stored[i], kComponentHeader)) {
      header = i;
      break;
    }
  if (header == 0) return components;
  for (size_t i = header + 1; i < stored.size(); ++i) {
    const std::string& line = stored[i];
    // Only lines whose first six columns read as a number above zero are components; other lines
    // under the header are skipped.
    if (!(Val(Left(line, 6)) > Decimal(0))) continue;
    std::string text = Mid(line, 10);
    long run = InStr(text, "      ");
    text = run > 0 ? Left(text, run) : std::string();
    components.push_back(PadRight(text, kComponentWidth));
  }
  return components;
}

std::string ComponentOrigin(const std::string& component) { return Mid(component, 1, 3); }
std::string ComponentDestination(const std::string& component) { return Mid(component, 5, 3); }
std::string ComponentFareBasis(const std::string& component) { return Trim(Mid(component, 8)); }

SegmentText BuildSegmentText(const std::vector<QuoteSegmentRow>& rows, const std::vector<std::string>& components) {
  SegmentText r;
  const long last = static_cast<long>(rows.size());
  // The booking number of row k; past the last row the numbers go on from the last one.
  auto number = [&](long k) -> long {
    auto own = [&](long row) -> long {
      const QuoteSegmentRow& s = rows[static_cast<size_t>(row - 1)];
      return s.number > 0 ? s.number : row;
    };
    // Example: with rows numbered 4, 5 and 7, number(3) is 7 and number(4) is 8. A row with number
    // 0 uses its position.
    if (k >= 1 && k <= last) return own(k);
    return (last > 0 ? own(last) : 0) + (k - last);
  };

  long walk = 1;
  for (size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    std::string city = ComponentOrigin(component);
    const std::string basis = ComponentFareBasis(component);
    r.text += i == 0 ? "S" : ".";
    long k = walk;
    // Scans from walk. A ticked row boarding at city appends its number and moves city to the
    // destination, and the ticked row arriving there ends the component. If no row arrives, k ends
    // at last + 1.
    for (; k <= last; ++k) {
      const QuoteSegmentRow& row = rows[static_cast<size_t>(k - 1)];
      if (IsArnkCaption(row.caption)) continue;
      if (row.ticked) {
        if (Mid(row.caption, 20, 3) == city) {
          r.text += NumberText(number(k));
          city = ComponentDestination(component);
        }
        if (Mid(row.caption, 25, 3) == city) break;
      } else {
        // An unticked row breaks the run: the "." makes the end number be written alone rather
        // than as "-n".
        if (!EndsWith(r.text, ".")) r.text += ".";
        r.gap = true;
      }
    }
    const long n = number(k);
    // Example: rows YUL-YYZ (1) and YYZ-YVR (2) with component YUL to YVR, basis Y. Row 1 appends
    // 1 and row 2 ends the walk at k = 2, so "S1" becomes "S1-2@Y". A one-segment component ends
    // on its start row and only gains "@" and the basis.
    if (TrailingNumber(r.text) == n)
      r.text += "@" + basis;
    else if (EndsWith(r.text, "."))
      r.text += NumberText(n) + "@" + basis;
    else
      r.text += "-" + NumberText(n) + "@" + basis;
    // The next component resumes after the row this one ended on.
    walk = k + 1;
  }
  return r;
}

std::string FilingEntry(const std::string& segmentText, const std::string& passengers, const std::string& suffix) {
  // Example: ("S1-2@Y", "P1", "X") gives "FQ/S1-2@Y/P1/X"; with no passengers it gives
  // "FQ/S1-2@Y/X".
  if (passengers.empty()) return "FQ/" + segmentText + "/" + suffix;
  return "FQ/" + segmentText + "/" + passengers + "/" + suffix;
}

}  // namespace kf
