/*
 * Answers the training host's fare-quote entries (those starting "FQ") for a scenario.
 * AnswerPricingEntry sends "FQN..." entries to FareConstruction and all other entries to Quote.
 * Quote parses the entry into a Request, checks the requested segments and passengers against the
 * booking, reads the scenario's pricing section (adding a solution derived from the booking's
 * filed fares when the section lists no solutions), and takes the first Solution that Applies.
 * That solution is turned into one PricedLine per passenger type and printed in the requested
 * form. Main quotes and filings also append FiledFare records to the scenario. A quote printed
 * from fare lines stores them in st.extra["lastQuote"], which is where FareConstruction reads them
 * back.
 */
#include "training/pricing.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "common/codepage.h"
#include "common/number.h"
#include "common/text.h"
#include "host/host_errors.h"
#include "training/answers.h"
#include "training/json_reader.h"
#include "training/pricing_section.h"

namespace kf::training {

using nlohmann::json;

namespace {

using pricing::Component;
using pricing::Price;
using pricing::Pricing;
using pricing::Solution;
using pricing::TypeFare;

bool IsArnk(const Scenario& s, int number) {
  // A segment number that is not in the booking does not count as ARNK.
  const Segment* g = s.FindSegment(number);
  return g && g->kind == SegmentKind::Arnk;
}

// The booking priced as filed: the first filed fare of each passenger type, with the
// components of the first adult fare (else the first fare), joined over connections.
std::optional<Solution> SolutionFromFiledFares(const Scenario& s) {
  if (s.fares.empty()) return std::nullopt;
  // The lead fare is the first ADT fare, or the first fare when there is no ADT fare; only its
  // segments shape the components.
  const FiledFare* lead = &s.fares.front();
  for (const auto& f : s.fares)
    if (f.passengerType == "ADT") {
      lead = &f;
      break;
    }
  Solution sol;
  // The derived solution is found by the four quote forms under the names FormName gives them; a
  // filing does not use this list and matches by bases instead.
  sol.quotes = {"FQ", "FQ.Y", "FQBA", "FQBB"};
  std::vector<FareSegment> segs;
  for (const auto& fs : lead->segments)
    if (!IsArnk(s, fs.segment) && !fs.fareBasis.empty()) segs.push_back(fs);
  std::sort(segs.begin(), segs.end(), [](const FareSegment& a, const FareSegment& b) { return a.segment < b.segment; });
  for (size_t i = 0; i < segs.size(); ++i) {
    // Example: segment 1 marked connection with basis Y, segment 2 with Y, and segment 3 with B
    // give components {1,2} on Y and {3} on B; segment 2 joins only because segment 1 is a
    // connection and both have the same basis and designator.
    bool joins = i > 0 && segs[i - 1].connection && segs[i - 1].fareBasis == segs[i].fareBasis &&
                 segs[i - 1].ticketDesignator == segs[i].ticketDesignator;
    if (joins)
      sol.components.back().segments.push_back(segs[i].segment);
    else
      sol.components.push_back({{segs[i].segment}, segs[i].fareBasis, segs[i].ticketDesignator});
  }
  // When every segment was dropped there is nothing to price, so no solution is derived.
  if (sol.components.empty()) return std::nullopt;

  for (const auto& f : s.fares) {
    // Only the first filed fare of each passenger type is used; later fares of the same type are
    // skipped.
    if (sol.Find(f.passengerType)) continue;
    TypeFare t;
    // The equivalent amount, when present, is what the fare is sold at; otherwise the base amount
    // is.
    const Money& sale = f.equivalent.Empty() ? f.base : f.equivalent;
    t.prices.push_back({sale.currency, sale.amount, f.taxes});
    if (!f.equivalent.Empty()) {
      t.base = f.base;
      // Sold in the fare's own currency too, the taxes converted at the fare's own rate.
      const Decimal base = Decimal::Parse(f.base.amount), equivalent = Decimal::Parse(f.equivalent.amount);
      // Requires the currencies to differ and the equivalent to be non-zero, so the division below
      // never divides by zero.
      if (f.base.currency != sale.currency && !equivalent.IsZero()) {
        std::vector<TaxItem> taxes;
        for (const auto& x : f.taxes) {
          // The tax is scaled by base/equivalent. Example: base 100.00 EUR, equivalent 110.00 USD
          // and a tax of 11.00 USD give 10.00 EUR, written with as many decimals as the base
          // amount.
          const Decimal amount = Decimal::FromRaw(Decimal::Parse(x.amount).raw() * base.raw() / equivalent.raw());
          taxes.push_back({x.code, amount.ToFixed(DecimalCount(f.base.amount))});
        }
        t.prices.push_back({f.base.currency, f.base.amount, taxes});
      }
    }
    // bases and designators get one entry per component, in component order, which is what BasisOf
    // and DesignatorOf index into. This type's basis on the component's first segment overrides
    // the lead fare's basis, and the last matching entry with a basis wins.
    for (const auto& c : sol.components) {
      std::string basis = c.basis, designator = c.designator;
      for (const auto& fs : f.segments)
        if (fs.segment == c.segments.front() && !fs.fareBasis.empty()) {
          basis = fs.fareBasis;
          designator = fs.ticketDesignator;
        }
      t.bases.push_back(basis);
      t.designators.push_back(designator);
    }
    // The per-segment data is kept for every segment of the fare, including ARNK segments, so that
    // MakeFiledFare can restore dates and baggage.
    for (const auto& fs : f.segments) t.segmentData[fs.segment] = {fs.notValidBefore, fs.notValidAfter, fs.baggage};
    t.roe = f.roe;
    t.fareCalculation = f.fareCalculation;
    t.endorsement = f.endorsement;
    t.infoMessages = f.infoMessages;
    t.pfc = f.pfc;
    t.zpDecPos = f.zpDecPos;
    t.zp = f.zp;
    sol.fares.emplace_back(f.passengerType, t);
  }
  return sol;
}

Pricing PricingOf(const Scenario& s) {
  Pricing p = pricing::ReadPricingSection(s.pricing);
  // The derived solution is added only when the section has no "solutions" key at all; an empty
  // list still prevents it.
  if (!s.pricing.contains("solutions"))
    if (auto derived = SolutionFromFiledFares(s)) p.solutions.push_back(*derived);
  return p;
}

// ---------------------------------------------------------------------------------------
// The entries

const std::string kNoValidFare{hosterr::kNoValidFare};
const std::string kNoFaresAvailable{hosterr::kNoFaresAvailable};
const std::string kUnableToFile{hosterr::kUnableToFile};

// Filing has no prefix of its own; ParseRequest chooses it from the shape of a plain FQ entry.
enum class Form { Main, Economy, BestBuyAll, BestBuy, Filing };

std::string FormName(Form f) {
  switch (f) {
    case Form::Main:
      return "FQ";
    case Form::Economy:
      return "FQ.Y";
    case Form::BestBuyAll:
      return "FQBA";
    case Form::BestBuy:
      return "FQBB";
    case Form::Filing:
      return "FILE";
  }
  // Reached only for a value outside the enumerators.
  return "FQ";
}

struct FiledGroup {
  std::vector<int> segments;
  std::string basis;
};

// Filled by ParseRequest; the Given flags separate "not stated" from an empty list, because
// Resolve uses booking defaults only when a list was not stated.
struct Request {
  Form form = Form::Main;
  std::string account, basis;
  bool segmentsGiven = false;
  std::vector<int> segments;
  bool passengersGiven = false;
  std::vector<std::pair<int, std::string>> passengers;  // number, type ("" = the booking's)
  std::vector<int> transit;
  std::string carrier;
  bool currencyGiven = false;
  std::string currency;
  bool publicOnly = false;
  std::vector<FiledGroup> filed;  // a filing's segment groups and bases
};

// "2-3.5" -> 2, 3, 5; false when the list is not of that form.
bool ParseNumberList(const std::string& text, std::vector<int>& out) {
  // Appends to out without clearing it, so a failed parse can leave some numbers behind. A
  // descending range such as "5-3" fails, duplicates are kept, and the limit of three digits keeps
  // stoi in range.
  if (text.empty()) return false;
  for (const std::string& item : Split(text, ".")) {
    std::vector<std::string> range = Split(item, "-");
    if (range.size() == 1 && AllDigits(range[0]) && range[0].size() <= 3) {
      out.push_back(std::stoi(range[0]));
    } else if (range.size() == 2 && AllDigits(range[0]) && AllDigits(range[1]) && range[0].size() <= 3 &&
               range[1].size() <= 3) {
      int a = std::stoi(range[0]), b = std::stoi(range[1]);
      if (a > b) return false;
      for (int n = a; n <= b; ++n) out.push_back(n);
    } else {
      return false;
    }
  }
  return true;
}

bool ParsePassengers(const std::string& text, std::vector<std::pair<int, std::string>>& out) {
  // Example: "1-2*CNN.3" gives (1,"CNN"), (2,"CNN") and (3,""); an item with nothing after "*", or
  // with no numbers before it, fails.
  if (text.empty()) return false;
  for (const std::string& item : Split(text, ".")) {
    long star = InStr(item, "*");
    std::string numbers = star > 0 ? Left(item, star - 1) : item;
    std::string type = star > 0 ? Mid(item, star + 1) : std::string();
    if (star > 0 && type.empty()) return false;
    std::vector<int> n;
    if (!ParseNumberList(numbers, n)) return false;
    for (int k : n) out.emplace_back(k, type);
  }
  return true;
}

// "S1@Y.3@B", "S2-3@YLOW.5@YLOW", "S1.3@B" (segments 1 and 3 on one basis).
bool ParseFiledSegments(const std::string& text, std::vector<FiledGroup>& out) {
  // Numbers collect in pending until a part carries "@basis", so "S1.3@B" puts segments 1 and 3 in
  // one group. Empty parts are skipped, and numbers left with no basis at the end fail the parse.
  if (!StartsWith(text, "S")) return false;
  std::vector<int> pending;
  for (const std::string& part : Split(text.substr(1), ".")) {
    if (part.empty()) continue;
    long at = InStr(part, "@");
    std::string numbers = at > 0 ? Left(part, at - 1) : part;
    if (!ParseNumberList(numbers, pending)) return false;
    if (at > 0) {
      std::string basis = Mid(part, at + 1);
      if (basis.empty()) return false;
      out.push_back({pending, basis});
      pending.clear();
    }
  }
  return pending.empty() && !out.empty();
}

// Exactly n characters, each a digit or an uppercase letter.
bool IsCode(const std::string& t, size_t n) {
  if (t.size() != n) return false;
  for (char c : t)
    if (!IsDigit(c) && !IsUpperAZ(c)) return false;
  return true;
}

bool IsLetters(const std::string& t, size_t n) {
  if (t.size() != n) return false;
  for (char c : t)
    if (!IsUpperAZ(c)) return false;
  return true;
}

// The text up to the first of the stop characters (all of it when none).
std::string TakeUntil(std::string& rest, const char* stops) {
  size_t p = rest.find_first_of(stops);
  std::string head = rest.substr(0, p);
  rest = p == std::string::npos ? std::string() : rest.substr(p);
  return head;
}

// Parses a quote or filing entry; the error line when it is not well formed.
std::string ParseRequest(const std::string& entry, Request& r) {
  // The caller has already checked for the "FQ" prefix, so substr(2) drops it.
  std::string rest = entry.substr(2);
  if (StartsWith(rest, ".Y")) {
    r.form = Form::Economy;
    rest = rest.substr(2);
  } else if (StartsWith(rest, "BA") || StartsWith(rest, "BB")) {
    r.form = rest[1] == 'A' ? Form::BestBuyAll : Form::BestBuy;
    rest = rest.substr(2);
    // Best-buy forms need "-AB" after any run of "+" or "|" characters; an account code, if given,
    // follows "-AB-" and runs up to "/".
    size_t p = rest.find_first_not_of("+|");
    rest = p == std::string::npos ? std::string() : rest.substr(p);
    if (!StartsWith(rest, "-AB")) return kInvalidFormatLine;
    rest = rest.substr(3);
    if (StartsWith(rest, "-")) {
      rest = rest.substr(1);
      r.account = TakeUntil(rest, "/");
      // A ":NR" suffix on the account is removed only for FQBA, and an account that is then empty
      // is refused.
      if (r.form == Form::BestBuyAll && EndsWith(r.account, ":NR")) r.account.resize(r.account.size() - 3);
      if (r.account.empty()) return kInvalidFormatLine;
    }
  } else {
    if (StartsWith(rest, "-")) {
      rest = rest.substr(1);
      r.account = TakeUntil(rest, "@/");
      if (r.account.empty()) return kInvalidFormatLine;
    }
    if (StartsWith(rest, "@")) {
      rest = rest.substr(1);
      r.basis = TakeUntil(rest, "/");
      if (r.basis.empty()) return kInvalidFormatLine;
    }
  }
  // Whatever remains after the form-specific part must begin the "/"-separated items.
  if (!rest.empty() && rest[0] != '/') return kInvalidFormatLine;
  std::vector<std::string> items;
  if (!rest.empty()) items = Split(rest.substr(1), "/");

  size_t first = 0;
  if (r.form == Form::Main && r.account.empty() && r.basis.empty() && !items.empty() &&
      (items[0].empty() || (StartsWith(items[0], "S") && Contains(items[0], "@")))) {
    r.form = Form::Filing;
    if (!ParseFiledSegments(items[0], r.filed)) return kUnableToFile + " - CHECK SEGMENT NUMBERS";
    // The segments of all groups are gathered so that Resolve checks them like a stated segment
    // list.
    for (const auto& g : r.filed) r.segments.insert(r.segments.end(), g.segments.begin(), g.segments.end());
    r.segmentsGiven = true;
    first = 1;
  }
  for (size_t i = first; i < items.size(); ++i) {
    std::vector<std::string> parts = Split(items[i], ":");
    const std::string& head = parts[0];
    size_t next = 1;
    // S and P are each read only once, and S never in a filing. A repeated S or P item, or an S
    // item in a filing, falls through to the invalid-format line.
    if (StartsWith(head, "S") && r.form != Form::Filing && !r.segmentsGiven) {
      if (!ParseNumberList(head.substr(1), r.segments)) return kInvalidFormatLine;
      r.segmentsGiven = true;
    } else if (StartsWith(head, "P") && !r.passengersGiven) {
      if (!ParsePassengers(head.substr(1), r.passengers)) return kInvalidFormatLine;
      r.passengersGiven = true;
    } else if (StartsWith(head, "X")) {
      if (!ParseNumberList(head.substr(1), r.transit)) return kInvalidFormatLine;
    } else if (head == "ET") {
    } else if (StartsWith(head, "C")) {
      // "CLH:EUR" gives carrier LH and currency EUR. The codes are validated later in Resolve, and
      // "C:EUR" leaves the carrier empty.
      r.carrier = head.substr(1);
      if (parts.size() > 1) {
        r.currencyGiven = true;
        r.currency = parts[1];
        next = 2;
      }
    } else {
      return kInvalidFormatLine;
    }
    // Every further ":" part must be "N", which asks for public solutions only; this is accepted
    // after any item, for example "P1:N".
    for (size_t k = next; k < parts.size(); ++k) {
      if (parts[k] != "N") return kInvalidFormatLine;
      r.publicOnly = true;
    }
  }
  // An empty string means the entry parsed without error.
  return {};
}

// A passenger to price: number and type.
struct Pax {
  int number = 0;
  std::string type;
};

std::string BookingType(const Scenario& s, int n) {
  // The type is INF when the name type is "I" and ADT otherwise. Any name remark for that
  // passenger starting with "P-C" replaces it with Mid(text, 3), and the last such remark wins.
  std::string type = s.PassengerNameType(n) == "I" ? "INF" : "ADT";
  for (const auto& r : s.nameRemarks)
    if (r.nameNumber == n && StartsWith(r.text, "P-C")) type = Mid(r.text, 3);
  return type;
}

bool PricedSegment(const Scenario& s, int n) {
  const Segment* g = s.FindSegment(n);
  // A segment is priced only if it exists, is not ARNK and is not flown.
  return g && g->kind != SegmentKind::Arnk && !g->flown;
}

// Checks the request against the booking: the segments and passengers to price.
std::string Resolve(const Scenario& s, Request& r, std::vector<int>& segments, std::vector<Pax>& pax) {
  // Stated segments must all be priceable; without a statement, every priceable segment of the
  // booking is used.
  if (r.segmentsGiven) {
    for (int n : r.segments)
      if (!PricedSegment(s, n)) return "INVALID SEGMENT NUMBER";
    segments = r.segments;
  } else {
    for (const auto& g : s.segments)
      if (PricedSegment(s, g.number)) segments.push_back(g.number);
  }
  // Sorting and removing duplicates lets "S3.1-3" match a solution's segment set, and lets
  // binary_search check the transit points.
  std::sort(segments.begin(), segments.end());
  segments.erase(std::unique(segments.begin(), segments.end()), segments.end());
  if (segments.empty()) return std::string(hosterr::kNoItinerary);
  for (int n : r.transit)
    if (!std::binary_search(segments.begin(), segments.end(), n)) return "INVALID SEGMENT NUMBER";

  if (r.passengersGiven) {
    std::set<int> seen;
    for (const auto& [n, type] : r.passengers) {
      if (n < 1 || n > s.PassengerCount()) return "INVALID NAME NUMBER";
      if (!type.empty() && !IsCode(type, 3)) return "INVALID PASSENGER TYPE";
      // Only the first mention of a passenger counts, so "P1*CNN.1" keeps CNN; a passenger with no
      // stated type gets the booking's type.
      if (seen.insert(n).second) pax.push_back({n, type.empty() ? BookingType(s, n) : type});
    }
    std::sort(pax.begin(), pax.end(), [](const Pax& a, const Pax& b) { return a.number < b.number; });
  } else {
    for (int n = 1; n <= s.PassengerCount(); ++n) pax.push_back({n, BookingType(s, n)});
  }
  // This happens when no passengers were stated and the booking has none.
  if (pax.empty()) return "INVALID NAME NUMBER";

  // Carrier and currency are checked last, so segment and name errors are reported first.
  if (!r.carrier.empty() && !IsCode(r.carrier, 2)) return "INVALID CARRIER CODE";
  if (r.currencyGiven && !IsLetters(r.currency, 3)) return "INVALID CURRENCY CODE";
  return {};
}

// The basis a passenger type pays on component i.
std::string BasisOf(const Component& c, const TypeFare& f, size_t i) { return f.bases.empty() ? c.basis : f.bases[i]; }
std::string DesignatorOf(const Component& c, const TypeFare& f, size_t i) {
  // An empty list means every type pays the component's own designator; otherwise index i expects
  // one entry per component, as SolutionFromFiledFares builds it.
  return f.designators.empty() ? c.designator : f.designators[i];
}

// Whether a filing's bases are the solution's: every component's segments filed with its
// basis (the component's own, or a passenger type's).
bool BasesMatch(const Solution& sol, const std::vector<FiledGroup>& filed) {
  // A segment filed in two groups keeps the later basis. Segments filed outside every component
  // are not checked here, because Applies compares the segment sets separately.
  std::map<int, std::string> basisOf;
  for (const auto& g : filed)
    for (int n : g.segments) basisOf[n] = g.basis;
  for (size_t i = 0; i < sol.components.size(); ++i) {
    const Component& c = sol.components[i];
    // A component accepts its own basis or any passenger type's basis for it, even one that no
    // priced passenger has.
    std::set<std::string> allowed{c.basis};
    for (const auto& [type, f] : sol.fares) allowed.insert(BasisOf(c, f, i));
    for (int n : c.segments) {
      auto it = basisOf.find(n);
      if (it == basisOf.end() || !allowed.count(it->second)) return false;
    }
  }
  return true;
}

bool Applies(const Solution& sol, const Request& r, const std::vector<int>& segments, const std::vector<Pax>& pax,
             const std::string& currency) {
  // A filing matches by bases, and an FQ with "@basis" needs every component on that basis. Every
  // other form needs the solution to list the form's name.
  if (r.form == Form::Filing) {
    if (!BasesMatch(sol, r.filed)) return false;
  } else if (r.form == Form::Main && !r.basis.empty()) {
    for (const auto& c : sol.components)
      if (c.basis != r.basis) return false;
  } else if (!sol.FoundBy(FormName(r.form))) {
    return false;
  }
  if (r.publicOnly && !sol.isPublic) return false;
  // The carrier filter applies only when both the solution and the request name a carrier.
  if (!sol.carriers.empty() && !r.carrier.empty() &&
      std::find(sol.carriers.begin(), sol.carriers.end(), r.carrier) == sol.carriers.end())
    return false;
  // The solution must cover exactly the priced segments, no more and no fewer.
  if (sol.Segments() != std::set<int>(segments.begin(), segments.end())) return false;
  // Transit points are compared only when the solution states them.
  if (sol.transit && *sol.transit != std::set<int>(r.transit.begin(), r.transit.end())) return false;
  // Every passenger's type needs a fare with a price in the quote currency; PriceLines relies on
  // this when it dereferences both.
  for (const Pax& p : pax) {
    const TypeFare* f = sol.FareFor(p.type);
    if (!f || !f->PriceIn(currency)) return false;
  }
  return true;
}

// The solution that prices the request: with an account code, that account's solutions
// first; then those without account. A filing names no account and finds any.
const Solution* FindSolution(const Pricing& p, const Request& r, const std::vector<int>& segments,
                             const std::vector<Pax>& pax, const std::string& currency) {
  // Solutions are tried in list order: with an account code, that account's solutions first. A
  // filing ignores account codes in its second pass.
  if (!r.account.empty())
    for (const auto& sol : p.solutions)
      if (sol.account == r.account && Applies(sol, r, segments, pax, currency)) return &sol;
  for (const auto& sol : p.solutions)
    if ((sol.account.empty() || r.form == Form::Filing) && Applies(sol, r, segments, pax, currency)) return &sol;
  return nullptr;
}

// ---------------------------------------------------------------------------------------
// Priced fare lines

struct PricedComponent {
  std::vector<int> segments;
  std::string from, to, basis, designator, carrier;
};

// One fare line: the passengers of one type.
struct PricedLine {
  std::string type;
  std::vector<int> passengers;
  const TypeFare* fare = nullptr;
  const Price* price = nullptr;
  std::vector<PricedComponent> components;

