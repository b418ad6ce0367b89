/*
 * Answers the training host's completion entries and session XML requests. AnswerCompletionEntry
 * dispatches received-from, end of transaction, ticket modifiers, the returned exchange and
 * add-collect masks, and queue placement. AnswerCompletionXml parses a request and answers work
 * area, area change, emulation and general remark requests. State lives in TrainingState:
 * modifiers, remarks, the active area, and its extra json holding the pending mask, accepted
 * exchanges and queued names. An exchange runs in order: TMU with FEX opens the mask, the filled
 * mask computes the collection, and a nonzero collection waits for confirmation with S.
 */
#include "training/completion.h"

#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

#include "common/codepage.h"
#include "common/number.h"
#include "common/text.h"
#include "host/host_errors.h"
#include "training/answers.h"

namespace kf::training {

using nlohmann::json;

namespace {

const std::string kUpdated = "TICKET MODIFIERS UPDATED";
const std::string kExchangeMaskStart = "*EX **TICKET FOR";
const std::string kAddCollectStart = "*MR       TOTAL ADD COLLECT";
const std::string kTab = "<TABSTOP/>";
constexpr long kMaskWidth = 64;

// Positions on the mask text as the program counts them: every line padded to 64
// characters, the lines joined, the first character dropped. Line k, column c is position
// 64 * (k - 1) + c - 1.
constexpr long kTaxStart[8] = {398, 411, 424, 437, 462, 475, 488, 501};
constexpr long kCodeOffset = 7;
constexpr long kOldFarePos = 525;
constexpr long kOldFareWidth = 14;
constexpr long kCityPairPos = 671;

// Pending work of the exchange masks, kept in TrainingState::extra.
const char kPendingExchange[] = "exchangeMask";
// The exchange key holds fare, modifier and ticket; the add-collect key holds the whole exchange
// awaiting confirmation. Each place that sets one clears the other first, so at most one is
// pending.
const char kPendingAddCollect[] = "addCollectMask";

bool IsCode(const std::string& t) {
  if (t.empty()) return false;
  for (char c : t)
    if (!IsDigit(c) && !IsUpperAZ(c)) return false;
  return true;
}

std::string Ymd(const Date& d) {
  if (!d.Valid()) return {};
  return std::to_string(d.year) + TwoDigits(d.month) + TwoDigits(d.day);
}

// Kind of a ticket modifier: one of each kind is kept per filed fare.
std::string KindOf(const std::string& text) {
  // Any text starting TC or NF, or holding FEX, shares a kind with texts like it. Any other text
  // is its own kind, so it replaces only an identical text.
  if (StartsWith(text, "TC")) return "TC";
  if (StartsWith(text, "NF")) return "NF";
  return Contains(text, "FEX") ? "FEX" : text;
}

// Drops the fare's earlier modifier of the same kind, then appends. Re-entering a TC for a fare
// therefore leaves one TC, now at the end.
void RecordModifier(TrainingState& st, int fare, const std::string& text) {
  auto& mods = st.ticketModifiers;
  const std::string kind = KindOf(text);
  mods.erase(std::remove_if(mods.begin(), mods.end(),
                            [&](const TicketModifier& m) { return m.fare == fare && KindOf(m.text) == kind; }),
             mods.end());
  mods.push_back({fare, text});
}

// An accepted exchange: its modifier recorded, the exchange kept in the host's list.
void Accept(TrainingState& st, const json& exchange) {
  // The exchange json keeps text in UTF-8, so the modifier is converted back to the code page
  // before it is recorded. A missing or non-array exchanges list is started afresh.
  RecordModifier(st, exchange.value("fare", 0), Utf8ToCp1252(exchange.value("modifier", std::string())));
  json& list = st.extra["exchanges"];
  if (!list.is_array()) list = json::array();
  list.push_back(exchange);
}

void DropPending(TrainingState& st) {
  st.extra.erase(kPendingExchange);
  st.extra.erase(kPendingAddCollect);
}

// ---------------------------------------------------------------------------------------
// End of transaction

std::vector<std::string> BookingRedisplay(const TrainingState& st) {
  const Scenario& s = st.scenario;
  std::vector<std::string> out;
  out.push_back(s.recordLocator + "/AG " + s.owningPcc + " " + DayMonthYear(Ymd(st.today)));
  // Passengers are numbered from 1 as "n.1NAME", with " *INF" added when the name type is "I";
  // each line is cut to the mask width.
  for (int n = 1; n <= s.PassengerCount(); ++n)
    out.push_back(
        Left(PadLeft(std::to_string(n), 2) + ".1" + s.PassengerName(n) + (s.PassengerNameType(n) == "I" ? " *INF" : ""),
             kMaskWidth));
  for (const auto& g : s.segments) {
    std::string line = PadLeft(std::to_string(g.number), 2) + " ";
    if (g.kind == SegmentKind::Arnk) {
      line += "ARNK";
    } else {
      // Open segments show "OPEN" in the flight field. The status is followed by the booking's
      // passenger count, and RTrim drops trailing blanks such as an empty time.
      const std::string flight = g.kind == SegmentKind::Open ? std::string("OPEN") : g.flight;
      line += g.carrier + PadLeft(flight, 5) + " " + g.bookingClass + " " + PadRight(DayMonth(g.date), 5) + " " +
              g.board + g.off + " " + g.status + std::to_string(s.PassengerCount()) + "  " + g.departTime;
      if (g.flown) line += " FLOWN";
    }
    out.push_back(RTrim(line));
  }
  if (!st.remarks.empty()) {
    out.push_back("GENERAL REMARKS");
    for (size_t i = 0; i < st.remarks.size(); ++i)
      out.push_back(Left(PadLeft(std::to_string(i + 1), 2) + "." + st.remarks[i], kMaskWidth));
  }
  return out;
}

std::vector<std::vector<std::string>> EndTransaction(TrainingState& st) {
  if (!st.scenario.bookingOpen) return OneLine(kNoBookingLine);
  // The scenario can make the first N end-of-transaction entries fail. With
  // endTransactionWithoutLocator = 2, the first two ER get the simultaneous-changes error and the
  // third redisplays the booking.
  if (st.endTransactionsRefused < st.scenario.refuse.endTransactionWithoutLocator) {
    ++st.endTransactionsRefused;
    return OneLine(std::string(hosterr::kSimultaneousChanges));
  }
  // Masks not completed before the end of the transaction are dropped, as a host does.
  DropPending(st);
  return Screens(BookingRedisplay(st));
}

// ---------------------------------------------------------------------------------------
// The exchange mask

std::string TaxField() { return kTab + "......" + kTab + "..   "; }

std::vector<std::string> ExchangeMask(const TrainingState& st, const FiledFare& fare, const Ticket& ticket,
                                      const std::string& modifier) {
  const Scenario& s = st.scenario;
  std::string coupons;
  // Only OPEN or ARPT coupons are listed, with their numbers run together. For example, coupon 1
  // flown with 2 and 3 open gives "23", padded to four places.
  for (const auto& c : ticket.coupons)
    if (c.status == "OPEN" || c.status == "ARPT") coupons += std::to_string(c.number);
  // Each label is padded to 13 and followed by four TaxField groups; these lengths fix the tax
  // positions in kTaxStart.
  std::string taxLine1 = PadRight(" TAX 1-4", 13), taxLine2 = PadRight(" TAX 5-8", 13);
  for (int i = 0; i < 4; ++i) {
    taxLine1 += TaxField();
    taxLine2 += TaxField();
  }
  return {
      "<SOM/>" + Left(kExchangeMaskStart + " EXCHANGE** FQ" + std::to_string(fare.number) + " " +
                          s.PassengerName(ticket.passenger),
                      kMaskWidth - 1),
      " EXCH TKT" + kTab + ticket.number + "  CPN" + kTab + PadRight(coupons, 4) + "  ISSUED" + kTab +
          DayMonthYear(ticket.issueDate),
      " ORIG ISSUE" + kTab + "..............  PLACE" + kTab + "...  DATE" + kTab + ".......",
      " COMMISSION" + kTab + PadRight(modifier.empty() ? std::string("NONE") : modifier, 8) + "  PLATING" + kTab +
          ticket.platingCarrier,
      " PAID TAXES OF THE EXCHANGED TICKET",
      PadRight("", 14) + "AMOUNT CD    AMOUNT CD    AMOUNT CD    AMOUNT CD",
      RTrim(taxLine1),
      RTrim(taxLine2),
      PadRight(" OLD FARE", 12) + kTab + std::string(kOldFareWidth, '.') + "  FOP" + kTab + "CASH",
      " PENALTY" + kTab + "..........  COMMISSION ON PENALTY" + kTab + "........",
      PadRight(" ORIGIN/DESTINATION", 30) + kTab + ".......",
  };
}

std::vector<std::vector<std::string>> ExchangeModifier(TrainingState& st, int fareNumber, const std::string& modifier,
                                                       const std::string& ticketNumber) {
  const Scenario& s = st.scenario;
  const FiledFare* fare = s.FindFare(fareNumber);
  if (!fare) return OneLine(kNoSuchFareLine);
  // Checks run in order: the fare must exist, a modifier must be empty or start with Z, and the
  // ticket must be 13 digits and present in the scenario.
  if (!modifier.empty() && !StartsWith(modifier, "Z")) return OneLine(kInvalidFormatLine);
  const Ticket* ticket = ticketNumber.size() == 13 && AllDigits(ticketNumber) ? s.FindTicket(ticketNumber) : nullptr;
  if (!ticket) return OneLine(std::string(hosterr::kTicketNotFound));
  // Opening a new mask discards any earlier exchange or add-collect still pending. The modifier is
  // converted because the json holds UTF-8 strings.
  DropPending(st);
  st.extra[kPendingExchange] = {{"fare", fareNumber}, {"modifier", Cp1252ToUtf8(modifier)}, {"ticket", ticketNumber}};
  return Screens(ExchangeMask(st, *fare, *ticket, modifier));
}

// A tax field of the filled mask: the amount without its "." padding, and the code.
struct MaskTax {
  std::string code, amount;
};

// Tab stops arrive in the filled mask as single characters; removing them leaves only the typed
// text.
std::string WithoutTabs(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), kTabStopChar), s.end());
  return s;
}

