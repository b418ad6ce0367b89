// The entries that write one filed fare back to the host: a display entry that opens the fare,
// "FBU" update entries carrying the changed items, "FBUTTL/" to total it, and "FBF" to file it.
// The modify-fare save and the exchange's fare building both compose and send their changes
// through these functions, so the two windows word every entry the same way.
//
// A sender collects the changed items of one fare in a FareUpdateChanges (items in its own
// order, plus the endorsement, PFC and ZP lists when they changed), turns it into the entry
// list with ComposeFareUpdateEntries, then checks and sends it with the functions of
// fareops/fare_update_send.h.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/number.h"

namespace kf {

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
// The modify-fare window opens one passenger's part of a fare: fare "2", digit "3" -> "*FB2P3".
std::string ModifyDisplayEntry(const std::string& fareNumber, const std::string& passengerDigit);
// The exchange opens the whole fare: "2" -> "*FB2".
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
std::string FareCalcItem(const std::string& fareCalc);                  // "FC/LAX UA SFO..."
std::string RoeItem(const std::string& rate);                           // "ROE/1.000000"
// From a tax cell (code then amount, "US12.50"): "TAX1/12.50US"; an empty cell gives "TAX1/".
std::string TaxSlotItem(int slot, const std::string& taxCell);
// The same from amount and code given apart: slot 3, "4.50", "XF" -> "TAX3/4.50XF".
std::string TaxSlotItem(int slot, const std::string& amount, const std::string& code);
std::string EmptyTaxSlotItem(int slot);                // "TAX1/"
std::string FareItem(const std::string& fare);         // "FARE/USD850.00"
std::string EquivItem(const std::string& equivalent);  // "EQ/EUR790.00"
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

// The host date of a "dd/mm/yyyy" cell: day, month abbreviation, two-digit year
// (05/11/2024 -> 05NOV24; "" for "").
std::string HostDatePart(const std::string& dmy);

// ---- Entries ------------------------------------------------------------------------------
// One "FBU" entry holding every item, separated by the separator: {"A", "B"}, "+" ->
// "FBUA+B". No items gives "FBU" alone.
std::string JoinItems(const std::vector<std::string>& items, const std::string& separator);
// Splits a joined item chain into update entries of at most kMaxUpdateEntryLength characters,
// cutting at the last separator that still fits; every further part starts with "FBU" again.
// A chain of "FBU" alone gives no entry. A part with no separator to cut at (one item longer
// than the limit) stays whole, so no item is ever cut in two.
std::vector<std::string> SplitItemChain(const std::string& chain, const std::string& separator);
std::string EndorsementEntry(const std::string& text);  // "FBUEB/NONREF"
std::string PfcEntry(const std::string& pfcList);       // "FBUPFC/DEN4.50SFO4.50"
// "FBUTB1/ZPDEN3.80"; an empty list clears the breakdown with "FBUTB1/".
std::string ZpEntry(const std::string& zpList);

// What one filed fare changes, in the order the entries go out.
struct FareUpdateChanges {
  std::vector<std::string> items;          // the item chain, in the sender's order
  std::optional<std::string> endorsement;  // "FBUEB/" entry when set
  std::vector<std::string> extraEntries;   // sender's own entries after the endorsement
  std::optional<std::string> pfcList;      // "FBUPFC/" entry when set
  std::optional<std::string> zpList;       // "FBUTB1/..." entry when set
};

// The full list for one fare, in sending order: the display entry, the item chain split into
// entries, then the endorsement, the sender's extra entries, PFC and ZP entries where set,
// and finally "FBUTTL/" and "FBF".
std::vector<std::string> ComposeFareUpdateEntries(const std::string& displayEntry, const FareUpdateChanges& changes,
                                                  const std::string& separator);
// The modify-fare window's shorter list when only the PFC amounts changed: the display
// entry, the PFC entry and "FBF", with no totals entry.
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

// Whether the checks before sending stop (fareops/fare_update_send.h): the tax and the sum of
// its breakdown differ and either is 0.
bool TaxTotalIncomplete(const Decimal& tax, const Decimal& sum);

// Whether the host accepted an entry: "FBU" entries need "DATA ACCEPTED *" (any letter case)
// or "PFC ITEMS DO NOT EXIST" (the exchange also takes "TAX BREAKDOWN DOES NOT EXIST"); "FBF"
// needs "MANUAL FARE FILED"; other entries are not judged (always true).
bool FareUpdateAnswerAccepted(const std::string& entry, const std::string& answer, FareUpdateSender sender);

}  // namespace kf
