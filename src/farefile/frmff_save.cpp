// Saving the fare sheets: each changed sheet becomes a filed fare update entry list.
#include <algorithm>
#include <string_view>
#include <vector>

#include "booking/fare_update.h"
#include "booking/filed_fare_sheet.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/text.h"
#include "farefile/frmff.h"
#include "fareops/fare_update_send.h"
#include "forms/entry_preview.h"
#include "forms/host_calls.h"
#include "host/settings.h"

namespace kf {

using namespace ffsheet;

namespace {
// The length of the currency letters an amount cell begins with (at most three).
std::string_view TrimmedView(const std::string& text) {
  std::string_view v(text);
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return v;
}

long CurrencyLength(const std::string& cell) {
  long n = 0;
  while (n < 3 && n < static_cast<long>(cell.size()) && IsUpperAZ(cell[static_cast<size_t>(n)])) ++n;
  return n;
}

// What one row of a modify-fare sheet gives the save. BuildSheetEntries builds its items and
// SheetDiffersFromLoaded looks for changes by these same roles, so the two read the same cells.
struct RowRoles {
  bool segmentItems = false;  // above the first FARE row: connection, fare basis, dates, baggage
  bool amounts = false;       // a FARE, EQUI or ROE row: its amount and tax slots
  bool fareCalc = false;      // the fare calculation row: its text
  bool endorsement = false;   // the endorsement row: its text
  bool charges = false;       // a segment row: its XF/ZP cell feeds the PFC and ZP lists
};

// The roles of the rows from kFirstBodyRow on (entry r - kFirstBodyRow). Labels are compared
// without their leading and trailing blanks.
std::vector<RowRoles> SaveRowRoles(const Sheet& s) {
  std::vector<RowRoles> roles;
  roles.reserve(static_cast<size_t>(std::max(0, s.MaxRows() - kFirstBodyRow + 1)));
  bool beforeFare = true;
  for (int r = kFirstBodyRow; r <= s.MaxRows(); ++r) {
    const std::string_view l = TrimmedView(s.At(kRowLabel, r).text);
    RowRoles role;
    if (l == kFareLabel) beforeFare = false;
    role.segmentItems = beforeFare;
    role.amounts = l == kFareLabel || l == kEquivLabel || l == kRoeLabel;
    role.fareCalc = l == kFareCalcLabel;
    role.charges = !role.amounts && ValInt(s.At(kSegment, r).text) > 0;
    role.endorsement = !role.amounts && !role.charges && l == kEndorsementLabel;
    roles.push_back(role);
  }
  return roles;
}

// The record of a sheet about to be saved: its fare tag, its passenger and its changed fields.
SheetChanges ModifySheetChanges(const Sheet& s) {
  SheetChanges out = ChangedFields(s, ModifyFieldLayout());
  out.fare = s.Text(kTag, 0);
  out.passenger = Mid(s.Text(kRowLabel, kPassengerRow), 3, 1);
  return out;
}
}  // namespace

// Segment rows by their booking segment and column title ("Fare basis, seg 1"), the amount rows
// by their label, the tax slots by number ("tax slot 8").
const FieldLayout& ModifyFieldLayout() {
  static const FieldLayout layout = [] {
    FieldLayout l;
    l.firstRow = kFirstBodyRow;
    l.lastCol = kLastVisible;
    l.loaded = [](int col, int) { return Loaded(col); };
    l.rowKey = [](const Sheet& s, int row) {
      const long seg = ValInt(s.Text(kSegment, row));
      if (seg > 0) return "seg " + std::to_string(seg);
      const std::string label = Trim(s.Text(kRowLabel, row));
      return label.empty() ? "row " + std::to_string(row) : label;
    };
    l.fieldName = [](const Sheet& s, int col, int row, const std::string& key) -> std::string {
      if (col == kRowLabel) return {};
      if (StartsWith(key, "seg ")) {
        const std::string header = Trim(s.Text(col, 0));
        return (header.empty() ? "column " + std::to_string(col) : header) + ", " + key;
      }
      // A tick box of a row that is neither a segment nor labelled holds no field.
      if (s.At(col, row).type == CellType::CheckBox && StartsWith(key, "row ")) return {};
      if (col == kAmount) return key;
      if ((key == kFareLabel || key == kEquivLabel || key == kRoeLabel) && col >= kFirstTax)
        return "tax slot " + std::to_string((key == kFareLabel ? 0 : key == kEquivLabel ? 7 : 14) + col - 4);
      return key + " column " + std::to_string(col);
    };
    return l;
  }();
  return layout;
}

bool FrmFF::SheetDiffersFromLoaded(const Sheet& s) {
  // Looks at the cells BuildSheetEntries compares, row by row in the same roles, by text: when
  // none of them differs from its loaded copy, the sheet has no entry.
  auto changed = [&s](int col, int row) { return s.At(col, row).text != s.At(Loaded(col), row).text; };
  const std::vector<RowRoles> roles = SaveRowRoles(s);
  for (int r = kFirstBodyRow; r <= s.MaxRows(); ++r) {
    const RowRoles& role = roles[static_cast<size_t>(r - kFirstBodyRow)];
    if (role.segmentItems)
      for (int k : {kConnection, kFareBasis, kDesignator, kNvb, kNva, kBaggage})
        if (changed(k, r)) return true;
    if (role.amounts) {
      if (changed(kAmount, r)) return true;
      for (int k = kFirstTax; k <= kLastTax; ++k)
        if (changed(k, r)) return true;
    }
    if ((role.fareCalc || role.endorsement) && changed(kAmount, r)) return true;
    if (role.charges && changed(kXfZp, r)) return true;
  }
  return false;
}

FrmFF::SheetEntries FrmFF::BuildSheetEntries(const Sheet& s, const std::string& separator, char decimalSeparator) {
  auto text = [&s](int col, int row) -> const std::string& { return s.At(col, row).text; };
  auto changed = [&](int col, int row) { return text(col, row) != text(Loaded(col), row); };
  auto label = [&](int r) { return Trim(text(kRowLabel, r)); };
  SheetEntries result;
  // A changed amount as the entry writes it; a cell that is no plain number is noted.
  auto amount = [&](int col, int row, long prefix) {
    const std::string& typed = text(col, row);
    std::optional<std::string> a = EntryAmountCell(typed, text(Loaded(col), row), prefix, decimalSeparator);
    if (a) return *a;
    if (result.badAmount.empty()) result.badAmount = label(row) + " \"" + typed + "\"";
    return typed;
  };
  FareUpdateChanges changes;
  const std::vector<RowRoles> roles = SaveRowRoles(s);
  auto role = [&roles](int r) -> const RowRoles& { return roles[static_cast<size_t>(r - kFirstBodyRow)]; };

  // Segment items, down to the FARE row.
  for (int r = kFirstBodyRow; r <= s.MaxRows() && role(r).segmentItems; ++r) {
    long seg = ValInt(text(kSegment, r));
    if (s.Value(kConnection, r) != s.Value(Loaded(kConnection), r))
      changes.items.push_back(ConnectionItem(seg, s.Value(kConnection, r) == 1));
    // The fare basis item carries the designator behind a "/" when there is one.
    auto basis = [&](int basisCol, int designatorCol) {
      const std::string& designator = text(designatorCol, r);
      return text(basisCol, r) + (designator.empty() ? std::string() : "/" + designator);
    };
    std::string fareBasis = basis(kFareBasis, kDesignator);
    if (fareBasis != basis(Loaded(kFareBasis), Loaded(kDesignator)))
      changes.items.push_back(FareBasisItem(seg, fareBasis));
    if (changed(kNvb, r)) changes.items.push_back(NvbItem(seg, text(kNvb, r)));
    if (changed(kNva, r)) changes.items.push_back(NvaItem(seg, text(kNva, r)));
    if (changed(kBaggage, r)) changes.items.push_back(BaggageItem(seg, text(kBaggage, r)));
  }

  // Fare calculation and tax slots.
  for (int r = kFirstBodyRow; r <= s.MaxRows(); ++r) {
    if (role(r).fareCalc) {
      if (changed(kAmount, r)) changes.items.push_back(FareCalcItem(text(kAmount, r)));
    } else if (role(r).amounts) {
      const std::string l = label(r);
      int base = l == kFareLabel ? 0 : l == kEquivLabel ? kTaxesPerRow : 2 * kTaxesPerRow;
      for (int k = kFirstTax; k <= kLastTax; ++k) {
        std::string cell = text(k, r);
        if (changed(k, r)) {
          cell = amount(k, r, 2);
          changes.items.push_back(TaxSlotItem(base + k - kFirstTax + 1, cell));
        }
        if (StartsWith(cell, "XF")) result.xfTax = Val(Mid(cell, 3));
      }
    }
  }

  // Amounts, PFC and ZP lists, endorsement.
  PfcZpLists current, loaded;
  std::optional<std::string> endorsement;
  for (int r = kFirstBodyRow; r <= s.MaxRows(); ++r) {
    if (role(r).amounts) {
      if (!changed(kAmount, r)) continue;
      const std::string l = label(r);
      if (l == kFareLabel) changes.items.push_back(FareItem(amount(kAmount, r, CurrencyLength(text(kAmount, r)))));
      if (l == kEquivLabel) changes.items.push_back(EquivItem(amount(kAmount, r, CurrencyLength(text(kAmount, r)))));
      if (l == kRoeLabel) changes.items.push_back(RoeItem(amount(kAmount, r, 0)));
    } else if (role(r).charges) {
      current.AddSegment(text(kDeparture, r), WithPoint(text(kXfZp, r), decimalSeparator));
      loaded.AddSegment(text(kDeparture, r), WithPoint(text(Loaded(kXfZp), r), decimalSeparator));
    } else if (role(r).endorsement) {
      if (changed(kAmount, r)) endorsement = text(kAmount, r);
    }
  }
  result.pfcSum = current.pfcSum;

  bool pfcChanged = current.pfcList != loaded.pfcList;
  bool zpChanged = current.zpList != loaded.zpList;
  // The tag's fare number and the passenger digit of the passenger line.
  std::string display = ModifyDisplayEntry(Mid(text(kTag, 0), 3), Mid(text(kRowLabel, kPassengerRow), 3, 1));
  if (!changes.items.empty() || endorsement || zpChanged) {
    changes.endorsement = endorsement;
    if (pfcChanged) changes.pfcList = current.pfcList;
    if (zpChanged) changes.zpList = current.zpList;
    result.entries = ComposeFareUpdateEntries(display, changes, separator);
    result.fromChanges = true;
  } else if (pfcChanged) {
    result.entries = PfcOnlyEntries(display, current.pfcList);
  }
  return result;
}

FrmFF::SavePlan FrmFF::BuildSaveEntries(const std::string& separator, char decimalSeparator) {
  Grid& g = farFF.grid;
  auto sheetName = [&g](int k) { return g.sheet(k).Text(kTag, 0) + " " + g.sheet(k).name; };
  // The entry lists of the sheets that send anything, in sheet order. A sheet whose cells all
  // equal their loaded copies is passed over without building anything.
  SavePlan plan;
  for (int k = 1; k <= g.SheetCount(); ++k) {
    if (!SheetDiffersFromLoaded(g.sheet(k))) continue;
    SheetEntries e = BuildSheetEntries(g.sheet(k), separator, decimalSeparator);
    if (e.entries.empty()) continue;
    if (!e.badAmount.empty()) {
      plan.sends.clear();
      plan.refusal =
          "The amount in " + e.badAmount + " of " + sheetName(k) + " is not a plain number. Nothing was saved.";
      return plan;
    }
    plan.sends.push_back(SheetSend{k, std::move(e)});
  }
  return plan;
}

farecheck::FareCheckInput FrmFF::FareCheckInputOf(const Sheet& s, char decimalSeparator) {
  auto text = [&s](int col, int row) -> const std::string& { return s.At(col, row).text; };
  farecheck::FareCheckInput in;
  bool segmentRows = true;  // the rows above the first FARE row
  for (int r = kFirstBodyRow; r <= s.MaxRows(); ++r) {
    const std::string l = Trim(text(kRowLabel, r));
    if (l == kFareLabel) segmentRows = false;
    if (segmentRows) {
      if (l == "ARNK")
        in.itinerary.push_back({"", "", true, false});
      else if (!text(kDeparture, r).empty())
        in.itinerary.push_back({text(kDeparture, r), text(kArrival, r), false, false});
    } else if (l == kFareLabel || l == kEquivLabel || l == kRoeLabel) {
      (l == kFareLabel    ? in.baseFare
       : l == kEquivLabel ? in.equivalent
                          : in.rateOfExchange) = WithPoint(text(kAmount, r), decimalSeparator);
      for (int k = kFirstTax; k <= kLastTax; ++k)
        if (!Trim(text(k, r)).empty()) in.taxes.push_back(WithPoint(text(k, r), decimalSeparator));
    } else if (l == kFareCalcLabel) {
      in.fareCalculation = text(kAmount, r);
    }
  }
  return in;
}

farecheck::FareCheckResult FrmFF::CheckSheetFare(int sheet) {
  return farecheck::CheckFare(FareCheckInputOf(farFF.grid.sheet(sheet), ctx_.env.decimalSeparator), ctx_.agency.checks);
}

std::vector<SheetFareCheck> FrmFF::CheckFares(const SavePlan& plan) {
  std::vector<SheetFareCheck> checks;
  for (const SheetSend& send : plan.sends) {
    const Sheet& s = farFF.grid.sheet(send.sheet);
    checks.push_back({s.Text(kTag, 0) + " " + s.name, CheckSheetFare(send.sheet)});
  }
  return checks;
}

void FrmFF::chkPreview_Click() {
  txtPreview.visible = chkPreview.value == 1;
  Text1.visible = !txtPreview.visible;
  RefreshPreview();
}

void FrmFF::RefreshPreview() {
  if (!txtPreview.visible) {
    if (!txtPreview.Text().empty()) txtPreview.SetText("");
    return;
  }
  Grid& g = farFF.grid;
  std::vector<PreviewBlock> blocks;
  try {
    SavePlan plan = BuildSaveEntries(SeparatorCharacter(ctx_.host), ctx_.env.decimalSeparator);
    if (!plan.refusal.empty()) blocks.push_back({"", {}, {plan.refusal}});
    for (const SheetSend& send : plan.sends) {
      PreviewBlock b;
      b.title = g.sheet(send.sheet).Text(kTag, 0) + " " + g.sheet(send.sheet).name;
      b.warnings = FareCheckPreviewLines(CheckSheetFare(send.sheet));
      if (send.e.fromChanges && TaxTotalIncomplete(send.e.xfTax, send.e.pfcSum))
        b.warnings.push_back("INCOMPLETE PFC INFORMATION EXISTS");
      b.entries = send.e.entries;
      blocks.push_back(std::move(b));
    }
  } catch (const RuntimeError& e) {
    blocks.push_back({"", {}, {"The entries cannot be built: " + e.description()}});
  }
  txtPreview.SetText(PreviewText(blocks));
}

void FrmFF::CmdSave_Click() {
  std::string separator = SeparatorCharacter(ctx_.host, Text1);
  Grid& g = farFF.grid;
  // When the save stops, the agent goes on with the sheet on show.
  struct Readdress {
    Grid& g;
    ~Readdress() { g.SetAddressedSheet(g.ActiveSheet()); }
  } readdress{g};
  auto sheetName = [&g](int k) { return g.sheet(k).Text(kTag, 0) + " " + g.sheet(k).name; };
  const char decimalSeparator = ctx_.env.decimalSeparator;

  SavePlan plan = BuildSaveEntries(separator, decimalSeparator);
  // Every amount is checked before anything goes out, so a bad cell never leaves a save half done.
  if (!plan.refusal.empty()) {
    ctx_.desktop.MsgBox(plan.refusal, mb::kCritical, "Kelm Fare");
    return;
  }
  // A fare that does not add up is shown before anything goes out; OK saves it as it is.
  if (!ConfirmFareChecks(ctx_.desktop, CheckFares(plan), "saves")) return;
  const std::vector<SheetSend>& sends = plan.sends;

  bool answered = false;
  std::string answer;
  std::vector<std::string> saved;
  ActionScope history(ctx_, "FrmFF", "save");
  for (size_t i = 0; i < sends.size(); ++i) {
    const int k = sends[i].sheet;
    const SheetEntries& e = sends[i].e;
    g.SetAddressedSheet(k);
    if (e.fromChanges && !CheckPfcTotal(ctx_.desktop, e.xfTax, e.pfcSum, FareUpdateSender::FareModify)) return;
    history.Sheet(ModifySheetChanges(g.sheet(k)));
    FareUpdateResult r = SendFareUpdateEntries(ctx_, e.entries, Text1, FareUpdateSender::FareModify);
    answered = true;
    answer = r.answer;
    if (!r.ok) {
      history.Stopped(r.answer, r.failedEntry);
      // After a part of the save went through: which fares reached the host and which did not.
      std::vector<std::string> notSaved;
      for (size_t later = i; later < sends.size(); ++later) notSaved.push_back(sheetName(sends[later].sheet));
      if (!saved.empty()) {
        std::string text = "Saved:";
        for (const std::string& n : saved) text += CR + "  " + n;
        text += CR + "Not saved:";
        for (const std::string& n : notSaved) text += CR + "  " + n;
        ctx_.desktop.MsgBox(text, mb::kExclamation, "Changes partly saved");
      }
      cmdlog_Click();
      return;
    }
    saved.push_back(sheetName(k));
  }
  history.Done();
  if (answered) ctx_.desktop.MsgBox(ReplaceAll(answer, ">FBF", ""), mb::kOk, "Changes saved");
  ctx_.desktop.EndProgram();
}

void FrmFF::cmdlog_Click() {
  AppendFileAtomic(JoinPath(ctx_.env.workingDirectory, "kelmfare.log"), Text1.Text() + CRLF);
}

}  // namespace kf