// The amount written into a field: "..5.00", ".12.50", "123.45", or more characters when
// the amount is longer; the rest of the field stays ".".
std::string FieldAmount(const std::string& raw) {
  // Trailing dots are the unfilled rest of the field, and leading dots are dropped while another
  // "." follows. So "..5.00" gives "5.00", "......" gives "", and ".5" stays ".5".
  std::string a = Trim(WithoutTabs(raw));
  while (!a.empty() && a.back() == '.') a.pop_back();
  while (a.size() > 1 && a[0] == '.' && a.find('.', 1) != std::string::npos) a.erase(0, 1);
  return a;
}

// Reads the tax area of the filled mask; false when a field holds no amount and code.
bool ReadMaskTaxes(const std::string& mask, std::vector<MaskTax>& taxes) {
  for (long start : kTaxStart) {
    const std::string amount = FieldAmount(Mid(mask, start, kCodeOffset));
    const std::string code = Trim(WithoutTabs(Mid(mask, start + kCodeOffset, 2)));
    if (amount.empty() && (code.empty() || code == "..")) continue;
    // Either half filled alone, a code that is not two letters or digits, or a malformed amount
    // rejects the whole area; taxes may already hold earlier fields.
    if (!IsAmountText(amount) || code.size() != 2 || !IsCode(code)) return false;
    taxes.push_back({code, amount});
  }
  return true;
}

