/*
 * Reads the exchange fare sheet into an ExchangeSheetModel and keeps that model in step with later
 * cell edits. ReadSheetModel finds the FARE CALCULATION row and treats every row above it as a
 * segment. It then sorts the rows below by their trimmed labels and reads each one. ApplySheetEdit
 * rereads a single changed row, or the whole sheet when an edit can change which row is which, and
 * ModelField maps a cell back to the field that mirrors its visible text and hidden loaded copy.
 */
#include "exchange/sheet_model.h"

#include <algorithm>
#include <utility>

#include "common/text.h"
#include "exchange/sheet_layout.h"

namespace kf::exch {

namespace {

std::string Label(const Sheet& s, int row) { return Trim(s.Text(kRowLabel.visible, row)); }

SheetField FieldAt(const Sheet& s, const SheetColumn& col, int row) {
  return {s.Text(col.visible, row), s.Text(col.loaded, row)};
}

void ReadSegment(SheetSegment& seg, const Sheet& s, int row) {
  // Row 1's loaded charges: the value read first, kept on later reads.
  const std::string firstCharges = seg.row == 1 ? seg.charges.loaded : s.Text(kCharges.visible, row);
  seg.row = row;
  seg.flight = s.Text(kFlight.visible, row);
  seg.board = s.Text(kBoard.visible, row);
  seg.off = s.Text(kOff.visible, row);
  seg.hidden = s.RowHidden(row);
  seg.position = s.Text(kColSegmentPosition, row);
  // The fare basis cell's lock decides whether the segment is open; the charges cell has its own
  // lock.
  seg.open = !s.At(kFareBasis.visible, row).locked;
  seg.chargesOpen = !s.At(kCharges.visible, row).locked;
  seg.charges = FieldAt(s, kCharges, row);
  if (row == 1) seg.charges.loaded = firstCharges;
  seg.fareBasis = FieldAt(s, kFareBasis, row);
  seg.nvb = FieldAt(s, kNvb, row);
  seg.nva = FieldAt(s, kNva, row);
  seg.baggage = FieldAt(s, kBaggage, row);
}

void ReadAmounts(SheetAmounts& a, const Sheet& s, int row) {
  a.row = row;
  a.base = FieldAt(s, kBaseFare, row);
  a.equivalent = FieldAt(s, kEquivalent, row);
  a.net = FieldAt(s, kNetFare, row);
  a.last = FieldAt(s, kRoeOrTourCode, row);
}

void ReadTaxes(SheetTaxes& t, const Sheet& s) {
  // The whole list is rebuilt from all its rows, whichever row changed.
  t.cells.clear();
  t.items.clear();
  t.loadedSlots = 0;
  for (int r : t.rows)
    for (int c = kFirstTaxCol; c <= kLastTaxCol; ++c) {
      // Empty cells are kept, eight per row in row order, so a cell's index gives back its row and
      // column; items keeps only the non-empty texts.
      t.cells.push_back(FieldAt(s, Col(c), r));
      if (!t.cells.back().text.empty()) t.items.push_back(t.cells.back().text);
      if (!t.cells.back().loaded.empty()) ++t.loadedSlots;
    }
}

void ReadOwnData(ExchangeSheetModel& m, const Sheet& s) {
  m.fareNumber = s.Text(kColFareNumber, 1);
  m.ticket = s.Text(kColTicket, 1);
  m.commissionModifier = s.Text(kColCommissionModifier, 1);
  m.grossAdc = s.Text(kColGrossAdc, 1);
  m.fareCalcText = s.Text(kColFareCalcText, 1);
  m.cityPair = s.Text(kColCityPair, 1);
}

bool IsSegmentRow(const ExchangeSheetModel& m, int row) {
  return row >= 1 && row <= static_cast<int>(m.segments.size());
}

// Reads what one known row feeds into the model; false for a row the model does not know.
bool ReadRow(ExchangeSheetModel& m, const Sheet& s, int row) {
  // A row outside the sheet counts as unknown, which makes ApplySheetEdit reread the whole sheet.
  if (row < 1 || row > s.MaxRows()) return false;
  if (IsSegmentRow(m, row)) {
    ReadSegment(m.segments[static_cast<size_t>(row - 1)], s, row);
  } else if (row == m.fareCalcRow) {
    m.fareCalc = FieldAt(s, kFareCalc, row);
    m.fareCalcOld = s.Text(kFareCalc.oldTicket, row);
  } else if (std::find(m.paidTaxes.rows.begin(), m.paidTaxes.rows.end(), row) != m.paidTaxes.rows.end()) {
    ReadTaxes(m.paidTaxes, s);
  } else if (std::find(m.newTaxes.rows.begin(), m.newTaxes.rows.end(), row) != m.newTaxes.rows.end()) {
    ReadTaxes(m.newTaxes, s);
  } else if (row == m.oldAmount.row) {
    ReadAmounts(m.oldAmount, s, row);
  } else if (row == m.newAmount.row) {
    ReadAmounts(m.newAmount, s, row);
  } else if (row == m.adcRow) {
    m.adc = FieldAt(s, kAdc, row);
    m.endorsement = FieldAt(s, kEndorsement, row);
  } else {
    return false;
  }
  // Row 1's hidden cells also carry the sheet's own data, whatever kind of row it is.
  if (row == 1) ReadOwnData(m, s);
  return true;
}

}  // namespace

ExchangeSheetModel ReadSheetModel(const Sheet& s) {
  ExchangeSheetModel m;
  // Segment rows are read below with ReadSegment rather than ReadRow, so row 1's own data is read
  // here.
  ReadOwnData(m, s);
  m.name = s.name;
  const long colon = InStr(s.name, ":");
  // The passenger name is whatever follows the first colon of the sheet's name; with no colon
  // there is no name.
  m.passengerName = colon > 0 ? Mid(s.name, colon + 1) : std::string();
  // The rows above the fare calculation are the itinerary (all rows of a sheet without one).
  int fareCalcRow = 0;
  for (int r = 1; r <= s.MaxRows() && fareCalcRow == 0; ++r)
    if (Label(s, r) == kFareCalcLabel) fareCalcRow = r;
  // With no fare calculation row, every row is a segment and the label loop finds nothing.
  const int segmentRows = fareCalcRow > 0 ? fareCalcRow - 1 : s.MaxRows();
  m.segments.resize(static_cast<size_t>(segmentRows));
  for (int r = 1; r <= segmentRows; ++r) ReadSegment(m.segments[static_cast<size_t>(r - 1)], s, r);
  // Below it, each row by its label; the first of each amount row counts.
  m.fareCalcRow = fareCalcRow;
  for (int r = segmentRows + 1; r <= s.MaxRows(); ++r) {
    const std::string label = Label(s, r);
    // Every row with a tax label joins its list, continuation rows included; rows with any other
    // label are left out.
    if (label == kPaidTaxesLabel)
      m.paidTaxes.rows.push_back(r);
    else if (label == kNewTaxesLabel)
      m.newTaxes.rows.push_back(r);
    else if (label == kOldAmountLabel && m.oldAmount.row == 0)
      m.oldAmount.row = r;
    else if (label == kNewAmountLabel && m.newAmount.row == 0)
      m.newAmount.row = r;
    else if (label == Trim(kAdcLabel) && m.adcRow == 0)
      m.adcRow = r;
  }
  // Rows are read only after all of them are sorted, because reading any tax row rebuilds its
  // whole list.
  for (int r = segmentRows + 1; r <= s.MaxRows(); ++r) ReadRow(m, s, r);
  ReadTaxes(m.paidTaxes, s);
  ReadTaxes(m.newTaxes, s);
  return m;
}

void ApplySheetEdit(ExchangeSheetModel& m, const Sheet& s, int col, int row) {
  // A row label or a flight text decides what the rows are: the sheet is read again.
  if (col == kRowLabel.visible || !ReadRow(m, s, row)) {
    ExchangeSheetModel fresh = ReadSheetModel(s);
    // A fresh read would take row 1's charges from the cell as it is now, so the model's
    // first-read value is carried over.
    fresh.passengerName = m.passengerName;
    if (!m.segments.empty() && !fresh.segments.empty())
      fresh.segments.front().charges.loaded = m.segments.front().charges.loaded;
    m = std::move(fresh);
  }
}

const SheetField* ModelField(const ExchangeSheetModel& m, int col, int row) {
  // The pointer points into m and holds only while m is unchanged; a full reread in ApplySheetEdit
  // replaces m's vectors.
  if (IsSegmentRow(m, row)) {
    const SheetSegment& g = m.segments[static_cast<size_t>(row - 1)];
    for (const auto& [c, f] :
         {std::pair{kCharges.visible, &g.charges}, std::pair{kFareBasis.visible, &g.fareBasis},
          std::pair{kNvb.visible, &g.nvb}, std::pair{kNva.visible, &g.nva}, std::pair{kBaggage.visible, &g.baggage}})
      if (c == col) return f;
    return nullptr;
  }
  if (row == m.fareCalcRow) return col == kFareCalc.visible ? &m.fareCalc : nullptr;
  for (const SheetTaxes* t : {&m.paidTaxes, &m.newTaxes}) {
    const auto it = std::find(t->rows.begin(), t->rows.end(), row);
    if (it == t->rows.end()) continue;
    if (col < kFirstTaxCol || col > kLastTaxCol) return nullptr;
    // The second row of a list at column 5 is cell 1 × 8 + 3 = 11; a cell past the list's end
    // yields nullptr.
    const size_t i = static_cast<size_t>(it - t->rows.begin()) * (kLastTaxCol - kFirstTaxCol + 1) +
                     static_cast<size_t>(col - kFirstTaxCol);
    return i < t->cells.size() ? &t->cells[i] : nullptr;
  }
  for (const SheetAmounts* a : {&m.oldAmount, &m.newAmount}) {
    // A row value of 0 means the sheet has no such amount row.
    if (a->row == 0 || row != a->row) continue;
    if (col == kBaseFare.visible) return &a->base;
    if (col == kEquivalent.visible) return &a->equivalent;
    if (col == kNetFare.visible) return &a->net;
    if (col == kRoeOrTourCode.visible) return &a->last;
    return nullptr;
  }
  if (m.adcRow > 0 && row == m.adcRow) {
    if (col == kAdc.visible) return &m.adc;
    if (col == kEndorsement.visible) return &m.endorsement;
  }
  return nullptr;
}

// AdditionalCollectionOf drops the first three characters of this text as the currency code.
std::string FareText(const SheetAmounts& a) { return a.equivalent.text.empty() ? a.base.text : a.equivalent.text; }

}  // namespace kf::exch
