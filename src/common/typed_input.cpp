/*
 * Checks typed dates and amounts strictly and turns each into one stored form. ParseTypedDate
 * recognises the slash, eight-digit and day-month-name forms and passes every candidate to
 * DateResult, which refuses what Date::Valid rejects and years outside 2000 to 2099, and writes
 * day/month/year. CheckTypedAmount takes the code prefix each form needs and hands every amount
 * part to CheckAmountPart, which appends it to the output with "." as the point. A refusal is the
 * default TypedResult (ok false), while an empty or blank text is accepted with empty text. The
 * Accepted texts name the same forms for refusal messages.
 */
#include "common/typed_input.h"

#include <cctype>

#include "common/text.h"

namespace kf {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Only digit runs already checked by AllDigits or Digit reach here, at most four digits long.
int Number(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}
// Strips tabs as well as spaces, unlike Trim in text.h.
std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}
int MonthOf(std::string_view mon) {
  std::string up;
  for (char c : mon) up += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (int m = 1; m <= 12; ++m)
    if (MonthNames[static_cast<size_t>(m)] == up) return m;
  return 0;
}
TypedResult DateResult(const Date& d) {
  if (!d.Valid() || d.year < 2000 || d.year > 2099) return {};
  return {true, TwoDigits(d.day) + "/" + TwoDigits(d.month) + "/" + std::to_string(d.year)};
}
// A two-digit year is read in the 2000s: 24 gives 2024.
int YearOf(std::string_view y) { return y.size() == 2 ? 2000 + Number(y) : Number(y); }

}  // namespace

TypedResult ParseTypedDate(std::string_view text, const Date& today) {
  const std::string_view t = TrimView(text);
  if (t.empty()) return {true, ""};
  // d/m/yyyy and dd/mm/yyyy (or a two-digit year).
  if (t.find('/') != std::string_view::npos) {
    const size_t a = t.find('/');
    const size_t b = t.find('/', a + 1);
    // Exactly two slashes: "5/11" and "5/11/2024/1" are both refused.
    if (b == std::string_view::npos || t.find('/', b + 1) != std::string_view::npos) return {};
    const std::string_view d = t.substr(0, a), m = t.substr(a + 1, b - a - 1), y = t.substr(b + 1);
    if (!AllDigits(d) || !AllDigits(m) || !AllDigits(y) || d.size() > 2 || m.size() > 2) return {};
    if (y.size() != 2 && y.size() != 4) return {};
    // For example "5/11/24": d "5", m "11", y "24" gives Date{2024, 11, 5}.
    return DateResult(Date{YearOf(y), Number(m), Number(d)});
  }
  // ddmmyyyy.
  if (t.size() == 8 && AllDigits(t))
    return DateResult(Date{Number(t.substr(4)), Number(t.substr(2, 2)), Number(t.substr(0, 2))});
  // ddMONyy and ddMON (the day may have one digit).
  size_t dayLen = 0;
  while (dayLen < t.size() && Digit(t[dayLen])) ++dayLen;
  // The day needs one or two leading digits and at least three characters after them for the month
  // name; "5NOV24" has dayLen 1.
  if (dayLen < 1 || dayLen > 2 || t.size() < dayLen + 3) return {};
  const int month = MonthOf(t.substr(dayLen, 3));
  if (month == 0) return {};
  const int day = Number(t.substr(0, dayLen));
  const std::string_view rest = t.substr(dayLen + 3);
  // "05NOV24" leaves rest "24" and gives 2024; any other non-empty rest is refused.
  if (rest.size() == 2 && AllDigits(rest)) return DateResult(Date{2000 + Number(rest), month, day});
  if (!rest.empty()) return {};
  // The first such day on or after today (29 FEB waits for the next leap year).
  for (int y = today.year; y <= today.year + 8; ++y) {
    const Date d{y, month, day};
    // A date before today moves on to the next year; DateResult still refuses one past 2099.
    if (d.Valid() && !(d < today)) return DateResult(d);
  }
  return {};
}