// The old fare written at 525 ("USD" and the amount); empty when the area was left empty.
std::optional<Decimal> ReadMaskOldFare(const std::string& mask, bool& malformed) {
  // Example: "USD850.00....." loses its trailing dots. Then "USD" must be a code and "850.00",
  // taken from the fourth character, an amount. "USD" alone or "USD 850" sets malformed.
  std::string text = Trim(WithoutTabs(Mid(mask, kOldFarePos, kOldFareWidth)));
  while (!text.empty() && text.back() == '.') text.pop_back();
  if (text.empty()) return std::nullopt;
  const std::string amount = Mid(text, 4);
  if (text.size() < 4 || !IsCode(Left(text, 3)) || !IsAmountText(amount)) {
    malformed = true;
    return std::nullopt;
  }
  return Decimal::Parse(amount);
}

// Rounds half to even at two places: 0.125 gives 0.12 and 0.135 gives 0.14.
Decimal Round2(const Decimal& d) { return d.RoundHalfEven(2); }

std::vector<std::string> AddCollectMask(const std::string& amount, const std::string& currency,
                                        const std::string& fareDifference, const std::string& taxes) {
  // The amount is right-aligned in 12 places before the currency; the second line's tab field
  // takes the agent's S.
  return {"<SOM/>" + kAddCollectStart + PadLeft(amount, 12) + currency,
          "   " + kTab + ".  S TO CONFIRM THE ADDITIONAL COLLECTION",
          " FARE DIFFERENCE " + fareDifference + "  NEW TAXES " + taxes};
}

