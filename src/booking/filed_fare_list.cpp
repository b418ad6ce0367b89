/*
 * Turns normalised host display lines into plain data. ReadFiledFareList gathers passenger codes
 * and names per fare from the *FF list, and ReadFiledFareDisplayLines turns *FB displays into one
 * sheet per passenger line. ReadOwnFiledFareDisplay checks that one display answers the fare and
 * passenger it was asked for. Five-character validity dates are placed in a year by anchoring them
 * to today and the segment's travel date.
 */
#include "booking/filed_fare_list.h"

#include <cstdlib>
#include <optional>

#include "common/number.h"
#include "common/text.h"

namespace kf {

std::vector<int> FaresWithPassengers(const FiledFareList& list) {
  std::vector<int> fares;
  for (size_t n = 1; n < list.codes.size(); ++n)
    if (!list.codes[n].empty()) fares.push_back(static_cast<int>(n));
  return fares;
}

FiledFareList ReadFiledFareList(const std::vector<std::string>& lines) {
  FiledFareList list;
  // The placeholder at index 0 lets codes be indexed by fare number directly.
  list.codes.resize(1);
  int current = 0;
  for (const std::string& line : lines) {
    // A list without fares ends the reading at once, with codes as gathered so far.
    if (InStrNoCase(line, "FILED FARES DO NOT EXIST") > 0) {
      list.noFiledFares = true;
      return list;
    }
    if (StartsWith(line, "FQ") && Mid(line, 6, 1) == "-") {
      // Characters 3-4 hold the fare number; one outside 1..kMaxFiledFares sets current to 0, so
      // passenger lines are ignored until the next usable fare line. codes only grows, so a lower
      // number later never shrinks it.
      long n = ValInt(Mid(line, 3, 2));
      current = n >= 1 && n <= kMaxFiledFares ? static_cast<int>(n) : 0;
      if (current > 0 && static_cast<int>(list.codes.size()) <= current)
        list.codes.resize(static_cast<size_t>(current) + 1);
    } else if (StartsWith(line, " P") && Mid(line, 4, 1) == " " && Mid(line, 35, 3) == "   " &&
               Mid(line, 38, 1) != "I") {
      // A passenger before any filed fare line belongs to no fare and gets no sheet.
      if (current == 0) continue;
      // Characters 2-3 ("P3") are appended, so a fare listing passengers 1 and 3 gets "P1P3".
      list.codes[static_cast<size_t>(current)] += Mid(line, 2, 2);
      std::string digit = Mid(line, 3, 1);
      // The digit indexes the ten names directly; a passenger listed under several fares keeps the
      // name from its last line.
      if (!digit.empty() && IsDigit(digit[0])) list.names[static_cast<size_t>(digit[0] - '0')] = Trim(Mid(line, 6, 26));
      ++list.passengerLines;
    } else if (StartsWith(line, " P") && line.size() >= 4 && IsDigit(line[2]) && IsDigit(line[3])) {
      // Passenger 10 and above: one digit per passenger cannot name them.
      list.passengersOverNine = true;
    }
  }
  return list;
}

std::string PassengerFareDisplay::PassengerDigit() const { return Mid(passengerLine, 3, 1); }

namespace {

long DayNumber(const Date& d) {
  // Days from a fixed origin (civil calendar), to measure distances between dates.
  int y = d.year - (d.month <= 2 ? 1 : 0);
  long era = (y >= 0 ? y : y - 399) / 400;
  long yoe = y - era * 400;
  // March is month 0, so a leap day falls at the end of the shifted year; (153*m+2)/5 gives the
  // days before month m, e.g. May (m = 2) gives 308/5 = 61.
  long doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Worked value: 01/03/2024 gives y 2024, era 5, yoe 24, doy 0, doe 8766 and 739251; only
  // differences of results are used.
  return era * 146097 + doe;
}

// Day and month of a "15MAR" text; nullopt when it is not one.
std::optional<std::pair<int, int>> DayMonth(const std::string& ddmon) {
  if (ddmon.size() != 5 || !IsDigit(ddmon[0]) || !IsDigit(ddmon[1])) return std::nullopt;
  const std::string_view mon = std::string_view(ddmon).substr(2, 3);
  for (int m = 1; m <= 12; ++m)
    if (MonthNames[static_cast<size_t>(m)] == mon) return std::make_pair((ddmon[0] - '0') * 10 + (ddmon[1] - '0'), m);
  return std::nullopt;
}

// The first date with that day and month on or after today.
std::optional<Date> NextOccurrence(const std::pair<int, int>& dm, const Date& today) {
  // Nine years are tried, so 29FEB still reaches a leap year across a century year that is not
  // one; dates that never exist, such as 31APR, give nullopt. Example: today 10/06/2024 and 15MAR
  // give 15/03/2025.
  for (int y = today.year; y <= today.year + 8; ++y) {
    Date d{y, dm.second, dm.first};
    if (d.Valid() && !(d < today)) return d;
  }
  return std::nullopt;
}

std::string DmyText(const Date& d) {
  return TwoDigits(d.day) + "/" + TwoDigits(d.month) + "/" + std::to_string(d.year);
}

}  // namespace

std::string DisplayDateToDmy(const std::string& ddmon, const std::string& travelDdmon, const Date& today) {
  auto dm = DayMonth(ddmon);
  if (!dm) return {};
  std::optional<Date> travel;
  // The travel date is placed first; when it cannot be read or placed, the date itself is placed
  // on or after today.
  if (auto t = DayMonth(travelDdmon)) travel = NextOccurrence(*t, today);
  if (!travel) {
    auto d = NextOccurrence(*dm, today);
    return d ? DmyText(*d) : std::string();
  }
  std::optional<Date> best;
  long bestGap = 0;
  // Of the three years around the travel year the nearest valid date wins, the earlier on a tie.
  // Example: travel 20DEC placed at 20/12/2024 and 15JAN give 340 days for 2024 and 26 for 2025,
  // so 15/01/2025.
  for (int y = travel->year - 1; y <= travel->year + 1; ++y) {
    Date d{y, dm->second, dm->first};
    if (!d.Valid()) continue;
    long gap = std::labs(DayNumber(d) - DayNumber(*travel));
    if (!best || gap < bestGap) {
      best = d;
      bestGap = gap;
    }
  }
  return best ? DmyText(*best) : std::string();
}

std::string TrimFareCalc(const std::string& text) {
  std::string t = RTrim(text);
  // A trailing END goes first; then the tails are tried in list order, each cutting at its first
  // occurrence: "LAX UA SFO 100.00 END ROE1.0" gives "LAX UA SFO 100.00".
  if (EndsWith(t, "END")) return Trim(Left(t, static_cast<long>(t.size()) - 3));
  for (const char* tail : {"END ROE", "END XF", "END ZP"}) {
    long p = InStr(t, tail);
    if (p > 0) return Trim(Left(t, p - 1));
  }
  return Trim(t);
}

namespace {

// Up to four tax fields at characters 11, 24, 37 and 50: amount in the first seven
// characters, code at +8 and +9. A field beginning with "." (or a blank one, where the line
// ends sooner) ends the line's taxes.
void ReadTaxFields(const std::string& line, std::vector<std::string>& taxes) {
  for (long start = 11; start <= 50; start += 13) {
    if (Mid(line, start, 1) == "." || Trim(Mid(line, start, 10)).empty()) return;
    // Stored code first ("US12.50"), the form TaxSlotItem reads from a tax cell.
    taxes.push_back(Mid(line, start + 8, 2) + Trim(Mid(line, start, 7)));
  }
}

DisplaySegment ReadSegment(const std::string& line, const std::string& next, const Date& today) {
  DisplaySegment s;
  if (Mid(line, 13, 5) == " ARNK") {
    s.arnk = true;
    s.flight = "     ARNK";
    return s;
  }
  s.flight = "  " + Mid(line, 7, 16);
  s.departure = Mid(line, 3, 3);
  // Arrival city and connection mark come from the following line, so the last segment line reads
  // whatever line follows it.
  s.arrival = Mid(next, 3, 3);
  s.connection = Left(next, 1) == "X";
  std::string basis = Mid(line, 31, 16);
  long slash = InStr(basis, "/");
  // "YLOW/CH" splits into basis YLOW and designator CH; without a slash the whole trimmed text is
  // the basis.
  if (slash > 0) {
    s.fareBasis = Trim(Left(basis, slash - 1));
    s.designator = Trim(Mid(basis, slash + 1));
  } else {
    s.fareBasis = Trim(basis);
  }
  std::string travel = Mid(line, 17, 5);
  s.nvb = DisplayDateToDmy(Mid(line, 47, 5), travel, today);
  s.nva = DisplayDateToDmy(Mid(line, 53, 5), travel, today);
  s.baggage = Trim(Mid(line, 59, 3));
  long seg = ValInt(Mid(line, 63));
  if (seg > 0) s.segment = std::to_string(seg);
  return s;
}

}  // namespace

std::vector<PassengerFareDisplay> ReadFiledFareDisplayLines(const std::vector<std::string>& lines, const Date& today) {
  enum class Mode { None, Segments, FareCalc, Endorsement };
  std::vector<PassengerFareDisplay> out;
  int fare = 0;
  bool current = false;
  Mode mode = Mode::None;
  // A small state machine: segment, fare calculation and endorsement sections run over several
  // lines, and the line that ends a section is then examined as an ordinary line.
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (StartsWith(line, "*FB")) {
      fare = static_cast<int>(ValInt(Mid(line, 4)));
      current = false;
      mode = Mode::None;
      continue;
    }
    // A passenger line before any *FB line gets fareNumber 0, which ReadOwnFiledFareDisplay
    // reports as a missing display entry.
    if (StartsWith(line, "P0") && Mid(line, 4, 1) == " ") {
      PassengerFareDisplay p;
      p.fareNumber = fare;
      p.passengerLine = Left(line, 56);
      out.push_back(p);
      current = true;
      mode = Mode::None;
      continue;
    }
    if (!current) continue;
    PassengerFareDisplay& p = out.back();

    if (mode == Mode::Segments) {
      // Any line of six or more characters counts as a segment, and each segment line also lends
      // its departure city as the previous segment's arrival.
      if (line.size() >= 6) {
        p.segments.push_back(ReadSegment(line, i + 1 < lines.size() ? lines[i + 1] : std::string(), today));
        continue;
      }
      mode = Mode::None;
    } else if (mode == Mode::FareCalc) {
      if (!StartsWith(line, ">") && !StartsWith(line, "ENDORSEMENTS")) {
        p.fareCalc += line;
        continue;
      }
      mode = Mode::None;
    } else if (mode == Mode::Endorsement) {
      if (!StartsWith(line, ">")) {
        p.endorsement += line;
        continue;
      }
      mode = Mode::None;
    }

    if (StartsWith(line, "X CTY CX FLT CL DATE  TIME ST")) {
      mode = Mode::Segments;
    } else if (StartsWith(line, "FARE")) {
      p.baseFare = Mid(line, 6, 3) + Trim(Mid(line, 10, 8));
      p.equivalent = Mid(line, 23, 3) == "..." ? std::string() : Mid(line, 23, 3) + Trim(Mid(line, 27, 8));
      p.roe = Trim(Mid(line, 41));
      if (p.roe == "@...........") p.roe.clear();
    } else if (StartsWith(line, "TAXS")) {
      ReadTaxFields(line, p.taxes);
      // Taxes span two lines; the second is consumed here so it is not examined again as a section
      // line.
      if (i + 1 < lines.size()) ReadTaxFields(lines[++i], p.taxes);
    } else if (StartsWith(line, "FC")) {
      p.fareCalc = Mid(line, 3);
      mode = Mode::FareCalc;
    } else if (StartsWith(line, "ENDORSEMENTS>")) {
      p.endorsement = Mid(line, 20);
      mode = Mode::Endorsement;
    }
  }
  for (PassengerFareDisplay& p : out) {
    p.fareCalc = TrimFareCalc(p.fareCalc);
    p.endorsement = Trim(ReplaceAll(p.endorsement, "//", "/"));
  }
  return out;
}

