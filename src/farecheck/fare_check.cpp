#include "farecheck/fare_check.h"

#include <map>
#include <optional>

#include "common/number.h"
#include "common/text.h"
#include "farecheck/fare_calc.h"
#include "farecheck/tables.h"

namespace kf::farecheck {

const std::array<CheckInfo, kCheckCount>& Checks() {
  static const std::array<CheckInfo, kCheckCount> checks = {{
      {Check::Components, "Components", "Fare components add up to the calculation's total"},
      {Check::RateOfExchange, "RateOfExchange", "The total at the rate of exchange gives the base fare"},
      {Check::TaxBreakdowns, "TaxBreakdowns", "XF and ZP taxes equal their breakdowns"},
      {Check::Total, "Total", "Base fare and taxes give the total"},
      {Check::Cities, "Cities", "Cities follow the itinerary"},
      {Check::Currency, "Currency", "Currency and decimals of every amount"},
  }};
  return checks;
}

namespace {

// A currency-and-amount cell: "USD850.00".
struct CellAmount {
  std::string currency;
  WrittenAmount amount;
};

std::optional<CellAmount> ReadCell(const std::string& cell, size_t codeLength) {
  const std::string t = Trim(cell);
  if (t.size() <= codeLength) return std::nullopt;
  CellAmount c;
  c.currency = UCase(t.substr(0, codeLength));
  for (char ch : c.currency)
    if (!IsUpperAZ(ch)) return std::nullopt;
  // An amount the host sends without decimals may show a bare point ("VND30360000.").
  std::string amount = Trim(t.substr(codeLength));
  if (amount.size() > 1 && amount.back() == '.') amount.pop_back();
  std::optional<WrittenAmount> a = ReadWrittenAmount(amount);
  if (!a) return std::nullopt;
  c.amount = std::move(*a);
  return c;
}

// Decimals of a currency, NUC included; nullopt when unknown.
std::optional<int> DecimalsOf(const std::string& unit) {
  if (unit == "NUC") return kNucDecimals;
  if (const Currency* c = FindCurrency(unit)) return c->decimals;
  return std::nullopt;
}

// A figure as the unit writes it: its decimals, or more when the value needs them.
std::string Figure(const Decimal& v, const std::string& unit) {
  const int d = std::max(DecimalsOf(unit).value_or(2), v.Decimals());
  return v.ToFixed(d);
}

Decimal Abs(const Decimal& d) { return d < Decimal(0) ? -d : d; }

// A location code as the checks compare it: trimmed, in capitals.
std::string Code(const std::string& text) {
  bool plain = !text.empty() && text.front() != ' ' && text.back() != ' ';
  for (char c : text) plain = plain && !(c >= 'a' && c <= 'z');
  return plain ? text : UCase(Trim(text));
}

// a times b for amounts of at most 12 digits before the point (the reader's limit), exact to
// ten decimals without leaving 128 bits.
Decimal Times(const Decimal& a, const Decimal& b) {
  const __int128 scale = Decimal(1).raw();
  const __int128 whole = b.raw() / scale, fraction = b.raw() % scale;
  return Decimal::FromRaw(a.raw() * whole + a.raw() * fraction / scale);
}

// Itinerary points for a message: "SFO DEN ORD JFK LAX" (a gap shows both cities).
std::string ItineraryText(const std::vector<ItinerarySegment>& legs) {
  std::string out;
  for (size_t k = 0; k < legs.size(); ++k) {
    if (k == 0 || !SameCity(legs[k - 1].to, legs[k].from)) out += (out.empty() ? "" : " ") + legs[k].from;
    out += " " + legs[k].to;
  }
  return out;
}

// Whether the calculation's sectors fly the legs from leg start on, ending at or after leg
// last; a surface sector jumps to where the next leg departs.
bool FollowsFrom(const FareCalculation& fc, const std::vector<ItinerarySegment>& legs, size_t start, size_t last) {
  size_t j = start;
  std::string_view point = fc.origin;
  for (size_t k = 0; k < fc.sectors.size(); ++k) {
    const Sector& s = fc.sectors[k];
    if (s.surface) {
      // A surface sector at the very end needs no leg after it.
      if (j >= legs.size()) return k + 1 == fc.sectors.size() && j > last;
      if (!SameCity(legs[j].from, s.city)) return false;
    } else {
      if (j >= legs.size() || !SameCity(legs[j].from, point) || !SameCity(legs[j].to, s.city)) return false;
      ++j;
    }
    point = s.city;
  }
  return j > last;
}

class Checker {
 public:
  Checker(const FareCheckInput& in, const CheckSwitches& on) : in_(in), on_(on) {
    base_ = ReadCell(in.baseFare, 3);
    equivalent_ = ReadCell(in.equivalent, 3);
    total_ = ReadCell(in.total, 3);
    for (const std::string& item : in.taxes) {
      if (Trim(item).empty()) continue;
      std::optional<CellAmount> t = ReadCell(item, 2);
      if (!t) {
        taxesReadable_ = false;
        continue;
      }
      taxes_.push_back(*t);
    }
    if (!Trim(in.fareCalculation).empty()) {
      std::string why;
      fc_ = ReadFareCalculation(in.fareCalculation, why);
      if (!fc_) result_.notChecked = "fare calculation not checked: " + why;
    }
  }

