#include "exchange/frmexch.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "booking/stored_fare_detail.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/number.h"
#include "common/text.h"
#include "exchange/fare_building.h"
#include "exchange/old_ticket.h"
#include "exchange/sheet.h"
#include "fareops/exchange_booking.h"
#include "forms/host_calls.h"
#include "host/entry.h"
#include "host/xmlrequest.h"

namespace kf {

namespace {
// Layout in twips. The passenger grid's home and the fare sheet grid's parking place below
// the passenger layout; the passenger grid is moved far aside in the sheet layout.
constexpr int kWindowWidth = 12300;
constexpr int kInnerWidth = kWindowWidth - 2 * 120;
constexpr int kMargin = 120;
constexpr int kGridTop = 615;
constexpr int kSheetParkTop = 4440;
constexpr int kAsideLeft = 30000;
constexpr const char* kTitle = "Kelm Exchange";

void SetHeader(Sheet& s, int col, const std::string& title, double width) {
  s.SetText(col, 0, title);
  s.At(col, 0).align = HAlign::Center;
  s.SetColWidth(col, width);
}
}  // namespace

std::string CommissionModifier(const std::string& shown, const std::string& stored) {
  if (Val(stored) < Decimal(0)) return "Z" + shown + "/";
  if (shown == stored) return {};
  return "Z@" + shown + "/";
}

FrmExch::FrmExch(Context& ctx)
    : Form(ctx, "frmexch", "Kelm Exchange"),
      far(Add<GridControl>("far")),
      itifar(Add<GridControl>("itifar")),
      farTicket(Add<GridControl>("farTicket")),
      Text1(Add<TextBox>("Text1")),
      Label1(Add<Label>("Label1")),
      Lbltop(Add<Label>("Lbltop")),
      Frame1(Add<Frame>("Frame1")),
      chkALL(Add<CheckBox>("chkALL")),
      chkEndor(Add<CheckBox>("chkEndor")),
      chkFC(Add<CheckBox>("chkFC")),
      chkBAG(Add<CheckBox>("chkBAG")),
      chkNVA(Add<CheckBox>("chkNVA")),
      chkNVB(Add<CheckBox>("chkNVB")),
      chkFB(Add<CheckBox>("chkFB")),
      CmdRET(Add<Button>("CmdRET")),
      CmdCalc(Add<Button>("CmdCalc")),
      cmdEXC(Add<Button>("cmdEXC")),
      cmdSOver(Add<Button>("cmdSOver")),
      cmdlog(Add<Button>("cmdlog")),
      Command2(Add<Button>("Command2")),
      chkPreview(Add<CheckBox>("chkPreview")),
      txtPreview(Add<TextBox>("txtPreview")) {
  geo = {0, 0, kWindowWidth, kPassengerLayoutHeight};
  // The itinerary takes the room the agent adds in the passenger layout, the fare sheets in
  // the sheet layout.
  growControl = "itifar";

  // Command row.
  struct ButtonSpec {
    Button& b;
    const char* caption;
    int left;
  };
  for (const ButtonSpec& item : {ButtonSpec{CmdRET, "Retrieve ", kMargin}, ButtonSpec{CmdCalc, "Exchange", 1455},
                                 ButtonSpec{cmdSOver, "Start Over", 2790}, ButtonSpec{cmdlog, "Save log", 4125},
                                 ButtonSpec{Command2, "Help", 5460}, ButtonSpec{cmdEXC, "Exchange", 6795}}) {
    item.b.caption = item.caption;
    item.b.geo = {item.left, 120, 1215, 375};
  }
  CmdCalc.enabled = false;
  cmdEXC.enabled = false;
  cmdEXC.visible = false;
  cmdSOver.enabled = false;
  // Help is offered when the user guide is installed, which it opens.
  Command2.visible = !ctx.env.helpFile.empty();

  Label1.geo = {9780, 165, 2400, 285};
  Label1.bold = true;
  Lbltop.visible = false;
  Lbltop.geo = {9780, 450, 1200, 255};

  // Passenger list.
  far.geo = {kMargin, kGridTop, 7800, 2175};
  {
    Sheet& s = far.grid.sheet(1);
    using namespace farcol;
    s.SetMaxCols(kCount);
    SetHeader(s, kName, "Passenger", 22);
    SetHeader(s, kFare, "FF", 5);
    SetHeader(s, kTicket, "Ticket number", 15);
    SetHeader(s, kCommission, "Comm %", 7);
    SetHeader(s, kSelect, "Select", 6);
    SetHeader(s, kPassenger, "Pax", 4);
    SetHeader(s, kStoredCommission, "Stored comm", 6);
    s.SetColHidden(kPassenger, true);
    s.SetColHidden(kStoredCommission, true);
  }

  // Options.
  Frame1.caption = "Get following information from old ticket";
  Frame1.geo = {8040, kGridTop, 4140, 2175};
  struct CheckSpec {
    CheckBox& c;
    const char* caption;
    int left, top;
  };
  // Window coordinates, inside the frame: two columns of check boxes.
  const int col1 = Frame1.geo.left + 240, col2 = Frame1.geo.left + 2040, top = Frame1.geo.top + 360;
  for (const CheckSpec& item :
       {CheckSpec{chkALL, "ALL", col1, top}, CheckSpec{chkFB, "FB", col1, top + 420},
        CheckSpec{chkBAG, "BAG", col1, top + 840}, CheckSpec{chkFC, "FC", col2, top + 420},
        CheckSpec{chkEndor, "ENDOR", col2, top + 840}, CheckSpec{chkNVB, "NVB", col1, top + 1260},
        CheckSpec{chkNVA, "NVA", col2, top + 1260}}) {
    item.c.caption = item.caption;
    item.c.geo = {item.left, item.top, 1455, 300};
    item.c.container = "Frame1";
  }
  chkNVA.visible = false;
  chkNVB.visible = false;

  // Itinerary list.
  itifar.geo = {kMargin, 2910, kInnerWidth, 2040};
  {
    Sheet& s = itifar.grid.sheet(1);
    s.SetMaxCols(iti::kCount);
    SetHeader(s, iti::kFlight, "Flight", 9);
    SetHeader(s, iti::kDate, "Date", 9);
    SetHeader(s, iti::kRoute, "Route", 11);
    SetHeader(s, iti::kHostDate, "Host date", 10);
    SetHeader(s, iti::kClass, "Class", 6);
    SetHeader(s, iti::kFlown, "Flown", 6);
  }

  // Fare sheets: parked and hidden until Retrieve.
  farTicket.geo = {kMargin, kSheetParkTop, kInnerWidth, 4620};
  farTicket.visible = false;

  // Log: read, copied and saved, never typed into.
  Text1.multiLine = true;
  Text1.locked = true;
  Text1.geo = {kMargin, 5355, kInnerWidth, 1515};
  chkPreview.caption = "Show entries";
  chkPreview.geo = {8100, 150, 1560, 300};
  txtPreview.multiLine = true;
  txtPreview.locked = true;
  txtPreview.showEnd = false;  // read from its first sheet
  txtPreview.visible = false;
  txtPreview.fontName = "Courier New";
  txtPreview.geo = Text1.geo;

  chkALL.onClick = [this] { chkALL_Click(); };
  cmdSOver.onClick = [this] {
    cmdSOver_Click();
    RefreshPreview();
  };
  cmdlog.onClick = [this] {
    cmdlog_Click();
    ctx_.desktop.LogSaved(LogFilePath());
  };
  Command2.onClick = [this] { Command2_Click(); };
  CmdRET.onClick = [this] {
    CmdRET_Click();
    RefreshPreview();
  };
  CmdCalc.onClick = [this] {
    CmdCalc_Click();
    RefreshPreview();
  };
  cmdEXC.onClick = [this] {
    cmdEXC_Click();
    RefreshPreview();
  };
  farTicket.grid.onChange = [this](int col, int row) {
    farTicket_Change(col, row);
    RefreshPreview();
  };
  farTicket.grid.onButtonClicked = [this](int col, int row) {
    farTicket_ButtonClicked(col, row);
    RefreshPreview();
  };
  chkPreview.onClick = [this] { chkPreview_Click(); };
  farTicket.grid.onSheetChanged = [this](int oldSheet, int newSheet) { farTicket_SheetChanged(oldSheet, newSheet); };
  // The detail line names a sheet's cells as the fare history does, with their loaded values.
  farTicket.grid.describe = [this](const Sheet& s, int col, int row) {
    Grid::CellInfo info;
    const FieldLayout& layout = exch::ExchangeFieldLayout();
    const std::string key = col <= exch::kVisibleCols ? layout.rowKey(s, row) : std::string();
    if (key.empty() || s.At(exch::kApplyButtonCol, row).type == CellType::Button) return info;
    info.name = layout.fieldName(s, col, row, key);
    const exch::SheetField* field =
        info.name.empty() ? nullptr : exch::ModelField(SheetModel(farTicket.grid.ActiveSheet()), col, row);
    if (field)
      info.loaded = field->loaded;
    else if (StartsWith(key, "seg "))
      info.name = Trim(s.Text(col == 2 ? 1 : col, 0)) + ", " + key;
    return info;
  };
  // An enlarged window widens the fare calculation (from column 2), the passengers under APPLY TO
  // (from column 2) and the XF/ZP charges first.
  farTicket.grid.growColumns = {exch::kFareCalc.visible, exch::kCharges.visible};
  far.grid.growColumns = {farcol::kName};
}

void FrmExch::Form_Load() {
  // Every step runs; the last run-time fault is reported at the end.
  std::optional<RuntimeError> fault;
  auto step = [&](const std::function<void()>& f) {
    try {
      f();
    } catch (const RuntimeError& e) {
      fault = e;
    } catch (const std::exception& e) {
      fault = RuntimeError(5, e.what());
    }
  };
  step([&] {
    far.grid.sheet(1).SetMaxCols(farcol::kCount);
    farTicket.grid.SetSheetCount(1);
  });
  step([&] { LoadExchangeBooking(ctx_, far.grid, itifar.grid, Label1); });
  step([&] { helpFile = ctx_.env.helpFile; });
  step([&] {
    Lbltop.caption = NumText(Decimal(geo.top));
    loadedTopText_ = Lbltop.caption;
  });
  if (fault) ReportRuntimeError(ctx_.desktop, fault->number(), fault->source(), fault->description(), mb::kOk, true);
}

void FrmExch::chkALL_Click() {
  const int v = chkALL.value == 0 ? 0 : 1;
  chkBAG.SetValue(v);
  chkEndor.SetValue(v);
  chkFB.SetValue(v);
  chkFC.SetValue(v);
  // ALL never selects the validity dates.
  chkNVA.SetValue(0);
  chkNVB.SetValue(0);
}

void FrmExch::cmdSOver_Click() {
  far.visible = true;
  far.geo.left = kMargin;
  itifar.visible = true;
  farTicket.geo.top = kSheetParkTop;
  farTicket.visible = false;
  CmdCalc.enabled = false;
  cmdEXC.enabled = false;
  CmdRET.enabled = true;
  cmdSOver.enabled = false;
  for (Control* c : std::initializer_list<Control*>{&Frame1, &chkBAG, &chkEndor, &chkFB, &chkFC, &chkALL})
    c->visible = true;
  chkNVA.visible = false;
  chkNVB.visible = false;
  // Back where the window stood before the sheet layout moved it, with the top stored at
  // load, so that the next Retrieve places the window as the first one did; a window the agent
  // moved meanwhile stays where the agent put it.
  if (passengerLayoutTopKnown_) {
    if (geo.top == sheetLayoutTop_) geo.top = passengerLayoutTop_;
    Lbltop.caption = loadedTopText_;
  } else {
    geo.top = static_cast<int>(ValInt(Lbltop.caption));
  }
  geo.height = kPassengerLayoutHeight;
  growControl = "itifar";
}

void FrmExch::ShowSheetLayout() {
  Grid& g = farTicket.grid;
  g.SetActiveSheet(1);
  g.SetAddressedSheet(1);
  passengerLayoutTop_ = geo.top;
  passengerLayoutTopKnown_ = true;
  if (Val(Lbltop.caption).IsZero())
    geo.top = geo.top - static_cast<int>(std::lround((kSheetLayoutHeight - geo.height) / 2.0));
  Lbltop.caption = NumText(Decimal(geo.top));
  sheetLayoutTop_ = geo.top;
  geo.height = kSheetLayoutHeight;
  growControl = "farTicket";
  far.geo.left = kAsideLeft;
  far.visible = false;
  itifar.visible = false;
  farTicket.geo.top = far.geo.top;
  farTicket.visible = true;
  CmdCalc.enabled = true;
  cmdEXC.enabled = false;
  CmdRET.enabled = false;
  cmdSOver.enabled = true;
  for (Control* c :
       std::initializer_list<Control*>{&Frame1, &chkALL, &chkEndor, &chkFC, &chkBAG, &chkNVA, &chkNVB, &chkFB})
    c->visible = false;
}

std::string FrmExch::LogFilePath() const { return JoinPath(ctx_.env.logFolder, "exchange.log"); }

void FrmExch::cmdlog_Click() { WriteFileAtomic(LogFilePath(), Cp1252ToUtf8(Text1.Text() + CRLF)); }

void FrmExch::Command2_Click() {
  // The same texts as F1 gives in any window.
  std::error_code ec;
  if (helpFile.empty() || !std::filesystem::is_regular_file(helpFile, ec)) {
    ctx_.desktop.MsgBox("The user guide was not found at " + helpFile + ".", mb::kExclamation, "Kelm Fare help");
    return;
  }
  if (!ctx_.desktop.OpenDocument(helpFile))
    ctx_.desktop.MsgBox("The user guide " + helpFile + " could not be opened.", mb::kExclamation, "Kelm Fare help");
}

void FrmExch::CmdRET_Click() {
  const Sheet& pax = far.grid.sheet(1);
  std::vector<int> selected;
  for (int r = 1; r <= pax.MaxRows(); ++r) {
    if (pax.Text(farcol::kSelect, r) != "1") continue;
    if (pax.Text(farcol::kTicket, r).empty()) {
      ctx_.desktop.MsgBox("Please input ticket number", mb::kCritical, kTitle);
      return;
    }
    selected.push_back(r);
  }
  if (selected.empty()) {
    ctx_.desktop.MsgBox("Nothing selected, please check again", mb::kCritical, kTitle);
    return;
  }

  Grid& g = farTicket.grid;
  g.SetSheetCount(static_cast<int>(selected.size()));
  sheetPassengers_.clear();
  earlier_.clear();
  models_.clear();
  auto session = ctx_.host.CreateXmlSession();
  std::string fareLabels;
  int built = 0;
  bool stopped = false;
  for (int r : selected) {
    ++built;
    ctx_.desktop.Progress(*this, "Ticket " + std::to_string(built) + " of " + std::to_string(selected.size()));
    g.SetAddressedSheet(built);
    const std::string name = "FF" + Trim(pax.Text(farcol::kFare, r)) + ":" + pax.Text(farcol::kName, r);
    exch::SetUpSheet(g, name);
    sheetPassengers_.push_back(pax.Text(farcol::kPassenger, r));
    fareLabels += Left(name, 3);
    const std::string modifier =
        CommissionModifier(pax.Text(farcol::kCommission, r), pax.Text(farcol::kStoredCommission, r));
    exch::LayOutItinerary(g, itifar.grid.sheet(1));
    const exch::OldTicketResult result =
        RetrieveOldTicket(*session, static_cast<int>(ValInt(pax.Text(farcol::kFare, r))), pax.Text(farcol::kTicket, r));
    if (!result.usable) {
      stopped = true;
      break;
    }

    // Every visible value is kept as loaded; then the old ticket's values for the ticked
    // options take the visible cells. Row 1's first hidden cells hold the sheet's own data.
    Sheet& s = g.S();
    for (int row = 1; row <= s.MaxRows(); ++row)
      for (int k = 1; k <= exch::kVisibleCols; ++k) {
        const exch::SheetColumn col = exch::Col(k);
        if (!(row == 1 && k <= exch::kLastOwnDataCol)) s.At(col.loaded, row).text = s.Text(k, row);
        const std::string old = s.Text(col.oldTicket, row);
        if (!old.empty()) s.SetText(k, row, old);
      }
    s.SetText(exch::kColFareNumber, 1, pax.Text(farcol::kFare, r));
    s.SetText(exch::kColTicket, 1, ReplaceAll(pax.Text(farcol::kTicket, r), " ", ""));
    s.SetText(exch::kColCommissionModifier, 1, modifier);
    s.SetText(exch::kColCityPair, 1, result.cityPair);
    exch::ExchangeSheetModel& m = models_[built] = exch::ReadSheetModel(s);
    m.fareNumber = pax.Text(farcol::kFare, r);
    m.ticket = ReplaceAll(pax.Text(farcol::kTicket, r), " ", "");
    m.commissionModifier = modifier;
    m.cityPair = result.cityPair;
    m.passengerName = pax.Text(farcol::kName, r);
  }
  // Sheets of passengers after a ticket that cannot be exchanged are not built: drop them, so
  // no sheet of an earlier Retrieve stays behind.
  g.SetSheetCount(built);
  retrieveStopped_ = stopped;
  models_.erase(models_.upper_bound(built), models_.end());

  // The last row of every sheet: the apply-to row, or an empty hidden row for a single sheet.
  for (int k = 1; k <= built; ++k) {
    g.SetAddressedSheet(k);
    Sheet& s = g.S();
    const int row = AddGridRow(g);
    if (built == 1) {
      s.SetRowHidden(row, true);
      continue;
    }
    s.SetRowHeight(row, 16);
    s.SetType(exch::kApplyButtonCol, row, CellType::Button);
    s.SetText(exch::kApplyButtonCol, row, exch::kApplyToCaption);
    int col = exch::kFirstApplyBoxCol;
    for (size_t i = 0; i + 3 <= fareLabels.size() && col <= exch::kVisibleCols; i += 3) {
      const std::string label = fareLabels.substr(i, 3);
      if (label == Left(s.name, 3)) continue;
      s.SetType(col, row, CellType::CheckBox);
      s.At(col, row).caption = label;
      s.SetValue(col, row, 0);
      ++col;
    }
    for (int c = col; c <= exch::kVisibleCols; ++c) {
      s.SetBack(c, row, kLabel);
      s.SetLocked(c, row, true);
    }
  }

  // A ticket this booking's fare history shows exchanged already: its sheet says so, and
  // Exchange asks before anything is written again.
  if (!stopped && ctx_.actions) {
    const std::vector<EarlierExchange> done = ctx_.actions->ExchangedTickets(ctx_.shared.BookingRecordLocator);
    for (int k = 1; k <= built; ++k) {
      Sheet& s = g.sheet(k);
      for (const EarlierExchange& e : done)
        if (!e.sheet.ticket.empty() && e.sheet.ticket == SheetModel(k).ticket) earlier_[k] = e;
      if (earlier_.count(k)) s.notice = AlreadyExchangedText(earlier_[k]);
    }
  }

  ShowSheetLayout();
  // A sheet whose ticket was refused or could not be read is half built: nothing may be sent
  // from it. Exchange stays disabled until a Retrieve completes (after Start Over).
  if (stopped) CmdCalc.enabled = false;
  // The agent goes on in the first sheet, at its first cell to change.
  focusRequest = farTicket.name;
}

std::string FrmExch::NothingToSendReason() const {
  if (!farTicket.visible) return "Retrieve builds the fare sheets first.";
  if (retrieveStopped_) return "a ticket could not be retrieved for exchange. Start Over, then Retrieve again.";
  if (CmdCalc.enabled) return {};
  if (cmdEXC.enabled) return "the fares are filed, but the ticket modifier stage stopped (see the log).";
  return "this exchange is complete. Start Over to retrieve the tickets again.";
}

std::string FrmExch::SheetPassenger(int sheet) const {
  return sheet >= 1 && sheet <= static_cast<int>(sheetPassengers_.size())
             ? sheetPassengers_[static_cast<size_t>(sheet - 1)]
             : std::string();
}

std::string FrmExch::EarlierExchangeText(const EarlierExchange& e) {
  std::string fare = e.sheet.fare;
  if (!e.sheet.newFare.empty()) fare += (fare.empty() ? "" : ", ") + std::string("new fare ") + e.sheet.newFare;
  return "ticket " + e.sheet.ticket + " on " + Left(ReplaceAll(e.time, "T", " "), 16) +
         (fare.empty() ? "" : " (" + fare + ")");
}

std::string FrmExch::AlreadyExchangedText(const EarlierExchange& e) {
  return "Already exchanged in this booking: " + EarlierExchangeText(e) + ".";
}

exch::OldTicketResult FrmExch::RetrieveOldTicket(HostXmlSession& session, int fareNumber,
                                                 const std::string& ticketNumber) {
  const std::string ticket = ReplaceAll(ticketNumber, " ", "");
  XmlDocument answer;
  RunXmlRequest(session, req::ETicket(ticket), answer);
  const ETicket old = ReadETicket(answer);
  if (!old.hasCoupons) {
    // The host's own text when it gave one, else what was missing.
    std::string text = old.hostText;
    if (text.empty()) text = "The e-ticket request for ticket " + ticket + " gave no ticket coupons";
    ctx_.desktop.MsgBox(text, mb::kCritical, "Error retrieving ticket");
    ctx_.desktop.EndProgram();
  }
  // The ticket display must answer: without it the ticket's coupons were not checked.
  const std::string display = "*TE/" + Left(ticket, 13);
  const std::string shown = SendEntry(ctx_.host, ctx_.env, display, Text1);
  if (AnswerRefused(shown)) {
    ctx_.desktop.MsgBox("The ticket display " + display + " failed: " + AnswerForMessage(shown), mb::kCritical,
                        "Ticket No: " + ticket + " error");
    return {};
  }
  const int first = exch::FirstUsableCoupon(old.coupons, ctx_.env.Today(), ctx_.env.dateOrder);
  if (first < 0) {
    ctx_.desktop.MsgBox("Invalid ticket number or ticket not valid for EXCHANGE", mb::kExclamation,
                        "Ticket No: " + ticket + " error");
    return {};
  }

  // The new fare: the booking with the passenger's stored fare in detail.
  RunXmlRequest(session, req::BookingWithStoredFare(std::to_string(fareNumber)), answer);
  const StoredFareDetailRead read = ReadStoredFareDetail(answer, StoredFareRequest::WithBooking);
  if (read.status == StoredFareStatus::kAnswerFails) StopWithMessage(ctx_.desktop, kNoBookingMessage);
  if (read.status == StoredFareStatus::kNoStoredFare)
    StopWithMessage(ctx_.desktop, "Error retrieving FF" + std::to_string(fareNumber));

  exch::OldTicketOptions options;
  options.fareBasis = chkFB.value == 1;
  options.notValidBefore = chkNVB.value == 1;
  options.notValidAfter = chkNVA.value == 1;
  options.baggage = chkBAG.value == 1;
  options.fareCalc = chkFC.value == 1;
  options.endorsement = chkEndor.value == 1;
  return {true, exch::FillFareSheet(farTicket.grid, old, first, read.detail.bySegment, options)};
}

exch::ExchangeSheetModel& FrmExch::SheetModel(int sheet) {
  auto it = models_.find(sheet);
  // A sheet a stopped Retrieve left half built is read as it stands.
  if (it == models_.end()) it = models_.emplace(sheet, exch::ReadSheetModel(farTicket.grid.sheet(sheet))).first;
  return it->second;
}

void FrmExch::farTicket_Change(int col, int row) {
  Sheet& s = farTicket.grid.S();
  exch::ExchangeSheetModel& m = SheetModel(farTicket.grid.AddressedSheet());
  exch::ApplySheetEdit(m, s, col, row);
  // Taxes and amounts are below the first paid-tax row: the collection follows them.
  if (!m.paidTaxes.rows.empty() && row >= m.paidTaxes.rows.front()) exch::ComputeAdditionalCollection(s, m);
}

void FrmExch::farTicket_ButtonClicked(int col, int row) {
  Grid& g = farTicket.grid;
  const int current = g.AddressedSheet();
  const Sheet& s = g.S();
  if (col != exch::kApplyButtonCol || s.At(col, row).type != CellType::Button) return;
  for (int c = exch::kFirstApplyBoxCol; c <= exch::kVisibleCols; ++c) {
    if (s.At(c, row).type != CellType::CheckBox || s.Value(c, row) != 1) continue;
    const std::string label = s.At(c, row).caption;
    for (int k = 1; k <= g.SheetCount(); ++k) {
      if (k == current) continue;
      Sheet& target = g.sheet(k);
      if (!StartsWith(target.name, label)) continue;
      // Every row but the apply-to row: the visible cells, and the loaded endorsement (on
      // row 1 the gross additional collection). The target's own apply-to row (its last) is
      // never written, even when it has fewer rows.
      exch::ExchangeSheetModel& m = SheetModel(k);
      auto copy = [&](int cc, int r) {
        if (target.Text(cc, r) == s.Text(cc, r)) return;
        target.SetText(cc, r, s.Text(cc, r));
        exch::ApplySheetEdit(m, target, cc, r);
      };
      for (int r = 1; r <= std::min(s.MaxRows(), target.MaxRows()) - 1; ++r) {
        for (int cc = 1; cc <= exch::kVisibleCols; ++cc) copy(cc, r);
        copy(exch::kEndorsement.loaded, r);
      }
    }
    g.SetAddressedSheet(current);
    ctx_.desktop.MsgBox("Changes applied", mb::kInformation, kTitle);
  }
}

void FrmExch::farTicket_SheetChanged(int, int newSheet) { farTicket.grid.SetAddressedSheet(newSheet); }

// Swaps the log for the preview of what Exchange would send, or gives the log back.
void FrmExch::chkPreview_Click() {
  txtPreview.visible = chkPreview.value == 1;
  Text1.visible = !txtPreview.visible;
  RefreshPreview();
}

void FrmExch::RefreshPreview() {
  txtPreview.geo = Text1.geo;
  if (!txtPreview.visible) {
    if (!txtPreview.Text().empty()) txtPreview.SetText("");
    return;
  }
  txtPreview.SetText(ExchangePreviewText(*this));
}

}  // namespace kf
