// Filed fare update entries: the display / "FBU" update / "FBF" filing family that writes one
// filed fare back to the host, shared by the modify-fare save and the exchange fare building.
//
// How a sender uses it, for one filed fare (one sheet):
//
//   std::string sep = SeparatorCharacter(ctx.host);          // "+" or "|", read afresh
//   FareUpdateChanges ch;
//   ch.items.push_back(FareBasisItem(seg, "YLOW/CH"));         // item chain, sender's order
//   ch.items.push_back(FareCalcItem(fc));
//   ch.endorsement = "NONREF";                                // only when it changed
//   ch.extraEntries = {...};                                  // exchange: its two tax-slot entries
//   PfcZpLists cur;                                           // per segment row:
//   cur.AddSegment(departureCity, xfZpCell);
//   ch.pfcList = cur.pfcList;                                 // when the PFC entry applies
//   ch.zpList = cur.zpList;                                   // when the ZP entry applies
//   auto entries = ComposeFareUpdateEntries(ModifyDisplayEntry(fare, digit), ch, sep);
//   if (!CheckPfcTotal(ctx.desktop, xfTax, cur.pfcSum, FareUpdateSender::FareModify)) return;  // Retry
//   FareUpdateResult r = SendFareUpdateEntries(ctx, entries, Text1, FareUpdateSender::FareModify);
//   if (!r.ok) { ... "FBI" was already sent; stop all further filed fares ... }
//
// The checks end the program themselves when the agent answers Cancel (ProgramEnded unwinds).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/number.h"

