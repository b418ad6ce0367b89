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
// that is the apply-to row or an empty hidden row. Later stages count the amount rows from
// the end.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "common/number.h"
#include "forms/action_log.h"
#include "grid/grid.h"

namespace kf::exch {

inline constexpr int kVisibleCols = 9;
inline constexpr int kSheetCols = 29;

// A visible column with its hidden loaded copy and old-ticket copy.
struct SheetColumn {
  int visible;
  int loaded;
  int oldTicket;
};
constexpr SheetColumn Col(int visible) { return {visible, visible + kVisibleCols, visible + 2 * kVisibleCols}; }

// Visible columns of a segment row.
inline constexpr SheetColumn kFlight = Col(1);  // spans two columns
inline constexpr SheetColumn kBoard = Col(3);
inline constexpr SheetColumn kCharges = Col(4);  // XF and ZP amounts
inline constexpr SheetColumn kOff = Col(5);
inline constexpr SheetColumn kFareBasis = Col(6);
inline constexpr SheetColumn kNvb = Col(7);
inline constexpr SheetColumn kNva = Col(8);
inline constexpr SheetColumn kBaggage = Col(9);
// Column 1 holds the row label on every row below the itinerary.
inline constexpr SheetColumn kRowLabel = Col(1);
// The fare calculation row's text, spanning columns 2 to 8.
inline constexpr SheetColumn kFareCalc = Col(2);
// Tax rows: one tax item in each of these columns.
inline constexpr int kFirstTaxCol = 2;
inline constexpr int kLastTaxCol = kVisibleCols;
// Amount rows (old and new): base fare, equivalent, net fare, and the rate of exchange (old
// row) or tour code (new row), each after a label cell.
inline constexpr SheetColumn kBaseFare = Col(3);
inline constexpr SheetColumn kEquivalent = Col(5);
inline constexpr SheetColumn kNetFare = Col(7);
inline constexpr SheetColumn kRoeOrTourCode = Col(9);
// The additional collection row: the figure, then the endorsement spanning columns 4 to 9.
inline constexpr SheetColumn kAdc = Col(2);
inline constexpr SheetColumn kEndorsement = Col(4);
// The apply-to row: the button, then one check box per other sheet.
inline constexpr int kApplyButtonCol = 1;
inline constexpr int kFirstApplyBoxCol = 2;

// Hidden cells of row 1 that carry the sheet's own data.
inline constexpr int kColFareNumber = 10;
inline constexpr int kColTicket = 11;
inline constexpr int kColCommissionModifier = 12;
inline constexpr int kColGrossAdc = 13;
inline constexpr int kColFareCalcText = 14;
inline constexpr int kColCityPair = 28;
// Hidden cell of each segment row: the position of its stored fare segment.
inline constexpr int kColSegmentPosition = 29;
// Row 1's visible columns whose loaded copies would overwrite the sheet's own data.
inline constexpr int kLastOwnDataCol = kColFareCalcText - kVisibleCols;

inline const std::string kFareCalcLabel = "FARE CALCULATION";
inline const std::string kPaidTaxesLabel = "PAID TAXES";
inline const std::string kNewTaxesLabel = "NEW TAXES";
inline const std::string kOldAmountLabel = "OLD AMOUNT";
inline const std::string kNewAmountLabel = "NEW AMOUNT";
inline const std::string kAdcLabel = "     ADC";
inline const std::string kApplyToCaption = "APPLY TO";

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
// the booking, the old ticket, the new fare and the changed fields.
SheetChanges ExchangeSheetChanges(const Sheet& sheet, const std::string& passenger);
// The new fare a sheet files: the new amount row's equivalent, else its base fare.
std::string NewFareText(const Sheet& sheet);

// The first row labelled "PAID TAXES", or 0.
int FirstPaidTaxRow(const Sheet& sheet);
// Recomputes the additional collection cell and the hidden gross figure of row 1.
void ComputeAdditionalCollection(Sheet& sheet);

}  // namespace kf::exch
