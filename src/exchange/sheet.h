// The exchange fare sheet (farTicket): its columns, its rows from the itinerary down to the
// additional collection, and the additional collection arithmetic.
//
// Nine visible columns; each visible column has two hidden copies further right: the value
// the sheet was loaded with (what a change is measured against) and the value taken from
// the old ticket for the options the agent ticked. Row 1 uses some of its hidden cells for
// the sheet's own data (fare number, ticket, commission modifier, gross additional
// collection, fare construction, city pair), and every segment row keeps the position of its
// stored fare segment.
//
// Rows: one per itinerary segment (row n = segment n), "FARE CALCULATION", "PAID TAXES" (one
// or more), "NEW TAXES" (two or more), "OLD AMOUNT", "NEW AMOUNT", "     ADC", and a last row
// that is the apply-to row or an empty hidden row. Later stages read the sheet's model
// (exchange/sheet_model.h), which finds the rows by their labels.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "common/number.h"
#include "exchange/sheet_layout.h"
#include "exchange/sheet_model.h"
#include "forms/action_log.h"
#include "grid/grid.h"

namespace kf::exch {

// Clears the addressed sheet to its full width and no rows, writes the column titles and
// widths, hides every column but the visible ones and names it.
void SetUpSheet(Grid& farTicket, const std::string& name);

// The flight text of itinerary row n: number, carrier, flight, booking class and date.
std::string FlightText(long n, const std::string& flight, const std::string& bookingClass, const std::string& dateText);

// Appends one itinerary row per row of itifar, then shades and locks the visible columns.
void LayOutItinerary(Grid& farTicket, const Sheet& itifar);
// Per itinerary row 1..rows: whether its board city already stands on an earlier row (an
// empty hidden row stands for nothing). Index 0 is unused.
std::vector<bool> RepeatedBoardCities(const Sheet& sheet, int rows);
// The first itinerary row of each trimmed board city.
std::map<std::string, int> BoardCityRows(const Sheet& sheet, int rows);

// Fare construction cuts.
struct FareCalcCut {
  std::string text;  // what the sheet shows
  std::string roe;   // rate-of-exchange text, beginning with "ROE", or ""
};
// The stored fare's text: before "END ROE" (the rate from "ROE" on), or without a final "END".
FareCalcCut CutNewFareCalc(const std::string& fareConstruct);
// The old ticket's text: before "END ROE", else before "END ".
std::string CutOldFareCalc(const std::string& fareConstruct);
// The paid-tax tail of the old ticket's text: from 7 characters after " ROE", else after
// "END ", trimmed; "" when the text has neither.
std::string PaidTaxTextOf(const std::string& fareConstruct);
// The fare construction kept hidden in row 1: the text up to the blank before " ROE", then
// the rate figure with its following blank.
std::string FareCalcColumnText(const std::string& fareConstruct);

// An amount from its digits and decimal-places count: "10050", 2 -> "100.50".
std::string AmountText(const std::string& digits, const std::string& decimalPlaces);

// Appends a row with a grey locked row label; an invisible label when continuing.
int AddLabelRow(Grid& farTicket, const std::string& label, bool invisibleLabel = false);
// Appends the tax rows of one list (8 items a row); spare adds an empty continuation row when
// no continuation was needed.
void AddTaxRows(Grid& farTicket, const std::string& label, const std::vector<std::string>& items, bool spare);
// A grey locked label cell.
void SetLabelCell(Sheet& sheet, int col, int row, const std::string& text);

// The sheet's fields as the fare history names them: segment rows by their booking segment and
// column ("Fare basis, seg 2"), tax items by their list and place ("New taxes, item 3"), the
// amounts by name ("New base fare", "Tour code").
const FieldLayout& ExchangeFieldLayout();
// The fare history's record of a sheet about to be sent: its fare tag, the passenger's number in
// the booking, the old ticket, the new fare and the fields the agent may edit that changed, named
// as ExchangeFieldLayout names them.
SheetChanges ExchangeSheetChanges(const ExchangeSheetModel& sheet, const std::string& passenger);
SheetChanges ExchangeSheetChanges(const Sheet& sheet, const std::string& passenger);
// The new fare a sheet files: the new amount row's equivalent, else its base fare.
std::string NewFareText(const ExchangeSheetModel& sheet);
std::string NewFareText(const Sheet& sheet);

// The additional collection of a sheet: what it shows (the fare difference, net fares when the
// new one is given, plus the tax difference) and the gross figure (published fares plus taxes)
// the host's collection mask must show; neither below 0.
struct AdditionalCollection {
  std::string shown;
  std::string gross;
};
AdditionalCollection AdditionalCollectionOf(const ExchangeSheetModel& model);
// Recomputes the additional collection of a sheet and shows it there, its model following.
void ComputeAdditionalCollection(Sheet& sheet, ExchangeSheetModel& model);
// The same for a sheet that has no model yet (Retrieve filling it).
void ComputeAdditionalCollection(Sheet& sheet);

}  // namespace kf::exch
