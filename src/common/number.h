// Lenient number reading and decimal-correct money.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kf {

// An exact decimal number with ten fractional digits, for amounts, rates and counts.
// Arithmetic is exact for the values the host sends; rounding is explicit.
class Decimal {
 public:
  static constexpr int kScaleDigits = 10;
  Decimal() = default;
  Decimal(int v);  // NOLINT(google-explicit-constructor): whole numbers read naturally
  static Decimal FromRaw(__int128 raw) {
    Decimal d;
    d.raw_ = raw;
    return d;
  }
  // Parses "123", "-4.5", ".25" exactly; anything else gives 0. See Val for lenient reading.
  static Decimal Parse(std::string_view text);
  // Strict: the whole text is [sign] digits [. digits] (a sign only when allowed), at most 27
  // whole and 10 fractional digits; anything else gives nullopt.
  static std::optional<Decimal> TryParse(std::string_view text, bool allowSign = true);
  // The number of fractional digits the value needs (0 for whole numbers).
  int Decimals() const;

  __int128 raw() const { return raw_; }
  Decimal operator+(const Decimal& o) const { return FromRaw(raw_ + o.raw_); }
  Decimal operator-(const Decimal& o) const { return FromRaw(raw_ - o.raw_); }
  Decimal operator-() const { return FromRaw(-raw_); }
  Decimal& operator+=(const Decimal& o) {
    raw_ += o.raw_;
    return *this;
  }
  Decimal& operator-=(const Decimal& o) {
    raw_ -= o.raw_;
    return *this;
  }
  auto operator<=>(const Decimal& o) const = default;
  bool IsZero() const { return raw_ == 0; }

  // Rounds to the given number of decimals, halves to the even digit.
  Decimal RoundHalfEven(int decimals = 2) const;
  // The whole-number part, truncated toward zero.
  long long Whole() const;
  // Plain text: shortest form, "-" for negatives, leading zero kept ("0.5", "12", "-3.25").
  std::string ToString() const;
  // Fixed decimals, halves to even, "." as the point ("0.50"); leadingZero false drops a lone 0 (".50").
  std::string ToFixed(int decimals, bool leadingZero = true) const;

 private:
  __int128 raw_ = 0;
};

// The run-time error of a number too large to hold.
inline constexpr int kOverflowError = 6;

// Lenient reading: the decimal number the text begins with, blanks, tabs and line feeds
// ignored, "." as the point; a text that begins with no number is 0. A whole part of more
// than 27 digits raises RuntimeError (kOverflowError) rather than losing digits.
Decimal Val(std::string_view text);
// Val as a whole number, truncated (for counts, passenger and segment numbers).
long ValInt(std::string_view text);

// A whole number of digits only (no sign, no blank) from 0 to max: false for anything else,
// so a text of too many digits is refused rather than wrapped or cut.
bool ParseWholeNumber(std::string_view text, long long max, long long& out);

// "#.00": two decimals, no digit before the point when the whole part is 0 (".50").
std::string FormatDot00(const Decimal& v, char decimalSeparator = '.');
// "#0.00": two decimals with a leading zero ("0.50").
std::string Format0Dot00(const Decimal& v, char decimalSeparator = '.');
// Number text with a leading blank for non-negatives, no leading zero (" 12", " .5", "-3").
std::string NumText(const Decimal& v);
// Number text without a leading blank ("12", "0.5", "-3").
std::string PlainNumText(const Decimal& v);

}  // namespace kf
