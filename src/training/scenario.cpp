/*
 * Turns a scenario JSON document into a Scenario and back again. ScenarioFromJson reads the
 * top-level members through a JsonReader bound to the file name: names, remarks, segments, filed
 * fares, tickets, work areas, the pricing section and refusals. It then runs CheckBooking to tie
 * their numbers together. ParseScenario and LoadScenarioFile wrap it with JSON parsing and file
 * reading. ScenarioToJson writes the fields back with text converted from cp1252 to UTF-8, and the
 * pricing section is written out as the JSON it was checked from.
 */
#include "training/scenario.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "common/codepage.h"
#include "common/dates.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/text.h"
#include "host/host_errors.h"
#include "training/json_reader.h"
#include "training/pricing_section.h"

namespace kf::training {

using nlohmann::json;

namespace {

// The bundled default scenario, compiled in from an include file that supplies the string literal;
// DefaultScenarioJson hands it out.
const char kBundledDefault[] =
#include "training/default_scenario.inc"
    ;

using Reader = JsonReader;

// Counts the characters after the first '.': "5.20" gives 2, "5" gives 0 and "5." gives 0.
int DecimalsOf(const std::string& amount) {
  auto p = amount.find('.');
  return p == std::string::npos ? 0 : static_cast<int>(amount.size() - p - 1);
}

// Which members are required depends on the kind. An ARNK needs none of carrier, board, off or
// class. An open segment needs those four but no flight or date. Only an air segment needs flight
// and date as well.
Segment ReadSegment(const Reader& r, const json& v, const std::string& p) {
  r.NeedObject(v, p);
  Segment s;
  s.number = r.Int(v, p, "number", true);
  if (s.number < 1) r.Fail(Reader::Path(p, "number"), "must be 1 or more");
  // A segment without "kind" is read as air, so it needs flight and date.
  std::string kind = r.Str(v, p, "kind", false, "air");
  if (kind == "air")
    s.kind = SegmentKind::Air;
  else if (kind == "open")
    s.kind = SegmentKind::Open;
  else if (kind == "arnk")
    s.kind = SegmentKind::Arnk;
  else
    r.Fail(Reader::Path(p, "kind"), "must be \"air\", \"open\" or \"arnk\" (\"" + kind + "\")");
  bool arnk = s.kind == SegmentKind::Arnk;
  bool air = s.kind == SegmentKind::Air;
  s.carrier = r.Str(v, p, "carrier", !arnk);
  s.flight = r.Str(v, p, "flight", air);
  s.date = r.DateText(v, p, "date", air);
  s.board = r.Str(v, p, "board", !arnk);
  s.off = r.Str(v, p, "off", !arnk);
  s.bookingClass = r.Str(v, p, "class", !arnk);
  s.flown = r.Bool(v, p, "flown");
  s.departTime = r.Str(v, p, "time", false);
  s.status = r.Str(v, p, "status", false, "HK");
  // The carrier is checked for two characters on air and open segments, where it is required.
  // Board and off are checked only when present, so an ARNK may leave them empty.
  if (!arnk && s.carrier.size() != 2) r.Fail(Reader::Path(p, "carrier"), "must be a two-character airline code");
  if (!s.board.empty() && s.board.size() != 3) r.Fail(Reader::Path(p, "board"), "must be a three-letter code");
  if (!s.off.empty() && s.off.size() != 3) r.Fail(Reader::Path(p, "off"), "must be a three-letter code");
  return s;
}

FiledFare ReadFare(const Reader& r, const json& v, const std::string& p) {
  r.NeedObject(v, p);
  FiledFare f;
  f.number = r.Int(v, p, "number", true);
  // "passengers" may be absent, leaving a fare for no passenger; CheckBooking later range-checks
  // each number given.
  const json& pax = r.Array(v, p, "passengers", false);
  for (size_t i = 0; i < pax.size(); ++i) {
    if (!pax[i].is_number_integer()) r.Fail(Reader::Index(Reader::Path(p, "passengers"), i), "must be a whole number");
    f.passengers.push_back(pax[i].get<int>());
  }
  f.ticketNumber = r.Str(v, p, "ticketNumber", false);
  if (const json* c = r.Get(v, p, "commission", false)) {
    // Commission must be a JSON string before Amount reads it, so a plain number such as 5 fails
    // with a hint rather than a type error.
    if (!c->is_string()) r.Fail(Reader::Path(p, "commission"), "must be a text such as \"5\"");
    f.commission = r.Amount(v, p, "commission", true);
  }
  f.passengerType = r.Str(v, p, "passengerType", false, "ADT");
  f.filedDate = r.DateText(v, p, "filedDate", false);
  const json& segs = r.Array(v, p, "segments", true);
  for (size_t i = 0; i < segs.size(); ++i) {
    std::string sp = Reader::Index(Reader::Path(p, "segments"), i);
    r.NeedObject(segs[i], sp);
    FareSegment fs;
    fs.segment = r.Int(segs[i], sp, "segment", true);
    fs.fareBasis = r.Str(segs[i], sp, "fareBasis", false);
    fs.ticketDesignator = r.Str(segs[i], sp, "designator", false);
    fs.connection = r.Bool(segs[i], sp, "connection");
    fs.notValidBefore = r.DateText(segs[i], sp, "notValidBefore", false);
    fs.notValidAfter = r.DateText(segs[i], sp, "notValidAfter", false);
    // For example, basis "YLOWCH" with designator "CH25" takes 6 + 1 + 4 = 11 of the 16 places,
    // the 1 counting a separator that an empty designator does not need.
    fs.baggage = r.Str(segs[i], sp, "baggage", false);
    // The filed fare display holds 16 characters of fare basis and designator, 3 of baggage.
    if (fs.fareBasis.size() + (fs.ticketDesignator.empty() ? 0 : 1 + fs.ticketDesignator.size()) > 16)
      r.Fail(Reader::Path(sp, "fareBasis"), "and designator must fit in 16 characters");
    if (fs.baggage.size() > 3) r.Fail(Reader::Path(sp, "baggage"), "must fit in 3 characters");
    f.segments.push_back(fs);
  }
  f.base = r.MoneyOf(v, p, "base", true);
  f.equivalent = r.MoneyOf(v, p, "equivalent", false);
  f.roe = r.Str(v, p, "roe", false);
  f.taxes = r.Taxes(v, p, "taxes");
  // Field widths of the filed fare display: amounts in 8 characters, tax amounts in 7.
  if (f.base.amount.size() > 8) r.Fail(Reader::Path(Reader::Path(p, "base"), "amount"), "must fit in 8 characters");
  if (f.equivalent.amount.size() > 8)
    r.Fail(Reader::Path(Reader::Path(p, "equivalent"), "amount"), "must fit in 8 characters");
  for (size_t i = 0; i < f.taxes.size(); ++i)
    if (f.taxes[i].amount.size() > 7)
      r.Fail(Reader::Path(Reader::Index(Reader::Path(p, "taxes"), i), "amount"), "must fit in 7 characters");
  f.pfc = r.Places(r.Array(v, p, "pfc", false), Reader::Path(p, "pfc"), "airport");
  if (const json* zp = r.Get(v, p, "zp", false)) {
    std::string zpath = Reader::Path(p, "zp");
    r.NeedObject(*zp, zpath);
    // decPos defaults to 2 and must be 0 to 4; each item's amount may then carry at most that many
    // decimals.
    f.zpDecPos = r.Int(*zp, zpath, "decPos", false, 2);
    if (f.zpDecPos < 0 || f.zpDecPos > 4) r.Fail(Reader::Path(zpath, "decPos"), "must be 0 to 4");
    f.zp = r.Places(r.Array(*zp, zpath, "items", true), Reader::Path(zpath, "items"), "city");
    // With decPos 2, "5.20" passes and "5.205" fails; with decPos 0, any amount with a decimal
    // part fails.
    for (size_t i = 0; i < f.zp.size(); ++i)
      if (DecimalsOf(f.zp[i].amount) > f.zpDecPos)
        r.Fail(Reader::Path(Reader::Index(Reader::Path(zpath, "items"), i), "amount"),
               "has more decimals than decPos allows");
  }
  f.fareCalculation = r.Str(v, p, "fareCalculation", false);
  f.endorsement = r.Str(v, p, "endorsement", false);
  f.infoMessages = r.Texts(v, p, "infoMessages");
  return f;
}

Ticket ReadTicket(const Reader& r, const json& v, const std::string& p) {
  r.NeedObject(v, p);
  Ticket t;
  t.number = r.Str(v, p, "number", true);
  // Both length and digits are checked, so a 13-character number with a dash fails.
  if (t.number.size() != 13 || !AllDigits(t.number))
    r.Fail(Reader::Path(p, "number"), "must be 13 digits (\"" + t.number + "\")");
  t.passenger = r.Int(v, p, "passenger", true);
  t.voided = r.Bool(v, p, "void");
  t.refunded = r.Bool(v, p, "refund");
  t.cancelled = r.Bool(v, p, "cancelled");
  t.issueDate = r.DateText(v, p, "issueDate", false);
  t.platingCarrier = r.Str(v, p, "platingCarrier", false);
  const json& cps = r.Array(v, p, "coupons", true);
  for (size_t i = 0; i < cps.size(); ++i) {
    std::string cp = Reader::Index(Reader::Path(p, "coupons"), i);
    r.NeedObject(cps[i], cp);
    Coupon c;
    // A coupon without "number" takes its 1-based position in the list, so the third coupon
    // defaults to 3.
    c.number = r.Int(cps[i], cp, "number", false, static_cast<int>(i) + 1);
    c.status = r.Str(cps[i], cp, "status", true);
    c.date = r.DateText(cps[i], cp, "date", false);
    c.board = r.Str(cps[i], cp, "board", true);
    c.off = r.Str(cps[i], cp, "off", true);
    c.carrier = r.Str(cps[i], cp, "carrier", true);
    c.flight = r.Str(cps[i], cp, "flight", false);
    c.bookingClass = r.Str(cps[i], cp, "class", false);
    c.fareBasis = r.Str(cps[i], cp, "fareBasis", false);
    c.ticketDesignator = r.Str(cps[i], cp, "designator", false);
    c.notValidBefore = r.DateText(cps[i], cp, "notValidBefore", false);
    c.notValidAfter = r.DateText(cps[i], cp, "notValidAfter", false);
    c.allowCount = r.Str(cps[i], cp, "allowCount", false);
    c.allowIndicator = r.Str(cps[i], cp, "allowIndicator", false);
    t.coupons.push_back(c);
  }
  t.base = r.MoneyOf(v, p, "base", true);
  t.equivalent = r.MoneyOf(v, p, "equivalent", false);
  t.taxes = r.Taxes(v, p, "taxes");
  t.fareCalculation = r.Str(v, p, "fareCalculation", false);
  t.endorsements = r.Texts(v, p, "endorsements");
  return t;
}

// Five areas, A to E, all with duty AG, city SGN and the scenario's owning PCC; only A is active,
// and it holds the booking only when the booking is open. This reads bookingOpen and owningPcc, so
// it must run after they are read.
std::vector<WorkArea> DefaultWorkAreas(const Scenario& s) {
  std::vector<WorkArea> areas;
  for (const char* l : {"A", "B", "C", "D", "E"}) {
    WorkArea a;
    a.letter = l;
    a.active = a.letter == "A";
    a.holdsBooking = a.active && s.bookingOpen;
    a.duty = "AG";
    a.city = "SGN";
    a.agencyPcc = s.owningPcc;
    areas.push_back(a);
  }
  return areas;
}

// Cross-checks that tie the parts of the booking together.
void CheckBooking(const Reader& r, const Scenario& s) {
  // Passengers are numbered over all name groups; with a closed booking and no names this is 0, so
  // any remark, fare passenger or ticket then fails the range checks below.
  int pax = s.PassengerCount();
  std::set<int> segNumbers;
  for (size_t i = 0; i < s.segments.size(); ++i) {
    // Besides rejecting repeated numbers, the set collected here is what the filed fare segments
    // are checked against further down.
    if (!segNumbers.insert(s.segments[i].number).second)
      r.Fail(Reader::Path(Reader::Index("segments", i), "number"),
             "repeats segment " + std::to_string(s.segments[i].number));
  }
  for (size_t i = 0; i < s.nameRemarks.size(); ++i)
    if (s.nameRemarks[i].nameNumber < 1 || s.nameRemarks[i].nameNumber > pax)
      r.Fail(Reader::Path(Reader::Index("nameRemarks", i), "name"), "names no passenger of the booking");
  if (s.fares.size() > 100) r.Fail("fares", "holds more than 100 filed fares");
  for (size_t i = 0; i < s.fares.size(); ++i) {
    const FiledFare& f = s.fares[i];
    std::string p = Reader::Index("fares", i);
    // Filed fares must be numbered 1, 2, ... in array order; a list numbered 1, 3 fails at the
    // second fare with "must be 2".
    if (f.number != static_cast<int>(i) + 1)
      r.Fail(Reader::Path(p, "number"),
             "must be " + std::to_string(i + 1) + " (filed fares are numbered 1, 2, ... in order)");
    for (size_t k = 0; k < f.passengers.size(); ++k)
      if (f.passengers[k] < 1 || f.passengers[k] > pax)
        r.Fail(Reader::Index(Reader::Path(p, "passengers"), k), "names no passenger of the booking");
    for (size_t k = 0; k < f.segments.size(); ++k)
      if (!segNumbers.count(f.segments[k].segment))
        r.Fail(Reader::Path(Reader::Index(Reader::Path(p, "segments"), k), "segment"),
               "names no segment of the booking");
  }
  std::set<std::string> ticketNumbers;
  for (size_t i = 0; i < s.tickets.size(); ++i) {
    std::string p = Reader::Index("tickets", i);
    if (s.tickets[i].passenger < 1 || s.tickets[i].passenger > pax)
      r.Fail(Reader::Path(p, "passenger"), "names no passenger of the booking");
    // Ticket numbers must be unique, since FindTicket returns only the first match.
    if (!ticketNumbers.insert(s.tickets[i].number).second) r.Fail(Reader::Path(p, "number"), "repeats a ticket number");
  }
}

}  // namespace

// Passengers are counted as first names, one group contributing as many as it lists.
int Scenario::PassengerCount() const {
  int n = 0;
  for (const auto& g : nameGroups) n += static_cast<int>(g.firstNames.size());
  return n;
}

// Numbers passengers from 1 across the groups in order. With SMITH [JOHN, MARY] and LEE [ANN], n =
// 3 gives "LEE/ANN". An n below 1 or beyond the count gives an empty string.
std::string Scenario::PassengerName(int n) const {
  int k = 0;
  for (const auto& g : nameGroups)
    for (const auto& f : g.firstNames)
      if (++k == n) return g.lastName + "/" + f;
  return {};
}

// Counts passengers as PassengerName does, but returns the whole group's type, so every first name
// in a group shares it.
std::string Scenario::PassengerNameType(int n) const {
  int k = 0;
  for (const auto& g : nameGroups)
    for (size_t i = 0; i < g.firstNames.size(); ++i)
      if (++k == n) return g.nameType;
  return {};
}

const Segment* Scenario::FindSegment(int number) const {
  for (const auto& s : segments)
    if (s.number == number) return &s;
  return nullptr;
}

// A mutable lookup beside the const one below; both return the first fare with the number, or
// nullptr.
FiledFare* Scenario::FindFare(int number) {
  for (auto& f : fares)
    if (f.number == number) return &f;
  return nullptr;
}

const FiledFare* Scenario::FindFare(int number) const {
  for (const auto& f : fares)
    if (f.number == number) return &f;
  return nullptr;
}

const Ticket* Scenario::FindTicket(const std::string& number) const {
  for (const auto& t : tickets)
    if (t.number == number) return &t;
  return nullptr;
}

Scenario ScenarioFromJson(const json& j, const std::string& file) {
  Reader r(file);
  if (!j.is_object()) throw std::runtime_error(file + ": the scenario must be a JSON object");
  Scenario s;
  s.description = r.Str(j, "", "description", false);
  // bookingOpen defaults to true, and most required members below are required only when it is
  // true.
  s.bookingOpen = r.Bool(j, "", "bookingOpen", true);
  bool open = s.bookingOpen;
  s.recordLocator = r.Str(j, "", "recordLocator", open);
  // A record locator that is present but empty fails too, not just a missing one.
  if (open && s.recordLocator.empty()) r.Fail("recordLocator", "is empty");
  s.owningPcc = r.Str(j, "", "owningPcc", open);
  s.answerDelayMs = r.Int(j, "", "answerDelayMs", false, 0);
  // The answer delay defaults to 0 and is held between 0 and kMaxScenarioAnswerDelayMs.
  if (s.answerDelayMs < 0 || s.answerDelayMs > kMaxScenarioAnswerDelayMs)
    r.Fail("answerDelayMs", "must be from 0 to " + std::to_string(kMaxScenarioAnswerDelayMs) + " milliseconds");

  const json& names = r.Array(j, "", "names", open);
  for (size_t i = 0; i < names.size(); ++i) {
    std::string p = Reader::Index("names", i);
    r.NeedObject(names[i], p);
    NameGroup g;
    g.lastName = r.Str(names[i], p, "lastName", true);
    g.nameType = r.Str(names[i], p, "type", false);
    g.firstNames = r.Texts(names[i], p, "firstNames");
    if (g.firstNames.empty()) r.Fail(Reader::Path(p, "firstNames"), "must hold at least one first name");
    s.nameGroups.push_back(g);
  }
  if (open && s.nameGroups.empty()) r.Fail("names", "must hold at least one name group");

  const json& remarks = r.Array(j, "", "nameRemarks", false);
  for (size_t i = 0; i < remarks.size(); ++i) {
    std::string p = Reader::Index("nameRemarks", i);
    r.NeedObject(remarks[i], p);
    s.nameRemarks.push_back({r.Int(remarks[i], p, "name", true), r.Str(remarks[i], p, "text", true)});
  }
  const json& segs = r.Array(j, "", "segments", open);
  for (size_t i = 0; i < segs.size(); ++i) s.segments.push_back(ReadSegment(r, segs[i], Reader::Index("segments", i)));
  const json& fares = r.Array(j, "", "fares", open);
  for (size_t i = 0; i < fares.size(); ++i) s.fares.push_back(ReadFare(r, fares[i], Reader::Index("fares", i)));
  const json& tickets = r.Array(j, "", "tickets", false);
  for (size_t i = 0; i < tickets.size(); ++i)
    s.tickets.push_back(ReadTicket(r, tickets[i], Reader::Index("tickets", i)));

  // An explicit null is treated like an absent member, giving the default work areas; an empty
  // array gives none.
  if (j.contains("workAreas") && !j["workAreas"].is_null()) {
    const json& areas = r.Array(j, "", "workAreas", true);
    for (size_t i = 0; i < areas.size(); ++i) {
      std::string p = Reader::Index("workAreas", i);
      r.NeedObject(areas[i], p);
      WorkArea a;
      a.letter = r.Str(areas[i], p, "letter", true);
      a.active = r.Bool(areas[i], p, "active");
      a.holdsBooking = r.Bool(areas[i], p, "holdsBooking");
      a.duty = r.Str(areas[i], p, "duty", false, "AG");
      a.city = r.Str(areas[i], p, "city", false);
      a.agencyPcc = r.Str(areas[i], p, "agencyPcc", false);
      s.workAreas.push_back(a);
    }
  } else {
    s.workAreas = DefaultWorkAreas(s);
  }

  // The pricing section is read here only to check it and is stored as raw JSON.
  if (const json* pricing = r.Get(j, "", "pricing", false)) {
    r.NeedObject(*pricing, "pricing");
    // Errors from the pricing reader carry only the "pricing..." path, so the file name is added
    // here to match the reader's other messages.
    try {
      CheckPricingSection(*pricing);
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(file + ": " + e.what());
    }
    s.pricing = *pricing;
  }
  if (const json* refuse = r.Get(j, "", "refuse", false)) {
    r.NeedObject(*refuse, "refuse");
    s.refuse.updateItems = r.Texts(*refuse, "refuse", "updateItems");
    s.refuse.filing = r.Bool(*refuse, "refuse", "filing");
    // An integer, not a flag, defaulting to 0.
    s.refuse.endTransactionWithoutLocator = r.Int(*refuse, "refuse", "endTransactionWithoutLocator", false, 0);
    s.refuse.noFreeWorkArea = r.Bool(*refuse, "refuse", "noFreeWorkArea");
    s.refuse.notAuthorisedArea = r.Bool(*refuse, "refuse", "notAuthorisedArea");
    s.refuse.unableToFile = r.Bool(*refuse, "refuse", "unableToFile");
    const json& entries = r.Array(*refuse, "refuse", "entries", false);
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::string path = JsonReader::Index("refuse.entries", i);
      r.NeedObject(entries[i], path);
      RefusedEntry e{r.Str(entries[i], path, "entry", true), r.Str(entries[i], path, "answer", true)};
      if (e.entry.empty()) r.Fail(JsonReader::Path(path, "entry"), "must not be empty");
      // The refused answer must hold a word the host treats as an error, as HasHostErrorWord
      // decides; a plain text answer fails.
      if (!HasHostErrorWord(e.answer))
        r.Fail(JsonReader::Path(path, "answer"), "holds none of the host's error words (INVALID, CHECK FORMAT, ...)");
      s.refuse.entries.push_back(std::move(e));
    }
  }
  // The cross-checks run last because they need the names, segments, fares and tickets already
  // read.
  CheckBooking(r, s);
  return s;
}

