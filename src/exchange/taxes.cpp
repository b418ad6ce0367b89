#include "exchange/taxes.h"

namespace kf {

std::vector<std::string> ParsePaidTaxText(const std::string&) { return {}; }
Decimal TaxDifference(const Sheet&) { return Decimal(); }
CollectableTaxes CollectableTaxesOf(const Sheet&) { return {}; }
void FillExchangeMask(std::string&, const Sheet&, const std::string&) {}

}  // namespace kf
