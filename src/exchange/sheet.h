// The exchange fare sheet (farTicket): its columns, its rows from the itinerary down to the
// additional collection, and the additional collection arithmetic.
//
// Columns 1 to 9 are visible; 10 to 29 hidden. For a visible column k, column k + 9 keeps the
// loaded value and column k + 18 an old-ticket value. Row 1 also keeps in its hidden cells the
// filed fare number (10), the ticket number (11), the commission modifier (12), the gross
// additional collection (13), a fare construction text (14) and the journey city pair (28);
// every segment row keeps the position of its stored fare segment in column 29.
//
// Rows: itinerary rows 1..S (row n = segment n), "FARE CALCULATION", "PAID TAXES" (1 or more),
// "NEW TAXES" (2 or more), "OLD AMOUNT", "NEW AMOUNT", "     ADC", and a last row that is the
// apply-to row or an empty hidden row. Later stages count the amount rows from the end.
#pragma once
#include <string>
#include <vector>

#include "common/number.h"
#include "grid/grid.h"

namespace kf::exch {

inline constexpr int kSheetCols = 29;
inline constexpr int kLoadedOffset = 9;
inline constexpr int kOldOffset = 18;
inline constexpr int kColFareNumber = 10;
inline constexpr int kColTicket = 11;
inline constexpr int kColCommissionModifier = 12;
inline constexpr int kColGrossAdc = 13;
inline constexpr int kColFareCalcText = 14;
inline constexpr int kColCityPair = 28;
inline constexpr int kColSegmentPosition = 29;

inline const std::string kFareCalcLabel = "FARE CALCULATION";
inline const std::string kPaidTaxesLabel = "PAID TAXES";
inline const std::string kNewTaxesLabel = "NEW TAXES";
inline const std::string kOldAmountLabel = "OLD AMOUNT";
inline const std::string kNewAmountLabel = "NEW AMOUNT";
inline const std::string kAdcLabel = "     ADC";
inline const std::string kApplyToCaption = "APPLY TO";

// Clears the addressed sheet to 29 columns and no rows, writes the column titles and widths,
// hides columns 10 to 29 and names it.
void SetUpSheet(Grid& farTicket, const std::string& name);

// The flight text of itinerary row n: number, carrier, flight, booking class and date.
std::string FlightText(long n, const std::string& flight, const std::string& bookingClass, const std::string& dateText);

// Appends one itinerary row per row of itifar, then shades and locks columns 1 to 9.
void LayOutItinerary(Grid& farTicket, const Sheet& itifar);
// True when the row's board city already stands as a board city on an earlier row.
bool RepeatedBoardCity(const Sheet& sheet, int row);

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
// The hidden fare construction text of row 1, column 14: the text up to the blank before
// " ROE", then the rate figure with its following blank.
std::string FareCalcColumnText(const std::string& fareConstruct);

// An amount from its digits and decimal-places count: "10050", 2 -> "100.50".
std::string AmountText(const std::string& digits, const std::string& decimalPlaces);

// Appends a row with a grey locked label in column 1; an invisible label when continuing.
int AddLabelRow(Grid& farTicket, const std::string& label, bool invisibleLabel = false);
// Appends the tax rows of one list (8 items a row); spare adds an empty continuation row when
// no continuation was needed.
void AddTaxRows(Grid& farTicket, const std::string& label, const std::vector<std::string>& items, bool spare);
// A grey locked label cell.
void SetLabelCell(Sheet& sheet, int col, int row, const std::string& text);

// The first row labelled "PAID TAXES", or 0.
int FirstPaidTaxRow(const Sheet& sheet);
// Recomputes the additional collection cell and the hidden gross figure (row 1, column 13).
void ComputeAdditionalCollection(Sheet& sheet);

}  // namespace kf::exch