// A parse failure is rethrown as std::runtime_error with the file name, the same kind of error the
// readers throw.
Scenario ParseScenario(const std::string& text, const std::string& file) {
  json j;
  try {
    j = json::parse(text);
  } catch (const json::parse_error& e) {
    throw std::runtime_error(file + ": not valid JSON (" + e.what() + ")");
  }
  return ScenarioFromJson(j, file);
}

Scenario LoadScenarioFile(const std::string& path) {
  // Messages name only the file, as in "basic.json: ...", except an unreadable file, which names
  // the full path.
  std::string file = std::filesystem::path(path).filename().string();
  std::string text, reason;
  if (!TryReadFileText(path, text, reason))
    throw std::runtime_error(path + ": the scenario file cannot be read: " + reason);
  Scenario s = ParseScenario(text, file);
  // The scenario's name is the file stem, so "scenarios/basic.json" becomes "basic"; it is set
  // after parsing and never read from the JSON.
  s.name = std::filesystem::path(path).stem().string();
  return s;
}

// The static is built once on the first call, and the reference stays valid for the whole run.
const std::string& DefaultScenarioJson() {
  static const std::string text = kBundledDefault;
  return text;
}

namespace {
// Scenario text is held in cp1252 and converted to UTF-8 for JSON; amounts, dates and numbers go
// out unchanged.
json Text(const std::string& s) { return Cp1252ToUtf8(s); }
json MoneyJson(const Money& m) { return json{{"currency", Text(m.currency)}, {"amount", m.amount}}; }
json TaxesJson(const std::vector<TaxItem>& taxes) {
  json a = json::array();
  for (const auto& t : taxes) a.push_back({{"code", Text(t.code)}, {"amount", t.amount}});
  return a;
}
json PlacesJson(const std::vector<PlaceAmount>& v, const char* key) {
  json a = json::array();
  for (const auto& x : v) a.push_back({{key, Text(x.place)}, {"amount", x.amount}});
  return a;
}
json TextsJson(const std::vector<std::string>& v) {
  json a = json::array();
  for (const auto& x : v) a.push_back(Text(x));
  return a;
}
}  // namespace