  FareCheckResult Run() {
    if (fc_ && on_[Check::Components]) Components();
    if (fc_ && on_[Check::RateOfExchange] && in_.totalBelongsToFare) RateOfExchange();
    if (fc_ && on_[Check::TaxBreakdowns]) {
      Breakdown("XF", fc_->xf);
      Breakdown("ZP", fc_->zp);
    }
    if (on_[Check::Total]) Total();
    if (fc_ && on_[Check::Cities]) Cities();
    if (on_[Check::Currency]) Currencies();
    bool anyOnTheCalculation = false;
    for (Check c : {Check::Components, Check::RateOfExchange, Check::TaxBreakdowns, Check::Cities, Check::Currency})
      anyOnTheCalculation = anyOnTheCalculation || on_[c];
    if (!anyOnTheCalculation) result_.notChecked.clear();
    return result_;
  }

 private:
  void Fail(std::string text) { result_.failures.push_back(std::move(text)); }

  void Components() {
    Decimal sum;
    for (const WrittenAmount& p : fc_->parts) sum += p.value;
    if (sum == fc_->total.value) return;
    const std::string& unit = fc_->totalUnit;
    Fail("components add up to " + Figure(sum, unit) + " " + unit + ", the calculation says " +
         Figure(fc_->total.value, unit));
  }

  std::optional<WrittenAmount> Rate() const {
    if (fc_->roe) return fc_->roe;
    std::string t = UCase(Trim(in_.rateOfExchange));
    if (StartsWith(t, "ROE")) t = Trim(t.substr(3));
    if (t.empty()) return std::nullopt;
    return ReadWrittenAmount(t);
  }

  void RateOfExchange() {
    if (!base_) return;
    const std::string& unit = fc_->totalUnit;
    if (unit != "NUC") {
      // A calculation totalled in a currency is the fare in that currency.
      for (const std::optional<CellAmount>* fare : {&base_, &equivalent_}) {
        if (!*fare || (*fare)->currency != unit) continue;
        if ((*fare)->amount.value != fc_->total.value)
          Fail("the calculation's total is " + Figure(fc_->total.value, unit) + " " + unit + ", the " +
               (fare == &base_ ? "base" : "equivalent") + " fare is " + Figure((*fare)->amount.value, unit) + " " +
               unit);
        return;
      }
      return;
    }
    const std::optional<WrittenAmount> roe = Rate();
    if (!roe || roe->value.IsZero()) return;
    const Decimal converted = Times(fc_->total.value, roe->value);
    // The rate may give the base fare, or, where the fare states the rate of the currency
    // paid, the equivalent fare; either within the currency's rounding unit.
    bool known = false;
    for (const std::optional<CellAmount>* fare : {&base_, &equivalent_}) {
      if (!*fare) continue;
      const Currency* cur = FindCurrency((*fare)->currency);
      if (!cur) continue;
      known = true;
      if (Abs(converted - (*fare)->amount.value) <= cur->roundUnit) return;
    }
    if (!known) return;
    const std::optional<CellAmount>& shown = FindCurrency(base_->currency) ? base_ : equivalent_;
    const int decimals = FindCurrency(shown->currency)->decimals;
    Fail(Figure(fc_->total.value, "NUC") + " NUC at ROE " + roe->text + " makes " +
         converted.RoundHalfEven(decimals).ToFixed(decimals) + " " + shown->currency + ", the " +
         (&shown == &base_ ? "base" : "equivalent") + " fare is " + Figure(shown->amount.value, shown->currency) + " " +
         shown->currency);
  }

  void Breakdown(const std::string& code, const std::optional<std::vector<BreakdownItem>>& items) {
    // A breakdown that lists only the cities has nothing to add up.
    if (!items || items->empty() || !taxesReadable_) return;
    Decimal sum;
    for (const BreakdownItem& i : *items) {
      if (!i.amount) return;
      sum += i.amount->value;
    }
    std::optional<Decimal> tax;
    for (const CellAmount& t : taxes_)
      if (t.currency == code) tax = tax.value_or(Decimal()) + t.amount.value;
    if (tax && *tax == sum) return;
    if (tax)
      Fail("the " + code + " tax is " + tax->ToFixed(std::max(2, tax->Decimals())) + ", the calculation's " + code +
           " breakdown adds up to " + sum.ToFixed(std::max(2, sum.Decimals())));
    else
      Fail("the calculation's " + code + " breakdown adds up to " + sum.ToFixed(std::max(2, sum.Decimals())) +
           ", but there is no " + code + " tax");
  }