namespace kf {

struct Context;
struct TextBox;
class Desktop;

// Who sends the entries: decides the message titles and which answers are accepted.
enum class FareUpdateSender { FareModify, Exchange };

// "Kelm Fare" for the modify-fare window, "Kelm Exchange" for the exchange window.
std::string FareUpdateTitle(FareUpdateSender sender);

// Longest update entry; longer item chains are split at a separator.
inline constexpr long kMaxUpdateEntryLength = 336;

inline const std::string kTotalsEntry = "FBUTTL/";
inline const std::string kFileEntry = "FBF";
inline const std::string kCancelEntry = "FBI";

// ---- Display entries (index 0 of every list) -------------------------------------------
// "*FB" & fare & "P" & passenger digit (modify-fare window).
std::string ModifyDisplayEntry(const std::string& fareNumber, const std::string& passengerDigit);
// "*FB" & fare (exchange window).
std::string ExchangeDisplayEntry(const std::string& fareNumber);

// ---- Items of the item chain (without their separator) ---------------------------------
// seg is the booking segment number. Dates are "dd/mm/yyyy" cells; an empty date cell gives
// the item with an empty date part ("NVB1/"), which clears the date on the host. A cell whose
// characters 4-5 are not a month raises RuntimeError 9.
std::string ConnectionItem(long seg, bool connection);                  // "X2/X" or "X2/"
std::string FareBasisItem(long seg, const std::string& fareBasisText);  // "FB1/YLOW/CH" (text trimmed)
std::string NvbItem(long seg, const std::string& dmy);                  // "NVB1/15MAR24"
std::string NvaItem(long seg, const std::string& dmy);                  // "NVA1/15SEP24"
std::string BaggageItem(long seg, const std::string& baggage);          // "BG1/20K"
std::string FareCalcItem(const std::string& fareCalc);                  // "FC/" & text
std::string RoeItem(const std::string& rate);                           // "ROE/" & text
// From a tax cell (code then amount, "US12.50"): "TAX1/12.50US"; an empty cell gives "TAX1/".
std::string TaxSlotItem(int slot, const std::string& taxCell);
// From amount and code: "TAX" & slot & "/" & amount & code.
std::string TaxSlotItem(int slot, const std::string& amount, const std::string& code);
std::string EmptyTaxSlotItem(int slot);                // "TAX1/"
std::string FareItem(const std::string& fare);         // "FARE/" & text
std::string EquivItem(const std::string& equivalent);  // "EQ/" & text
// ---- Amounts as the entries write them ----------------------------------------------------
// The number of an amount cell as an entry writes it: blanks trimmed, the system's decimal
// separator written as ".", and at least as many decimals as the loaded value shows ("850.00"
// loaded and "900" typed give "900.00"); no digit is ever dropped or rounded away. nullopt
// when the text is not a plain unsigned decimal number; "" stays "".
std::optional<std::string> EntryAmountNumber(const std::string& typed, const std::string& loaded,
                                             char decimalSeparator);
// The same for a cell with a leading code or currency of prefixLength characters ("USD850.00"
// with 3, a tax cell "US12.50" with 2): the prefix kept as typed, the number as above.
std::optional<std::string> EntryAmountCell(const std::string& typed, const std::string& loaded, long prefixLength,
                                           char decimalSeparator);

// The cell text with the system's decimal separator written as "." (a typed "XF4,50" under a
// decimal comma is the amount 4.50).
std::string WithPoint(std::string cell, char decimalSeparator);

// The host date of a "dd/mm/yyyy" cell: dd & MON & yy (05/11/2024 -> 05NOV24; "" for "").
std::string HostDatePart(const std::string& dmy);

// ---- Entries ------------------------------------------------------------------------------
// "FBU" followed by the items, each followed by the separator, the last separator removed.
// No items gives "FBU".
std::string JoinItems(const std::vector<std::string>& items, const std::string& separator);
// Splits a joined item chain into update entries of at most 336 characters: each cut is made
// at the last separator at or before character 336 and the rest continues as "FBU" & rest.
// A chain of "FBU" alone gives no entry. A part with no separator to cut at (one item longer
// than the limit) stays whole, so no item is ever cut in two.
std::vector<std::string> SplitItemChain(const std::string& chain, const std::string& separator);
std::string EndorsementEntry(const std::string& text);  // "FBUEB/" & text
std::string PfcEntry(const std::string& pfcList);       // "FBUPFC/" & list
std::string ZpEntry(const std::string& zpList);         // "FBUTB1/ZP" & list, or "FBUTB1/"

// What one filed fare changes, in the order the entries go out.
struct FareUpdateChanges {
  std::vector<std::string> items;          // the item chain, in the sender's order
  std::optional<std::string> endorsement;  // "FBUEB/" entry when set
  std::vector<std::string> extraEntries;   // sender's own entries after the endorsement
  std::optional<std::string> pfcList;      // "FBUPFC/" entry when set
  std::optional<std::string> zpList;       // "FBUTB1/..." entry when set
};

// The entry list: display entry, item chain entries (split), endorsement, extra entries, PFC,
// ZP, "FBUTTL/", "FBF".
std::vector<std::string> ComposeFareUpdateEntries(const std::string& displayEntry, const FareUpdateChanges& changes,
                                                  const std::string& separator);
// The modify-fare window's list for a PFC change alone: display, "FBUPFC/" & list, "FBF".
std::vector<std::string> PfcOnlyEntries(const std::string& displayEntry, const std::string& pfcList);
// True when the list holds an entry beginning "FBU".
bool HasUpdateEntry(const std::vector<std::string>& entries);

// ---- XF/ZP cells and the PFC and ZP lists ----------------------------------------------------
struct XfZpAmounts {
  bool hasPfc = false;
  bool hasZp = false;
  Decimal pfc;
  Decimal zp;
};
// "XF4.5ZP3.80" -> PFC 4.5 and ZP 3.80; "ZP3.80" -> ZP only; anything else -> nothing.
XfZpAmounts ReadXfZpCell(const std::string& cell);

// PFC and ZP lists of a filed fare, built segment by segment in row order.
struct PfcZpLists {
  std::string pfcList;  // "DEN4.50SFO4.50"
  std::string zpList;   // "DEN3.80"
  Decimal pfcSum;
  Decimal zpSum;
  // Adds one segment: its departure city (trimmed) and its XF/ZP cell; amounts as "#.00".
  void AddSegment(const std::string& departureCity, const std::string& xfZpCell);
};

// ---- Checks before sending ------------------------------------------------------------------
// The XF tax amount against the sum of the PFC amounts: when they differ and either is 0,
// "INCOMPLETE PFC INFORMATION EXISTS" (Retry/Cancel, critical, title by sender). Returns true
// to go on; false on Retry (send nothing); Cancel ends the program.
bool CheckPfcTotal(Desktop& desktop, const Decimal& xfTax, const Decimal& pfcSum, FareUpdateSender sender);
// The same for the ZP tax against the ZP amounts, "NEED TOTAL TAX FOR BREAKDOWN ZP" (the
// exchange's check).
bool CheckZpTotal(Desktop& desktop, const Decimal& zpTax, const Decimal& zpSum, FareUpdateSender sender);

// ---- Sending -------------------------------------------------------------------------------
// Whether the host accepted an entry: "FBU" entries need "DATA ACCEPTED *" (any letter case)
// or "PFC ITEMS DO NOT EXIST" (the exchange also takes "TAX BREAKDOWN DOES NOT EXIST"); "FBF"
// needs "MANUAL FARE FILED"; other entries are not judged (always true).
bool FareUpdateAnswerAccepted(const std::string& entry, const std::string& answer, FareUpdateSender sender);

struct FareUpdateResult {
  bool ok = true;
  std::string answer;       // the last answer judged: on success the "FBF" answer, else the rejected one
  std::string failedEntry;  // the rejected entry ("" on success)
};

// Sends entries 0 to the last through SendEntry (each answer logged to log) and judges each.
// On a rejected answer: message box with the answer (code 16, "Error found while updating
// fare"), then "FBI" through SendEntry, and a failed result. Nothing is retried.
FareUpdateResult SendFareUpdateEntries(Context& ctx, const std::vector<std::string>& entries, TextBox& log,
                                       FareUpdateSender sender);

}  // namespace kf
