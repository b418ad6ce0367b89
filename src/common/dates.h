// Calendar dates and the host's date texts.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kf {

// The month table "JAN" to "DEC", entries 1 to 12 (entry 0 is empty).
extern const std::array<std::string, 13> MonthNames;

struct Date {
  int year = 0, month = 0, day = 0;
  auto operator<=>(const Date&) const = default;
  bool Valid() const;
};

struct DateTime {
  Date date;
  int hour = 0, minute = 0, second = 0;
};

enum class DateOrder { MonthFirst, DayFirst };

// "yyyymmdd" to a date; nullopt when it is not a real date.
std::optional<Date> ParseYmd(std::string_view ymd);
// "dd/mm/yyyy" (a date cell) to a date; nullopt when it is not a real date.
std::optional<Date> ParseDmy(std::string_view dmy);
// A yyyymmdd text as "dd/mm/yyyy"; an empty text stays empty. Throws RuntimeError 13 for a
// text that is not a date.
std::string YmdToDmy(std::string_view ymd);
// A "dd/mm/yyyy" date cell as the host writes it: dd & MON & yy (05/11/2024 -> 05NOV24).
// Throws RuntimeError 9 when characters 4-5 are not a month 1 to 12.
std::string DmyToHostDate(std::string_view dmy);
// The month abbreviation for 1 to 12; throws RuntimeError 9 otherwise.
const std::string& MonthName(int month);
// Short date text in the system's order: "mm/dd/yyyy" or "dd/mm/yyyy".
std::string ShortDateText(const Date& d, DateOrder order);
// The system's general date-and-time text: short date, then the time (omitted at midnight).
std::string GeneralDateTimeText(const DateTime& t, DateOrder order);
std::string TwoDigits(int v);

}  // namespace kf
