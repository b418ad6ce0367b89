// Paid and new taxes of an exchange fare sheet, and the tax arithmetic built on them.
// Tax items are texts: two-letter code then amount ("US12.50").
#pragma once
#include <string>
#include <vector>

#include "common/number.h"
#include "grid/grid.h"

namespace kf {

// Parses a paid-tax text (the tail of a fare construction); items come out from the last tax
// in the text to the first. A text without a recognisable tax gives nothing.
std::vector<std::string> ParsePaidTaxText(const std::string& text);

// The increase of each new tax over the paid tax of the same code, summed; never below 0.
Decimal TaxDifference(const Sheet& sheet);

struct CollectableTaxes {
  std::vector<std::string> items;  // code then amount "#0.00" with "."
  std::string total;               // "#0.00" with "."
};
// The new taxes still to collect after the paid ones, for the new filed fare.
CollectableTaxes CollectableTaxesOf(const Sheet& sheet);

// Fills the exchange mask's tax area, city pair and old fare from the sheet's paid taxes.
void FillExchangeMask(std::string& mask, const Sheet& sheet, const std::string& cityPair);

}  // namespace kf
