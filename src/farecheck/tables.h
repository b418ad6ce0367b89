// The reference data the fare checks use: currencies with their decimals and fare rounding
// unit, and the airports of cities served by more than one airport. Both are plain tables
// in tables.cpp, so that a currency or an airport is added there without touching the checks.
#pragma once
#include <string>
#include <string_view>

#include "common/number.h"

namespace kf::farecheck {

struct Currency {
  std::string code;   // "USD"
  int decimals = 2;   // decimals an amount of it may have
  Decimal roundUnit;  // a fare converted from NUC is rounded to this unit ("1", "100", "0.01")
};

// The currency of that code, or nullptr when the table does not hold it.
const Currency* FindCurrency(std::string_view code);

// The decimals of amounts in neutral units of construction (NUC).
inline constexpr int kNucDecimals = 2;

// Whether two location codes name the same place: the same code, or an airport and the city
// it serves ("ORD" and "CHI"), or two airports of one city ("JFK" and "EWR").
bool SameCity(std::string_view a, std::string_view b);

}  // namespace kf::farecheck
