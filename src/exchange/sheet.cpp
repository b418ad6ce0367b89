/*
 * Builds and reads the exchange fare sheet. SetUpSheet clears and titles the sheet,
 * LayOutItinerary appends one shaded, locked row per itinerary segment, and AddLabelRow and
 * AddTaxRows append the labelled rows below them; ExchangeFieldLayout and the sheet model later
 * find those rows by their labels. Text helpers cut the fare construction three ways: into what
 * the sheet shows, what stays hidden in row 1, and the paid-tax tail. ExchangeSheetChanges and the
 * additional collection work on an ExchangeSheetModel read from the sheet, and
 * ComputeAdditionalCollection writes its results back through ApplySheetEdit so the model stays in
 * step with the cells.
 */
#include "exchange/sheet.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "common/number.h"
#include "common/text.h"
#include "exchange/taxes.h"
#include "fareops/exchange_booking.h"

namespace kf::exch {

void SetUpSheet(Grid& farTicket, const std::string& name) {
  Sheet& s = farTicket.S();
  // The reset keeps all kSheetCols columns, so the hidden loaded and old-ticket copies (columns 10
  // to 29) that Col() addresses exist; only the first nine get titles.
  s.Reset(kSheetCols);
  s.name = name;
  s.SetRowHeight(0, 18);
  static const char* const kTitles[kVisibleCols + 1] = {"",         "Flight", "",    "Dep city", "XF/ZP",
                                                        "Arr city", "FB/TD",  "NVB", "NVA",      "Baggage"};
  static const double kWidths[kVisibleCols + 1] = {0, 15, 9, 10, 11, 10, 13.5, 9.5, 9.5, 9};
  for (int c = 1; c <= kVisibleCols; ++c) {
    s.SetText(c, 0, kTitles[c]);
    s.SetColWidth(c, kWidths[c]);
    s.At(c, 0).align = HAlign::Center;
  }
  // Row 0's flight title spans columns 1 and 2, matching the two-column flight text on each
  // segment row.
  s.AddSpan(kFlight.visible, 0, 2, 1);
  for (int c = kVisibleCols + 1; c <= kSheetCols; ++c) s.SetColHidden(c, true);
}

std::string FlightText(long n, const std::string& flight, const std::string& bookingClass,
                       const std::string& dateText) {
  // With n 5, flight "XX 213" and class "Y", the number is padded to "  5". Then comes ". XX",
  // then Space(3) and "213", which right-align the flight number in six places, then "  Y". Mid
  // counts from 1, so Mid(flight, 3) is everything after the two-letter code.
  const std::string number = std::to_string(n);
  // The number right-aligned in three places.
  std::string text = Space(4 - static_cast<long>(number.size() + 1)) + number;
  if (flight == "ARNK") {
    // The ARNK text is ten characters long, the same as ". " plus the code plus six places, so
    // ARNK ends where a flight number would.
    text += ".     ARNK";
  } else {
    const std::string rest = Trim(Mid(flight, 3));
    text += ". " + Left(flight, 2) + Space(6 - static_cast<long>(rest.size())) + rest;
  }
  text += "  " + bookingClass;
  if (Trim(dateText) != "OPEN") text += "   " + dateText;
  return text;
}

std::vector<bool> RepeatedBoardCities(const Sheet& sheet, int rows) {
  // The vector has rows + 1 entries, so repeated[r] addresses row r directly.
  std::vector<bool> repeated(static_cast<size_t>(std::max(rows, 0)) + 1, false);
  std::unordered_set<std::string> seen;
  for (int r = 1; r <= rows; ++r) {
    const std::string& city = sheet.Text(kBoard.visible, r);
    // The check runs before this row's city is added, so a city's first row is false and each
    // later row with that city is true. Flown rows are hidden too but keep their flight text, so
    // their cities still count.
    repeated[static_cast<size_t>(r)] = seen.count(city) != 0;
    // An empty hidden row (a segment number no segment holds) sets no city.
    if (!sheet.RowHidden(r) || !sheet.Text(kFlight.visible, r).empty()) seen.insert(city);
  }
  return repeated;
}

std::map<std::string, int> BoardCityRows(const Sheet& sheet, int rows) {
  std::map<std::string, int> first;
  // emplace leaves an existing key alone, so each city keeps its first row: rows AAA, BBB, AAA map
  // AAA to 1. Empty hidden rows enter as well, under an empty city.
  for (int r = 1; r <= rows; ++r) first.emplace(Trim(sheet.Text(kBoard.visible, r)), r);
  return first;
}

void LayOutItinerary(Grid& farTicket, const Sheet& itifar) {
  Sheet& s = farTicket.S();
  for (int n = 1; n <= itifar.MaxRows(); ++n) {
    // Rows are appended, so itinerary row n lands on sheet row n only when the sheet has no rows
    // yet, as SetUpSheet leaves it.
    const int r = AddGridRow(farTicket);
    s.SetRowHeight(r, 12);
    s.AddSpan(kFlight.visible, r, 2, 1);
    for (const SheetColumn& c : {kBoard, kOff, kFareBasis, kNvb, kNva, kBaggage})
      s.At(c.visible, r).align = HAlign::Center;
    s.SetType(kNvb.visible, r, CellType::Date);
    s.SetType(kNva.visible, r, CellType::Date);
    s.At(kCharges.visible, r).amount = AmountForm::Charges;
    // A segment number that no air, open or ARNK segment holds: an empty hidden row.
    if (itifar.Text(iti::kFlight, n).empty()) {
      s.SetRowHidden(r, true);
      continue;
    }
    s.SetText(kFlight.visible, r,
              FlightText(n, itifar.Text(iti::kFlight, n), itifar.Text(iti::kClass, n), itifar.Text(iti::kDate, n)));
    s.SetText(kBoard.visible, r, Left(itifar.Text(iti::kRoute, n), 3));
    s.SetText(kOff.visible, r, Right(itifar.Text(iti::kRoute, n), 3));
    // A flown segment keeps its texts but is hidden. RepeatedBoardCities tells it apart from an
    // empty hidden row by its flight text.
    if (itifar.Text(iti::kFlown, n) == "Y") s.SetRowHidden(r, true);
  }
  // Everything read-only and shaded; the stored fare's cells are opened again when filled.
  s.ForBlock(1, 0, kVisibleCols, s.MaxRows(), [](Cell& c) {
    c.back = kShade;
    c.locked = true;
    c.fontName = "Courier New";
    c.fontSize = 9;
  });
}

FareCalcCut CutNewFareCalc(const std::string& fareConstruct) {
  const std::string t = Trim(fareConstruct);
  FareCalcCut cut;
  // InStr counts from 1 and returns 0 when the text is absent. "END " is four characters, so "X
  // END ROE1.5" gives text "X " (with its blank) and roe "ROE1.5".
  const long p = InStr(t, "END ROE");
  if (p > 0) {
    cut.text = Left(t, p - 1);
    cut.roe = Mid(t, p + 4);
  } else if (EndsWith(t, "END")) {
    cut.text = Left(t, static_cast<long>(t.size()) - 3);
  } else {
    cut.text = t;
  }
  return cut;
}

std::string CutOldFareCalc(const std::string& fareConstruct) {
  const std::string t = Trim(fareConstruct);
  long p = InStr(t, "END ROE");
  // Without "END ROE", the cut falls at the first "END " anywhere in the text.
  if (p == 0) p = InStr(t, "END ");
  return p > 0 ? Left(t, p - 1) : t;
}

std::string PaidTaxTextOf(const std::string& fareConstruct) {
  // The search runs on the untrimmed text and matches " ROE" whether or not "END" stands before
  // it.
  const long roe = InStr(fareConstruct, " ROE");
  if (roe > 0) return Trim(Mid(fareConstruct, roe + 7));
  const long end = InStr(fareConstruct, "END ");
  if (end > 0) return Trim(Mid(fareConstruct, end + 4));
  return {};
}

std::string FareCalcColumnText(const std::string& fareConstruct) {
  const std::string t = Trim(fareConstruct);
  const long p = InStr(t, " ROE");
  // Without a rate the trimmed text comes back whole.
  if (p == 0) return t;
  // For "A END ROE1.00 XT5", p is 6 and the blank after the rate is at 14, so rate is "1.00 " and
  // the result is "A END 1.00 ": the letters ROE and everything after the rate's blank are
  // dropped.
  const long blank = InStr(t, " ", p + 4);
  const std::string rate = blank > 0 ? Mid(t, p + 4, blank - (p + 4) + 1) : Mid(t, p + 4);
  return Left(t, p) + rate;
}

std::string AmountText(const std::string& digits, const std::string& decimalPlaces) {
  const long n = ValInt(decimalPlaces);
  // A count of 0 or below adds only the point: "100" with "0" gives "100.".
  if (n <= 0) return digits + ".";
  std::string d = digits;
  // More leading zeros than a Decimal keeps fractional digits: the amount reads as 0, and a
  // host's absurd count must not build a text of that many zeros.
  if (n > static_cast<long>(d.size()) + Decimal::kScaleDigits + 1) return "0.";
  // Fewer digits than decimal places: the missing ones are leading zeros (5 with 2 is .05).
  if (static_cast<long>(d.size()) < n) d = std::string(static_cast<size_t>(n) - d.size(), '0') + d;
  return Left(d, static_cast<long>(d.size()) - n) + "." + Right(d, n);
}

void SetLabelCell(Sheet& sheet, int col, int row, const std::string& text) {
  sheet.SetText(col, row, text);
  sheet.SetBack(col, row, kLabel);
  // Locking keeps labels from being edited, and ReadSheetModel and ExchangeFieldLayout use those
  // labels to find rows.
  sheet.SetLocked(col, row, true);
}

int AddLabelRow(Grid& farTicket, const std::string& label, bool invisibleLabel) {
  Sheet& s = farTicket.S();
  const int r = AddGridRow(farTicket);
  s.SetRowHeight(r, 14);
  SetLabelCell(s, kRowLabel.visible, r, label);
  // The label is drawn in its background colour but its text remains, so a continuation row still
  // carries the list's label and ReadSheetModel gathers it into the same list.
  if (invisibleLabel) s.SetFore(kRowLabel.visible, r, kLabel);
  return r;
}

void AddTaxRows(Grid& farTicket, const std::string& label, const std::vector<std::string>& items, bool spare) {
  Sheet& s = farTicket.S();
  // Every cell of a tax row takes a typed tax item.
  const auto taxRow = [&](int row) {
    s.ForBlock(kFirstTaxCol, row, kLastTaxCol, row, [](Cell& c) { c.amount = AmountForm::TaxItem; });
    return row;
  };
  // The first row is added even for an empty list, so every list has at least one row.
  int r = taxRow(AddLabelRow(farTicket, label));
  int col = kFirstTaxCol;
  bool continued = false;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    // A new row opens only when a ninth item arrives: exactly 8 items fill one row, and 10 items
    // give rows of 8 and 2.
    if (col > kLastTaxCol) {
      r = taxRow(AddLabelRow(farTicket, label, true));
      col = kFirstTaxCol;
      continued = true;
    }
    s.SetText(col++, r, item);
  }
  // With 3 items and spare, the list gets 2 rows; with 10 items it also gets 2, because the
  // continuation already exists.
  if (spare && !continued) taxRow(AddLabelRow(farTicket, label, true));
}

