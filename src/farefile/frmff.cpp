#include "farefile/frmff.h"

#include "booking/filed_fare_displays.h"
#include "booking/stored_fare_detail.h"
#include "common/text.h"
#include "farefile/filed_fare_list.h"
#include "host/entry.h"

namespace kf {

namespace {
constexpr int kSheetCols = 22;
constexpr int kTaxSlots = 21;
constexpr int kBoxesPerRow = 10;

void SetWithLoaded(Sheet& s, int col, int row, const std::string& text) {
  s.SetText(col, row, text);
  s.SetText(col + 11, row, text);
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
      Text1(Add<TextBox>("Text1")) {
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
  Text1.multiLine = true;
  Text1.geo = {120, 6120, 12720, 2040};

  CmdRetrieve.onClick = [this] { CmdRetrieve_Click(); };
  CboFF.onClick = [this] { CboFF_Click(); };
  CmdSave.onClick = [this] { CmdSave_Click(); };
  cmdlog.onClick = [this] {
    cmdlog_Click();
    ctx_.desktop.LogSaved(JoinPath(ctx_.env.workingDirectory, "kelmfare.log"));
  };
  farFF.grid.onChange = [this](int col, int row) { farFF_Change(col, row); };
  farFF.grid.onButtonClicked = [this](int col, int row) { farFF_ButtonClicked(col, row); };
  farFF.grid.onSheetChanged = [this](int oldSheet, int newSheet) { farFF_SheetChanged(oldSheet, newSheet); };
}

void FrmFF::Form_Load() { CmdRetrieve_Click(); }

void FrmFF::Form_Unload() {
  sheetsLoaded = false;
  ctx_.desktop.EndProgram();
}

void FrmFF::SetupFareSheet() {
  Sheet& s = farFF.grid.S();
  s.Reset(kSheetCols);
  s.visible = true;
  s.name.clear();
  s.SetRowHeight(0, 22);
  static const char* const kHeaders[] = {"",         "Flight",  "",           "Dep city",          "XF/ZP",
                                         "Arr city", "Transit", "Fare basis", "Ticket designator", "NVB",
                                         "NVA",      "Baggage"};
  static const double kWidths[] = {0, 15, 9.2, 9, 10, 9, 9.2, 9.2, 9.2, 9.2, 9.2, 9.8};
  for (int c = 1; c <= 11; ++c) {
    s.SetText(c, 0, kHeaders[c]);
    s.SetColWidth(c, kWidths[c]);
  }
  s.AddSpan(1, 0, 2, 1);
  for (int c = 12; c <= kSheetCols; ++c) s.SetColHidden(c, true);
}

void FrmFF::CmdRetrieve_Click() {
  auto terminal = ctx_.host.CreateTerminal();
  FiledFareList list = ReadFiledFareList(ReadResponseLines(*terminal, "*FF"));
  std::vector<int> fares = FaresWithPassengers(list);
  // A list without any filed fare for a passenger leaves nothing to modify either.
  if (list.noFiledFares || fares.empty()) {
    ctx_.desktop.MsgBox("Booking has no filed fare", 1, "Error");
    ctx_.desktop.EndProgram();
  }
  if (list.passengersOverNine)
    ctx_.desktop.MsgBox("Passengers numbered 10 and above cannot be shown in this window." + CR +
                            "Their filed fares are not shown and will not be changed.",
                        mb::kExclamation, "Kelm Fare");
  sheetsLoaded = false;

  CboFF.Clear();
  for (int n : fares) CboFF.AddItem("FF" + std::to_string(n));
  CboFF.listIndex = 0;  // the sheets are shown once they are built

  Grid& g = farFF.grid;
  g.SetSheetCount(list.passengerLines);
  for (int k = 1; k <= g.SheetCount(); ++k) {
    g.SetAddressedSheet(k);
    SetupFareSheet();
  }

  std::vector<std::string> lines;
  ctx_.desktop.Progress(*this, "Reading the filed fare displays");
  ReadFiledFareDisplays(*terminal, list.codes, lines);
  int k = 0;
  for (const PassengerFareDisplay& d : ReadFiledFareDisplayLines(lines, ctx_.env.Today())) {
    // A display with more passengers than the list announced: the extra ones get no sheet.
    if (++k > g.SheetCount()) break;
    g.SetAddressedSheet(k);
    LayOutSheet(d, list);
  }
  g.SetAddressedSheet(1);
  g.SetActiveSheet(1);

  for (size_t i = 0; i < fares.size(); ++i) {
    ctx_.desktop.Progress(*this, "Reading filed fare " + std::to_string(i + 1) + " of " + std::to_string(fares.size()));
    LoadStoredFareDetail(ctx_, g, fares[i]);
  }

  sheetsLoaded = true;
  if (ctx_.shared.OpenedFromQuote) CboFF.listIndex = static_cast<int>(CboFF.items.size()) - 1;
  CboFF_Click();
}

void FrmFF::LayOutSheet(const PassengerFareDisplay& d, const FiledFareList& list) {
  Grid& g = farFF.grid;
  Sheet& s = g.S();
  s.SetText(12, 0, "FF" + std::to_string(d.fareNumber));
  std::string digit = d.PassengerDigit();
  if (!digit.empty() && IsDigit(digit[0])) s.name = list.names[static_cast<size_t>(digit[0] - '0')];

  // The passenger line.
  int r = AddGridRow(g);
  s.SetText(1, r, d.passengerLine);
  s.ForBlock(1, r, s.MaxCols(), r, [](Cell& c) {
    c.fore = kRed;
    c.back = kShade;
    c.locked = true;
  });
  s.AddSpan(1, r, 11, 1);

  for (const DisplaySegment& seg : d.segments) {
    r = AddGridRow(g);
    s.SetText(1, r, seg.flight);
    s.AddSpan(1, r, 2, 1);
    if (seg.arnk) {
      // Nothing of an unticketed segment can be changed.
      Shade(s, 1, 11, r, kShade);
      continue;
    }
    Shade(s, 1, 3, r, kShade);
    Shade(s, 5, 5, r, kShade);
    s.At(3, r).align = HAlign::Right;
    s.At(5, r).align = HAlign::Right;
    s.SetText(12, r, seg.segment);
    s.SetText(3, r, seg.departure);
    s.SetText(5, r, seg.arrival);
    s.SetType(6, r, CellType::CheckBox);
    s.At(6, r).align = HAlign::Center;
    s.SetValue(6, r, seg.connection ? 1 : 0);
    s.SetValue(17, r, seg.connection ? 1 : 0);
    SetWithLoaded(s, 7, r, seg.fareBasis);
    SetWithLoaded(s, 8, r, seg.designator);
    s.SetType(9, r, CellType::Date);
    s.SetType(10, r, CellType::Date);
    s.At(4, r).amount = AmountForm::Charges;
    SetWithLoaded(s, 9, r, seg.nvb);
    SetWithLoaded(s, 10, r, seg.nva);
    SetWithLoaded(s, 11, r, seg.baggage);
  }

  static const char* const kAmountRows[] = {"FARE", "EQUI", "ROE"};
  const std::string* amounts[] = {&d.baseFare, &d.equivalent, &d.roe};
  for (int i = 0; i < 3; ++i) {
    r = AddGridRow(g);
    s.SetText(1, r, kAmountRows[i]);
    SetWithLoaded(s, 2, r, *amounts[i]);
    // Fare and equivalent are a currency and an amount; the rate of exchange is no amount.
    if (i < 2) s.At(2, r).amount = AmountForm::Currency;
    if (i == 0) {
      s.SetText(4, r, "TAXES");
      s.At(4, r).align = HAlign::Right;
      Shade(s, 4, 4, r, kLabel);
    }
    for (int c = 5; c <= 11; ++c) {
      s.At(c, r).amount = AmountForm::TaxItem;
      size_t slot = static_cast<size_t>(i * 7 + c - 5);
      if (slot < d.taxes.size() && slot < static_cast<size_t>(kTaxSlots)) SetWithLoaded(s, c, r, d.taxes[slot]);
    }
  }

  r = AddGridRow(g);
  s.SetText(1, r, "FARE CALCULATION");
  SetWithLoaded(s, 2, r, d.fareCalc);
  s.AddSpan(2, r, 10, 1);
  r = AddGridRow(g);
  s.SetText(1, r, "ENDORSEMENTS");
  SetWithLoaded(s, 2, r, d.endorsement);
  s.AddSpan(2, r, 10, 1);

  if (d.fareNumber >= 1 && d.fareNumber < static_cast<int>(list.codes.size()))
    AddApplyToRows(list.codes[static_cast<size_t>(d.fareNumber)], digit, list);

  // The labels column.
  for (int row = 2; row <= s.MaxRows(); ++row)
    if (s.At(1, row).back != kShade) Shade(s, 1, 1, row, kLabel);
}

void FrmFF::AddApplyToRows(const std::string& codes, const std::string& ownDigit, const FiledFareList& list) {
  std::vector<std::string> others;
  for (long k = 1; k <= static_cast<long>(codes.size()); k += 2) {
    std::string digit = Mid(codes, k + 1, 1);
    if (digit == ownDigit || digit.empty() || !IsDigit(digit[0])) continue;
    others.push_back(list.names[static_cast<size_t>(digit[0] - '0')]);
  }
  if (others.empty()) return;
  Grid& g = farFF.grid;
  Sheet& s = g.S();
  int r = AddGridRow(g);
  s.SetType(1, r, CellType::Button);
  s.SetText(1, r, "APPLY TO");
  for (size_t i = 0; i < others.size(); ++i) {
    if (i > 0 && i % kBoxesPerRow == 0) r = AddGridRow(g);
    int col = 2 + static_cast<int>(i % kBoxesPerRow);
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
    g.SetAddressedSheet(k);
    Sheet& s = g.S();
    s.visible = s.Text(12, 0) == tag;
    if (s.visible && first == 0) first = k;
  }
  if (first > 0) {
    g.SetActiveSheet(first);
    g.SetAddressedSheet(first);
  }
}

void FrmFF::farFF_SheetChanged(int, int newSheet) { farFF.grid.SetAddressedSheet(newSheet); }

}  // namespace kf
