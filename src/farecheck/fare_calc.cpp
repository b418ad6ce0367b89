#include "farecheck/fare_calc.h"

#include "common/text.h"
#include "farecheck/tables.h"

namespace kf::farecheck {

namespace {

constexpr size_t kMaxWholeDigits = 12;
constexpr size_t kMaxDecimals = 10;

bool IsLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAlnum(char c) { return IsLetter(c) || IsDigit(c); }

class Scanner {
 public:
  explicit Scanner(std::string text) : s_(std::move(text)) {}

  bool AtEnd() const { return i_ >= s_.size(); }
  size_t Pos() const { return i_; }
  char Peek(size_t k = 0) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }
  bool Starts(std::string_view t) const { return std::string_view(s_).substr(i_).substr(0, t.size()) == t; }
  void Skip(size_t n) { i_ = std::min(s_.size(), i_ + n); }
  void SkipBlanks() {
    while (Peek() == ' ') ++i_;
  }
  std::string Take(size_t n) {
    std::string t = s_.substr(i_, n);
    Skip(n);
    return t;
  }
  // n letters from k on, not followed by another letter.
  bool Letters(size_t k, size_t n) const {
    for (size_t j = 0; j < n; ++j)
      if (!IsLetter(Peek(k + j))) return false;
    return !IsLetter(Peek(k + n));
  }
  // The rest of the word here, for messages.
  std::string Word() const {
    size_t e = i_;
    while (e < s_.size() && s_[e] != ' ') ++e;
    return s_.substr(i_, std::min<size_t>(e - i_, 20));
  }
  // An amount here ("425.00", "4.5"); nullopt, with nothing taken, when there is none.
  std::optional<WrittenAmount> Amount() {
    size_t e = i_;
    while (e < s_.size() && IsDigit(s_[e])) ++e;
    if (e == i_) return std::nullopt;
    if (e + 1 < s_.size() && s_[e] == '.' && IsDigit(s_[e + 1])) {
      ++e;
      while (e < s_.size() && IsDigit(s_[e])) ++e;
    }
    std::optional<WrittenAmount> a = ReadWrittenAmount(std::string_view(s_).substr(i_, e - i_));
    if (a) i_ = e;
    return a;
  }

 private:
  std::string s_;
  size_t i_ = 0;
};

// A city code here: three letters, then no further letter (a mileage mark "M425.00" may follow).
bool CityHere(const Scanner& sc) {
  for (size_t j = 0; j < 3; ++j)
    if (!IsLetter(sc.Peek(j))) return false;
  return !IsLetter(sc.Peek(3)) || (sc.Peek(3) == 'M' && IsDigit(sc.Peek(4)));
}

// A tax breakdown after "XF" or "ZP": cities each with an optional amount, written together
// ("SFO4.5DEN4.5", "SFODENJFK"), possibly in several words.
std::optional<std::vector<BreakdownItem>> ReadBreakdown(Scanner& sc) {
  std::vector<BreakdownItem> items;
  auto itemStarts = [&sc] { return IsLetter(sc.Peek()) && IsLetter(sc.Peek(1)) && IsLetter(sc.Peek(2)); };
  for (;;) {
    sc.SkipBlanks();
    // A further word belongs to the breakdown only when it is made of items and is no keyword.
    if (!items.empty() && (!itemStarts() || sc.Starts("ROE") || sc.Starts("END"))) break;
    if (!itemStarts()) return std::nullopt;
    while (itemStarts()) {
      BreakdownItem item;
      item.city = sc.Take(3);
      if (IsDigit(sc.Peek())) {
        item.amount = sc.Amount();
        if (!item.amount) return std::nullopt;
      }
      items.push_back(std::move(item));
    }
    if (!sc.AtEnd() && sc.Peek() != ' ') return std::nullopt;
  }
  return items;
}

// What follows "END": the rate of exchange and the XF and ZP breakdowns; other words are
// passed over.
bool ReadTail(Scanner& sc, FareCalculation& fc, std::string& why) {
  for (;;) {
    sc.SkipBlanks();
    if (sc.AtEnd()) return true;
    if (sc.Starts("ROE") && (sc.Peek(3) == ' ' || IsDigit(sc.Peek(3)))) {
      sc.Skip(3);
      sc.SkipBlanks();
      std::optional<WrittenAmount> roe = sc.Amount();
      if (!roe) {
        why = "the rate of exchange after ROE is not read";
        return false;
      }
      if (!fc.roe) fc.roe = roe;
      continue;
    }
    if (sc.Starts("XF ") || sc.Starts("ZP ")) {
      const std::string code = sc.Take(2);
      std::optional<std::vector<BreakdownItem>> items = ReadBreakdown(sc);
      if (!items) {
        why = "the " + code + " breakdown is not read";
        return false;
      }
      (code == "XF" ? fc.xf : fc.zp) = std::move(items);
      continue;
    }
    // Any other word is passed over.
    while (!sc.AtEnd() && sc.Peek() != ' ') sc.Skip(1);
  }
}

}  // namespace

std::optional<WrittenAmount> ReadWrittenAmount(std::string_view text) {
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || whole.size() > kMaxWholeDigits || fraction.size() > kMaxDecimals) return std::nullopt;
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  for (std::string_view part : {whole, fraction})
    for (char c : part)
      if (!IsDigit(c)) return std::nullopt;
  WrittenAmount a;
  a.value = Decimal::Parse(text);
  a.decimals = static_cast<int>(fraction.size());
  a.text = std::string(text);
  return a;
}

