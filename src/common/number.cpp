/*
 * Holds each Decimal as a signed 128-bit count of ten-billionths, so 12.5 is stored as
 * 125000000000. ReadNumber is the one reader behind Parse, TryParse and Val: it builds the raw
 * value from the whole and fractional digits and raises an overflow error when the whole part is
 * too long. Rounding, truncation and the text forms all split the absolute raw value by kScale
 * into a whole part and a fraction, then put the sign back afterward. The format helpers then swap
 * the point for the system's separator or add a leading blank.
 */
#include "common/number.h"

#include <climits>
#include <cstdlib>

#include "common/errors.h"

namespace kf {

namespace {
constexpr __int128 Pow10(int n) {
  __int128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}
constexpr __int128 kScale = Pow10(Decimal::kScaleDigits);

// The largest whole part a Decimal holds exactly (27 digits; the raw value stays within
// __int128 with ten fractional digits).
constexpr __int128 kWholeLimit = Pow10(27);

[[noreturn]] void Overflow(std::string_view s) {
  std::string shown(s.substr(0, 40));
  throw RuntimeError(kOverflowError, "Overflow: the number " + shown + (s.size() > 40 ? "..." : "") +
                                         " has more digits than an amount can hold");
}

// Reads [sign] digits [. digits] from s (blanks skipped when lenient); returns false when no
// digit. A whole part too large to hold raises an overflow error: no digit is dropped silently.
// Fractional digits beyond the ten kept are below any amount's precision and are cut.
bool ReadNumber(std::string_view s, bool lenient, __int128& out) {
  size_t i = 0;
  auto skip = [&] {
    while (lenient && i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) ++i;
  };
  skip();
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    neg = s[i] == '-';
    ++i;
  }
  __int128 whole = 0, frac = 0;
  int fracDigits = 0;
  bool any = false, point = false;
  for (;;) {
    skip();
    if (i >= s.size()) break;
    char c = s[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (!point) {
        whole = whole * 10 + (c - '0');
        // The check runs after each digit, so the whole part never passes 10^27. With a scale of
        // 10^10, the raw value then stays below 10^37, inside the range of __int128.
        if (whole >= kWholeLimit) Overflow(s);
      } else if (fracDigits < Decimal::kScaleDigits) {
        frac = frac * 10 + (c - '0');
        ++fracDigits;
      }
      ++i;
    } else if (c == '.' && !point) {
      point = true;
      ++i;
    } else {
      break;
    }
  }
  if (!any) return false;
  // Pads the fraction out to ten digits: "2.5" has whole 2, frac 5 and fracDigits 1, giving
  // 2*10^10 + 5*10^9.
  __int128 raw = whole * kScale + frac * Pow10(Decimal::kScaleDigits - fracDigits);
  out = neg ? -raw : raw;
  return true;
}

std::string DigitsOf(__int128 v) {
  if (v == 0) return "0";
  std::string s;
  while (v > 0) {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  }
  return s;
}
}  // namespace

Decimal::Decimal(int v) : raw_(static_cast<__int128>(v) * kScale) {}

Decimal Decimal::Parse(std::string_view text) {
  __int128 raw = 0;
  // Parse skips no blanks, so " 5" finds no digit and gives 0, while any text after the number, as
  // in "5abc", is ignored.
  if (!ReadNumber(text, false, raw)) return Decimal();
  return FromRaw(raw);
}

std::optional<Decimal> Decimal::TryParse(std::string_view text, bool allowSign) {
  if (text.empty()) return std::nullopt;
  size_t i = 0;
  if (text[0] == '-' || text[0] == '+') {
    if (!allowSign) return std::nullopt;
    ++i;
  }
  size_t digits = 0, point = 0, fraction = 0;
  for (size_t k = i; k < text.size(); ++k) {
    const char c = text[k];
    if (c >= '0' && c <= '9') {
      ++digits;
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = k + 1;
    } else {
      return std::nullopt;
    }
  }
  // The counts are checked before reading, so an over-long number gives nullopt here instead of
  // the overflow error ReadNumber would raise.
  if (digits == 0 || fraction > static_cast<size_t>(kScaleDigits)) return std::nullopt;
  // point is one past the index of '.', so point - 1 - i counts the whole digits: "-12.5" gives i
  // 1 and point 4, which is 2 whole digits.
  if ((point ? point - 1 - i : text.size() - i) > 27) return std::nullopt;
  __int128 raw = 0;
  if (!ReadNumber(text, false, raw)) return std::nullopt;
  return FromRaw(raw);
}

int Decimal::Decimals() const {
  // Works on the absolute value, because % on a negative __int128 gives a negative remainder.
  __int128 frac = (raw_ < 0 ? -raw_ : raw_) % kScale;
  if (frac == 0) return 0;
  int n = kScaleDigits;
  // Trailing zeros of the ten-digit fraction are stripped: 0.25 has frac 2500000000, which loses
  // eight zeros and gives n 2.
  while (frac % 10 == 0) {
    frac /= 10;
    --n;
  }
  return n;
}

