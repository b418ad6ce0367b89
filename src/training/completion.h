// Answers of the exchange's completion stage: ticket modifiers, end of transaction,
// work areas and general remarks. Called by the training host before its own answers.
//
// Terminal entries:
//   R.<name>                 received from (any case); answered with the entry upper-cased
//   ER                       ends the transaction and redisplays the booking, its record
//                            locator first; the scenario's refuse.endTransactionWithoutLocator
//                            makes the first N answers an error line without it
//   TMU<f>[<mod>]FEX<ticket> the exchange mask of filed fare f for the old ticket (below)
//   *EX **TICKET FOR ...     the filled exchange mask: the host reads the paid taxes and
//                            the old fare back and works out its additional collection:
//                            the new fare (equivalent, else base, of filed fare f) less the
//                            old fare, not below 0, plus the taxes filed fare f still
//                            collects (the exchange filed only the increases over the paid
//                            taxes); 0 answers "TICKET MODIFIERS UPDATED", else the
//                            additional collection mask (below)
//   *MR       TOTAL ADD COLLECT ...S   the confirmed additional collection mask
//   TMU<f>TC<code>, TMU<f>NFUSD<amount>/AI-<code>   tour code, net fare
//   QEM/<city>               queues the booking
// Accepted modifiers are kept in TrainingState::ticketModifiers (one per fare and kind);
// TrainingState::extra keeps the accepted exchanges ("exchanges": fare, ticket, modifier,
// paid taxes and old fare as the mask gave them, city pair, additional collection), the
// queues ("queued") and, until answered or ended by "ER", the mask on display.
//
// Exchange mask: 11 lines of at most 64 characters. Counted as the program counts them
// (every line padded to 64, the lines joined, the first character dropped), the tax area
// holds eight fields at 398, 411, 424, 437 (line 7) and 462, 475, 488, 501 (line 8): the
// amount in 6 characters ("......" when empty), the two-letter code 7 characters after its
// start; the old fare ("USD" and the amount) at 525 (line 9, 14 characters); the journey
// city pair at 671 (line 11, 7 characters). A tab stop mark stands before every input field.
// Additional collection mask: ">*MR       TOTAL ADD COLLECT", the amount right-aligned in
// characters 29-40 and the currency directly after it; line 2 holds the confirmation field
// at character 5.
//
// XML requests (Windows-1252 text; answers UTF-8):
//   SessionWorkAreaInfo_1_0   one AAAAreaInfo per work area, in order, each with AAAArea,
//                             ActiveInd, PNRDataInd, SONCity, Duty and AgncyPCC
//   SessionChangeWorkArea_1_0 Text "<area>-IN <duty>-OK <pcc>"; "<area>-IN <duty>-NOT
//                             AUTHORISED" when the scenario refuses other areas
//   SessionEmulation_1_0      Text "PROCEED/<pcc> <duty>"
//   PNRBFManagement_11 with PNRBFSecondaryBldChgMods: general remarks added to the booking
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "training/state.h"

namespace kf::training {

// The answer screens to a terminal entry of the completion stage, or nullopt when the entry
// is not one of them.
std::optional<std::vector<std::vector<std::string>>> AnswerCompletionEntry(TrainingState& state,
                                                                           const std::string& entry);
// The answer to an XML request of the completion stage (UTF-8), or nullopt when the request
// is not one of them.
std::optional<std::string> AnswerCompletionXml(TrainingState& state, const std::string& request);

}  // namespace kf::training
