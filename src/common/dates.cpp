/*
 * Parses and formats calendar dates in the host's forms: "yyyymmdd", "dd/mm/yyyy" cells, "ddMONyy"
 * and the system's short and general texts. Parsing goes through Date::Valid, which applies the
 * Gregorian leap rule and requires a year of at least 100. Bad input makes the parsers return
 * nullopt, while the converters throw RuntimeError 13 or 9.
 */
#include "common/dates.h"

#include "common/errors.h"
#include "common/number.h"
#include "common/text.h"

namespace kf {

const std::array<std::string, 13> MonthNames = {"",    "JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

namespace {
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysIn(int y, int m) {
  static const int d[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February has 29 days in a leap year: 2024 and 2000 qualify, 1900 does not.
  return m == 2 && IsLeap(y) ? 29 : d[m];
}
}  // namespace

bool Date::Valid() const { return year >= 100 && month >= 1 && month <= 12 && day >= 1 && day <= DaysIn(year, month); }

std::string TwoDigits(int v) { return v < 10 ? "0" + std::to_string(v) : std::to_string(v); }

namespace {
// The value of a run of digits already known to be digits.
int DigitsValue(std::string_view digits) {
  int v = 0;
  for (char c : digits) v = v * 10 + (c - '0');
  return v;
}
}  // namespace

std::optional<Date> ParseYmd(std::string_view ymd) {
  if (ymd.size() != 8 || !AllDigits(ymd)) return std::nullopt;
  // "20240229" gives 2024-02-29 and passes; "20230229" fails Valid.
  Date d{DigitsValue(ymd.substr(0, 4)), DigitsValue(ymd.substr(4, 2)), DigitsValue(ymd.substr(6, 2))};
  if (!d.Valid()) return std::nullopt;
  return d;
}

std::optional<Date> ParseDmy(std::string_view dmy) {
  auto parts = Split(dmy, "/");
  if (parts.size() != 3) return std::nullopt;
  for (auto& p : parts)
    if (!AllDigits(p)) return std::nullopt;
  // The parts are day, month and year in that order, so "05/11/2024" gives 5 November 2024.
  Date d{static_cast<int>(ValInt(parts[2])), static_cast<int>(ValInt(parts[1])), static_cast<int>(ValInt(parts[0]))};
  if (!d.Valid()) return std::nullopt;
  return d;
}

std::string YmdToDmy(std::string_view ymd) {
  if (ymd.empty()) return {};
  auto d = ParseYmd(ymd);
  if (!d) throw RuntimeError(13, "Type mismatch");
  // Day and month as written; the year without its leading zeros.
  std::string out{ymd[6], ymd[7], '/', ymd[4], ymd[5], '/'};
  const size_t first = ymd[0] != '0' ? 0 : 1;  // a valid year is at least 100
  // For example "01230615" gives "15/06/123", while "20241105" gives "05/11/2024".
  out += ymd.substr(first, 4 - first);
  return out;
}

const std::string& MonthName(int month) {
  if (month < 1 || month > 12) throw RuntimeError(9, "Subscript out of range");
  return MonthNames[static_cast<size_t>(month)];
}

std::string DmyToHostDate(std::string_view dmy) {
  // The result is the first two characters, the month name and the last two characters of the
  // cell.
  return Left(dmy, 2) + MonthName(ValInt(Mid(dmy, 4, 2))) + Right(dmy, 2);
}

std::string ShortDateText(const Date& d, DateOrder order) {
  if (order == DateOrder::MonthFirst)
    return std::to_string(d.month) + "/" + std::to_string(d.day) + "/" + std::to_string(d.year);
  return TwoDigits(d.day) + "/" + TwoDigits(d.month) + "/" + std::to_string(d.year);
}

std::string GeneralDateTimeText(const DateTime& t, DateOrder order) {
  std::string s = ShortDateText(t.date, order);
  // Only exactly 00:00:00 drops the time part.
  if (t.hour == 0 && t.minute == 0 && t.second == 0) return s;
  if (order == DateOrder::MonthFirst) {
    // Hour 0 becomes 12 AM and hour 13 becomes 1 PM, for example "3/7/2024 1:05:09 PM".
    int h12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    return s + " " + std::to_string(h12) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second) +
           (t.hour < 12 ? " AM" : " PM");
  }
  return s + " " + TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

}  // namespace kf