std::vector<std::vector<std::string>> FilledExchangeMask(TrainingState& st, const std::string& mask) {
  auto pending = st.extra.find(kPendingExchange);
  if (pending == st.extra.end()) return OneLine(std::string(hosterr::kNoExchangeMask));
  const int fareNumber = pending->value("fare", 0);
  const std::string modifier = Utf8ToCp1252(pending->value("modifier", std::string()));
  const std::string ticketNumber = pending->value("ticket", std::string());
  const FiledFare* fare = st.scenario.FindFare(fareNumber);
  const Ticket* ticket = st.scenario.FindTicket(ticketNumber);
  // The pending fare and ticket numbers are looked up again; if either is missing, the answer is
  // no such fare.
  if (!fare || !ticket) return OneLine(kNoSuchFareLine);

  std::vector<MaskTax> paid;
  if (!ReadMaskTaxes(mask, paid)) return OneLine("INVALID TAX IN EXCHANGE MASK");
  bool malformed = false;
  std::optional<Decimal> oldFare = ReadMaskOldFare(mask, malformed);
  if (malformed) return OneLine("INVALID OLD FARE IN EXCHANGE MASK");
  // When the old fare area is left empty, the ticket's equivalent fare stands in, or its base fare
  // when it has no equivalent.
  if (!oldFare) oldFare = Decimal::Parse(ticket->equivalent.Empty() ? ticket->base.amount : ticket->equivalent.amount);

  // The host's additional collection: the fare difference, not below 0, and the taxes the
  // new filed fare still collects.
  const std::string& newAmount = fare->equivalent.Empty() ? fare->base.amount : fare->equivalent.amount;
  // Example: new 900.00 and old 850.00 give 50.00; a new 800.00 gives -50.00, which is raised to
  // 0.
  Decimal fareDifference = Round2(Decimal::Parse(newAmount) - *oldFare);
  if (fareDifference < Decimal(0)) fareDifference = Decimal(0);
  // XT taxes are left out: US 63.75, YQ 20.00 and XT 10.00 sum to 83.75. With a difference of
  // 50.00, the total is 133.75.
  Decimal taxes;
  for (const auto& t : fare->taxes)
    if (t.code != "XT") taxes = Round2(taxes + Decimal::Parse(t.amount));
  const Decimal total = Round2(fareDifference + taxes);

  const std::string text = modifier + "FEX" + ticketNumber;
  // At least two decimals, more when the new amount has more: "24500000" gives 2 and "850.125"
  // gives 3.
  const int decimals = std::max(2, DecimalCount(newAmount));
  json paidTexts = json::array();
  for (const auto& t : paid) paidTexts.push_back(Cp1252ToUtf8(t.code + t.amount));
  // What the host keeps of the exchange once its modifier is accepted.
  json exchange = {{"fare", fareNumber},
                   {"ticket", ticketNumber},
                   {"modifier", Cp1252ToUtf8(text)},
                   {"paidTaxes", paidTexts},
                   {"oldFare", oldFare->ToFixed(2)},
                   {"cityPair", Cp1252ToUtf8(Trim(WithoutTabs(Mid(mask, kCityPairPos, 7))))},
                   {"addCollect", total.ToFixed(decimals)}};
  // The exchange mask is used up here, so sending the same mask again gets the no-exchange-mask
  // error.
  st.extra.erase(kPendingExchange);
  // A zero collection is accepted at once; otherwise the exchange waits under the add-collect key
  // for confirmation.
  if (total.IsZero()) {
    Accept(st, exchange);
    return OneLine(kUpdated);
  }
  const std::string amount = total.ToFixed(decimals);
  st.extra[kPendingAddCollect] = exchange;
  return Screens(
      AddCollectMask(amount, TotalCurrency(*fare), fareDifference.ToFixed(decimals), taxes.ToFixed(decimals)));
}

