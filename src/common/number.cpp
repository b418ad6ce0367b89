#include "common/number.h"

#include <cstdlib>

namespace kf {

namespace {
constexpr __int128 Pow10(int n) {
  __int128 r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}
constexpr __int128 kScale = Pow10(Decimal::kScaleDigits);

// Reads [sign] digits [. digits] from s (blanks skipped when lenient); returns false when no digit.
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
  const __int128 limit = Pow10(24);
  for (;;) {
    skip();
    if (i >= s.size()) break;
    char c = s[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (!point) {
        if (whole < limit) whole = whole * 10 + (c - '0');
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
  if (!ReadNumber(text, false, raw)) return Decimal();
  return FromRaw(raw);
}

Decimal Decimal::RoundHalfEven(int decimals) const {
  if (decimals >= kScaleDigits) return *this;
  const __int128 unit = Pow10(kScaleDigits - decimals);
  __int128 a = raw_ < 0 ? -raw_ : raw_;
  __int128 q = a / unit, r = a % unit;
  __int128 twice = r * 2;
  if (twice > unit || (twice == unit && (q % 2) == 1)) ++q;
  __int128 res = q * unit;
  return FromRaw(raw_ < 0 ? -res : res);
}

long long Decimal::Whole() const { return static_cast<long long>(raw_ / kScale); }

double Decimal::ToDouble() const {
  return static_cast<double>(raw_ / kScale) + static_cast<double>(raw_ % kScale) / static_cast<double>(kScale);
}

std::string Decimal::ToString() const {
  __int128 a = raw_ < 0 ? -raw_ : raw_;
  std::string s = DigitsOf(a / kScale);
  __int128 frac = a % kScale;
  if (frac != 0) {
    std::string f = DigitsOf(frac);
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
    __int128 frac = (a % kScale) / Pow10(kScaleDigits - decimals);
    std::string f = DigitsOf(frac);
    f.insert(f.begin(), static_cast<size_t>(decimals) - f.size(), '0');
    s += "." + f;
  }
  return r.raw_ < 0 ? "-" + s : s;
}

Decimal Val(std::string_view text) {
  __int128 raw = 0;
  if (!ReadNumber(text, true, raw)) return Decimal();
  return Decimal::FromRaw(raw);
}

long ValInt(std::string_view text) { return static_cast<long>(Val(text).Whole()); }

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
  if (body.size() > 1 && body[0] == '0' && body[1] == '.') body = body.substr(1);
  return (neg ? "-" : " ") + body;
}

std::string PlainNumText(const Decimal& v) { return v.ToString(); }

}  // namespace kf
