// XML answers of the training host: the booking retrieval (with the stored fare list or one
// stored fare in detail), the stored fare alone, and the electronic ticket.
#include <algorithm>
#include <pugixml.hpp>
#include <sstream>

#include "common/codepage.h"
#include "common/text.h"
#include "host/host_errors.h"
#include "training/answers.h"

namespace kf::training {

namespace {

// Adds a child element with text (Windows-1252 model text written as UTF-8).
pugi::xml_node Add(pugi::xml_node parent, const char* name, const std::string& text) {
  // The element is appended even for empty text, so readers find every field present.
  pugi::xml_node n = parent.append_child(name);
  n.text().set(Cp1252ToUtf8(text).c_str());
  return n;
}
// Used for container elements that hold only children.
pugi::xml_node Add(pugi::xml_node parent, const char* name) { return parent.append_child(name); }

std::string Print(const pugi::xml_document& doc) {
  std::ostringstream out;
  // Raw format without a declaration gives the whole answer as one UTF-8 line with no whitespace
  // between elements.
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

void AddKlr(pugi::xml_node parent, const char* id, size_t count) {
  pugi::xml_node k = Add(parent, "Klr");
  Add(k, "ID", id);
  Add(k, "NumOccur", std::to_string(count));
}

// The booking part: record counts, record locator and owner, names, name remarks, segments.
void AddBooking(pugi::xml_node root, const TrainingState& st) {
  // BP10, BP16 and BP26 count the same lists written below as LNameInfo, segment and NameRmkInfo
  // elements. BP12 is the scenario's passenger count, and BP08 is always one.
  const Scenario& s = st.scenario;
  pugi::xml_node retrieve = Add(root, "PNRBFRetrieve");
  pugi::xml_node control = Add(retrieve, "Control");
  pugi::xml_node klrs = Add(control, "KlrAry");
  AddKlr(klrs, "BP08", 1);
  AddKlr(klrs, "BP10", s.nameGroups.size());
  AddKlr(klrs, "BP12", static_cast<size_t>(s.PassengerCount()));
  AddKlr(klrs, "BP16", s.segments.size());
  AddKlr(klrs, "BP26", s.nameRemarks.size());

  pugi::xml_node gen = Add(retrieve, "GenPNRInfo");
  // FileAddr is the locator after a fixed "0000A" prefix; CRSRecLoc repeats the locator.
  Add(gen, "FileAddr", "0000A" + s.recordLocator);
  Add(gen, "RecLoc", s.recordLocator);
  Add(gen, "OwningAgncyPCC", s.owningPcc);
  Add(gen, "CRSRecLoc", s.recordLocator);
  // "Y" when the scenario holds any ticket, whatever its state.
  Add(gen, "TkNumExistInd", s.tickets.empty() ? "N" : "Y");

  // All LNameInfo elements come before any FNameInfo; groups are numbered from 1 in list order.
  int lnameNumber = 0;
  for (const auto& g : s.nameGroups) {
    pugi::xml_node l = Add(retrieve, "LNameInfo");
    Add(l, "LNameNum", std::to_string(++lnameNumber));
    Add(l, "NumPsgrs", std::to_string(g.firstNames.size()));
    Add(l, "NameType", g.nameType);
    Add(l, "LName", g.lastName);
  }
  int abs = 0;
  lnameNumber = 0;
  for (const auto& g : s.nameGroups) {
    ++lnameNumber;
    // PsgrNum restarts in each group while AbsNameNum runs across groups: groups of 2 and 1 first
    // names give PsgrNum 1,2,1 and AbsNameNum 1,2,3.
    int psgr = 0;
    for (const auto& first : g.firstNames) {
      pugi::xml_node f = Add(retrieve, "FNameInfo");
      Add(f, "PsgrNum", std::to_string(++psgr));
      Add(f, "AbsNameNum", std::to_string(++abs));
      Add(f, "FName", first);
    }
  }
  for (const auto& r : s.nameRemarks) {
    pugi::xml_node n = Add(retrieve, "NameRmkInfo");
    Add(n, "AbsNameNum", std::to_string(r.nameNumber));
    Add(n, "NameRmk", r.text);
  }
  // Sorting pointers orders the output by segment number without reordering the scenario; the
  // stable sort keeps equal numbers in scenario order.
  std::vector<const Segment*> ordered;
  for (const auto& seg : s.segments) ordered.push_back(&seg);
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const Segment* a, const Segment* b) { return a->number < b->number; });
  for (const Segment* seg : ordered) {
    if (seg->kind == SegmentKind::Arnk) {
      pugi::xml_node a = Add(retrieve, "ARNK");
      Add(a, "SegNum", std::to_string(seg->number));
      continue;
    }
    // Open segments become OpenAirSeg without time, flight or flown flag. Each segment reports the
    // whole booking's passenger count.
    bool air = seg->kind == SegmentKind::Air;
    pugi::xml_node a = Add(retrieve, air ? "AirSeg" : "OpenAirSeg");
    Add(a, "SegNum", std::to_string(seg->number));
    Add(a, "Status", seg->status);
    Add(a, "Dt", seg->date);
    Add(a, "AirV", seg->carrier);
    Add(a, "NumPsgrs", std::to_string(s.PassengerCount()));
    Add(a, "StartAirp", seg->board);
    Add(a, "EndAirp", seg->off);
    Add(a, "BIC", seg->bookingClass);
    if (air) {
      Add(a, "StartTm", seg->departTime);
      Add(a, "FltNum", seg->flight);
      Add(a, "FltFlownInd", seg->flown ? "Y" : "N");
    }
  }
}

// Writes three sibling elements, with the amount as implied digits and its decimal count apart;
// empty money keeps the currency and leaves amount and decimals empty.
void AddAmount(pugi::xml_node parent, const char* cur, const char* amt, const char* dec, const Money& m) {
  Add(parent, cur, m.currency);
  Add(parent, amt, m.Empty() ? std::string() : ImpliedDigits(m.amount));
  Add(parent, dec, m.Empty() ? std::string() : std::to_string(DecimalCount(m.amount)));
}

// The stored fare list: per fare its number, one AssocPsgrs per associated passenger, the
// commission, and the ticket number (empty when not ticketed) closing the fare.
void AddFareList(pugi::xml_node root, const Scenario& s) {
  // With no fares, no FareRedisplay element is written at all.
  if (s.fares.empty()) return;
  pugi::xml_node quote = Add(Add(root, "FareRedisplay"), "DocProdDisplayStoredQuote");
  for (const auto& f : s.fares) {
    // All fares share one DocProdDisplayStoredQuote, so each fare starts at its FareNumInfo;
    // passengers come from the fare's own list.
    Add(Add(Add(quote, "FareNumInfo"), "FareNumAry"), "FareNum", std::to_string(f.number));
    for (int p : f.passengers) {
      pugi::xml_node a = Add(quote, "AssocPsgrs");
      Add(a, "AbsNameNum", std::to_string(p));
    }
    pugi::xml_node info = Add(quote, "GenQuoteInfo");
    Add(info, "QuoteDt", f.filedDate);
    Add(info, "PsgrDesc", f.passengerType);
    // Same total rule as the dump: the decimals follow the equivalent amount when present,
    // otherwise the base.
    Money total{TotalCurrency(f),
                FareTotal(f).ToFixed(DecimalCount(f.equivalent.Empty() ? f.base.amount : f.equivalent.amount))};
    AddAmount(info, "TotCurrency", "TotAmt", "TotDecPos", total);
    if (f.commission) Add(Add(quote, "CommissionMod"), "Percent", *f.commission);
    pugi::xml_node add = Add(quote, "AdditionalPsgrFareInfo");
    Add(add, "TkNum", f.ticketNumber);
    // ManualInd is always "Y".
    Add(add, "ManualInd", "Y");
  }
}

// One stored fare in detail, in the order the readers walk it: FareNumInfo, GenQuoteDetails,
// AgntEnteredPsgrDescInfo, SegRelatedInfo per fare segment, PsgrFacilityCharge, TaxBreakdown,
// the fare construction, information lines, commission, endorsement, and DocumentSelect last.
void AddFareDetail(pugi::xml_node root, const Scenario& s, const FiledFare& f) {
  // Only the one fare is written, in its own FareRedisplay.
  pugi::xml_node quote = Add(Add(root, "FareRedisplay"), "DocProdDisplayStoredQuote");
  Add(Add(Add(quote, "FareNumInfo"), "FareNumAry"), "FareNum", std::to_string(f.number));

  pugi::xml_node gen = Add(quote, "GenQuoteDetails");
  Add(gen, "QuoteDt", f.filedDate);
  AddAmount(gen, "BaseFareCurrency", "BaseFareAmt", "BaseDecPos", f.base);
  AddAmount(gen, "EquivCurrency", "EquivAmt", "EquivDecPos", f.equivalent);
  Money total{TotalCurrency(f),
              FareTotal(f).ToFixed(DecimalCount(f.equivalent.Empty() ? f.base.amount : f.equivalent.amount))};
  AddAmount(gen, "TotCurrency", "TotAmt", "TotDecPos", total);
  // TaxDataAry is written even when the fare has no taxes.
  pugi::xml_node taxes = Add(gen, "TaxDataAry");
  for (const auto& t : f.taxes) {
    pugi::xml_node td = Add(taxes, "TaxData");
    Add(td, "Country", t.code);
    Add(td, "Amt", t.amount);
  }

  pugi::xml_node desc = Add(quote, "AgntEnteredPsgrDescInfo");
  Add(desc, "AgntEnteredPsgrDesc", f.passengerType);
  pugi::xml_node applies = Add(desc, "ApplesToAry");
  // Here the passengers come from FarePassengers rather than the fare's stored list.
  for (int p : FarePassengers(s, f)) Add(Add(applies, "AppliesTo"), "AbsNameNum", std::to_string(p));

  for (size_t i = 0; i < f.segments.size(); ++i) {
    const FareSegment& fs = f.segments[i];
    const Segment* seg = s.FindSegment(fs.segment);
    // Fare segments whose booking segment is missing or an ARNK get no SegRelatedInfo, so the
    // elements may be fewer than the fare's segments.
    if (!seg || seg->kind == SegmentKind::Arnk) continue;
    pugi::xml_node r = Add(quote, "SegRelatedInfo");
    Add(r, "RelSegNum", std::to_string(RelativeSegmentNumber(s, f, i)));
    Add(Add(r, "AssocSegs"), "SegNum", std::to_string(fs.segment));
    Add(r, "FIC", fs.fareBasis);
    Add(r, "TkDesignator", fs.ticketDesignator);
    Add(r, "NotValidBeforeDt", fs.notValidBefore);
    Add(r, "NotValidAfterDt", fs.notValidAfter);
    Add(r, "BagInfo", fs.baggage);
    // "X" marks a connection, "O" a stopover.
    Add(r, "StopoverInd", fs.connection ? "X" : "O");
  }
  if (!f.pfc.empty()) {
    pugi::xml_node ary = Add(Add(quote, "PsgrFacilityCharge"), "PFCAry");
    for (const auto& p : f.pfc) {
      pugi::xml_node n = Add(ary, "PFC");
      Add(n, "Airp", p.place);
      Add(n, "Amt", p.amount);
    }
  }
  if (!f.zp.empty()) {
    pugi::xml_node tb = Add(quote, "TaxBreakdown");
    Add(tb, "DecPos", std::to_string(f.zpDecPos));
    pugi::xml_node ary = Add(tb, "TaxAry");
    for (const auto& z : f.zp) {
      // The amount in units of the implied decimals: 5.2 with DecPos 2 is 520.
      std::string a = z.amount;
      int have = DecimalCount(a);
      // Pads with zeros up to zpDecPos and never cuts: "7" with DecPos 2 gives "700", while an
      // amount with more decimals than DecPos keeps all its digits.
      std::string digits = ImpliedDigits(a) + std::string(static_cast<size_t>(std::max(0, f.zpDecPos - have)), '0');
      pugi::xml_node n = Add(ary, "Tax");
      Add(n, "City", z.place);
      Add(n, "Amt", digits);
    }
  }
  Add(Add(quote, "FareConstruction"), "FareConstructText", f.fareCalculation);
  // The endorsement box comes first among the information lines, then the fare's own notes.
  if (!f.endorsement.empty()) Add(Add(quote, "InfoMsg"), "Text", f.endorsement);
  for (const auto& m : f.infoMessages) Add(Add(quote, "InfoMsg"), "Text", m);
  if (f.commission) Add(Add(quote, "CommissionMod"), "Percent", *f.commission);
  // The endorsement appears twice, once among the InfoMsg lines and once in this box with InfoType
  // 0010.
  if (!f.endorsement.empty()) {
    pugi::xml_node ft = Add(Add(quote, "Endorsement"), "FreeText");
    Add(ft, "InfoType", "0010");
    Add(ft, "Text", f.endorsement);
  }
  // DocumentSelect closes the fare, always with ETInd "Y".
  pugi::xml_node sel = Add(quote, "DocumentSelect");
  Add(sel, "ETInd", "Y");
}

// A closed booking yields error 0002 before anything else, even for a fare display. Action "D"
// needs a trimmed number of 1 to 4 digits naming a stored fare, which also keeps stoi in range;
// "12345" or "A1" gets error 0178. The booking part comes first, then the list or the detail.
std::string BookingAnswer(TrainingState& st, bool retrieve, const std::string& action, const std::string& fareNum) {
  const Scenario& s = st.scenario;
  if (!s.bookingOpen) return XmlErrorAnswer("PNRBFManagement_11", "0002", std::string(hosterr::kNoBookingXml));
  const FiledFare* detail = nullptr;
  if (action == "D") {
    std::string t = Trim(fareNum);
    bool digits = t.size() <= 4 && AllDigits(t);
    if (digits) detail = s.FindFare(std::stoi(t));
    if (!detail) return XmlErrorAnswer("PNRBFManagement_11", "0178", "STORED FARE NUMBER " + t + " NOT ON FILE");
  }
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("PNRBFManagement_11");
  if (retrieve) AddBooking(root, st);
  if (action == "I") AddFareList(root, s);
  if (detail) AddFareDetail(root, s, *detail);
  return Print(doc);
}

std::string ETicketAnswer(const TrainingState& st, const std::string& number) {
  const Scenario& s = st.scenario;
  // The number is trimmed before lookup; an unknown number yields error 1007.
  const Ticket* t = s.FindTicket(Trim(number));
  if (!t) return XmlErrorAnswer("ETicketRetrieval_1_0", "1007", std::string(hosterr::kTicketNotFound));
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("ETicketRetrieval_1_0");
  pugi::xml_node tk = Add(root, "ETicketRetrieval");
  pugi::xml_node info = Add(tk, "TicketInfo");
  Add(info, "TktNum", t->number);
  Add(info, "IssueDt", t->issueDate);
  Add(info, "PlatingCarrier", t->platingCarrier);
  // The name is found by the ticket's passenger number.
  Add(info, "PsgrName", s.PassengerName(t->passenger));
  Add(info, "VoidInd", t->voided ? "Y" : "N");
  Add(info, "RefundInd", t->refunded ? "Y" : "N");
  for (const auto& c : t->coupons) {
    pugi::xml_node a = Add(tk, "AirSegInfo");
    Add(a, "CpnNum", std::to_string(c.number));
    Add(a, "CouponStatus", c.status);
    Add(a, "Dt", c.date);
    Add(a, "StartAirp", c.board);
    Add(a, "EndAirp", c.off);
    Add(a, "AirV", c.carrier);
    Add(a, "FltNum", c.flight);
    Add(a, "BIC", c.bookingClass);
    Add(a, "FIC", c.fareBasis);
    Add(a, "TkDesignator", c.ticketDesignator);
    Add(a, "NotValidBeforeDt", c.notValidBefore);
    Add(a, "NotValidAfterDt", c.notValidAfter);
    Add(a, "AllowInd", c.allowIndicator);
    Add(a, "AllowCnt", c.allowCount);
  }
  pugi::xml_node fare = Add(tk, "FareInfo");
  AddAmount(fare, "BaseFareCurrency", "BaseFareAmt", "BaseDecPos", t->base);
  AddAmount(fare, "EquivCurrency", "EquivAmt", "EquivDecPos", t->equivalent);
  // TaxInfo and FreeTextAry are written even when empty.
  pugi::xml_node taxes = Add(tk, "TaxInfo");
  for (const auto& x : t->taxes) {
    pugi::xml_node e = Add(taxes, "TaxdataElement");
    Add(e, "Country", x.code);
    Add(e, "Amt", x.amount);
  }
  Add(tk, "FareConstructText", t->fareCalculation);
  pugi::xml_node texts = Add(tk, "FreeTextAry");
  for (const auto& e : t->endorsements) {
    pugi::xml_node ft = Add(texts, "FreeText");
    Add(ft, "InfoType", "0010");
    Add(ft, "Text", e);
  }
  return Print(doc);
}

std::string ChildText(pugi::xml_node n, const char* path) {
  // A missing path gives pugixml's empty text, so absent fields read as "", converted back to
  // Windows-1252.
  return Utf8ToCp1252(n.first_element_by_path(path).text().get());
}

}  // namespace