std::vector<std::vector<std::string>> ConfirmedAddCollect(TrainingState& st, const std::string& entry) {
  auto pending = st.extra.find(kPendingAddCollect);
  if (pending == st.extra.end()) return OneLine(std::string(hosterr::kNoCollectionMask));
  // Only a last non-blank character S, in either case, confirms; anything else keeps the
  // collection pending.
  if (UCase(Right(RTrim(entry), 1)) != "S") return OneLine(std::string(hosterr::kConfirmCollection));
  // Copied before the erase, which ends the life of the element that pending refers to.
  const json exchange = *pending;
  st.extra.erase(kPendingAddCollect);
  Accept(st, exchange);
  return OneLine(kUpdated);
}

// "TMU" & fare & (modifier & "FEX" & ticket | "TC" & code | "NF" & currency & amount & "/AI-" & code)
std::vector<std::vector<std::string>> TicketModifierEntry(TrainingState& st, const std::string& entry) {
  if (!st.scenario.bookingOpen) return OneLine(kNoBookingLine);
  std::string rest = entry.substr(3);
  size_t digits = 0;
  while (digits < rest.size() && digits < 3 && IsDigit(rest[digits])) ++digits;
  // The fare number takes one to three digits: "TMU12TCAB" gives fare 12 and rest "TCAB", while a
  // fourth digit stays in rest.
  if (digits == 0) return OneLine(kInvalidFormatLine);
  const int fareNumber = std::stoi(rest.substr(0, digits));
  rest = rest.substr(digits);

  // InStr positions count from 1, with 0 meaning absent. In "Z5FEX" followed by a ticket, fex is
  // 3, the modifier is "Z5" and the ticket starts at the sixth character. FEX entries skip the
  // fare check here because ExchangeModifier makes it.
  const long fex = InStr(rest, "FEX");
  if (fex > 0) return ExchangeModifier(st, fareNumber, Left(rest, fex - 1), Mid(rest, fex + 3));
  if (!st.scenario.FindFare(fareNumber)) return OneLine(kNoSuchFareLine);
  if (StartsWith(rest, "TC")) {
    if (!IsCode(rest.substr(2))) return OneLine(kInvalidFormatLine);
    RecordModifier(st, fareNumber, rest);
    return OneLine(kUpdated);
  }
  // The net fare in any currency: "NF" & currency & amount & "/AI-" & code.
  if (StartsWith(rest, "NF") && rest.size() > 5 && IsUpperAZ(rest[2]) && IsUpperAZ(rest[3]) && IsUpperAZ(rest[4])) {
    const long ai = InStr(rest, "/AI-");
    if (ai == 0) return OneLine(kInvalidFormatLine);
    // Example: "NFUSD850.00/AI-AB12" has "/AI-" at 12, so the amount is the six characters from
    // position 6, "850.00", and the code is "AB12". A leading "-" on the amount is allowed.
    std::string amount = Mid(rest, 6, ai - 6);
    if (StartsWith(amount, "-")) amount = amount.substr(1);
    if (!IsAmountText(amount) || !IsCode(Mid(rest, ai + 4))) return OneLine(kInvalidFormatLine);
    RecordModifier(st, fareNumber, rest);
    return OneLine(kUpdated);
  }
  return OneLine(kInvalidFormatLine);
}

// ---------------------------------------------------------------------------------------
// XML: work areas and general remarks