Decimal Decimal::RoundHalfEven(int decimals) const {
  if (decimals >= kScaleDigits) return *this;
  const __int128 unit = Pow10(kScaleDigits - decimals);
  __int128 a = raw_ < 0 ? -raw_ : raw_;
  __int128 q = a / unit, r = a % unit;
  __int128 twice = r * 2;
  // Exact halves go to the even digit: 2.345 stays 2.34 because q is 234, while 2.355 becomes 2.36
  // because q is 235. Negatives round by their absolute value, so -2.355 gives -2.36.
  if (twice > unit || (twice == unit && (q % 2) == 1)) ++q;
  __int128 res = q * unit;
  return FromRaw(raw_ < 0 ? -res : res);
}

long long Decimal::Whole() const {
  // Beyond what a count can be, the nearest count (never a wrapped one).
  const __int128 w = raw_ / kScale;
  if (w > LLONG_MAX) return LLONG_MAX;
  if (w < LLONG_MIN) return LLONG_MIN;
  return static_cast<long long>(w);
}

std::string Decimal::ToString() const {
  __int128 a = raw_ < 0 ? -raw_ : raw_;
  std::string s = DigitsOf(a / kScale);
  __int128 frac = a % kScale;
  if (frac != 0) {
    std::string f = DigitsOf(frac);
    // The fraction is padded to ten digits before its zeros are trimmed, so a raw fraction of
    // 5000000 prints as .0005 rather than .5.
    f.insert(f.begin(), static_cast<size_t>(kScaleDigits) - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    s += "." + f;
  }
  return raw_ < 0 ? "-" + s : s;
}

std::string Decimal::ToFixed(int decimals, bool leadingZero) const {
  Decimal r = RoundHalfEven(decimals);
  __int128 a = r.raw_ < 0 ? -r.raw_ : r.raw_;
  __int128 whole = a / kScale;
  std::string s = (whole == 0 && !leadingZero) ? std::string() : DigitsOf(whole);
  if (decimals > 0) {
    // Keeps the top digits of the rounded fraction: with two decimals, 0.5 is 5000000000 / 10^8 =
    // 50, and 0.05 gives 5, which is padded to "05".
    __int128 frac = (a % kScale) / Pow10(kScaleDigits - decimals);
    std::string f = DigitsOf(frac);
    f.insert(f.begin(), static_cast<size_t>(decimals) - f.size(), '0');
    s += "." + f;
  }
  // The sign comes from the rounded value, so -0.001 rounded to two decimals becomes 0 and prints
  // without a minus.
  return r.raw_ < 0 ? "-" + s : s;
}

Decimal Val(std::string_view text) {
  __int128 raw = 0;
  // Val also skips blanks between digits, so "1 2.5" reads as 12.5.
  if (!ReadNumber(text, true, raw)) return Decimal();
  return Decimal::FromRaw(raw);
}

bool ParseWholeNumber(std::string_view text, long long max, long long& out) {
  if (text.empty()) return false;
  long long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const int d = c - '0';
    // The limit is checked before multiplying, so v never passes max: with max 255, the text "256"
    // fails at its last digit because 25 > (255 - 6) / 10 = 24.
    if (v > (max - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

long ValInt(std::string_view text) {
  // Plain digits that fit (the usual case: numbers of segments, passengers, fares) need no
  // exact decimal reading.
  if (!text.empty() && text.size() <= 18) {
    long v = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = v * 10 + (text[i] - '0');
    if (i == text.size()) return v;
  }
  // Anything else, such as signs, blanks, a point or trailing text, goes through Val, is truncated
  // toward zero and is clamped to the range of long.
  const long long w = Val(text).Whole();
  return w > LONG_MAX ? LONG_MAX : w < LONG_MIN ? LONG_MIN : static_cast<long>(w);
}

static std::string WithSeparator(std::string s, char sep) {
  if (sep != '.')
    for (char& c : s)
      if (c == '.') c = sep;
  return s;
}

std::string FormatDot00(const Decimal& v, char decimalSeparator) {
  return WithSeparator(v.ToFixed(2, false), decimalSeparator);
}
std::string Format0Dot00(const Decimal& v, char decimalSeparator) {
  return WithSeparator(v.ToFixed(2, true), decimalSeparator);
}

std::string NumText(const Decimal& v) {
  std::string s = v.ToString();
  bool neg = !s.empty() && s[0] == '-';
  std::string body = neg ? s.substr(1) : s;
  // A lone leading zero is dropped, so 0.5 becomes " .5" and -0.5 becomes "-.5".
  if (body.size() > 1 && body[0] == '0' && body[1] == '.') body = body.substr(1);
  return (neg ? "-" : " ") + body;
}

std::string PlainNumText(const Decimal& v) { return v.ToString(); }

}  // namespace kf
