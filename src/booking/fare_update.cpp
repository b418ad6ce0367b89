/*
 * Builds and sends the host entries that update a filed fare. A display entry makes the fare
 * current, and the item builders make pieces that JoinItems chains after "FBU" and SplitItemChain
 * cuts to the entry length. ComposeFareUpdateEntries orders the chain parts, endorsement, extra,
 * PFC and ZP entries, then the totals and file entries. The amount helpers turn typed cells into
 * point-decimal numbers, and PfcZpLists with the total checks gathers XF and ZP charges per
 * departure city. SendFareUpdateEntries sends in order, stops at the first failure and then sends
 * the cancel entry.
 */
#include "booking/fare_update.h"

#include <algorithm>

#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "forms/controls.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "forms/host_calls.h"
#include "host/entry.h"

namespace kf {

std::string FareUpdateTitle(FareUpdateSender sender) {
  return sender == FareUpdateSender::Exchange ? "Kelm Exchange" : "Kelm Fare";
}

std::string ModifyDisplayEntry(const std::string& fareNumber, const std::string& passengerDigit) {
  return "*FB" + fareNumber + "P" + passengerDigit;
}

std::string ExchangeDisplayEntry(const std::string& fareNumber) { return "*FB" + fareNumber; }

static std::string Seg(long seg) { return std::to_string(seg); }

// Example: segment 3 gives "X3/X" with a connection and "X3/" without one.
std::string ConnectionItem(long seg, bool connection) { return "X" + Seg(seg) + (connection ? "/X" : "/"); }
std::string FareBasisItem(long seg, const std::string& fareBasisText) {
  return "FB" + Seg(seg) + "/" + Trim(fareBasisText);
}

// An empty date leaves the item ending at its slash, so NvbItem(2, "") gives "NVB2/".
std::string HostDatePart(const std::string& dmy) { return dmy.empty() ? std::string() : DmyToHostDate(dmy); }

std::string NvbItem(long seg, const std::string& dmy) { return "NVB" + Seg(seg) + "/" + HostDatePart(dmy); }
std::string NvaItem(long seg, const std::string& dmy) { return "NVA" + Seg(seg) + "/" + HostDatePart(dmy); }
std::string BaggageItem(long seg, const std::string& baggage) { return "BG" + Seg(seg) + "/" + baggage; }
std::string FareCalcItem(const std::string& fareCalc) { return "FC/" + fareCalc; }
std::string RoeItem(const std::string& rate) { return "ROE/" + rate; }

std::string TaxSlotItem(int slot, const std::string& taxCell) {
  // The cell holds the two-letter code before the amount, and the item wants it after. Example:
  // cell "US12.50" in slot 1 gives "TAX1/12.50US".
  return TaxSlotItem(slot, Mid(taxCell, 3), Left(taxCell, 2));
}
std::string TaxSlotItem(int slot, const std::string& amount, const std::string& code) {
  return "TAX" + std::to_string(slot) + "/" + amount + code;
}
std::string EmptyTaxSlotItem(int slot) { return "TAX" + std::to_string(slot) + "/"; }
std::string FareItem(const std::string& fare) { return "FARE/" + fare; }
std::string EquivItem(const std::string& equivalent) { return "EQ/" + equivalent; }

static int DecimalsShown(const std::string& number, char decimalSeparator) {
  // With a separator other than '.', the last of either mark counts. Digits are counted right
  // after it up to the first non-digit.
  size_t p = number.find_last_of(decimalSeparator == '.' ? std::string(".") : std::string(".") + decimalSeparator);
  if (p == std::string::npos) return 0;
  int n = 0;
  for (size_t i = p + 1; i < number.size() && IsDigit(number[i]); ++i) ++n;
  return n;
}

std::optional<std::string> EntryAmountNumber(const std::string& typed, const std::string& loaded,
                                             char decimalSeparator) {
  std::string t = Trim(typed);
  // An empty cell gives an empty number, while an unreadable one gives nullopt.
  if (t.empty()) return std::string();
  if (decimalSeparator != '.') {
    // Either point is taken; never both, and never two.
    if (t.find('.') != std::string::npos && t.find(decimalSeparator) != std::string::npos) return std::nullopt;
    for (char& c : t)
      if (c == decimalSeparator) c = '.';
  }
  std::optional<Decimal> v = Decimal::TryParse(t, false);
  if (!v) return std::nullopt;
  // The decimals as typed ("10.00" stays "10.00"), or more when the loaded value shows more.
  const int decimals = std::max(DecimalsShown(t, '.'), std::min(DecimalsShown(Trim(loaded), decimalSeparator), 4));
  return v->ToFixed(decimals, true);
}

std::string WithPoint(std::string cell, char decimalSeparator) {
  if (decimalSeparator != '.')
    for (char& c : cell)
      if (c == decimalSeparator) c = '.';
  return cell;
}

std::optional<std::string> EntryAmountCell(const std::string& typed, const std::string& loaded, long prefixLength,
                                           char decimalSeparator) {
  // The first prefixLength characters pass through untouched. Example: prefix 2, typed "US15" and
  // loaded "US12.00" give "US15.00".
  std::optional<std::string> n =
      EntryAmountNumber(Mid(typed, prefixLength + 1), Mid(loaded, prefixLength + 1), decimalSeparator);
  if (!n) return std::nullopt;
  return Left(typed, prefixLength) + *n;
}

std::string JoinItems(const std::vector<std::string>& items, const std::string& separator) {
  // No items gives "FBU" alone, which SplitItemChain turns into no entry.
  std::string chain = "FBU";
  for (const std::string& item : items) chain += item + separator;
  if (!separator.empty() && EndsWith(chain, separator) && chain.size() > 3)
    chain.resize(chain.size() - separator.size());
  return chain;
}

std::vector<std::string> SplitItemChain(const std::string& chain, const std::string& separator) {
  std::vector<std::string> entries;
  if (static_cast<long>(chain.size()) <= 3) return entries;
  std::string rest = chain;
  // Each pass cuts at the last separator within the first kMaxUpdateEntryLength characters and
  // restarts the rest with "FBU". The last part goes out at any length.
  while (static_cast<long>(rest.size()) > kMaxUpdateEntryLength) {
    long cut = InStrRev(rest, separator, kMaxUpdateEntryLength);
    // The separator right after "FBU" would leave an empty entry; a part without any
    // separator to cut at is one item and goes out whole.
    if (cut <= 4) break;
    entries.push_back(Left(rest, cut - 1));
    rest = "FBU" + Mid(rest, cut + static_cast<long>(separator.size()));
  }
  entries.push_back(rest);
  return entries;
}

std::string EndorsementEntry(const std::string& text) { return "FBUEB/" + text; }
std::string PfcEntry(const std::string& pfcList) { return "FBUPFC/" + pfcList; }
std::string ZpEntry(const std::string& zpList) { return zpList.empty() ? "FBUTB1/" : "FBUTB1/ZP" + zpList; }

std::vector<std::string> ComposeFareUpdateEntries(const std::string& displayEntry, const FareUpdateChanges& changes,
                                                  const std::string& separator) {
  // The display entry leads and the totals and file entries close the list. Without items, no FBU
  // item entry is sent.
  std::vector<std::string> entries{displayEntry};
  for (std::string& e : SplitItemChain(JoinItems(changes.items, separator), separator)) entries.push_back(std::move(e));
  if (changes.endorsement) entries.push_back(EndorsementEntry(*changes.endorsement));
  for (const std::string& e : changes.extraEntries) entries.push_back(e);
  if (changes.pfcList) entries.push_back(PfcEntry(*changes.pfcList));
  if (changes.zpList) entries.push_back(ZpEntry(*changes.zpList));
  entries.push_back(kTotalsEntry);
  entries.push_back(kFileEntry);
  return entries;
}

std::vector<std::string> PfcOnlyEntries(const std::string& displayEntry, const std::string& pfcList) {
  // This list has no totals entry: only the display, PFC and file entries.
  return {displayEntry, PfcEntry(pfcList), kFileEntry};
}

bool HasUpdateEntry(const std::vector<std::string>& entries) {
  for (const std::string& e : entries)
    if (StartsWith(e, "FBU")) return true;
  return false;
}

XfZpAmounts ReadXfZpCell(const std::string& cell) {
  XfZpAmounts a;
  std::string rest;
  // An "XF" cell may carry a ZP part after the PFC amount, so the ZP search starts after "XF". Any
  // other prefix gives neither amount.
  if (StartsWith(cell, "XF")) {
    a.hasPfc = true;
    a.pfc = Val(Mid(cell, 3));
    rest = Mid(cell, 3);
  } else if (StartsWith(cell, "ZP")) {
    rest = cell;
  } else {
    return a;
  }
  long zp = InStr(rest, "ZP");
  if (zp > 0) {
    a.hasZp = true;
    a.zp = Val(Mid(rest, zp + 2));
  }
  return a;
}

void PfcZpLists::AddSegment(const std::string& departureCity, const std::string& xfZpCell) {
  XfZpAmounts a = ReadXfZpCell(xfZpCell);
  std::string city = Trim(departureCity);
  // Each call appends the departure city and its amount to the list and to the running sum, so the
  // call order sets the list order.
  if (a.hasPfc) {
    pfcList += city + FormatDot00(a.pfc);
    pfcSum += a.pfc;
  }
  if (a.hasZp) {
    zpList += city + FormatDot00(a.zp);
    zpSum += a.zp;
  }
}

bool TaxTotalIncomplete(const Decimal& tax, const Decimal& sum) {
  // A total is incomplete only when the two differ and one is zero. Example: tax 0 with sum 4.50
  // is incomplete, while tax 9 with sum 4.50 passes, as does any equal pair.
  return !(tax == sum || (!tax.IsZero() && !sum.IsZero()));
}

static bool CheckTotal(Desktop& desktop, const Decimal& tax, const Decimal& sum, const std::string& message,
                       FareUpdateSender sender) {
  if (!TaxTotalIncomplete(tax, sum)) return true;
  // Cancel calls EndProgram, and any other answer returns false.
  if (desktop.MsgBox(message, mb::kRetryCancelCritical, FareUpdateTitle(sender)) == vbCancel) desktop.EndProgram();
  return false;
}

bool CheckPfcTotal(Desktop& desktop, const Decimal& xfTax, const Decimal& pfcSum, FareUpdateSender sender) {
  return CheckTotal(desktop, xfTax, pfcSum, "INCOMPLETE PFC INFORMATION EXISTS", sender);
}

bool CheckZpTotal(Desktop& desktop, const Decimal& zpTax, const Decimal& zpSum, FareUpdateSender sender) {
  return CheckTotal(desktop, zpTax, zpSum, "NEED TOTAL TAX FOR BREAKDOWN ZP", sender);
}

bool FareUpdateAnswerAccepted(const std::string& entry, const std::string& answer, FareUpdateSender sender) {
  // "DATA ACCEPTED *" matches in any letter case. A missing tax breakdown is accepted only from
  // the exchange window.
  if (StartsWith(entry, "FBU")) {
    if (InStrNoCase(answer, "DATA ACCEPTED *") > 0) return true;
    if (Contains(answer, "PFC ITEMS DO NOT EXIST")) return true;
    return sender == FareUpdateSender::Exchange && Contains(answer, "TAX BREAKDOWN DOES NOT EXIST");
  }
  if (StartsWith(entry, "FBF")) return Contains(answer, "MANUAL FARE FILED");
  return true;
}

FareUpdateResult SendFareUpdateEntries(Context& ctx, const std::vector<std::string>& entries, TextBox& log,
                                       FareUpdateSender sender) {
  FareUpdateResult result;
  // The lambda returns the result, so each failing path can return it directly.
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
      // A thrown send also clears an earlier entry's answer.
      result.answer.clear();
      // A lost answer is no refusal: the message says that the outcome is unknown.
      return fail(entry, e.number() == err::kOutcomeUnknown
                             ? e.description()
                             : "The host could not take the entry " + entry + ": " + e.description());
    }
    // An answer made only of line ends counts as blank and gets its own message.
    const bool blank = Trim(ReplaceAll(ReplaceAll(answer, CR, ""), "\n", "")).empty();
    if (!StartsWith(entry, "FBU") && !StartsWith(entry, "FBF")) {
      // The display entry makes the fare current: when it was not shown nothing may follow it.
      if (StartsWith(entry, "*FB") && AnswerRefused(answer))
        return fail(entry, blank ? "The host gave no answer to " + entry
                                 : "The filed fare display " + entry + " failed: " + AnswerForMessage(answer));
      continue;
    }
    // result.answer ends as the answer of the last FBU or FBF entry sent.
    result.answer = answer;
    if (FareUpdateAnswerAccepted(entry, answer, sender)) continue;
    return fail(entry, blank ? "The host gave no answer to " + entry : answer);
  }
  return result;
}

}  // namespace kf
