// Fare checks: before a fare sheet is written to the host, its fare calculation, amounts,
// taxes and itinerary are checked against each other, and every check that fails is told in
// plain words with its figures ("components add up to 412.50 NUC, the calculation says
// 421.50"). The windows gather a sheet into a FareCheckInput; nothing here knows a sheet.
//
// The checks are cautious: a value they cannot read is left unchecked rather than judged, and
// a fare calculation the reader does not understand gives "fare calculation not checked:
// <why>" instead of any failure that rests on it.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace kf::farecheck {

enum class Check {
  Components,      // fare components, surcharges and charges add up to the calculation's total
  RateOfExchange,  // the total (NUC times the rate of exchange) gives the base fare
  TaxBreakdowns,   // the XF and ZP taxes equal their breakdowns in the calculation
  Total,           // base fare plus taxes give the total, where the sheet shows one
  Cities,          // the calculation's cities follow the itinerary
  Currency,        // every amount is in the fare's currency, with no more decimals than it has
};
inline constexpr int kCheckCount = 6;

struct CheckInfo {
  Check check;
  const char* key;      // its key in the [checks] section of kelmfare.ini
  const char* caption;  // how the Settings window names it
};
// The checks in their order.
const std::array<CheckInfo, kCheckCount>& Checks();

// Which checks run; all of them unless switched off.
struct CheckSwitches {
  std::array<bool, kCheckCount> on{true, true, true, true, true, true};
  bool operator[](Check c) const { return on[static_cast<size_t>(c)]; }
  bool& operator[](Check c) { return on[static_cast<size_t>(c)]; }
  bool operator==(const CheckSwitches&) const = default;
};

// One segment of the itinerary, as the sheet shows it.
struct ItinerarySegment {
  std::string from, to;   // airport or city codes
  bool surface = false;   // an ARNK: no flight between the neighbouring segments
  bool optional = false;  // may stand in the calculation or not (a flown segment of a reissued ticket)
};

// A fare sheet's values, as texts the way the sheet shows them ("." as the decimal point).
struct FareCheckInput {
  std::string fareCalculation;     // the fare construction text, with or without its END part
  std::string rateOfExchange;      // the sheet's own rate cell ("25300", "ROE25300"), "" for none
  std::string baseFare;            // currency and amount: "USD850.00"
  std::string equivalent;          // "VND30360000", "" for none
  std::string total;               // "USD954.05", "" where the sheet shows no total
  std::vector<std::string> taxes;  // tax items: code and amount ("US63.75")
  std::vector<ItinerarySegment> itinerary;
  // False when the calculation is not the fare's own (an exchange keeping the old ticket's
  // calculation): its total is then not compared with the fare's amounts.
  bool totalBelongsToFare = true;
};

struct FareCheckResult {
  std::vector<std::string> failures;  // one per failed check, in plain words with the figures
  std::string notChecked;             // "fare calculation not checked: <why>", or ""
  bool Clean() const { return failures.empty() && notChecked.empty(); }
};

FareCheckResult CheckFare(const FareCheckInput& input, const CheckSwitches& switches = {});

}  // namespace kf::farecheck
