// Saving the fare sheets: each changed sheet becomes a filed fare update entry list.
#include "booking/fare_update.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/text.h"
#include "farefile/frmff.h"
#include "host/settings.h"

namespace kf {

namespace {
// The length of the currency letters an amount cell begins with (at most three).
long CurrencyLength(const std::string& cell) {
  long n = 0;
  while (n < 3 && n < static_cast<long>(cell.size()) && IsUpperAZ(cell[static_cast<size_t>(n)])) ++n;
  return n;
}
}  // namespace

FrmFF::SheetEntries FrmFF::BuildFareUpdateEntries(const std::string& separator, char decimalSeparator) {
  Sheet& s = farFF.grid.S();
  auto label = [&s](int r) { return Trim(s.Text(1, r)); };
  SheetEntries result;
  // A changed amount as the entry writes it; a cell that is no plain number is noted.
  auto amount = [&](int col, int row, long prefix) {
    const std::string typed = s.Text(col, row);
    std::optional<std::string> a = EntryAmountCell(typed, s.Text(col + 11, row), prefix, decimalSeparator);
    if (a) return *a;
    if (result.badAmount.empty()) result.badAmount = label(row) + " \"" + typed + "\"";
    return typed;
  };
  FareUpdateChanges changes;

  // Segment items, down to the FARE row.
  for (int r = 2; r <= s.MaxRows() && label(r) != "FARE"; ++r) {
    long seg = ValInt(s.Text(12, r));
    if (s.Value(6, r) != s.Value(17, r)) changes.items.push_back(ConnectionItem(seg, s.Value(6, r) == 1));
    auto basis = [&s, r](int col) {
      std::string designator = s.Text(col + 1, r);
      return s.Text(col, r) + (designator.empty() ? std::string() : "/" + designator);
    };
    std::string fareBasis = basis(7);
    if (fareBasis != basis(18)) changes.items.push_back(FareBasisItem(seg, fareBasis));
    if (s.Text(9, r) != s.Text(20, r)) changes.items.push_back(NvbItem(seg, s.Text(9, r)));
    if (s.Text(10, r) != s.Text(21, r)) changes.items.push_back(NvaItem(seg, s.Text(10, r)));
    if (s.Text(11, r) != s.Text(22, r)) changes.items.push_back(BaggageItem(seg, s.Text(11, r)));
  }

  // Fare calculation and tax slots.
  for (int r = 2; r <= s.MaxRows(); ++r) {
    std::string l = label(r);
    if (l == "FARE CALCULATION") {
      if (s.Text(2, r) != s.Text(13, r)) changes.items.push_back(FareCalcItem(s.Text(2, r)));
    } else if (l == "FARE" || l == "EQUI" || l == "ROE") {
      int base = l == "FARE" ? 0 : l == "EQUI" ? 7 : 14;
      for (int k = 5; k <= 11; ++k) {
        std::string cell = s.Text(k, r);
        if (cell != s.Text(k + 11, r)) {
          cell = amount(k, r, 2);
          changes.items.push_back(TaxSlotItem(base + k - 4, cell));
        }
        if (StartsWith(cell, "XF")) result.xfTax = Val(Mid(cell, 3));
      }
    }
  }

  // Amounts, PFC and ZP lists, endorsement.
  PfcZpLists current, loaded;
  std::optional<std::string> endorsement;
  for (int r = 2; r <= s.MaxRows(); ++r) {
    std::string l = label(r);
    if (l == "FARE" || l == "EQUI" || l == "ROE") {
      if (s.Text(2, r) == s.Text(13, r)) continue;
      if (l == "FARE") changes.items.push_back(FareItem(amount(2, r, CurrencyLength(s.Text(2, r)))));
      if (l == "EQUI") changes.items.push_back(EquivItem(amount(2, r, CurrencyLength(s.Text(2, r)))));
      if (l == "ROE") changes.items.push_back(RoeItem(amount(2, r, 0)));
    } else if (ValInt(s.Text(12, r)) > 0) {
      current.AddSegment(s.Text(3, r), WithPoint(s.Text(4, r), decimalSeparator));
      loaded.AddSegment(s.Text(3, r), WithPoint(s.Text(15, r), decimalSeparator));
    } else if (l == "ENDORSEMENTS") {
      if (s.Text(2, r) != s.Text(13, r)) endorsement = s.Text(2, r);
    }
  }
  result.pfcSum = current.pfcSum;

  bool pfcChanged = current.pfcList != loaded.pfcList;
  bool zpChanged = current.zpList != loaded.zpList;
  std::string display = ModifyDisplayEntry(Mid(s.Text(12, 0), 3), Mid(s.Text(1, 1), 3, 1));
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

void FrmFF::CmdSave_Click() {
  std::string separator = SeparatorCharacter(ctx_.host);
  Grid& g = farFF.grid;
  // When the save stops, the agent goes on with the sheet on show.
  struct Readdress {
    Grid& g;
    ~Readdress() { g.SetAddressedSheet(g.ActiveSheet()); }
  } readdress{g};
  bool answered = false;
  std::string answer;
  std::vector<std::string> saved;
  auto sheetName = [&g](int k) { return g.sheet(k).Text(12, 0) + " " + g.sheet(k).name; };
  const char decimalSeparator = ctx_.env.decimalSeparator;
  // Every amount is checked before anything goes out, so a bad cell never leaves a save half done.
  for (int k = 1; k <= g.SheetCount(); ++k) {
    g.SetAddressedSheet(k);
    SheetEntries e = BuildFareUpdateEntries(separator, decimalSeparator);
    if (e.entries.empty() || e.badAmount.empty()) continue;
    ctx_.desktop.MsgBox(
        "The amount in " + e.badAmount + " of " + sheetName(k) + " is not a plain number. Nothing was saved.",
        mb::kCritical, "Kelm Fare");
    return;
  }
  ActionScope history(ctx_, "FrmFF", "save");
  for (int k = 1; k <= g.SheetCount(); ++k) {
    g.SetAddressedSheet(k);
    SheetEntries e = BuildFareUpdateEntries(separator, decimalSeparator);
    if (e.entries.empty()) continue;
    if (e.fromChanges && !CheckPfcTotal(ctx_.desktop, e.xfTax, e.pfcSum, FareUpdateSender::FareModify)) return;
    history.Sheet(ChangedFields(g.S(), 11, 11, 12));
    FareUpdateResult r = SendFareUpdateEntries(ctx_, e.entries, Text1, FareUpdateSender::FareModify);
    answered = true;
    answer = r.answer;
    if (!r.ok) {
      history.Stopped(r.answer, r.failedEntry);
      // After a part of the save went through: which fares reached the host and which did not.
      std::vector<std::string> notSaved{sheetName(k)};
      for (int later = k + 1; later <= g.SheetCount(); ++later) {
        g.SetAddressedSheet(later);
        if (!BuildFareUpdateEntries(separator, decimalSeparator).entries.empty()) notSaved.push_back(sheetName(later));
      }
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