namespace {
// The first row whose label (blanks ignored) is label, or 0.
int RowLabelled(const Sheet& s, const std::string& label) {
  // Both sides are trimmed, so the leading blanks of kAdcLabel do not matter. Continuation rows
  // share their label, so this finds a list's first row.
  for (int r = 1; r <= s.MaxRows(); ++r)
    if (Trim(s.Text(kRowLabel.visible, r)) == Trim(label)) return r;
  return 0;
}
}  // namespace

const FieldLayout& ExchangeFieldLayout() {
  // Built on the first call and then shared by every caller.
  static const FieldLayout layout = [] {
    FieldLayout l;
    l.firstRow = 1;
    l.lastCol = kVisibleCols;
    // Row 1's first hidden cells hold the sheet's own data, no loaded values.
    l.loaded = [](int col, int row) { return row == 1 && col <= kLastOwnDataCol ? 0 : Col(col).loaded; };
    l.rowKey = [](const Sheet& s, int row) -> std::string {
      // Row n above the fare calculation is booking segment n.
      const int fareCalcRow = RowLabelled(s, kFareCalcLabel);
      if (fareCalcRow == 0 || row < fareCalcRow) return "seg " + std::to_string(row);
      return Trim(s.Text(kRowLabel.visible, row));
    };
    l.fieldName = [](const Sheet& s, int col, int row, const std::string& key) -> std::string {
      if (StartsWith(key, "seg ")) {
        static const std::map<int, std::string> names = {{kCharges.visible, "XF/ZP"},
                                                         {kFareBasis.visible, "Fare basis"},
                                                         {kNvb.visible, "NVB"},
                                                         {kNva.visible, "NVA"},
                                                         {kBaggage.visible, "Baggage"}};
        const auto it = names.find(col);
        return it == names.end() ? std::string() : it->second + ", " + key;
      }
      if (key == kFareCalcLabel) return col == kFareCalc.visible ? "Fare calculation" : "";
      if (key == kPaidTaxesLabel || key == kNewTaxesLabel) {
        if (col < kFirstTaxCol) return {};
        // Continuation rows carry the same label: items count on from the list's first row.
        const int first = RowLabelled(s, key);
        // Continuation rows follow the first row directly, so column 4 of the next row is item 1 ×
        // 8 + 4 − 2 + 1 = 11.
        const int item = (row - first) * (kLastTaxCol - kFirstTaxCol + 1) + col - kFirstTaxCol + 1;
        return (key == kPaidTaxesLabel ? "Paid taxes" : "New taxes") + std::string(", item ") + std::to_string(item);
      }
      if (key == kOldAmountLabel || key == kNewAmountLabel) {
        const bool isNew = key == kNewAmountLabel;
        if (col == kBaseFare.visible) return isNew ? "New base fare" : "Old base fare";
        if (col == kEquivalent.visible) return isNew ? "New equivalent" : "Old equivalent";
        if (col == kNetFare.visible) return isNew ? "New net fare" : "Old net fare";
        if (col == kRoeOrTourCode.visible) return isNew ? "Tour code" : "Rate of exchange";
        return {};
      }
      // Row keys are trimmed labels, so the ADC label is compared trimmed.
      if (key == Trim(kAdcLabel)) {
        if (col == kAdc.visible) return "Additional collection";
        if (col == kEndorsement.visible) return "Endorsement";
      }
      return {};
    };
    return l;
  }();
  return layout;
}