pugi::xml_node Add(pugi::xml_node parent, const char* name, const std::string& text) {
  pugi::xml_node n = parent.append_child(name);
  n.text().set(Cp1252ToUtf8(text).c_str());
  return n;
}

std::string Print(const pugi::xml_document& doc) {
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

std::string TextOf(pugi::xml_node n) { return Utf8ToCp1252(n.text().get()); }

// The agent's own area: the one the scenario marks active (else the first).
std::string HomeArea(const Scenario& s) {
  for (const auto& a : s.workAreas)
    if (a.active) return a.letter;
  return s.workAreas.empty() ? std::string("A") : s.workAreas.front().letter;
}

std::string CurrentArea(const TrainingState& st) {
  // activeArea stays empty until ChangeArea sets it, so the home area counts as current until
  // then.
  return st.activeArea.empty() ? HomeArea(st.scenario) : st.activeArea;
}

const WorkArea* FindArea(const Scenario& s, const std::string& letter) {
  for (const auto& a : s.workAreas)
    if (a.letter == letter) return &a;
  return nullptr;
}

std::string WorkAreaInfo(const TrainingState& st) {
  const Scenario& s = st.scenario;
  const std::string current = CurrentArea(st);
  pugi::xml_document doc;
  pugi::xml_node resp = doc.append_child("SessionWorkAreaInfo_1_0").append_child("AreaInfoResp");
  for (const auto& a : s.workAreas) {
    const bool active = a.letter == current;
    // PNRDataInd shows Y for an area holding a booking. When the scenario sets noFreeWorkArea, it
    // also shows Y for every area except the current one.
    const bool booking = a.holdsBooking || (!active && s.refuse.noFreeWorkArea);
    pugi::xml_node n = resp.append_child("AAAAreaInfo");
    Add(n, "AAAArea", a.letter);
    Add(n, "ActiveInd", active ? "Y" : "N");
    Add(n, "PNRDataInd", booking ? "Y" : "N");
    Add(n, "SONCity", a.city);
    Add(n, "Duty", a.duty);
    Add(n, "AgncyPCC", a.agencyPcc);
  }
  return Print(doc);
}

std::string SessionText(const char* root, const char* element, const std::string& text) {
  pugi::xml_document doc;
  Add(doc.append_child(root).append_child(element), "Text", text);
  return Print(doc);
}

std::string ChangeArea(TrainingState& st, const std::string& letter, const std::string& duty) {
  const char* root = "SessionChangeWorkArea_1_0";
  const WorkArea* area = FindArea(st.scenario, letter);
  if (!area) return SessionText(root, "ChangeWorkArea", "INVALID WORK AREA " + letter);
  if (duty.empty() || !IsCode(duty)) return SessionText(root, "ChangeWorkArea", "INVALID DUTY CODE");
  st.activeArea = letter;
  if (st.scenario.refuse.notAuthorisedArea && letter != HomeArea(st.scenario))
    return SessionText(root, "ChangeWorkArea", letter + "-IN " + duty + "-NOT AUTHORISED");
  // The answer names the area's agency PCC, or its city when that is empty.
  const std::string pcc = area->agencyPcc.empty() ? area->city : area->agencyPcc;
  return SessionText(root, "ChangeWorkArea", letter + "-IN " + duty + "-OK " + pcc);
}

std::string Emulate(const std::string& pcc, const std::string& duty) {
  const char* root = "SessionEmulation_1_0";
  if (pcc.empty() || !IsCode(pcc)) return SessionText(root, "EmulatePCC", "INVALID PSEUDO CITY");
  return SessionText(root, "EmulatePCC", "PROCEED/" + pcc + " " + duty);
}

std::string AddRemarks(TrainingState& st, pugi::xml_node mods) {
  const char* root = "PNRBFManagement_11";
  if (!st.scenario.bookingOpen) return XmlErrorAnswer(root, "0002", std::string(hosterr::kNoBookingXml));
  std::vector<std::string> remarks;
  for (pugi::xml_node item : mods.child("ItemAry").children("Item")) {
    pugi::xml_node rmk = item.child("GenRmkQual").child("AddQual").child("Rmk");
    if (!rmk) continue;
    std::string text = TextOf(rmk);
    // A blank remark fails the whole request. Remarks are stored only after every item has passed,
    // so nothing is added on failure.
    if (Trim(text).empty()) return XmlErrorAnswer(root, "0120", "GENERAL REMARK TEXT MISSING");
    remarks.push_back(text);
  }
  if (remarks.empty()) return XmlErrorAnswer(root, "0001", "INVALID REQUEST");
  pugi::xml_document doc;
  pugi::xml_node chg = doc.append_child(root).append_child("PNRBFSecondaryBldChg");
  for (const auto& r : remarks) {
    st.remarks.push_back(r);
    pugi::xml_node info = chg.append_child("GenRmkInfo");
    // Numbers continue from the remarks already held: with two stored, the next is 3.
    Add(info, "GenlRmkNum", std::to_string(st.remarks.size()));
    Add(info, "GenRmk", r);
  }
  Add(chg.append_child("TextMsg"), "Txt", "GENERAL REMARK ADDED");
  return Print(doc);
}

}  // namespace

