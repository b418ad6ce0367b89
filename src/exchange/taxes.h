// The tax arithmetic of an exchange fare sheet: what the old ticket paid, what the new fare
// charges, and what is left to collect. A tax item is its two-letter code followed by the
// amount ("US12.50").
#pragma once
#include <string>
#include <vector>

#include "common/number.h"
#include "exchange/sheet_model.h"
#include "grid/grid.h"

namespace kf {

// The tax items of the old fare construction's tax tail, read from its end backwards (so the
// last tax comes first). A text without a recognisable tax gives none.
std::vector<std::string> ParsePaidTaxText(const std::string& text);

// How much more the new taxes come to than what was paid under the same codes; never below 0.
Decimal TaxDifference(const exch::ExchangeSheetModel& sheet);
Decimal TaxDifference(const Sheet& sheet);

struct CollectableTaxes {
  std::vector<std::string> items;  // code then amount, two decimals after a "."
  std::string total;               // two decimals after a "."
};
// The new taxes still to collect after the paid ones, for the new filed fare.
CollectableTaxes CollectableTaxesOf(const exch::ExchangeSheetModel& sheet);
CollectableTaxes CollectableTaxesOf(const Sheet& sheet);

// Fills the exchange mask's tax area, city pair and old fare from the sheet's paid taxes; the
// old fare is written in the agency's currency.
void FillExchangeMask(std::string& mask, const exch::ExchangeSheetModel& sheet, const std::string& currency = "USD");
// The same for a sheet as it stands in the grid, with the journey's city pair.
void FillExchangeMask(std::string& mask, const Sheet& sheet, const std::string& cityPair,
                      const std::string& currency = "USD");

}  // namespace kf