std::string NewFareText(const ExchangeSheetModel& sheet) {
  if (sheet.newAmount.row == 0) return {};
  const std::string equivalent = Trim(sheet.newAmount.equivalent.text);
  return equivalent.empty() ? Trim(sheet.newAmount.base.text) : equivalent;
}

std::string NewFareText(const Sheet& sheet) { return NewFareText(ReadSheetModel(sheet)); }

SheetChanges ExchangeSheetChanges(const ExchangeSheetModel& m, const std::string& passenger) {
  SheetChanges out;
  out.sheet = m.name;
  // Only what the agent may edit, in the sheet's order: segment by segment, then row by row.
  auto add = [&](const std::string& row, int col, const std::string& name, const SheetField& f) {
    if (f.Changed()) out.fields.push_back({row, col, name, f.loaded, f.text});
  };
  for (const SheetSegment& g : m.segments) {
    const std::string key = "seg " + std::to_string(g.row);
    // The charges cell is tested on its own lock, so it can record a change even when the
    // segment's other cells stay locked.
    if (g.chargesOpen) add(key, kCharges.visible, "XF/ZP, " + key, g.charges);
    if (!g.open) continue;
    add(key, kFareBasis.visible, "Fare basis, " + key, g.fareBasis);
    add(key, kNvb.visible, "NVB, " + key, g.nvb);
    add(key, kNva.visible, "NVA, " + key, g.nva);
    add(key, kBaggage.visible, "Baggage, " + key, g.baggage);
  }
  if (m.fareCalcRow > 0) add(kFareCalcLabel, kFareCalc.visible, "Fare calculation", m.fareCalc);
  auto taxes = [&](const SheetTaxes& t, const std::string& label, const std::string& name) {
    // Cells are flattened row by row, 8 to a row, so cell i sits in column 2 + i % 8 and is item i
    // + 1, the same number ExchangeFieldLayout gives it.
    constexpr size_t kPerRow = kLastTaxCol - kFirstTaxCol + 1;
    for (size_t i = 0; i < t.cells.size(); ++i)
      add(label, kFirstTaxCol + static_cast<int>(i % kPerRow), name + ", item " + std::to_string(i + 1), t.cells[i]);
  };
  taxes(m.paidTaxes, kPaidTaxesLabel, "Paid taxes");
  taxes(m.newTaxes, kNewTaxesLabel, "New taxes");
  auto amounts = [&](const SheetAmounts& a, const std::string& label, bool isNew) {
    if (a.row == 0) return;
    add(label, kBaseFare.visible, isNew ? "New base fare" : "Old base fare", a.base);
    add(label, kEquivalent.visible, isNew ? "New equivalent" : "Old equivalent", a.equivalent);
    add(label, kNetFare.visible, isNew ? "New net fare" : "Old net fare", a.net);
    add(label, kRoeOrTourCode.visible, isNew ? "Tour code" : "Rate of exchange", a.last);
  };
  amounts(m.oldAmount, kOldAmountLabel, false);
  amounts(m.newAmount, kNewAmountLabel, true);
  if (m.adcRow > 0) {
    add(Trim(kAdcLabel), kAdc.visible, "Additional collection", m.adc);
    add(Trim(kAdcLabel), kEndorsement.visible, "Endorsement", m.endorsement);
  }
  // An empty fare number gives an empty tag rather than a bare "FF".
  out.fare = m.fareNumber.empty() ? std::string() : "FF" + m.fareNumber;
  out.passenger = passenger;
  out.ticket = m.ticket;
  out.newFare = NewFareText(m);
  return out;
}

