// Exchange fare building: the edited sheets become filed fare update entries.
#pragma once
#include <string>
#include <vector>

#include "common/number.h"
#include "exchange/sheet_model.h"
#include "farecheck/fare_check.h"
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
ExchangeSheetEntries BuildExchangeSheetEntries(const exch::ExchangeSheetModel& sheet, const std::string& separator,
                                               char decimalSeparator = '.');
ExchangeSheetEntries BuildExchangeSheetEntries(const Sheet& sheet, const std::string& separator,
                                               char decimalSeparator = '.');

// What the Exchange command would send now: the sheets with an update entry, in sheet order,
// with their entry lists; or why it would send nothing (a missing tour code, an amount that is
// no plain number) with that message's button code. The command sends exactly these.
struct ExchangeSend {
  int sheet;
  ExchangeSheetEntries e;
};
struct ExchangePlan {
  std::vector<ExchangeSend> sends;
  std::string refusal;
  int refusalCode = 0;
};
ExchangePlan BuildExchangePlan(const std::vector<exch::ExchangeSheetModel>& sheets, const std::string& separator,
                               char decimalSeparator);
ExchangePlan BuildExchangePlan(const Grid& grid, const std::string& separator, char decimalSeparator);

// A sheet's fare calculation, new amounts, new taxes and itinerary for the fare checks. A
// calculation kept from the old ticket (the FC option) is not held against the new amounts;
// flown segments and segments outside the stored fare may stand in the calculation or not.
farecheck::FareCheckInput ExchangeFareCheckInput(const exch::ExchangeSheetModel& sheet, char decimalSeparator);
farecheck::FareCheckInput ExchangeFareCheckInput(const Sheet& sheet, char decimalSeparator);

// The Exchange command itself is the window's CmdCalc_Click (frmexch_send.cpp): it sends
// every sheet's entries, then runs the ticket-modifier stage.
}  // namespace kf