OwnFiledFareDisplay ReadOwnFiledFareDisplay(const std::vector<std::string>& lines, int fare, const std::string& code,
                                            const Date& today) {
  OwnFiledFareDisplay own;
  std::string hostText;
  int shown = 0;
  for (const std::string& line : lines) {
    std::string t = Trim(line);
    if (t.empty() || t == ">") continue;
    hostText += (hostText.empty() ? "" : " / ") + Left(t, 64);
    if (++shown == 3) break;  // the first three lines name the answer
  }
  if (hostText.empty()) {
    own.problem = "the host gave no answer";
    return own;
  }
  // The second character of the code: "P3" gives "3".
  const std::string digit = Mid(code, 2, 1);
  const std::string answered = " (host answer: " + hostText + ")";
  for (const std::string& line : lines) {
    if (StartsWith(line, "FQ") && Mid(line, 6, 1) == "-") {
      long n = ValInt(Mid(line, 3, 2));
      if (n != fare) {
        own.problem = "it shows filed fare " + std::to_string(n);
        return own;
      }
    }
  }
  bool fareLine = false;
  for (const std::string& line : lines) fareLine = fareLine || StartsWith(line, "FARE");
  std::vector<PassengerFareDisplay> read = ReadFiledFareDisplayLines(lines, today);
  // Sheets are checked in reading order, and the first one of another fare or passenger decides
  // the problem text.
  for (const PassengerFareDisplay& p : read) {
    if (p.fareNumber != fare) {
      own.problem = p.fareNumber == 0 ? "it does not show the display entry" + answered
                                      : "it shows filed fare " + std::to_string(p.fareNumber);
      return own;
    }
    if (p.PassengerDigit() != digit) {
      own.problem = "it shows passenger " + p.PassengerDigit();
      return own;
    }
  }
  // Only after those checks is the count tested, so two matching sheets are still refused.
  if (read.size() != 1) {
    own.problem = (read.empty() ? "it shows no passenger" : "it shows more than one passenger") + answered;
    return own;
  }
  if (!fareLine) {
    own.problem = "it is incomplete: the FARE line is missing" + answered;
    return own;
  }
  own.sheet = std::move(read);
  return own;
}

}  // namespace kf