SheetChanges ExchangeSheetChanges(const Sheet& sheet, const std::string& passenger) {
  return ExchangeSheetChanges(ReadSheetModel(sheet), passenger);
}

namespace {
// The published fare of an amount row without the currency code in front.
Decimal FareOf(const SheetAmounts& a) { return Val(Mid(FareText(a), 4)); }
}  // namespace

AdditionalCollection AdditionalCollectionOf(const ExchangeSheetModel& m) {
  const Decimal taxes = TaxDifference(m);
  const Decimal oldFare = FareOf(m.oldAmount);
  const Decimal newFare = FareOf(m.newAmount);
  const Decimal oldNet = Val(m.oldAmount.net.text);
  const Decimal newNet = Val(m.newAmount.net.text);

  // The new net fare decides when it is non-zero. With old fare 100.00, new fare 150.00, old net
  // 90 and new net 120 this gives 30; without a new net it gives 50. The result is rounded
  // half-even to cents and floored at 0.
  Decimal fares = (!newNet.IsZero() ? newNet - oldNet : newFare - oldFare).RoundHalfEven(2);
  if (fares < Decimal(0)) fares = Decimal(0);
  // The gross figure always compares published fares, so in that example it is 50 either way.
  Decimal gross = (newFare - oldFare).RoundHalfEven(2);
  if (gross < Decimal(0)) gross = Decimal(0);
  // The tax difference is added after the floor: with taxes of 20, the example shows 50 and keeps
  // 70 as its gross figure.
  return {NumText((fares + taxes).RoundHalfEven(2)), PlainNumText((gross + taxes).RoundHalfEven(2))};
}

void ComputeAdditionalCollection(Sheet& s, ExchangeSheetModel& m) {
  if (m.adcRow == 0) return;  // a sheet left half built has no collection to show
  const AdditionalCollection adc = AdditionalCollectionOf(m);
  s.SetText(kAdc.visible, m.adcRow, adc.shown);
  // Each write is followed by ApplySheetEdit, so the model holds the new cell before the next step
  // reads it.
  ApplySheetEdit(m, s, kAdc.visible, m.adcRow);
  // The gross figure goes to row 1's hidden column 13. Re-reading row 1 also rereads the sheet's
  // own data, which refreshes grossAdc.
  s.SetText(kColGrossAdc, 1, adc.gross);
  ApplySheetEdit(m, s, kColGrossAdc, 1);
}

void ComputeAdditionalCollection(Sheet& s) {
  // This model lives only for this call.
  ExchangeSheetModel m = ReadSheetModel(s);
  ComputeAdditionalCollection(s, m);
}

}  // namespace kf::exch
