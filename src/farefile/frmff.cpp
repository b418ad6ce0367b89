#include "farefile/frmff.h"

#include "booking/filed_fare_sheet.h"
#include "booking/stored_fare_detail.h"
#include "common/text.h"
#include "fareops/stored_fare_sheet.h"
#include "forms/desktop.h"
#include "forms/host_calls.h"
#include "host/entry.h"
#include "host/xmlrequest.h"

namespace kf {

using namespace ffsheet;

namespace {
constexpr int kBoxesPerRow = kLastVisible - kFirstTickBox + 1;  // tick boxes on one APPLY TO row

void SetWithLoaded(Sheet& s, int col, int row, const std::string& text) {
  s.SetText(col, row, text);
  s.SetText(Loaded(col), row, text);
}

void Shade(Sheet& s, int col1, int col2, int row, Rgb back) {
  s.ForBlock(col1, row, col2, row, [back](Cell& c) {
    c.back = back;
    c.locked = true;
  });
}
}  // namespace

FrmFF::FrmFF(Context& ctx)
    : Form(ctx, "FrmFF", "Kelm Fare Modify"),
      Label1(Add<Label>("Label1")),
      CboFF(Add<ComboBox>("CboFF")),
      CmdRetrieve(Add<Button>("CmdRetrieve")),
      farFF(Add<GridControl>("farFF")),
      CmdSave(Add<Button>("CmdSave")),
      cmdlog(Add<Button>("cmdlog")),
      Text1(Add<TextBox>("Text1")),
      chkPreview(Add<CheckBox>("chkPreview")),
      txtPreview(Add<TextBox>("txtPreview")) {
  geo = {0, 0, 12960, 8280};
  growControl = "farFF";
  Label1.caption = "Select FF";
  Label1.geo = {120, 165, 900, 255};
  CboFF.geo = {1080, 120, 1335, 315};
  CboFF.fontName = "Courier New";
  CmdRetrieve.caption = "Retrieve";
  CmdRetrieve.geo = {2640, 90, 1335, 375};
  CmdSave.caption = "Save changes";
  CmdSave.geo = {4095, 90, 1335, 375};
  cmdlog.caption = "Save log";
  cmdlog.geo = {5550, 90, 1335, 375};
  farFF.geo = {120, 600, 12720, 5400};
  // The log: read, copied and saved, never typed into.
  Text1.multiLine = true;
  Text1.locked = true;
  Text1.geo = {120, 6120, 12720, 2040};
  chkPreview.caption = "Show entries to send";
  chkPreview.geo = {7080, 120, 2400, 315};
  txtPreview.multiLine = true;
  txtPreview.locked = true;
  txtPreview.showEnd = false;  // read from its first sheet
  txtPreview.visible = false;
  txtPreview.fontName = "Courier New";
  txtPreview.geo = Text1.geo;

  CmdRetrieve.onClick = [this] {
    CmdRetrieve_Click();
    RefreshPreview();
  };
  CboFF.onClick = [this] { CboFF_Click(); };
  CmdSave.onClick = [this] { CmdSave_Click(); };
  cmdlog.onClick = [this] {
    cmdlog_Click();
    ctx_.desktop.LogSaved(JoinPath(ctx_.env.workingDirectory, "kelmfare.log"));
  };
  farFF.grid.onChange = [this](int col, int row) {
    farFF_Change(col, row);
    RefreshPreview();
  };
  farFF.grid.onButtonClicked = [this](int col, int row) {
    farFF_ButtonClicked(col, row);
    RefreshPreview();
  };
  chkPreview.onClick = [this] { chkPreview_Click(); };
  farFF.grid.onSheetChanged = [this](int oldSheet, int newSheet) { farFF_SheetChanged(oldSheet, newSheet); };
  // The detail line names a sheet's fields as the fare history does, with their loaded values;
  // the APPLY TO rows hold passengers, no field.
  farFF.grid.describe = [](const Sheet& s, int col, int row) {
    Grid::CellInfo info;
    if (col < 1 || col > kLastVisible || row < kFirstBodyRow) return info;
    for (int r = kFirstBodyRow; r <= row; ++r)
      if (s.At(kRowLabel, r).type == CellType::Button) return info;
    const FieldLayout& layout = ModifyFieldLayout();
    const std::string key = layout.rowKey(s, row);
    const Cell& c = s.At(col, row);
    if (c.back == kShade || c.back == kLabel) {
      if (StartsWith(key, "seg ")) info.name = Trim(s.Text(col == 2 ? 1 : col, 0)) + ", " + key;
      return info;
    }
    info.name = layout.fieldName(s, col, row, key);
    info.loaded = c.type == CellType::CheckBox ? std::to_string(s.Value(Loaded(col), row)) : s.Text(Loaded(col), row);
    return info;
  };
  // An enlarged window widens the fare calculation (from column 2), the passengers under APPLY TO
  // (from column 2) and the XF/ZP charges first.
  farFF.grid.growColumns = {kAmount, kXfZp};
}

void FrmFF::Form_Load() { CmdRetrieve_Click(); }

void FrmFF::Form_Unload() {
  sheetsLoaded = false;
  ctx_.desktop.EndProgram();
}

void FrmFF::SetupFareSheet() {
  Sheet& s = farFF.grid.S();
  s.Reset(kColumns);
  s.visible = true;
  s.name.clear();
  s.SetRowHeight(0, 22);
  static const char* const kHeaders[kLastVisible + 1] = {
      "",    "Flight", "",       "Dep city", "XF/ZP", "Arr city", "Transit", "Fare basis", "Ticket designator",
      "NVB", "NVA",    "Baggage"};
  static const double kWidths[kLastVisible + 1] = {0, 15, 9.2, 9, 10, 9, 9.2, 9.2, 9.2, 9.2, 9.2, 9.8};
  for (int c = 1; c <= kLastVisible; ++c) {
    s.SetText(c, 0, kHeaders[c]);
    s.SetColWidth(c, kWidths[c]);
  }
  s.AddSpan(kRowLabel, 0, 2, 1);  // the flight header spans two columns
  for (int c = kLastVisible + 1; c <= kColumns; ++c) s.SetColHidden(c, true);
}

void FrmFF::CmdRetrieve_Click() {
  auto terminal = ctx_.host.CreateTerminal();
  model_ = FiledFareModel();
  model_.list = ReadFiledFareList(ReadResponseLines(*terminal, "*FF"));
  // A list without any filed fare for a passenger leaves nothing to modify either.
  if (model_.list.noFiledFares || FaresWithPassengers(model_.list).empty()) {
    ctx_.desktop.MsgBox("Booking has no filed fare", 1, "Error");
    ctx_.desktop.EndProgram();
  }
  if (model_.list.passengersOverNine)
    ctx_.desktop.MsgBox("Passengers numbered 10 and above cannot be shown in this window." + CR +
                            "Their filed fares are not shown and will not be changed.",
                        mb::kExclamation, "Kelm Fare");
  sheetsLoaded = false;

  // Each display must be the one asked for: a display that is empty or shows another fare or
  // passenger gets no sheet, so no change can ever be sent to the wrong filed fare.
  ctx_.desktop.Progress(*this, "Reading the filed fare displays");
  ReadPassengerDisplays(model_, *terminal, ctx_.env.Today());
  if (!model_.unreadDisplays.empty()) {
    std::string text = "These filed fare displays could not be read; no sheet is shown for them:";
    for (const std::string& f : model_.unreadDisplays) text += CR + f;
    ctx_.desktop.MsgBox(text, mb::kExclamation, "Kelm Fare");
  }
  // Nothing left to modify: the window closes as for a booking without filed fares.
  if (model_.displays.empty()) ctx_.desktop.EndProgram();

  CboFF.Clear();
  for (int n : model_.shownFares) CboFF.AddItem(FareTag(n));
  CboFF.listIndex = 0;  // the sheets are shown once they are built

  BuildSheets();
  const std::vector<int>& fares = model_.shownFares;
  for (size_t i = 0; i < fares.size(); ++i) {
    ctx_.desktop.Progress(*this, "Reading filed fare " + std::to_string(i + 1) + " of " + std::to_string(fares.size()));
    LoadStoredFare(fares[i]);
  }

  sheetsLoaded = true;
  if (ctx_.shared.OpenedFromQuote) CboFF.listIndex = static_cast<int>(CboFF.items.size()) - 1;
  CboFF_Click();
  // The agent goes on in the sheet shown, at its first cell to change.
  focusRequest = farFF.name;
}

void FrmFF::BuildSheets() {
  Grid& g = farFF.grid;
  sheetsByFare_.clear();
  g.SetSheetCount(static_cast<int>(model_.displays.size()));
  for (int k = 1; k <= g.SheetCount(); ++k) {
    const PassengerFareDisplay& d = model_.displays[static_cast<size_t>(k - 1)];
    g.SetAddressedSheet(k);
    SetupFareSheet();
    LayOutSheet(d);
    sheetsByFare_[d.fareNumber].push_back(k);
  }
  g.SetAddressedSheet(1);
  g.SetActiveSheet(1);
}

void FrmFF::LoadStoredFare(int fareNumber) {
  std::vector<Sheet*> sheets;
  for (int k : sheetsByFare_[fareNumber]) sheets.push_back(&farFF.grid.sheet(k));
  // An answer that lacks an element the reader needs is reported as the error it is, after
  // what could be read has been placed.
  LoadStoredFareDetail(ctx_, sheets, fareNumber, model_.storedFares[fareNumber]);
}

void FrmFF::LayOutSheet(const PassengerFareDisplay& d) {
  const FiledFareList& list = model_.list;
  Grid& g = farFF.grid;
  Sheet& s = g.S();
  s.SetText(kTag, 0, FareTag(d.fareNumber));
  std::string digit = d.PassengerDigit();
  if (!digit.empty() && IsDigit(digit[0])) s.name = list.names[static_cast<size_t>(digit[0] - '0')];

  // The passenger line.
  int r = AddGridRow(g);
  s.SetText(kRowLabel, r, d.passengerLine);
  s.ForBlock(kRowLabel, r, s.MaxCols(), r, [](Cell& c) {
    c.fore = kRed;
    c.back = kShade;
    c.locked = true;
  });
  s.AddSpan(kRowLabel, r, kLastVisible, 1);

  for (const DisplaySegment& seg : d.segments) {
    r = AddGridRow(g);
    s.SetText(kRowLabel, r, seg.flight);
    s.AddSpan(kRowLabel, r, 2, 1);
    if (seg.arnk) {
      // Nothing of an unticketed segment can be changed.
      Shade(s, kRowLabel, kLastVisible, r, kShade);
      continue;
    }
    Shade(s, kRowLabel, kDeparture, r, kShade);
    Shade(s, kArrival, kArrival, r, kShade);
    s.At(kDeparture, r).align = HAlign::Right;
    s.At(kArrival, r).align = HAlign::Right;
    s.SetText(kSegment, r, seg.segment);
    s.SetText(kDeparture, r, seg.departure);
    s.SetText(kArrival, r, seg.arrival);
    s.SetType(kConnection, r, CellType::CheckBox);
    s.At(kConnection, r).align = HAlign::Center;
    s.SetValue(kConnection, r, seg.connection ? 1 : 0);
    s.SetValue(Loaded(kConnection), r, seg.connection ? 1 : 0);
    SetWithLoaded(s, kFareBasis, r, seg.fareBasis);
    SetWithLoaded(s, kDesignator, r, seg.designator);
    s.SetType(kNvb, r, CellType::Date);
    s.SetType(kNva, r, CellType::Date);
    s.At(kXfZp, r).amount = AmountForm::Charges;
    SetWithLoaded(s, kNvb, r, seg.nvb);
    SetWithLoaded(s, kNva, r, seg.nva);
    SetWithLoaded(s, kBaggage, r, seg.baggage);
  }

  const std::string* const kAmountRows[] = {&kFareLabel, &kEquivLabel, &kRoeLabel};
  const std::string* amounts[] = {&d.baseFare, &d.equivalent, &d.roe};
  for (int i = 0; i < 3; ++i) {
    r = AddGridRow(g);
    s.SetText(kRowLabel, r, *kAmountRows[i]);
    SetWithLoaded(s, kAmount, r, *amounts[i]);
    // Fare and equivalent are a currency and an amount; the rate of exchange is no amount.
    if (i < 2) s.At(kAmount, r).amount = AmountForm::Currency;
    if (i == 0) {
      // The TAXES caption sits in the XF/ZP column of the FARE row.
      s.SetText(kXfZp, r, "TAXES");
      s.At(kXfZp, r).align = HAlign::Right;
      Shade(s, kXfZp, kXfZp, r, kLabel);
    }
    for (int c = kFirstTax; c <= kLastTax; ++c) {
      s.At(c, r).amount = AmountForm::TaxItem;
      size_t slot = static_cast<size_t>(i * kTaxesPerRow + c - kFirstTax);
      if (slot < d.taxes.size() && slot < static_cast<size_t>(kTaxSlots)) SetWithLoaded(s, c, r, d.taxes[slot]);
    }
  }

  r = AddGridRow(g);
  s.SetText(kRowLabel, r, kFareCalcLabel);
  SetWithLoaded(s, kAmount, r, d.fareCalc);
  s.AddSpan(kAmount, r, kLastVisible - 1, 1);
  r = AddGridRow(g);
  s.SetText(kRowLabel, r, kEndorsementLabel);
  SetWithLoaded(s, kAmount, r, d.endorsement);
  s.AddSpan(kAmount, r, kLastVisible - 1, 1);

  if (d.fareNumber >= 1 && d.fareNumber < static_cast<int>(list.codes.size()))
    AddApplyToRows(list.codes[static_cast<size_t>(d.fareNumber)], digit);

  // The labels column.
  for (int row = kFirstBodyRow; row <= s.MaxRows(); ++row)
    if (s.At(kRowLabel, row).back != kShade) Shade(s, kRowLabel, kRowLabel, row, kLabel);
}

void FrmFF::AddApplyToRows(const std::string& codes, const std::string& ownDigit) {
  std::vector<std::string> others;
  for (long k = 1; k <= static_cast<long>(codes.size()); k += 2) {
    std::string digit = Mid(codes, k + 1, 1);
    if (digit == ownDigit || digit.empty() || !IsDigit(digit[0])) continue;
    others.push_back(model_.list.names[static_cast<size_t>(digit[0] - '0')]);
  }
  if (others.empty()) return;
  Grid& g = farFF.grid;
  Sheet& s = g.S();
  int r = AddGridRow(g);
  s.SetType(kRowLabel, r, CellType::Button);
  s.SetText(kRowLabel, r, "APPLY TO");
  for (size_t i = 0; i < others.size(); ++i) {
    if (i > 0 && i % kBoxesPerRow == 0) r = AddGridRow(g);
    int col = kFirstTickBox + static_cast<int>(i % kBoxesPerRow);
    s.SetType(col, r, CellType::CheckBox);
    s.At(col, r).caption = others[i];
    s.SetValue(col, r, 0);
  }
}

void FrmFF::CboFF_Click() {
  Grid& g = farFF.grid;
  std::string tag = CboFF.Text();
  int first = 0;
  for (int k = 1; k <= g.SheetCount(); ++k) {
    Sheet& s = g.sheet(k);
    s.visible = s.At(kTag, 0).text == tag;
    if (s.visible && first == 0) first = k;
  }
  if (first > 0) {
    g.SetActiveSheet(first);
    g.SetAddressedSheet(first);
  } else if (g.SheetCount() > 0) {
    g.SetAddressedSheet(g.SheetCount());
  }
}

void FrmFF::farFF_SheetChanged(int, int newSheet) { farFF.grid.SetAddressedSheet(newSheet); }

}  // namespace kf
