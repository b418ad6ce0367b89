#include "exchange/fare_building.h"

#include "booking/fare_update.h"
#include "common/text.h"
#include "exchange/frmexch.h"
#include "exchange/taxes.h"
#include "host/settings.h"

namespace kf {

namespace {

// The column 1 label of a row, as the sheet's rows are named.
std::string RowLabel(const Sheet& sheet, int row) { return Trim(sheet.Text(1, row)); }

// A visible cell against its loaded value, nine columns to the right.
bool Changed(const Sheet& sheet, int col, int row) { return sheet.Text(col, row) != sheet.Text(col + 9, row); }

}  // namespace

ExchangeSheetEntries BuildExchangeSheetEntries(const Sheet& sheet, const std::string& separator,
                                               char decimalSeparator) {
  ExchangeSheetEntries out;
  // A changed currency-and-amount cell as the entry writes it ("USD" kept, "." as the point).
  auto amount = [&](int col, int row) {
    const std::string typed = sheet.Text(col, row);
    std::optional<std::string> a = EntryAmountCell(typed, sheet.Text(col + 9, row), 3, decimalSeparator);
    if (a) return *a;
    if (out.badAmount.empty()) out.badAmount = "\"" + typed + "\"";
    return typed;
  };
  FareUpdateChanges changes;

  // Segment rows: from the first row that is not hidden down to the fare calculation row.
  int first = 1;
  while (first <= sheet.MaxRows() && sheet.RowHidden(first)) ++first;
  for (int r = first; r <= sheet.MaxRows() && RowLabel(sheet, r) != "FARE CALCULATION"; ++r) {
    const long seg = ValInt(sheet.Text(29, r));
    if (Changed(sheet, 6, r)) changes.items.push_back(FareBasisItem(seg, sheet.Text(6, r)));
    if (Changed(sheet, 7, r)) changes.items.push_back(NvbItem(seg, sheet.Text(7, r)));
    if (Changed(sheet, 8, r)) changes.items.push_back(NvaItem(seg, sheet.Text(8, r)));
    if (Changed(sheet, 9, r)) changes.items.push_back(BaggageItem(seg, sheet.Text(9, r)));
  }

  // Fare calculation, the tax slots the stored fare was loaded with, rate of exchange.
  int newTaxCells = 0;
  for (int r = 1; r <= sheet.MaxRows(); ++r) {
    const std::string label = RowLabel(sheet, r);
    if (label == "FARE CALCULATION") {
      if (sheet.Text(2, r) != sheet.Text(11, r)) changes.items.push_back(FareCalcItem(sheet.Text(2, r)));
    } else if (label == "NEW TAXES") {
      for (int c = 11; c <= 18; ++c)
        if (!sheet.Text(c, r).empty()) ++newTaxCells;
    } else if (label == "OLD AMOUNT") {
      if (Changed(sheet, 9, r)) changes.items.push_back(RoeItem(sheet.Text(9, r)));
    }
  }

  const CollectableTaxes taxes = CollectableTaxesOf(sheet);

  // Fare amounts, endorsement, and the per-segment charges.
  PfcZpLists charges;
  std::string endorsement, loadedEndorsement;
  for (int r = 1; r <= sheet.MaxRows(); ++r) {
    const std::string label = RowLabel(sheet, r);
    if (label == "NEW AMOUNT") {
      if (Changed(sheet, 3, r)) changes.items.push_back(FareItem(amount(3, r)));
      if (Changed(sheet, 5, r)) changes.items.push_back(EquivItem(amount(5, r)));
    } else if (label == "ADC") {
      endorsement = sheet.Text(4, r);
      loadedEndorsement = sheet.Text(13, r);
    } else if (Val(Left(sheet.Text(1, r), 3)) > Decimal(0)) {
      charges.AddSegment(sheet.Text(3, r), WithPoint(sheet.Text(4, r), decimalSeparator));
    }
  }
  if (endorsement != loadedEndorsement) changes.endorsement = endorsement;

  // The tax slots are always emptied and written again with the taxes still to collect.
  // An update entry without any item is not sent.
  std::vector<std::string> emptySlots;
  for (int k = 1; k <= newTaxCells; ++k) emptySlots.push_back(EmptyTaxSlotItem(k));
  if (!emptySlots.empty()) changes.extraEntries.push_back(JoinItems(emptySlots, separator));
  std::vector<std::string> slots;
  int k = 0;
  bool xfCollected = false, zpCollected = false;
  for (const std::string& item : taxes.items) {
    slots.push_back(TaxSlotItem(++k, item));
    const std::string code = Left(item, 2);
    if (code == "XF") {
      out.xfTax = Val(Mid(item, 3));
      xfCollected = true;
    }
    if (code == "ZP") {
      out.zpTax = Val(Mid(item, 3));
      zpCollected = true;
    }
  }
  if (!slots.empty()) changes.extraEntries.push_back(JoinItems(slots, separator));

  // A charge the old ticket already paid in full is not collected again, so it has nothing
  // to break down: its list goes out empty (and its check compares nothing with nothing).
  changes.pfcList = xfCollected ? charges.pfcList : std::string();
  changes.zpList = zpCollected ? charges.zpList : std::string();
  out.pfcSum = xfCollected ? charges.pfcSum : Decimal();
  out.zpSum = zpCollected ? charges.zpSum : Decimal();
  out.entries = ComposeFareUpdateEntries(ExchangeDisplayEntry(sheet.Text(10, 1)), changes, separator);
  return out;
}

void ExchangeFareBuilding(FrmExch& w) {
  Context& ctx = w.ctx();
  Grid& grid = w.farTicket.grid;
  const std::string separator = SeparatorCharacter(ctx.host);

  // A new fare amount needs its tour code, on every sheet, before anything is sent.
  for (int s = 1; s <= grid.SheetCount(); ++s) {
    const Sheet& sheet = grid.sheet(s);
    for (int r = 1; r <= sheet.MaxRows(); ++r) {
      if (RowLabel(sheet, r) != "NEW AMOUNT") continue;
      if (Val(sheet.Text(7, r)) > Decimal(0) && sheet.Text(9, r).empty()) {
        ctx.desktop.MsgBox("Tour code should not be empty", mb::kRetryCancelCritical, "Kelm Exchange");
        return;
      }
    }
  }

  std::vector<std::string> saved;
  // Every amount is checked before anything goes out, so a bad cell never leaves the fares half done.
  for (int s = 1; s <= grid.SheetCount(); ++s) {
    const ExchangeSheetEntries sheet = BuildExchangeSheetEntries(grid.sheet(s), separator, ctx.env.decimalSeparator);
    if (sheet.badAmount.empty()) continue;
    ctx.desktop.MsgBox(
        "The amount " + sheet.badAmount + " on " + grid.sheet(s).name + " is not a plain number. Nothing was sent.",
        mb::kCritical, "Kelm Exchange");
    return;
  }

  ActionScope history(ctx, "frmexch", "fare building");
  for (int s = 1; s <= grid.SheetCount(); ++s) {
    const ExchangeSheetEntries sheet = BuildExchangeSheetEntries(grid.sheet(s), separator, ctx.env.decimalSeparator);
    if (!HasUpdateEntry(sheet.entries)) continue;
    if (!CheckPfcTotal(ctx.desktop, sheet.xfTax, sheet.pfcSum, FareUpdateSender::Exchange)) return;
    if (!CheckZpTotal(ctx.desktop, sheet.zpTax, sheet.zpSum, FareUpdateSender::Exchange)) return;
    history.Sheet(ChangedFields(grid.sheet(s), 9, 9, 0));
    const FareUpdateResult sent = SendFareUpdateEntries(ctx, sheet.entries, w.Text1, FareUpdateSender::Exchange);
    if (!sent.ok) {
      history.Stopped(sent.answer, sent.failedEntry);
      // After a part went through: which fares reached the host and which did not.
      if (!saved.empty()) {
        std::string text = "Saved:";
        for (const std::string& n : saved) text += CR + "  " + n;
        text += CR + "Not saved:";
        for (int later = s; later <= grid.SheetCount(); ++later) text += CR + "  " + grid.sheet(later).name;
        ctx.desktop.MsgBox(text, mb::kExclamation, "Fares partly saved");
      }
      // The exchange stops on the error: its log is saved, as for any other stop.
      w.cmdlog_Click();
      return;
    }
    saved.push_back(grid.sheet(s).name);
  }

  history.Done();
  w.cmdEXC.enabled = true;
  w.CmdCalc.enabled = false;
  w.cmdEXC_Click();
}

}  // namespace kf
