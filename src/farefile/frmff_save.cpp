// Saving the fare sheets: each changed sheet becomes a filed fare update entry list.
#include <fstream>

#include "booking/fare_update.h"
#include "common/errors.h"
#include "common/text.h"
#include "farefile/frmff.h"
#include "host/settings.h"

namespace kf {

FrmFF::SheetEntries FrmFF::BuildFareUpdateEntries(const std::string& separator) {
  Sheet& s = farFF.grid.S();
  auto label = [&s](int r) { return Trim(s.Text(1, r)); };
  SheetEntries result;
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
        if (cell != s.Text(k + 11, r)) changes.items.push_back(TaxSlotItem(base + k - 4, cell));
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
      if (l == "FARE") changes.items.push_back(FareItem(s.Text(2, r)));
      if (l == "EQUI") changes.items.push_back(EquivItem(s.Text(2, r)));
      if (l == "ROE") changes.items.push_back(RoeItem(s.Text(2, r)));
    } else if (ValInt(s.Text(12, r)) > 0) {
      current.AddSegment(s.Text(3, r), s.Text(4, r));
      loaded.AddSegment(s.Text(3, r), s.Text(15, r));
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
  for (int k = 1; k <= g.SheetCount(); ++k) {
    g.SetAddressedSheet(k);
    SheetEntries e = BuildFareUpdateEntries(separator);
    if (e.entries.empty()) continue;
    if (e.fromChanges && !CheckPfcTotal(ctx_.desktop, e.xfTax, e.pfcSum, FareUpdateSender::FareModify)) return;
    FareUpdateResult r = SendFareUpdateEntries(ctx_, e.entries, Text1, FareUpdateSender::FareModify);
    answered = true;
    answer = r.answer;
    if (!r.ok) {
      cmdlog_Click();
      return;
    }
  }
  if (answered) ctx_.desktop.MsgBox(ReplaceAll(answer, ">FBF", ""), mb::kOk, "Changes saved");
  ctx_.desktop.EndProgram();
}

void FrmFF::cmdlog_Click() {
  std::string path = JoinPath(ctx_.env.workingDirectory, "kelmfare.log");
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) throw RuntimeError(err::kFile, "Path/File access error");
  out << Text1.Text() << CRLF;
  if (!out) throw RuntimeError(err::kFile, "Path/File access error");
}

}  // namespace kf