namespace {

// One amount: digits, one optional point with at most two decimals; at least one digit.
bool CheckAmountPart(std::string_view a, char sep, std::string& out) {
  size_t whole = 0, decimals = 0;
  bool point = false;
  for (char c : a) {
    if (Digit(c)) {
      (point ? decimals : whole)++;
    } else if ((c == '.' || c == sep) && !point) {
      point = true;
    } else {
      return false;
    }
  }
  // "." alone (no digit), thirteen whole digits or "1.505" are refused.
  if (whole + decimals == 0 || whole > 12 || decimals > 2) return false;
  // Appended after any code prefix already in out, with the separator turned into ".": with "," as
  // separator, "125,50" becomes "125.50".
  for (char c : a) out += (c == sep ? '.' : c);
  return true;
}

bool UpperLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool UpperAlnum(char c) { return UpperLetter(c) || Digit(c); }

}  // namespace

TypedResult CheckTypedAmount(std::string_view text, AmountForm form, char decimalSeparator) {
  const std::string_view t = TrimView(text);
  if (t.empty()) return {true, ""};
  std::string out;
  switch (form) {
    case AmountForm::Plain:
      if (!CheckAmountPart(t, decimalSeparator, out)) return {};
      return {true, out};
    case AmountForm::Currency:
      // At least four characters: three capital letters, then at least one amount character; a
      // lower-case code is refused.
      if (t.size() < 4 || !UpperLetter(t[0]) || !UpperLetter(t[1]) || !UpperLetter(t[2])) return {};
      out = std::string(t.substr(0, 3));
      if (!CheckAmountPart(t.substr(3), decimalSeparator, out)) return {};
      return {true, out};
    case AmountForm::TaxItem:
      // A code of two letters or digits with at least one letter (C4, US), then the amount.
      if (t.size() < 3 || !UpperAlnum(t[0]) || !UpperAlnum(t[1]) || !(UpperLetter(t[0]) || UpperLetter(t[1])))
        return {};
      // "C48.00" gives code "C4" and amount "8.00".
      out = std::string(t.substr(0, 2));
      if (!CheckAmountPart(t.substr(2), decimalSeparator, out)) return {};
      return {true, out};
    case AmountForm::Charges: {
      // XF first when there is one, then ZP; each at most once.
      size_t pos = 0;
      int parts = 0;
      bool seenZp = false;
      while (pos < t.size()) {
        const std::string_view code = t.substr(pos, 2);
        // XF is accepted only as the first part; the empty branch just lets it through.
        if (code == "XF" && parts == 0) {
        } else if (code == "ZP" && !seenZp) {
          seenZp = true;
        } else {
          return {};
        }
        size_t end = pos + 2;
        while (end < t.size() && !Letter(t[end])) ++end;
        out += std::string(code);
        if (!CheckAmountPart(t.substr(pos + 2, end - pos - 2), decimalSeparator, out)) return {};
        pos = end;
        ++parts;
      }
      return {true, out};
    }
  }
  // Reached only for an AmountForm value outside the enumerators, which is refused.
  return {};
}

std::string AcceptedDateForms() {
  return "Type the date as d/m/yyyy, dd/mm/yyyy, ddmmyyyy, ddMONyy or ddMON (for example 5/11/2024, 05112024, "
         "05NOV24 or 05NOV), or empty the cell to clear it.";
}

std::string AcceptedAmountForms(AmountForm form) {
  const std::string amount =
      "an amount of digits with at most 2 decimals, at most 12 digits before the decimal point, no sign";
  switch (form) {
    case AmountForm::Plain:
      return "Type " + amount + " (for example 125.50), or empty the cell.";
    case AmountForm::Currency:
      return "Type the currency code followed by " + amount + " (for example USD125.50), or empty the cell.";
    case AmountForm::TaxItem:
      return "Type the tax code followed by " + amount + " (for example US12.50), or empty the cell.";
    case AmountForm::Charges:
      return "Type XF and/or ZP, each followed by " + amount + " (for example XF4.50ZP3.80), or empty the cell.";
  }
  return {};
}

}  // namespace kf
