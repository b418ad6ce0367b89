// The columns and row labels of the exchange fare sheet (farTicket), described in
// exchange/sheet.h, for the code that reads a sheet without building one.
#pragma once
#include <string>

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

}  // namespace kf::exch
