// The working state of one exchange fare sheet as plain data: what the later stages (taxes,
// fare building, ticket modifiers, preview, fare history) read, instead of counting rows or
// reading hidden cells. Retrieve builds it once the sheet is filled; every edit of the sheet
// (typing, the additional collection, APPLY TO) reaches it through ApplySheetEdit.
#pragma once
#include <string>
#include <vector>

#include "grid/grid.h"

namespace kf::exch {

// A value of the sheet with the value it was loaded with: a change is measured against it.
struct SheetField {
  std::string text;
  std::string loaded;
  bool Changed() const { return text != loaded; }
};

// One itinerary row: row n is booking segment n.
struct SheetSegment {
  int row = 0;
  std::string flight;  // the flight text ("" for a segment number no segment holds)
  std::string board, off;
  bool hidden = false;       // flown, or held by no segment
  std::string position;      // the position of its stored fare segment; "" outside the stored fare
  bool open = false;         // the stored fare's segment: the agent may edit its fields
  bool chargesOpen = false;  // the first row of its board city: the agent may edit its charges
  // The charges of segment 1 keep their loaded value only here: the sheet's row 1 holds its own
  // data where the other rows keep that copy.
  SheetField charges, fareBasis, nvb, nva, baggage;
};

// An old or new amount row: base fare, equivalent, net fare, and the rate of exchange (old)
// or tour code (new).
struct SheetAmounts {
  int row = 0;
  SheetField base, equivalent, net, last;
};

// The tax items of one list ("PAID TAXES" or "NEW TAXES"), top to bottom, left to right.
struct SheetTaxes {
  std::vector<int> rows;
  std::vector<SheetField> cells;   // every cell of its rows, eight a row
  std::vector<std::string> items;  // the non-empty cells
  int loadedSlots = 0;             // the cells the list was loaded with
};

struct ExchangeSheetModel {
  std::string name;  // the sheet's title: "FF1:" and the passenger's name
  // The sheet's own data: the stored fare's number, the old ticket, the commission modifier,
  // the journey's city pair, the passenger's name as listed.
  std::string fareNumber;
  std::string ticket;
  std::string commissionModifier;
  std::string cityPair;
  std::string passengerName;
  std::string fareCalcText;  // the stored fare construction as kept with the sheet

  std::vector<SheetSegment> segments;  // the rows above the fare calculation
  int fareCalcRow = 0;
  SheetField fareCalc;
  std::string fareCalcOld;  // the old ticket's calculation when the FC option took it
  SheetTaxes paidTaxes, newTaxes;
  SheetAmounts oldAmount, newAmount;
  int adcRow = 0;
  SheetField adc;        // the additional collection shown
  std::string grossAdc;  // the gross figure the host's collection mask must show
  SheetField endorsement;
};

// The model of a filled sheet, found by its row labels: the visible cells with their loaded
// copies, and the sheet's own data kept in row 1.
ExchangeSheetModel ReadSheetModel(const Sheet& sheet);

// Takes the edit of cell (col, row) of the sheet into its model: the field that cell shows,
// or the whole sheet again when the edit reaches a row label or a row the model does not know.
void ApplySheetEdit(ExchangeSheetModel& model, const Sheet& sheet, int col, int row);

// The field visible cell (col, row) of the sheet shows; nullptr for a label, a text the agent
// cannot change (flight, cities) or a cell outside the model.
const SheetField* ModelField(const ExchangeSheetModel& model, int col, int row);

// The published fare of an amount row: its equivalent, else its base fare.
std::string FareText(const SheetAmounts& amounts);

}  // namespace kf::exch