  void Total() {
    if (!total_ || !taxesReadable_) return;
    const std::optional<CellAmount>& fare =
        equivalent_ && equivalent_->currency == total_->currency ? equivalent_ : base_;
    if (!fare || fare->currency != total_->currency) return;
    Decimal sum = fare->amount.value;
    for (const CellAmount& t : taxes_) sum += t.amount.value;
    if (sum == total_->amount.value) return;
    const std::string& cur = total_->currency;
    Fail(std::string(&fare == &base_ ? "base" : "equivalent") + " fare and taxes add up to " + Figure(sum, cur) + " " +
         cur + ", the total is " + Figure(total_->amount.value, cur) + " " + cur);
  }

  void Cities() {
    std::vector<ItinerarySegment> legs;
    legs.reserve(in_.itinerary.size());
    for (const ItinerarySegment& s : in_.itinerary)
      if (!s.surface && !Trim(s.from).empty() && !Trim(s.to).empty())
        legs.push_back({Code(s.from), Code(s.to), false, s.optional});
    size_t first = legs.size(), last = 0;
    for (size_t k = 0; k < legs.size(); ++k)
      if (!legs[k].optional) {
        first = std::min(first, k);
        last = k;
      }
    if (first == legs.size()) return;  // nothing of the fare's own to follow
    // A reissue's calculation may begin at a flown segment before the fare's own ones.
    for (size_t start = 0; start <= first; ++start)
      if (FollowsFrom(*fc_, legs, start, last)) return;
    std::string cities = fc_->origin;
    for (const Sector& s : fc_->sectors) cities += " " + s.city;
    Fail("the calculation's cities " + cities + " do not follow the itinerary " + ItineraryText(legs));
  }

  // shown: the amount as the message names it ("the base fare USD850.005").
  void TooManyDecimals(const std::string& shown, const WrittenAmount& a, const std::string& unit) {
    std::optional<int> d = DecimalsOf(unit);
    if (!d || a.decimals <= *d) return;
    Fail(shown + " has more decimals than " + unit + " has (" + std::to_string(*d) + ")");
  }

  void Currencies() {
    const std::string baseCur = base_ ? base_->currency : "";
    const std::string equivCur = equivalent_ ? equivalent_->currency : "";
    auto fareCurrency = [&](const std::string& c) { return c == baseCur || c == equivCur; };
    if (fc_ && !baseCur.empty() && fc_->totalUnit != "NUC" && !fareCurrency(fc_->totalUnit))
      Fail("the calculation is in " + fc_->totalUnit + ", the base fare in " + baseCur);
    if (total_ && !baseCur.empty() && !fareCurrency(total_->currency))
      Fail("the total is in " + total_->currency + ", the base fare in " + baseCur);

    // The sheet's amounts are in currencies (NUC belongs to the calculation alone).
    for (const auto& [label, cell] :
         {std::pair{"the base fare ", &base_}, std::pair{"the equivalent fare ", &equivalent_},
          std::pair{"the total ", &total_}})
      if (*cell && FindCurrency((*cell)->currency))
        TooManyDecimals(label + (*cell)->currency + (*cell)->amount.text, (*cell)->amount, (*cell)->currency);
    // Taxes are paid in the currency of the equivalent fare when there is one.
    const std::string paid = equivalent_ ? equivCur : baseCur;
    for (const CellAmount& t : taxes_)
      if (FindCurrency(paid)) TooManyDecimals("the tax " + t.currency + t.amount.text, t.amount, paid);
    if (!fc_) return;
    // One line for the calculation's amounts, one for each breakdown: the first amount at fault.
    std::vector<WrittenAmount> amounts = fc_->parts;
    amounts.push_back(fc_->total);
    for (const WrittenAmount& a : amounts)
      if (a.decimals > DecimalsOf(fc_->totalUnit).value_or(a.decimals)) {
        TooManyDecimals("the calculation's amount " + a.text, a, fc_->totalUnit);
        break;
      }
    // The airport charges of the breakdowns are in US dollars.
    for (const auto& [code, items] : {std::pair{"XF", &fc_->xf}, std::pair{"ZP", &fc_->zp}}) {
      if (!*items) continue;
      for (const BreakdownItem& i : **items)
        if (i.amount && i.amount->decimals > 2) {
          TooManyDecimals(std::string("the calculation's ") + code + " amount " + i.city + i.amount->text, *i.amount,
                          "USD");
          break;
        }
    }
  }

  const FareCheckInput& in_;
  const CheckSwitches& on_;
  FareCheckResult result_;
  std::optional<FareCalculation> fc_;
  std::optional<CellAmount> base_, equivalent_, total_;
  std::vector<CellAmount> taxes_;
  bool taxesReadable_ = true;
};

}  // namespace

FareCheckResult CheckFare(const FareCheckInput& input, const CheckSwitches& switches) {
  return Checker(input, switches).Run();
}

}  // namespace kf::farecheck
