// The Exchange command: the fare sheets' update entries sent, then the ticket-modifier stage;
// and the preview of what it would send.
#include <algorithm>

#include "booking/fare_update.h"
#include "common/errors.h"
#include "common/text.h"
#include "exchange/fare_building.h"
#include "exchange/frmexch.h"
#include "exchange/sheet.h"
#include "fareops/fare_update_send.h"
#include "forms/entry_preview.h"
#include "forms/fare_check_box.h"
#include "forms/host_calls.h"
#include "host/settings.h"

namespace kf {

using namespace exch;

namespace {
farecheck::FareCheckResult CheckSheetFare(const Context& ctx, const ExchangeSheetModel& sheet) {
  return farecheck::CheckFare(ExchangeFareCheckInput(sheet, ctx.env.decimalSeparator), ctx.agency.checks);
}

std::vector<ExchangeSheetModel> SheetModels(FrmExch& w) {
  std::vector<ExchangeSheetModel> sheets;
  for (int k = 1; k <= w.farTicket.grid.SheetCount(); ++k) sheets.push_back(w.SheetModel(k));
  return sheets;
}
}  // namespace

std::string ExchangePreviewText(FrmExch& w) {
  Context& ctx = w.ctx();
  // Only what the next press of Exchange would send: nothing when it is not to be pressed.
  const std::string why = w.NothingToSendReason();
  if (!why.empty()) return NothingToSendText(why);
  std::vector<PreviewBlock> blocks;
  std::vector<std::string> steps;
  try {
    const std::vector<ExchangeSheetModel> sheets = SheetModels(w);
    const ExchangePlan plan = BuildExchangePlan(sheets, SeparatorCharacter(ctx.host), ctx.env.decimalSeparator);
    if (!plan.refusal.empty()) blocks.push_back({"", {}, {plan.refusal}});
    for (const ExchangeSend& send : plan.sends) {
      PreviewBlock b;
      const ExchangeSheetModel& sheet = sheets[static_cast<size_t>(send.sheet - 1)];
      b.title = sheet.name;
      b.warnings = FareCheckPreviewLines(CheckSheetFare(ctx, sheet));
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
    const std::string& title = w.SheetModel(k).name;  // named outside the lambda: clang cannot capture k
    auto it = std::find_if(blocks.begin(), blocks.end(), [&](const PreviewBlock& b) { return b.title == title; });
    if (it == blocks.end())
      blocks.push_back({title, {}, {warning}});
    else
      it->warnings.insert(it->warnings.begin(), warning);
  }
  // The later stage depends on the host's answers: its steps, not its entries.
  std::string tickets;
  for (int s = 1; s <= w.farTicket.grid.SheetCount(); ++s) {
    const std::string& t = w.SheetModel(s).ticket;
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
  const std::string separator = SeparatorCharacter(ctx.host, Text1);

  std::vector<std::string> saved;
  const std::vector<ExchangeSheetModel> sheets = SheetModels(*this);
  const ExchangePlan plan = BuildExchangePlan(sheets, separator, ctx.env.decimalSeparator);
  if (!plan.refusal.empty()) {
    ctx.desktop.MsgBox(plan.refusal, plan.refusalCode, "Kelm Exchange");
    return;
  }

  // A ticket exchanged already on this booking is exchanged again only when the agent says so:
  // its stored fare holds the first exchange's taxes now, and the sheet was built from them.
  const std::map<int, EarlierExchange>& earlier = EarlierExchanges();
  if (!earlier.empty()) {
    std::string text = "Already exchanged in this booking:";
    for (const auto& [k, e] : earlier)
      text += CR + "  " + sheets[static_cast<size_t>(k - 1)].name + ": " + EarlierExchangeText(e);
    text += CR + "Exchanging again writes their fares and ticket modifiers a second time." + CR + "Exchange again?";
    if (ctx.desktop.MsgBox(text, mb::kYesNoQuestion + mb::kDefaultButton2, "Kelm Exchange") != vbYes) return;
  }
  // A fare that does not add up is shown before anything goes out; OK writes it as it is.
  std::vector<SheetFareCheck> checks;
  for (const ExchangeSend& send : plan.sends)
    checks.push_back({sheets[static_cast<size_t>(send.sheet - 1)].name,
                      CheckSheetFare(ctx, sheets[static_cast<size_t>(send.sheet - 1)])});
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
    history.Sheet(ExchangeSheetChanges(sheets[static_cast<size_t>(s - 1)], SheetPassenger(s)));
    const FareUpdateResult sent = SendFareUpdateEntries(ctx, sheet.entries, Text1, FareUpdateSender::Exchange);
    if (!sent.ok) {
      history.Stopped(sent.answer, sent.failedEntry);
      // After a part went through: which fares reached the host and which did not.
      if (!saved.empty()) {
        std::string text = "Saved:";
        for (const std::string& n : saved) text += CR + "  " + n;
        text += CR + "Not saved:";
        for (size_t later = static_cast<size_t>(s - 1); later < sheets.size(); ++later)
          text += CR + "  " + sheets[later].name;
        ctx.desktop.MsgBox(text, mb::kExclamation, "Fares partly saved");
      }
      // The exchange stops on the error: its log is saved, as for any other stop.
      cmdlog_Click();
      return;
    }
    saved.push_back(sheets[static_cast<size_t>(s - 1)].name);
  }

  history.Done();
  cmdEXC.enabled = true;
  CmdCalc.enabled = false;
  cmdEXC_Click();
}

}  // namespace kf