// Optional segment members are written only when set, and "class" is written for every non-ARNK
// segment, as ReadSegment requires it there. Filed fares and tickets write most members even when
// empty.
json ScenarioToJson(const Scenario& s) {
  json j;
  j["description"] = Text(s.description);
  j["bookingOpen"] = s.bookingOpen;
  j["recordLocator"] = Text(s.recordLocator);
  j["owningPcc"] = Text(s.owningPcc);
  j["answerDelayMs"] = s.answerDelayMs;
  json names = json::array();
  for (const auto& g : s.nameGroups)
    names.push_back(
        {{"lastName", Text(g.lastName)}, {"type", Text(g.nameType)}, {"firstNames", TextsJson(g.firstNames)}});
  j["names"] = names;
  json remarks = json::array();
  for (const auto& r : s.nameRemarks) remarks.push_back({{"name", r.nameNumber}, {"text", Text(r.text)}});
  j["nameRemarks"] = remarks;
  json segs = json::array();
  for (const auto& g : s.segments) {
    json v{{"number", g.number}};
    v["kind"] = g.kind == SegmentKind::Air ? "air" : g.kind == SegmentKind::Open ? "open" : "arnk";
    if (!g.carrier.empty()) v["carrier"] = Text(g.carrier);
    if (!g.flight.empty()) v["flight"] = Text(g.flight);
    if (!g.date.empty()) v["date"] = g.date;
    if (!g.board.empty()) v["board"] = Text(g.board);
    if (!g.off.empty()) v["off"] = Text(g.off);
    if (g.kind != SegmentKind::Arnk) v["class"] = Text(g.bookingClass);
    v["flown"] = g.flown;
    if (!g.departTime.empty()) v["time"] = Text(g.departTime);
    v["status"] = Text(g.status);
    segs.push_back(v);
  }
  j["segments"] = segs;
  json fares = json::array();
  for (const auto& f : s.fares) {
    json v{{"number", f.number}, {"passengers", f.passengers}, {"ticketNumber", Text(f.ticketNumber)}};
    if (f.commission) v["commission"] = *f.commission;
    v["passengerType"] = Text(f.passengerType);
    if (!f.filedDate.empty()) v["filedDate"] = f.filedDate;
    json fs = json::array();
    for (const auto& x : f.segments)
      fs.push_back({{"segment", x.segment},
                    {"fareBasis", Text(x.fareBasis)},
                    {"designator", Text(x.ticketDesignator)},
                    {"connection", x.connection},
                    {"notValidBefore", x.notValidBefore},
                    {"notValidAfter", x.notValidAfter},
                    {"baggage", Text(x.baggage)}});
    v["segments"] = fs;
    v["base"] = MoneyJson(f.base);
    // Equivalent amounts are written only when present, as the reader leaves them optional.
    if (!f.equivalent.Empty()) v["equivalent"] = MoneyJson(f.equivalent);
    v["roe"] = Text(f.roe);
    v["taxes"] = TaxesJson(f.taxes);
    v["pfc"] = PlacesJson(f.pfc, "airport");
    v["zp"] = {{"decPos", f.zpDecPos}, {"items", PlacesJson(f.zp, "city")}};
    v["fareCalculation"] = Text(f.fareCalculation);
    v["endorsement"] = Text(f.endorsement);
    v["infoMessages"] = TextsJson(f.infoMessages);
    fares.push_back(v);
  }
  j["fares"] = fares;
  json tickets = json::array();
  for (const auto& t : s.tickets) {
    json v{{"number", t.number},
           {"passenger", t.passenger},
           {"void", t.voided},
           {"refund", t.refunded},
           {"cancelled", t.cancelled}};
    if (!t.issueDate.empty()) v["issueDate"] = t.issueDate;
    v["platingCarrier"] = Text(t.platingCarrier);
    json cs = json::array();
    for (const auto& c : t.coupons) {
      json cv{{"number", c.number},
              {"status", Text(c.status)},
              {"board", Text(c.board)},
              {"off", Text(c.off)},
              {"carrier", Text(c.carrier)},
              {"flight", Text(c.flight)},
              {"class", Text(c.bookingClass)},
              {"fareBasis", Text(c.fareBasis)},
              {"designator", Text(c.ticketDesignator)},
              {"allowCount", Text(c.allowCount)},
              {"allowIndicator", Text(c.allowIndicator)}};
      if (!c.date.empty()) cv["date"] = c.date;
      if (!c.notValidBefore.empty()) cv["notValidBefore"] = c.notValidBefore;
      if (!c.notValidAfter.empty()) cv["notValidAfter"] = c.notValidAfter;
      cs.push_back(cv);
    }
    v["coupons"] = cs;
    v["base"] = MoneyJson(t.base);
    if (!t.equivalent.Empty()) v["equivalent"] = MoneyJson(t.equivalent);
    v["taxes"] = TaxesJson(t.taxes);
    v["fareCalculation"] = Text(t.fareCalculation);
    v["endorsements"] = TextsJson(t.endorsements);
    tickets.push_back(v);
  }
  j["tickets"] = tickets;
  json areas = json::array();
  for (const auto& a : s.workAreas)
    areas.push_back({{"letter", Text(a.letter)},
                     {"active", a.active},
                     {"holdsBooking", a.holdsBooking},
                     {"duty", Text(a.duty)},
                     {"city", Text(a.city)},
                     {"agencyPcc", Text(a.agencyPcc)}});
  j["workAreas"] = areas;
  // Written as stored: the JSON checked when the scenario was loaded.
  j["pricing"] = s.pricing;
  // The refusal flags are always written, even when the scenario had no "refuse" member.
  j["refuse"] = {{"updateItems", TextsJson(s.refuse.updateItems)},
                 {"filing", s.refuse.filing},
                 {"endTransactionWithoutLocator", s.refuse.endTransactionWithoutLocator},
                 {"noFreeWorkArea", s.refuse.noFreeWorkArea},
                 {"notAuthorisedArea", s.refuse.notAuthorisedArea},
                 {"unableToFile", s.refuse.unableToFile}};
  // The entries list is written only when it holds something.
  if (!s.refuse.entries.empty()) {
    json entries = json::array();
    for (const auto& e : s.refuse.entries) entries.push_back({{"entry", Text(e.entry)}, {"answer", Text(e.answer)}});
    j["refuse"]["entries"] = entries;
  }
  return j;
}

}  // namespace kf::training
