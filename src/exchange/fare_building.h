// Exchange fare building: the edited sheets become filed fare update entries.
#pragma once
#include <string>
#include <vector>

#include "common/number.h"
#include "grid/grid.h"

namespace kf {

// One exchange sheet's entry list, with the totals the checks before sending compare.
struct ExchangeSheetEntries {
  std::vector<std::string> entries;  // display entry first, "FBF" last
  Decimal xfTax, zpTax;              // XF and ZP amounts of the tax list written
  Decimal pfcSum, zpSum;             // sums of the segments' PFC and ZP amounts
  std::string badAmount;             // a changed amount cell that is no plain number ("" if none)
};

// Composes the entry list of one sheet: changed cells against their loaded values, the tax
// slots emptied and written again with the taxes still to collect, PFC and ZP breakdown,
// totals and filing. Amounts go out with "." whatever the system's decimalSeparator.
ExchangeSheetEntries BuildExchangeSheetEntries(const Sheet& sheet, const std::string& separator,
                                               char decimalSeparator = '.');

// The Exchange command itself is the window's CmdCalc_Click (fare_building.cpp): it sends
// every sheet's entries, then runs the ticket-modifier stage.
}  // namespace kf
