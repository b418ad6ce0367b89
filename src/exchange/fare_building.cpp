#include "exchange/fare_building.h"

#include <algorithm>

#include "booking/fare_update.h"
#include "common/errors.h"
#include "common/text.h"
#include "exchange/frmexch.h"
#include "exchange/sheet.h"
#include "exchange/taxes.h"
#include "forms/entry_preview.h"
#include "forms/fare_check_box.h"
#include "forms/host_calls.h"
#include "host/settings.h"

namespace kf {

using namespace exch;

namespace {

// The label of a row, as the sheet's rows are named.
std::string RowLabel(const Sheet& sheet, int row) { return Trim(sheet.Text(kRowLabel.visible, row)); }

// Whether the agent changed a cell: its visible text against the value it was loaded with.
bool Changed(const Sheet& sheet, const SheetColumn& col, int row) {
  return sheet.Text(col.visible, row) != sheet.Text(col.loaded, row);
}

}  // namespace

ExchangeSheetEntries BuildExchangeSheetEntries(const Sheet& sheet, const std::string& separator,
                                               char decimalSeparator) {
  ExchangeSheetEntries out;
  // A changed currency-and-amount cell as the entry writes it ("USD" kept, "." as the point).
  auto amount = [&](const SheetColumn& col, int row) {
    const std::string typed = sheet.Text(col.visible, row);
    std::optional<std::string> a = EntryAmountCell(typed, sheet.Text(col.loaded, row), 3, decimalSeparator);
    if (a) return *a;
    if (out.badAmount.empty()) out.badAmount = "\"" + typed + "\"";
    return typed;
  };
  FareUpdateChanges changes;

  // Segment rows: from the first row that is not hidden down to the fare calculation row.
  int first = 1;
  while (first <= sheet.MaxRows() && sheet.RowHidden(first)) ++first;
  for (int r = first; r <= sheet.MaxRows() && RowLabel(sheet, r) != kFareCalcLabel; ++r) {
    const long seg = ValInt(sheet.Text(kColSegmentPosition, r));
    if (Changed(sheet, kFareBasis, r)) changes.items.push_back(FareBasisItem(seg, sheet.Text(kFareBasis.visible, r)));
    if (Changed(sheet, kNvb, r)) changes.items.push_back(NvbItem(seg, sheet.Text(kNvb.visible, r)));
    if (Changed(sheet, kNva, r)) changes.items.push_back(NvaItem(seg, sheet.Text(kNva.visible, r)));
    if (Changed(sheet, kBaggage, r)) changes.items.push_back(BaggageItem(seg, sheet.Text(kBaggage.visible, r)));
  }

  // Fare calculation, the tax slots the stored fare was loaded with, rate of exchange.
  int newTaxCells = 0;
  for (int r = 1; r <= sheet.MaxRows(); ++r) {
    const std::string label = RowLabel(sheet, r);
    if (label == kFareCalcLabel) {
      if (Changed(sheet, kFareCalc, r)) changes.items.push_back(FareCalcItem(sheet.Text(kFareCalc.visible, r)));
    } else if (label == kNewTaxesLabel) {
      // The tax slots the stored fare was loaded with.
      for (int c = kFirstTaxCol; c <= kLastTaxCol; ++c)
        if (!sheet.Text(Col(c).loaded, r).empty()) ++newTaxCells;
    } else if (label == kOldAmountLabel) {
      if (Changed(sheet, kRoeOrTourCode, r)) changes.items.push_back(RoeItem(sheet.Text(kRoeOrTourCode.visible, r)));
    }
  }

  const CollectableTaxes taxes = CollectableTaxesOf(sheet);

  // Fare amounts, endorsement, and the per-segment charges.
  PfcZpLists charges;
  std::string endorsement, loadedEndorsement;
  for (int r = 1; r <= sheet.MaxRows(); ++r) {
    const std::string label = RowLabel(sheet, r);
    if (label == kNewAmountLabel) {
      if (Changed(sheet, kBaseFare, r)) changes.items.push_back(FareItem(amount(kBaseFare, r)));
      if (Changed(sheet, kEquivalent, r)) changes.items.push_back(EquivItem(amount(kEquivalent, r)));
    } else if (label == Trim(kAdcLabel)) {
      endorsement = sheet.Text(kEndorsement.visible, r);
      loadedEndorsement = sheet.Text(kEndorsement.loaded, r);
    } else if (Val(Left(sheet.Text(kFlight.visible, r), 3)) > Decimal(0)) {
      // A segment row: its flight text begins with the segment number.
      charges.AddSegment(sheet.Text(kBoard.visible, r), WithPoint(sheet.Text(kCharges.visible, r), decimalSeparator));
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
  out.entries = ComposeFareUpdateEntries(ExchangeDisplayEntry(sheet.Text(kColFareNumber, 1)), changes, separator);
  return out;
}

ExchangePlan BuildExchangePlan(const Grid& grid, const std::string& separator, char decimalSeparator) {
  ExchangePlan plan;
  // A new fare amount needs its tour code, on every sheet, before anything is sent.
  for (int s = 1; s <= grid.SheetCount(); ++s) {
    const Sheet& sheet = grid.sheet(s);
    for (int r = 1; r <= sheet.MaxRows(); ++r) {
      if (RowLabel(sheet, r) != kNewAmountLabel) continue;
      if (Val(sheet.Text(kNetFare.visible, r)) > Decimal(0) && sheet.Text(kRoeOrTourCode.visible, r).empty()) {
        plan.refusal = "Tour code should not be empty";
        plan.refusalCode = mb::kRetryCancelCritical;
        return plan;
      }
    }
  }
  // Every amount is checked before anything goes out, so a bad cell never leaves the fares half done.
  for (int s = 1; s <= grid.SheetCount(); ++s) {
    ExchangeSheetEntries e = BuildExchangeSheetEntries(grid.sheet(s), separator, decimalSeparator);
    if (!e.badAmount.empty()) {
      plan.sends.clear();
      plan.refusal =
          "The amount " + e.badAmount + " on " + grid.sheet(s).name + " is not a plain number. Nothing was sent.";
      plan.refusalCode = mb::kCritical;
      return plan;
    }
    if (HasUpdateEntry(e.entries)) plan.sends.push_back(ExchangeSend{s, std::move(e)});
  }
  return plan;
}

farecheck::FareCheckInput ExchangeFareCheckInput(const Sheet& sheet, char decimalSeparator) {
  farecheck::FareCheckInput in;
  int r = 1;
  for (; r <= sheet.MaxRows() && RowLabel(sheet, r) != kFareCalcLabel; ++r) {
    const std::string flight = RowLabel(sheet, r);
    if (flight.empty()) continue;  // a segment number no segment holds
    if (Contains(flight, "ARNK")) {
      in.itinerary.push_back({"", "", true, false});
      continue;
    }
    // The stored fare's own segments carry their position; a flown one is hidden.
    const bool own = !sheet.Text(kColSegmentPosition, r).empty() && !sheet.RowHidden(r);
    in.itinerary.push_back({sheet.Text(kBoard.visible, r), sheet.Text(kOff.visible, r), false, !own});
  }
  for (; r <= sheet.MaxRows(); ++r) {
    const std::string label = RowLabel(sheet, r);
    if (label == kFareCalcLabel) {
      in.fareCalculation = sheet.Text(kFareCalc.visible, r);
      const std::string& old = sheet.Text(kFareCalc.oldTicket, r);
      in.totalBelongsToFare = old.empty() || in.fareCalculation != old || old == sheet.Text(kFareCalc.loaded, r);
    } else if (label == kNewTaxesLabel) {
      for (int c = kFirstTaxCol; c <= kLastTaxCol; ++c)
        if (!Trim(sheet.Text(c, r)).empty()) in.taxes.push_back(WithPoint(sheet.Text(c, r), decimalSeparator));
    } else if (label == kOldAmountLabel) {
      in.rateOfExchange = sheet.Text(kRoeOrTourCode.visible, r);
    } else if (label == kNewAmountLabel) {
      in.baseFare = WithPoint(sheet.Text(kBaseFare.visible, r), decimalSeparator);
      in.equivalent = WithPoint(sheet.Text(kEquivalent.visible, r), decimalSeparator);
    }
  }
  return in;
}

namespace {
farecheck::FareCheckResult CheckSheetFare(const Context& ctx, const Sheet& sheet) {
  return farecheck::CheckFare(ExchangeFareCheckInput(sheet, ctx.env.decimalSeparator), ctx.agency.checks);
}
}  // namespace

std::string ExchangePreviewText(FrmExch& w) {
  Context& ctx = w.ctx();
  const Grid& grid = w.farTicket.grid;
  // Only what the next press of Exchange would send: nothing when it is not to be pressed.
  const std::string why = w.NothingToSendReason();
  if (!why.empty()) return NothingToSendText(why);
  std::vector<PreviewBlock> blocks;
  std::vector<std::string> steps;
  try {
    const ExchangePlan plan = BuildExchangePlan(grid, SeparatorCharacter(ctx.host), ctx.env.decimalSeparator);
    if (!plan.refusal.empty()) blocks.push_back({"", {}, {plan.refusal}});
    for (const ExchangeSend& send : plan.sends) {
      PreviewBlock b;
      b.title = grid.sheet(send.sheet).name;
      b.warnings = FareCheckPreviewLines(CheckSheetFare(ctx, grid.sheet(send.sheet)));
      if (TaxTotalIncomplete(send.e.xfTax, send.e.pfcSum)) b.warnings.push_back("INCOMPLETE PFC INFORMATION EXISTS");
      if (TaxTotalIncomplete(send.e.zpTax, send.e.zpSum)) b.warnings.push_back("NEED TOTAL TAX FOR BREAKDOWN ZP");
      b.entries = send.e.entries;
      blocks.push_back(std::move(b));
    }
  } catch (const RuntimeError& e) {
    blocks.push_back({"", {}, {"The entries cannot be built: " + e.description()}});
  }
  // A sheet whose ticket was exchanged already: Exchange asks first, and sends nothing unless
  // the agent says Yes.
  for (const auto& [k, e] : w.EarlierExchanges()) {
    const std::string warning = FrmExch::AlreadyExchangedText(e) + " Exchange asks before sending anything.";
    const std::string& title = grid.sheet(k).name;  // named outside the lambda: clang cannot capture k
    auto it = std::find_if(blocks.begin(), blocks.end(), [&](const PreviewBlock& b) { return b.title == title; });
    if (it == blocks.end())
      blocks.push_back({title, {}, {warning}});
    else
      it->warnings.insert(it->warnings.begin(), warning);
  }
  // The later stage depends on the host's answers: its steps, not its entries.
  std::string tickets;
  for (int s = 1; s <= grid.SheetCount(); ++s) {
    const std::string t = grid.sheet(s).Text(kColTicket, 1);
    if (!t.empty()) tickets += (tickets.empty() ? "" : ", ") + t;
  }
  steps = {"end the transaction (" + ctx.agency.ReceivedFromEntry() + ", ER)",
           "ticket modifiers for tickets " + (tickets.empty() ? std::string("(none)") : tickets) +
               ", exchange mask filled with the paid taxes, additional collection checked",
           "tour code or net fare added, transaction ended",
           "exchanged tickets written as remarks from a free work area, booking queued"};
  return PreviewText(blocks, steps);
}

void FrmExch::CmdCalc_Click() {
  Context& ctx = ctx_;
  Grid& grid = farTicket.grid;
  const std::string separator = SeparatorCharacter(ctx.host, Text1);

  std::vector<std::string> saved;
  const ExchangePlan plan = BuildExchangePlan(grid, separator, ctx.env.decimalSeparator);
  if (!plan.refusal.empty()) {
    ctx.desktop.MsgBox(plan.refusal, plan.refusalCode, "Kelm Exchange");
    return;
  }

  // A ticket exchanged already on this booking is exchanged again only when the agent says so:
  // its stored fare holds the first exchange's taxes now, and the sheet was built from them.
  const std::map<int, EarlierExchange>& earlier = EarlierExchanges();
  if (!earlier.empty()) {
    std::string text = "Already exchanged in this booking:";
    for (const auto& [k, e] : earlier) text += CR + "  " + grid.sheet(k).name + ": " + EarlierExchangeText(e);
    text += CR + "Exchanging again writes their fares and ticket modifiers a second time." + CR + "Exchange again?";
    if (ctx.desktop.MsgBox(text, mb::kYesNoQuestion + mb::kDefaultButton2, "Kelm Exchange") != vbYes) return;
  }
  // A fare that does not add up is shown before anything goes out; OK writes it as it is.
  std::vector<SheetFareCheck> checks;
  for (const ExchangeSend& send : plan.sends)
    checks.push_back({grid.sheet(send.sheet).name, CheckSheetFare(ctx, grid.sheet(send.sheet))});
  if (!ConfirmFareChecks(ctx.desktop, checks, "writes")) return;

  ActionScope history(ctx, "frmexch", "fare building");
  int done = 0;
  for (const ExchangeSend& send : plan.sends) {
    const int s = send.sheet;
    const ExchangeSheetEntries& sheet = send.e;
    ctx.desktop.Progress(
        *this, "Sheet " + std::to_string(++done) + " of " + std::to_string(plan.sends.size()) + ": fare update");
    if (!CheckPfcTotal(ctx.desktop, sheet.xfTax, sheet.pfcSum, FareUpdateSender::Exchange)) return;
    if (!CheckZpTotal(ctx.desktop, sheet.zpTax, sheet.zpSum, FareUpdateSender::Exchange)) return;
    history.Sheet(ExchangeSheetChanges(grid.sheet(s), SheetPassenger(s)));
    const FareUpdateResult sent = SendFareUpdateEntries(ctx, sheet.entries, Text1, FareUpdateSender::Exchange);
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
      cmdlog_Click();
      return;
    }
    saved.push_back(grid.sheet(s).name);
  }

  history.Done();
  cmdEXC.enabled = true;
  CmdCalc.enabled = false;
  cmdEXC_Click();
}

}  // namespace kf
