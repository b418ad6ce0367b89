#include "exchange/sheet.h"

#include "common/text.h"
#include "exchange/taxes.h"

namespace kf::exch {

void SetUpSheet(Grid& farTicket, const std::string& name) {
  Sheet& s = farTicket.S();
  s.Reset(kSheetCols);
  s.name = name;
  s.SetRowHeight(0, 18);
  static const char* const kTitles[10] = {"",         "Flight", "",    "Dep city", "XF/ZP",
                                          "Arr city", "FB/TD",  "NVB", "NVA",      "Baggage"};
  static const double kWidths[10] = {0, 15, 9, 10, 11, 10, 13.5, 9.5, 9.5, 9};
  for (int c = 1; c <= 9; ++c) {
    s.SetText(c, 0, kTitles[c]);
    s.SetColWidth(c, kWidths[c]);
    s.At(c, 0).align = HAlign::Center;
  }
  s.AddSpan(1, 0, 2, 1);
  for (int c = 10; c <= kSheetCols; ++c) s.SetColHidden(c, true);
}

std::string FlightText(long n, const std::string& flight, const std::string& bookingClass,
                       const std::string& dateText) {
  const std::string number = std::to_string(n);
  // Space(4 - length of n written with one leading blank), then n without it.
  std::string text = Space(4 - static_cast<long>(number.size() + 1)) + number;
  if (flight == "ARNK") {
    text += ".     ARNK";
  } else {
    const std::string rest = Trim(Mid(flight, 3));
    text += ". " + Left(flight, 2) + Space(6 - static_cast<long>(rest.size())) + rest;
  }
  text += "  " + bookingClass;
  if (Trim(dateText) != "OPEN") text += "   " + dateText;
  return text;
}

bool RepeatedBoardCity(const Sheet& sheet, int row) {
  const std::string& city = sheet.Text(3, row);
  for (int r = 1; r < row; ++r)
    if (!sheet.RowHidden(r) || !sheet.Text(1, r).empty())
      if (sheet.Text(3, r) == city) return true;
  return false;
}

void LayOutItinerary(Grid& farTicket, const Sheet& itifar) {
  Sheet& s = farTicket.S();
  for (int n = 1; n <= itifar.MaxRows(); ++n) {
    const int r = AddGridRow(farTicket);
    s.SetRowHeight(r, 12);
    s.AddSpan(1, r, 2, 1);
    for (int c : {3, 5, 6, 7, 8, 9}) s.At(c, r).align = HAlign::Center;
    s.SetType(7, r, CellType::Date);
    s.SetType(8, r, CellType::Date);
    s.At(4, r).amount = AmountForm::Charges;
    // A segment number that no air, open or ARNK segment holds: an empty hidden row.
    if (itifar.Text(1, n).empty()) {
      s.SetRowHidden(r, true);
      continue;
    }
    s.SetText(1, r, FlightText(n, itifar.Text(1, n), itifar.Text(5, n), itifar.Text(2, n)));
    s.SetText(3, r, Left(itifar.Text(3, n), 3));
    s.SetText(5, r, Right(itifar.Text(3, n), 3));
    if (itifar.Text(6, n) == "Y") s.SetRowHidden(r, true);
  }
  // Everything read-only and shaded; the stored fare's cells are opened again when filled.
  s.ForBlock(1, 0, 9, s.MaxRows(), [](Cell& c) {
    c.back = kShade;
    c.locked = true;
    c.fontName = "Courier New";
    c.fontSize = 9;
  });
}

FareCalcCut CutNewFareCalc(const std::string& fareConstruct) {
  const std::string t = Trim(fareConstruct);
  FareCalcCut cut;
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
  if (p == 0) p = InStr(t, "END ");
  return p > 0 ? Left(t, p - 1) : t;
}

std::string PaidTaxTextOf(const std::string& fareConstruct) {
  const long roe = InStr(fareConstruct, " ROE");
  if (roe > 0) return Trim(Mid(fareConstruct, roe + 7));
  const long end = InStr(fareConstruct, "END ");
  if (end > 0) return Trim(Mid(fareConstruct, end + 4));
  return {};
}

std::string FareCalcColumnText(const std::string& fareConstruct) {
  const std::string t = Trim(fareConstruct);
  const long p = InStr(t, " ROE");
  if (p == 0) return t;
  const long blank = InStr(t, " ", p + 4);
  const std::string rate = blank > 0 ? Mid(t, p + 4, blank - (p + 4) + 1) : Mid(t, p + 4);
  return Left(t, p) + rate;
}

std::string AmountText(const std::string& digits, const std::string& decimalPlaces) {
  const long n = ValInt(decimalPlaces);
  if (n <= 0) return digits + ".";
  std::string d = digits;
  // Fewer digits than decimal places: the missing ones are leading zeros (5 with 2 is .05).
  if (static_cast<long>(d.size()) < n) d = std::string(static_cast<size_t>(n) - d.size(), '0') + d;
  return Left(d, static_cast<long>(d.size()) - n) + "." + Right(d, n);
}

void SetLabelCell(Sheet& sheet, int col, int row, const std::string& text) {
  sheet.SetText(col, row, text);
  sheet.SetBack(col, row, kLabel);
  sheet.SetLocked(col, row, true);
}

int AddLabelRow(Grid& farTicket, const std::string& label, bool invisibleLabel) {
  Sheet& s = farTicket.S();
  const int r = AddGridRow(farTicket);
  s.SetRowHeight(r, 14);
  SetLabelCell(s, 1, r, label);
  if (invisibleLabel) s.SetFore(1, r, kLabel);
  return r;
}

void AddTaxRows(Grid& farTicket, const std::string& label, const std::vector<std::string>& items, bool spare) {
  Sheet& s = farTicket.S();
  // Every cell of a tax row takes a typed tax item.
  const auto taxRow = [&](int row) {
    s.ForBlock(2, row, 9, row, [](Cell& c) { c.amount = AmountForm::TaxItem; });
    return row;
  };
  int r = taxRow(AddLabelRow(farTicket, label));
  int col = 2;
  bool continued = false;
  for (const std::string& item : items) {
    if (item.empty()) continue;
    if (col > 9) {
      r = taxRow(AddLabelRow(farTicket, label, true));
      col = 2;
      continued = true;
    }
    s.SetText(col++, r, item);
  }
  if (spare && !continued) taxRow(AddLabelRow(farTicket, label, true));
}

int FirstPaidTaxRow(const Sheet& sheet) {
  for (int r = 1; r <= sheet.MaxRows(); ++r)
    if (Trim(sheet.Text(1, r)) == kPaidTaxesLabel) return r;
  return 0;
}

namespace {
// The published fare of an amount row: its equivalent, else its base fare, from character 4.
Decimal FareOf(const Sheet& s, int row) {
  std::string t = s.Text(5, row);
  if (t.empty()) t = s.Text(3, row);
  return Val(Mid(t, 4));
}
}  // namespace

void ComputeAdditionalCollection(Sheet& s) {
  const Decimal taxes = TaxDifference(s);
  const int last = s.MaxRows();
  const int adcRow = Trim(s.Text(1, last)) == "ADC" ? last : last - 1;
  const int oldRow = adcRow - 2;
  const int newRow = adcRow - 1;
  const Decimal oldFare = FareOf(s, oldRow);
  const Decimal newFare = FareOf(s, newRow);
  const Decimal oldNet = Val(s.Text(7, oldRow));
  const Decimal newNet = Val(s.Text(7, newRow));

  Decimal fares = (!newNet.IsZero() ? newNet - oldNet : newFare - oldFare).RoundHalfEven(2);
  if (fares < Decimal(0)) fares = Decimal(0);
  s.SetText(2, adcRow, NumText((fares + taxes).RoundHalfEven(2)));

  Decimal gross = (newFare - oldFare).RoundHalfEven(2);
  if (gross < Decimal(0)) gross = Decimal(0);
  s.SetText(kColGrossAdc, 1, PlainNumText((gross + taxes).RoundHalfEven(2)));
}

}  // namespace kf::exch