  // Taxes and total use the fare's number of decimals: fare "850.00" with taxes "12.5" and "30"
  // shows "42.50" and "892.50".
  int Decimals() const { return DecimalCount(price->fare); }
  Decimal Taxes() const {
    Decimal t;
    for (const auto& x : price->taxes) t += Decimal::Parse(x.amount);
    return t;
  }
  // price must be set, which PriceLines does for every line it builds.
  std::string FareText() const { return price->fare; }
  std::string TaxText() const { return Taxes().ToFixed(Decimals()); }
  std::string TotalText() const { return (Decimal::Parse(price->fare) + Taxes()).ToFixed(Decimals()); }
  std::string Bases() const {
    std::vector<std::string> b;
    for (const auto& c : components) b.push_back(c.basis);
    return Join(b, "/");
  }
};

std::vector<PricedLine> PriceLines(const Scenario& s, const Solution& sol, const std::vector<Pax>& pax,
                                   const std::string& currency) {
  std::vector<PricedLine> lines;
  for (const Pax& p : pax) {
    // There is one line per type, in order of first appearance: passengers 1 ADT, 2 CNN and 3 ADT
    // give an ADT line for 1 and 3, then a CNN line for 2.
    auto it = std::find_if(lines.begin(), lines.end(), [&](const PricedLine& l) { return l.type == p.type; });
    if (it != lines.end()) {
      it->passengers.push_back(p.number);
      continue;
    }
    PricedLine l;
    l.type = p.type;
    l.passengers = {p.number};
    l.fare = sol.FareFor(p.type);
    // Applies has already checked that this type has a fare priced in this currency, so neither
    // pointer is null.
    l.price = l.fare->PriceIn(currency);
    for (size_t i = 0; i < sol.components.size(); ++i) {
      const Component& c = sol.components[i];
      PricedComponent pc;
      pc.segments = c.segments;
      const Segment* first = s.FindSegment(c.segments.front());
      const Segment* last = s.FindSegment(c.segments.back());
      // The component runs from the first segment's board point to the last segment's off point,
      // under the first segment's carrier; a missing segment leaves the value empty.
      pc.from = first ? first->board : std::string();
      pc.to = last ? last->off : std::string();
      pc.carrier = first ? first->carrier : std::string();
      pc.basis = BasisOf(c, *l.fare, i);
      pc.designator = DesignatorOf(c, *l.fare, i);
      l.components.push_back(pc);
    }
    lines.push_back(l);
  }
  return lines;
}

// L fits the text to exactly n columns, padding on the right or cutting.
std::string L(const std::string& s, long n) { return Left(PadRight(s, n), n); }
std::string R(const std::string& s, long n) { return PadLeft(s, n); }

// "FQM " pax 5-11, currency 15-17, fare 18-29, taxes 33-40, total 43-53, PTC 55-57.
std::string EconomyLine(const std::string& head, const std::string& pax, const std::string& currency,
                        const std::string& fare, const std::string& taxes, const std::string& total,
                        const std::string& type) {
  return L(head, 4) + L(pax, 7) + "   " + L(currency, 3) + R(fare, 12) + "   " + R(taxes, 8) + "  " + R(total, 11) +
         " " + type;
}

// Best-buy lines: one line when the bases fit in 12-21, else the two-line form.
std::vector<std::string> BestBuyLines(const std::string& head, const PricedLine& l, const std::string& currency) {
  const std::string pax = NumberList(l.passengers);
  const std::string amounts = R(l.FareText(), 8) + R(l.TaxText(), 8) + R(l.TotalText(), 11) + " " + l.type;
  const std::string bases = l.Bases();
  // The bases go on the one line when they take at most 10 characters, for example "Y/B";
  // otherwise the passenger field widens to 7, the bases run on, and the line is cut at 64.
  if (bases.size() <= 10) return {head + L(pax, 6) + " " + L(bases, 10) + " " + currency + " " + amounts};
  std::string first = Left(head + L(pax, 7) + " " + bases, 64);
  // The first line of the pair must not show the currency where the one-line form has it.
  if (Mid(first, 23, 3) == currency) first = WriteAt(first, 23, "*");
  // The second line carries the currency after 19 spaces, followed by the same amounts as the
  // one-line form.
  return {first, Space(19) + currency + "    " + amounts};
}

// Each "@" in the echo becomes a "<PILLOW/>" tag.
std::string Echo(const std::string& entry) { return ">" + ReplaceAll(entry, "@", "<PILLOW/>"); }

std::string Ymd(const Date& d) {
  // An invalid date gives an empty text.
  if (!d.Valid()) return {};
  return std::to_string(d.year) + TwoDigits(d.month) + TwoDigits(d.day);
}

// A fare calculation from the components: cities and carriers, then the fare.
std::string BuildFareCalculation(const Scenario& s, const PricedLine& l, const Money& base) {
  // Example: components {1,2} FRA-NYC (LH to LON, BA to NYC) and {3} BOS-CHI (UA) with base USD
  // 850.00 and roe "1.0" give "FRA LH X/LON BA NYC/-BOS UA CHI USD850.00END ROE1.0"; "/-" marks a
  // break between where one component ends and the next begins.
  std::string fc;
  std::string at;
  for (const auto& c : l.components) {
    if (fc.empty())
      fc = c.from;
    else if (c.from != at)
      fc += "/-" + c.from;
    for (size_t k = 0; k < c.segments.size(); ++k) {
      const Segment* g = s.FindSegment(c.segments[k]);
      if (!g) continue;
      fc += " " + g->carrier + " " + (k + 1 < c.segments.size() ? "X/" : "") + g->off;
    }
    at = c.to;
  }
  fc += " " + base.currency + base.amount + "END";
  if (!l.fare->roe.empty()) fc += " ROE" + l.fare->roe;
  return fc;
}

FiledFare MakeFiledFare(const TrainingState& st, const PricedLine& l, const std::vector<int>& transit, int number) {
  const Scenario& s = st.scenario;
  const TypeFare& t = *l.fare;
  FiledFare f;
  f.number = number;
  f.passengers = l.passengers;
  f.passengerType = l.type;
  f.filedDate = Ymd(st.today);
  // The sale price is in the quote currency. The base comes from the fare when it has one, and the
  // equivalent is recorded only when the currencies differ.
  const Money sale{l.price->currency, l.price->fare};
  f.base = t.base ? *t.base : sale;
  if (f.base.currency != sale.currency) f.equivalent = sale;
  f.roe = t.roe;
  f.taxes = l.price->taxes;
  f.pfc = t.pfc;
  f.zpDecPos = t.zpDecPos;
  f.zp = t.zp;
  // A fare calculation stored on the fare takes precedence over one built from the components.
  f.fareCalculation = t.fareCalculation.empty() ? BuildFareCalculation(s, l, f.base) : t.fareCalculation;
  f.endorsement = t.endorsement;
  f.infoMessages = t.infoMessages;

  std::map<int, FareSegment> bySegment;
  for (const auto& c : l.components) {
    for (size_t k = 0; k < c.segments.size(); ++k) {
      const int n = c.segments[k];
      FareSegment fs;
      fs.segment = n;
      fs.fareBasis = c.basis;
      fs.ticketDesignator = c.designator;
      // A segment is a connection when it is not the last of its component, or when the request
      // named it with X: component {1,2} marks 1 as a connection, and 2 only with "X2".
      fs.connection = k + 1 < c.segments.size() || std::find(transit.begin(), transit.end(), n) != transit.end();
      fs.baggage = t.baggage;
      // Flight validity first sets both dates to the flight date; the fare's stored data for the
      // segment then overrides the dates and the baggage.
      if (t.flightValidity)
        if (const Segment* g = s.FindSegment(n)) fs.notValidBefore = fs.notValidAfter = g->date;
      auto data = t.segmentData.find(n);
      if (data != t.segmentData.end()) {
        fs.notValidBefore = data->second.notValidBefore;
        fs.notValidAfter = data->second.notValidAfter;
        fs.baggage = data->second.baggage;
      }
      bySegment[n] = fs;
    }
  }
  // Surface segments inside the journey travel with the fare, without fare data.
  if (!bySegment.empty()) {
    // ARNK segments strictly between the lowest and the highest priced segment are added with only
    // their number; the map keeps all segments in numeric order.
    const int low = bySegment.begin()->first, high = bySegment.rbegin()->first;
    for (const auto& g : s.segments)
      if (g.kind == SegmentKind::Arnk && g.number > low && g.number < high) bySegment[g.number].segment = g.number;
  }
  for (const auto& [n, fs] : bySegment) f.segments.push_back(fs);
  return f;
}

// The last quote's fare lines, kept for "FQN".
void KeepQuote(TrainingState& st, const std::vector<PricedLine>& lines, const std::vector<std::string>& fareCalcs) {
  // Stored as UTF-8 JSON so that FareConstruction can read it back. fareCalcs must line up with
  // lines index by index, and each quote replaces the one kept before.
  json kept = json::array();
  for (size_t i = 0; i < lines.size(); ++i) {
    const PricedLine& l = lines[i];
    json comps = json::array();
    for (const auto& c : l.components)
      comps.push_back({{"from", Cp1252ToUtf8(c.from)},
                       {"to", Cp1252ToUtf8(c.to)},
                       {"basis", Cp1252ToUtf8(c.basis)},
                       {"carrier", Cp1252ToUtf8(c.carrier)},
                       {"segments", c.segments}});
    kept.push_back({{"type", Cp1252ToUtf8(l.type)},
                    {"passengers", l.passengers},
                    {"components", comps},
                    {"fareCalculation", Cp1252ToUtf8(fareCalcs[i])}});
  }
  st.extra["lastQuote"] = kept;
}

std::vector<std::string> Wrapped(const std::string& text, size_t width) {
  std::vector<std::string> out;
  // The text is cut into fixed-width pieces with no regard for word breaks, and an empty text
  // gives no lines.
  for (size_t p = 0; p < text.size(); p += width) out.push_back(text.substr(p, width));
  return out;
}

std::vector<std::vector<std::string>> FareConstruction(TrainingState& st, const std::string& entry) {
  const std::string number = entry.substr(3);
  auto kept = st.extra.find("lastQuote");
  // Checked in this order: a kept quote must exist, the number must have at most three digits, and
  // it must lie between 1 and the number of kept lines; "FQN2" shows the second line.
  if (kept == st.extra.end() || !kept->is_array() || kept->empty()) return OneLine(std::string(hosterr::kNoFareQuote));
  if (!AllDigits(number) || number.size() > 3) return OneLine(std::string(hosterr::kCheckFareLine));
  const size_t n = static_cast<size_t>(std::stoi(number));
  if (n < 1 || n > kept->size()) return OneLine(std::string(hosterr::kCheckFareLine));
  const json& line = (*kept)[n - 1];
  std::vector<int> pax = line.value("passengers", std::vector<int>());
  std::vector<std::string> out{">" + entry,
                               "PSGR " + NumberList(pax) + " - " + Utf8ToCp1252(line.value("type", std::string())),
                               "FARE CALCULATION"};
  // The calculation comes before the component table, so that none of its lines can be
  // taken for a component.
  for (const auto& l : Wrapped(Utf8ToCp1252(line.value("fareCalculation", std::string())), 60)) out.push_back("  " + l);
  out.push_back("   FARE  COMPONENT   BASIS         CXR  SEGMENTS");
  int k = 0;
  // The table is built from the fields KeepQuote stored, and a missing field shows as empty.
  for (const auto& c : line.value("components", json::array())) {
    std::string text = Utf8ToCp1252(c.value("from", std::string())) + " " + Utf8ToCp1252(c.value("to", std::string())) +
                       " " + Utf8ToCp1252(c.value("basis", std::string()));
    out.push_back(R(std::to_string(++k), 3) + Space(6) + L(text, 22) + Space(6) +
                  L(Utf8ToCp1252(c.value("carrier", std::string())), 3) + "  " +
                  NumberList(c.value("segments", std::vector<int>())));
  }
  return Screens(out);
}

std::string NoFareLine(const Pricing& p, Form form) {
  // The scenario can override the no-fare answer for each form, keyed by the FormName text such as
  // "FILE".
  auto it = p.noFare.find(FormName(form));
  if (it != p.noFare.end()) return it->second;
  switch (form) {
    case Form::BestBuyAll:
    case Form::BestBuy:
      return kNoFaresAvailable;
    case Form::Filing:
      return kUnableToFile + " - NO FARE FOR FARE BASIS";
    default:
      return kNoValidFare;
  }
}

// entry is the entry upper-cased; echo is the entry as sent, repeated on the first line.
std::vector<std::vector<std::string>> Quote(TrainingState& st, const std::string& entry, const std::string& echo) {
  const Scenario& s = st.scenario;
  // Checks run in order: open booking, well-formed entry, refusal of filings, then segments and
  // passengers, each returning its own error line.
  if (!s.bookingOpen) return OneLine(kNoBookingLine);
  Request r;
  std::string error = ParseRequest(entry, r);
  if (!error.empty()) return OneLine(error);
  // A refused filing is answered before its segments are checked.
  if (r.form == Form::Filing && s.refuse.unableToFile) return OneLine(kUnableToFile);
  std::vector<int> segments;
  std::vector<Pax> pax;
  error = Resolve(s, r, segments, pax);
  // Filing errors are prefixed with the unable-to-file line.
  if (!error.empty()) return OneLine(r.form == Form::Filing ? kUnableToFile + " - " + error : error);

  const Pricing pricing = PricingOf(s);
  // Without a "C...:CUR" item, the quote uses the pricing section's local currency.
  const std::string currency = r.currencyGiven ? r.currency : pricing.localCurrency;
  const Solution* sol = FindSolution(pricing, r, segments, pax, currency);
  if (!sol) return OneLine(NoFareLine(pricing, r.form));
  // A canned answer replaces the output and skips filing and KeepQuote, so a later FQN still shows
  // the previous quote.
  if (!sol->answer.empty()) return Screens(sol->answer);

  const std::vector<PricedLine> lines = PriceLines(s, *sol, pax, currency);
  std::vector<std::string> fareCalcs;
  std::vector<std::string> out{Echo(echo)};

  if (r.form == Form::Main || r.form == Form::Filing) {
    // The limit of 100 is checked before anything is filed: with 98 fares filed, a quote with 3
    // lines is refused as a whole.
    if (s.fares.size() + lines.size() > 100) return OneLine(kUnableToFile + " - MAXIMUM FILED FARES");
    out.push_back(EconomyLine("", "PSGR", "CUR", "FARE", "TAXES", "TOTAL", "PTC"));
    std::vector<FiledFare> filed;
    for (const PricedLine& l : lines) {
      // Numbers continue after the fares already filed, so with 2 on file the first new fare is 3.
      // The scenario is updated only after every line has been built.
      filed.push_back(MakeFiledFare(st, l, r.transit, static_cast<int>(s.fares.size() + filed.size()) + 1));
      fareCalcs.push_back(filed.back().fareCalculation);
      out.push_back(EconomyLine("FQ" + std::to_string(filed.back().number), NumberList(l.passengers), currency,
                                l.FareText(), l.TaxText(), l.TotalText(), l.type));
      out.push_back("    " + l.Bases());
    }
    for (const auto& f : filed) {
      out.push_back("FILED FARE " + std::to_string(f.number) + " - PSGR " + NumberList(f.passengers) + " " +
                    f.passengerType);
      st.scenario.fares.push_back(f);
    }
  } else {
    // The other forms file nothing but still build fare calculations, so that FQN can show them.
    for (const PricedLine& l : lines) {
      const TypeFare& t = *l.fare;
      const Money base = t.base ? *t.base : Money{l.price->currency, l.price->fare};
      fareCalcs.push_back(t.fareCalculation.empty() ? BuildFareCalculation(s, l, base) : t.fareCalculation);
    }
    if (r.form == Form::Economy) {
      out.push_back(EconomyLine("", "PSGR", "CUR", "FARE", "TAXES", "TOTAL", "PTC"));
      for (const PricedLine& l : lines)
        out.push_back(
            EconomyLine("FQM ", NumberList(l.passengers), currency, l.FareText(), l.TaxText(), l.TotalText(), l.type));
    } else {
      out.push_back("    PSGR   BASIS            FARE   TAXES      TOTAL PTC");
      // A guaranteed solution marks its lines "FQG" instead of "FQM".
      const std::string head = sol->guaranteed ? "FQG " : "FQM ";
      for (const PricedLine& l : lines)
        for (const std::string& line : BestBuyLines(head, l, currency)) out.push_back(line);
    }
  }
  KeepQuote(st, lines, fareCalcs);
  return Screens(out);
}

}  // namespace

std::optional<std::vector<std::vector<std::string>>> AnswerPricingEntry(TrainingState& state,
                                                                        const std::string& entry) {
  // Parsing uses the trimmed, upper-cased entry, while the echo keeps the case as sent.
  const std::string e = UCase(Trim(entry));
  if (!StartsWith(e, "FQ")) return std::nullopt;
  // FQN is checked before Quote, so "FQN..." entries never reach ParseRequest.
  if (StartsWith(e, "FQN")) return FareConstruction(state, e);
  return Quote(state, e, Trim(entry));
}

}  // namespace kf::training