std::optional<std::vector<std::vector<std::string>>> AnswerCompletionEntry(TrainingState& st,
                                                                           const std::string& entry) {
  // Matching uses the uppercased entry. The received-from name is trimmed from the entry as sent
  // and then uppercased, and the masks are matched and passed as sent.
  const std::string e = UCase(entry);
  if (StartsWith(e, "R.")) {
    const std::string name = Trim(entry.substr(2));
    if (name.empty()) return OneLine(kInvalidFormatLine);
    st.receivedFrom = UCase(name);
    return OneLine("R." + UCase(name));
  }
  if (Trim(e) == "ER") return EndTransaction(st);
  if (StartsWith(e, "TMU")) return TicketModifierEntry(st, e);
  if (StartsWith(entry, kExchangeMaskStart)) return FilledExchangeMask(st, entry);
  if (StartsWith(entry, kAddCollectStart)) return ConfirmedAddCollect(st, entry);
  // Queue entries: "QE" & a letter & "/" & the queue ("QEM/SGN").
  if (StartsWith(e, "QE") && e.size() > 3 && IsUpperAZ(e[2]) && e[3] == '/') {
    // Queue names are appended to extra's queued list in UTF-8; a missing or non-array list is
    // started afresh.
    if (!st.scenario.bookingOpen) return OneLine(kNoBookingLine);
    const std::string queue = Trim(e.substr(4));
    if (queue.empty()) return OneLine(kInvalidFormatLine);
    json& queued = st.extra["queued"];
    if (!queued.is_array()) queued = json::array();
    queued.push_back(Cp1252ToUtf8(queue));
    return OneLine("QUEUED TO " + queue);
  }
  return std::nullopt;
}

std::optional<std::string> AnswerCompletionXml(TrainingState& st, const std::string& request) {
  const std::string utf8 = Cp1252ToUtf8(request);
  pugi::xml_document req;
  // The request is parsed as UTF-8. Text that does not parse, or a root named none of these, gives
  // nullopt.
  if (!req.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8)) return std::nullopt;
  pugi::xml_node root = req.document_element();
  const std::string name = root.name();
  if (name == "SessionWorkAreaInfo_1_0") return WorkAreaInfo(st);
  if (name == "SessionChangeWorkArea_1_0") {
    pugi::xml_node change = root.child("SessionMods").child("ChangeWorkArea");
    return ChangeArea(st, Trim(TextOf(change.child("NewArea"))), Trim(TextOf(change.child("Duty"))));
  }
  if (name == "SessionEmulation_1_0") {
    pugi::xml_node emulate = root.child("SessionMods").child("EmulatePCC");
    return Emulate(Trim(TextOf(emulate.child("PCC"))), Trim(TextOf(emulate.child("Duty"))));
  }
  if (name == "PNRBFManagement_11")
    if (pugi::xml_node mods = root.child("PNRBFSecondaryBldChgMods")) return AddRemarks(st, mods);
  return std::nullopt;
}

}  // namespace kf::training
