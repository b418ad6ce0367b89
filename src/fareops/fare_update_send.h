// Checking and sending the entries that write one filed fare back to the host (the entries
// themselves are composed in booking/fare_update.h). The modify-fare save and the exchange's
// fare building both go through these, so the two windows ask and stop the same way.
// A rejected answer has already been shown and cancelled with "FBI" when the result comes
// back; the sender then stops. The checks end the program themselves when the agent answers
// Cancel (ProgramEnded unwinds).
#pragma once
#include <string>
#include <vector>

#include "booking/fare_update.h"
#include "common/number.h"

namespace kf {

struct Context;
struct TextBox;
class Desktop;

// ---- Checks before sending ------------------------------------------------------------------
// Compares the XF tax with the PFC amounts. Only a mismatch where one side is zero is an
// error (TaxTotalIncomplete): the agent is asked "INCOMPLETE PFC INFORMATION EXISTS" with Retry
// and Cancel. True means go on; false (Retry) means send nothing and return to the window;
// Cancel ends the program.
bool CheckPfcTotal(Desktop& desktop, const Decimal& xfTax, const Decimal& pfcSum, FareUpdateSender sender);
// The same for the ZP tax against the ZP amounts, "NEED TOTAL TAX FOR BREAKDOWN ZP" (the
// exchange's check).
bool CheckZpTotal(Desktop& desktop, const Decimal& zpTax, const Decimal& zpSum, FareUpdateSender sender);

// ---- Sending -------------------------------------------------------------------------------
struct FareUpdateResult {
  bool ok = true;
  std::string answer;       // the last answer judged: on success the "FBF" answer, else the rejected one
  std::string failedEntry;  // the rejected entry ("" on success)
};

// Sends the entries in order through SendEntry (each answer goes to the log box) and judges
// every answer (FareUpdateAnswerAccepted). The first rejected one is shown to the agent
// (critical, "Error found while updating fare"), the fare is cancelled with "FBI" and the result
// says it failed; the rest of the list is not sent and nothing is retried.
FareUpdateResult SendFareUpdateEntries(Context& ctx, const std::vector<std::string>& entries, TextBox& log,
                                       FareUpdateSender sender);

}  // namespace kf