std::optional<FareCalculation> ReadFareCalculation(std::string_view text, std::string& why) {
  Scanner sc(UCase(text));
  FareCalculation fc;
  auto fail = [&why](std::string reason) -> std::optional<FareCalculation> {
    why = std::move(reason);
    return std::nullopt;
  };
  auto notRead = [&]() {
    return fail("\"" + sc.Word() + "\" at character " + std::to_string(sc.Pos() + 1) + " is not read");
  };
  auto amountHere = [&]() -> bool {
    std::optional<WrittenAmount> a = sc.Amount();
    if (!a) return false;
    fc.parts.push_back(std::move(*a));
    return true;
  };

  sc.SkipBlanks();
  if (sc.AtEnd()) return fail("it is empty");
  if (!sc.Letters(0, 3) || IsDigit(sc.Peek(3))) return fail("it does not begin with a city");
  fc.origin = sc.Take(3);

  bool haveTotal = false;
  for (;;) {
    sc.SkipBlanks();
    if (sc.AtEnd()) break;
    if (haveTotal) {
      // After the total only END and its part may follow (some texts leave END out).
      if (sc.Starts("END"))
        sc.Skip(3);
      else if (!(sc.Starts("ROE") || sc.Starts("XF ") || sc.Starts("ZP ")))
        return notRead();
      if (!ReadTail(sc, fc, why)) return std::nullopt;
      break;
    }
    if ((sc.Starts("END") && !IsLetter(sc.Peek(3))) || sc.Starts("ENDROE")) return fail("there is no total before END");
    const char c = sc.Peek();
    if (c == '(' || c == ')') {  // a side trip: its sectors and amounts count as the others
      sc.Skip(1);
      continue;
    }
    if (sc.Starts("/-")) {  // surface sector
      sc.Skip(2);
      sc.SkipBlanks();
      if (!CityHere(sc)) return notRead();
      fc.sectors.push_back({sc.Take(3), true});
      continue;
    }
    // A carrier: two letters or digits, at least one a letter, then a blank and the city.
    if (IsAlnum(c) && IsAlnum(sc.Peek(1)) && (IsLetter(c) || IsLetter(sc.Peek(1))) && sc.Peek(2) == ' ') {
      sc.Skip(2);
      sc.SkipBlanks();
      // Transfer ("X/"), extra mileage ("E/") and stopover ("O/") marks before the city.
      while ((sc.Peek() == 'X' || sc.Peek() == 'E' || sc.Peek() == 'O') && sc.Peek(1) == '/') sc.Skip(2);
      if (!CityHere(sc)) return notRead();
      fc.sectors.push_back({sc.Take(3), false});
      continue;
    }
    // A mileage mark before a fare component amount: "M425.00", "M 425.00", "10M425.00".
    if (c == 'M' && (IsDigit(sc.Peek(1)) || (sc.Peek(1) == ' ' && IsDigit(sc.Peek(2))))) {
      sc.Skip(1);
      sc.SkipBlanks();
      if (!amountHere()) return notRead();
      continue;
    }
    if (IsDigit(c)) {
      size_t n = 0;
      while (IsDigit(sc.Peek(n))) ++n;
      const char after = sc.Peek(n);
      if (after == 'M' && (IsDigit(sc.Peek(n + 1)) || sc.Peek(n + 1) == ' ')) {
        sc.Skip(n + 1);  // "10M": a mileage surcharge mark
        sc.SkipBlanks();
      } else if ((after == 'S' || after == 'T') && IsDigit(sc.Peek(n + 1))) {
        sc.Skip(n + 1);  // "1S75.00", "2T20.00": stopover and transfer charges
      }
      if (!amountHere()) return notRead();
      continue;
    }
    // A Q surcharge: "Q10.00", "Q 10.00", "QLONNYC10.00", "Q LONNYC 10.00".
    if (c == 'Q') {
      Scanner probe = sc;
      probe.Skip(1);
      probe.SkipBlanks();
      bool cityPair = !IsLetter(probe.Peek(6));
      for (size_t j = 0; j < 6; ++j) cityPair = cityPair && IsLetter(probe.Peek(j));
      if (cityPair) {
        probe.Skip(6);
        probe.SkipBlanks();
      }
      if (IsDigit(probe.Peek())) {
        sc = probe;
        if (!amountHere()) return notRead();
        continue;
      }
    }
    // The total: NUC or a currency, then its amount.
    if (IsLetter(c) && IsLetter(sc.Peek(1)) && IsLetter(sc.Peek(2)) &&
        (IsDigit(sc.Peek(3)) || (sc.Peek(3) == ' ' && IsDigit(sc.Peek(4))))) {
      const std::string unit = sc.Take(3);
      if (unit != "NUC" && !FindCurrency(unit))
        return fail("\"" + unit + "\" before the total is neither NUC nor a known currency");
      sc.SkipBlanks();
      std::optional<WrittenAmount> total = sc.Amount();
      if (!total) return notRead();
      fc.totalUnit = unit;
      fc.total = std::move(*total);
      haveTotal = true;
      continue;
    }
    return notRead();
  }
  if (fc.sectors.empty()) return fail("it has no sector");
  if (!haveTotal) return fail("there is no total at its end");
  if (fc.parts.empty()) return fail("it has no fare component amount");
  return fc;
}

}  // namespace kf::farecheck