// The caller names the root, so an error answer carries the same root element as the request type
// it answers.
std::string XmlErrorAnswer(const std::string& root, const std::string& code, const std::string& text) {
  pugi::xml_document doc;
  pugi::xml_node r = doc.append_child(root.c_str());
  pugi::xml_node e = Add(r, "ErrorInfo");
  Add(e, "ErrorCode", code);
  Add(e, "Text", text);
  return Print(doc);
}

std::optional<std::string> AnswerBookingXml(TrainingState& st, const std::string& requestUtf8) {
  pugi::xml_document req;
  // An unparseable request is not answered here, so XmlAnswer falls back to its 0001 error.
  if (!req.load_string(requestUtf8.c_str())) return std::nullopt;
  pugi::xml_node root = req.document_element();
  std::string name = root.name();
  if (name == "ETicketRetrieval_1_0") {
    pugi::xml_node num = root.first_element_by_path("EticketRetrievalMods/TicketNumber/TktNum");
    // A ticket request without TktNum gets an error answer, not nullopt.
    if (!num) return XmlErrorAnswer(name, "0001", "INVALID REQUEST");
    return ETicketAnswer(st, Utf8ToCp1252(num.text().get()));
  }
  if (name != "PNRBFManagement_11") return std::nullopt;
  // Only the presence of CurrentPNR matters; its content is ignored.
  bool retrieve = static_cast<bool>(root.first_element_by_path("PNRBFRetrieveMods/CurrentPNR"));
  pugi::xml_node mods = root.child("FareRedisplayMods");
  // A booking request asking for neither retrieval nor fare display is left to the caller's
  // fallback.
  if (!retrieve && !mods) return std::nullopt;
  std::string action, fareNum;
  if (mods) {
    action = ChildText(mods, "DisplayAction/Action");
    fareNum = ChildText(mods, "FareNumInfo/FareNumAry/FareNum");
    // The fare number is read for either action but used only by "D"; any action other than "I" or
    // "D" is an error.
    if (action != "I" && action != "D") return XmlErrorAnswer(name, "0001", "INVALID DISPLAY ACTION");
  }
  return BookingAnswer(st, retrieve, action, fareNum);
}

}  // namespace kf::training
