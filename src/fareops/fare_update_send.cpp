#include "fareops/fare_update_send.h"

#include "common/errors.h"
#include "common/text.h"
#include "forms/controls.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "forms/host_calls.h"
#include "host/entry.h"

namespace kf {

namespace {
bool CheckTotal(Desktop& desktop, const Decimal& tax, const Decimal& sum, const std::string& message,
                FareUpdateSender sender) {
  if (!TaxTotalIncomplete(tax, sum)) return true;
  if (desktop.MsgBox(message, mb::kRetryCancelCritical, FareUpdateTitle(sender)) == vbCancel) desktop.EndProgram();
  return false;
}

}  // namespace

bool CheckPfcTotal(Desktop& desktop, const Decimal& xfTax, const Decimal& pfcSum, FareUpdateSender sender) {
  return CheckTotal(desktop, xfTax, pfcSum, "INCOMPLETE PFC INFORMATION EXISTS", sender);
}

bool CheckZpTotal(Desktop& desktop, const Decimal& zpTax, const Decimal& zpSum, FareUpdateSender sender) {
  return CheckTotal(desktop, zpTax, zpSum, "NEED TOTAL TAX FOR BREAKDOWN ZP", sender);
}

FareUpdateResult SendFareUpdateEntries(Context& ctx, const std::vector<std::string>& entries, TextBox& log,
                                       FareUpdateSender sender) {
  FareUpdateResult result;
  auto fail = [&](const std::string& entry, const std::string& text) {
    result.ok = false;
    result.failedEntry = entry;
    ctx.desktop.MsgBox(text, mb::kCritical, "Error found while updating fare");
    // The fare stays in update on the host until "FBI" abandons it; a host that cannot take
    // even that is noted in the log, and the failure stands as it is.
    try {
      SendEntry(ctx.host, ctx.env, kCancelEntry, log);
    } catch (const RuntimeError& e) {
      log.Append(CRLF + "FBI could not be sent: " + e.description());
    }
    return result;
  };
  for (const std::string& entry : entries) {
    std::string answer;
    try {
      answer = SendEntry(ctx.host, ctx.env, entry, log);
    } catch (const RuntimeError& e) {
      result.answer.clear();
      // A lost answer is no refusal: the message says that the outcome is unknown.
      return fail(entry, e.number() == err::kOutcomeUnknown
                             ? e.description()
                             : "The host could not take the entry " + entry + ": " + e.description());
    }
    const bool blank = Trim(ReplaceAll(ReplaceAll(answer, CR, ""), "\n", "")).empty();
    if (!StartsWith(entry, "FBU") && !StartsWith(entry, "FBF")) {
      // The display entry makes the fare current: when it was not shown nothing may follow it.
      if (StartsWith(entry, "*FB") && AnswerRefused(answer))
        return fail(entry, blank ? "The host gave no answer to " + entry
                                 : "The filed fare display " + entry + " failed: " + AnswerForMessage(answer));
      continue;
    }
    result.answer = answer;
    if (FareUpdateAnswerAccepted(entry, answer, sender)) continue;
    return fail(entry, blank ? "The host gave no answer to " + entry : answer);
  }
  return result;
}

}  // namespace kf
