#include "exchange/fare_building.h"

#include <algorithm>

#include "booking/fare_update.h"
#include "common/text.h"
#include "exchange/sheet.h"
#include "exchange/taxes.h"
#include "forms/desktop.h"

namespace kf {

using namespace exch;

ExchangeSheetEntries BuildExchangeSheetEntries(const Sheet& sheet, const std::string& separator,
                                               char decimalSeparator) {
  return BuildExchangeSheetEntries(ReadSheetModel(sheet), separator, decimalSeparator);
}

ExchangeSheetEntries BuildExchangeSheetEntries(const ExchangeSheetModel& sheet, const std::string& separator,
                                               char decimalSeparator) {
  ExchangeSheetEntries out;
  // A changed currency-and-amount cell as the entry writes it ("USD" kept, "." as the point).
  auto amount = [&](const SheetField& field) {
    std::optional<std::string> a = EntryAmountCell(field.text, field.loaded, 3, decimalSeparator);
    if (a) return *a;
    if (out.badAmount.empty()) out.badAmount = "\"" + field.text + "\"";
    return field.text;
  };
  FareUpdateChanges changes;

  // Segment rows: from the first one that is not hidden.
  auto first =
      std::find_if(sheet.segments.begin(), sheet.segments.end(), [](const SheetSegment& g) { return !g.hidden; });
  for (auto g = first; g != sheet.segments.end(); ++g) {
    const long seg = ValInt(g->position);
    if (g->fareBasis.Changed()) changes.items.push_back(FareBasisItem(seg, g->fareBasis.text));
    if (g->nvb.Changed()) changes.items.push_back(NvbItem(seg, g->nvb.text));
    if (g->nva.Changed()) changes.items.push_back(NvaItem(seg, g->nva.text));
    if (g->baggage.Changed()) changes.items.push_back(BaggageItem(seg, g->baggage.text));
  }

  // Fare calculation, rate of exchange, the new fare amounts and the endorsement.
  if (sheet.fareCalcRow > 0 && sheet.fareCalc.Changed()) changes.items.push_back(FareCalcItem(sheet.fareCalc.text));
  if (sheet.oldAmount.row > 0 && sheet.oldAmount.last.Changed())
    changes.items.push_back(RoeItem(sheet.oldAmount.last.text));
  if (sheet.newAmount.row > 0) {
    if (sheet.newAmount.base.Changed()) changes.items.push_back(FareItem(amount(sheet.newAmount.base)));
    if (sheet.newAmount.equivalent.Changed()) changes.items.push_back(EquivItem(amount(sheet.newAmount.equivalent)));
  }
  if (sheet.adcRow > 0 && sheet.endorsement.Changed()) changes.endorsement = sheet.endorsement.text;

  // The per-segment charges: a segment row's flight text begins with its segment number.
  PfcZpLists charges;
  for (const SheetSegment& g : sheet.segments)
    if (Val(Left(g.flight, 3)) > Decimal(0)) charges.AddSegment(g.board, WithPoint(g.charges.text, decimalSeparator));

  const CollectableTaxes taxes = CollectableTaxesOf(sheet);

  // The tax slots the stored fare was loaded with are always emptied and written again with
  // the taxes still to collect. An update entry without any item is not sent.
  std::vector<std::string> emptySlots;
  for (int k = 1; k <= sheet.newTaxes.loadedSlots; ++k) emptySlots.push_back(EmptyTaxSlotItem(k));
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
  out.entries = ComposeFareUpdateEntries(ExchangeDisplayEntry(sheet.fareNumber), changes, separator);
  return out;
}

ExchangePlan BuildExchangePlan(const Grid& grid, const std::string& separator, char decimalSeparator) {
  std::vector<ExchangeSheetModel> sheets;
  for (int s = 1; s <= grid.SheetCount(); ++s) sheets.push_back(ReadSheetModel(grid.sheet(s)));
  return BuildExchangePlan(sheets, separator, decimalSeparator);
}

ExchangePlan BuildExchangePlan(const std::vector<ExchangeSheetModel>& sheets, const std::string& separator,
                               char decimalSeparator) {
  ExchangePlan plan;
  // A new fare amount needs its tour code, on every sheet, before anything is sent.
  for (const ExchangeSheetModel& sheet : sheets) {
    if (sheet.newAmount.row > 0 && Val(sheet.newAmount.net.text) > Decimal(0) && sheet.newAmount.last.text.empty()) {
      plan.refusal = "Tour code should not be empty";
      plan.refusalCode = mb::kRetryCancelCritical;
      return plan;
    }
  }
  // Every amount is checked before anything goes out, so a bad cell never leaves the fares half done.
  for (size_t s = 0; s < sheets.size(); ++s) {
    ExchangeSheetEntries e = BuildExchangeSheetEntries(sheets[s], separator, decimalSeparator);
    if (!e.badAmount.empty()) {
      plan.sends.clear();
      plan.refusal =
          "The amount " + e.badAmount + " on " + sheets[s].name + " is not a plain number. Nothing was sent.";
      plan.refusalCode = mb::kCritical;
      return plan;
    }
    if (HasUpdateEntry(e.entries)) plan.sends.push_back(ExchangeSend{static_cast<int>(s) + 1, std::move(e)});
  }
  return plan;
}

farecheck::FareCheckInput ExchangeFareCheckInput(const Sheet& sheet, char decimalSeparator) {
  return ExchangeFareCheckInput(ReadSheetModel(sheet), decimalSeparator);
}

farecheck::FareCheckInput ExchangeFareCheckInput(const ExchangeSheetModel& sheet, char decimalSeparator) {
  farecheck::FareCheckInput in;
  for (const SheetSegment& g : sheet.segments) {
    const std::string flight = Trim(g.flight);
    if (flight.empty()) continue;  // a segment number no segment holds
    if (Contains(flight, "ARNK")) {
      in.itinerary.push_back({"", "", true, false});
      continue;
    }
    // The stored fare's own segments carry their position; a flown one is hidden.
    const bool own = !g.position.empty() && !g.hidden;
    in.itinerary.push_back({g.board, g.off, false, !own});
  }
  if (sheet.fareCalcRow > 0) {
    in.fareCalculation = sheet.fareCalc.text;
    const std::string& old = sheet.fareCalcOld;
    in.totalBelongsToFare = old.empty() || in.fareCalculation != old || old == sheet.fareCalc.loaded;
  }
  for (const std::string& tax : sheet.newTaxes.items)
    if (!Trim(tax).empty()) in.taxes.push_back(WithPoint(tax, decimalSeparator));
  if (sheet.oldAmount.row > 0) in.rateOfExchange = sheet.oldAmount.last.text;
  if (sheet.newAmount.row > 0) {
    in.baseFare = WithPoint(sheet.newAmount.base.text, decimalSeparator);
    in.equivalent = WithPoint(sheet.newAmount.equivalent.text, decimalSeparator);
  }
  return in;
}

}  // namespace kf
