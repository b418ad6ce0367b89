/*
 * Reads a booking out of a host's XML document into a Booking, and turns ticket-list display lines
 * into ticket entries. ReadBooking sets the name counts first because ReadFareList needs
 * firstNameCount. It then reads the fares, the stated counts, the passengers with their child
 * remarks, and the segments. When an element a part needs is missing, that part's fault field gets
 * MissingElement() instead of an exception, and RaiseIf turns such a fault into a RuntimeError for
 * a caller that wants one.
 */
#include "booking/booking.h"

#include <algorithm>

#include "common/errors.h"
#include "common/text.h"
#include "host/xmldom.h"

namespace kf {

void RaiseIf(const ReadFault& fault) {
  // An empty fault tests false and raises nothing.
  if (fault) throw RuntimeError(fault.number, fault.description);
}

ReadFault MissingElement() { return {err::kObjectNotSet, "Object variable or With block variable not set"}; }

namespace {

// The text of a child element the reader cannot do without; nullopt when it is missing.
std::optional<std::string> Required(const XmlElement& e, const char* name) {
  // Only the first match counts; nullopt means missing, unlike an element that is present with
  // empty text.
  const XmlNodeList found = e.getElementsByTagName(name);
  if (found.length() == 0) return std::nullopt;
  return found.Item(0).Text();
}

// Walks the elements after one fare's FareNumInfo, up to its ticket information: the fare is
// usable for one passenger only, and only while no ticket was issued on it.
bool ReadFiledFare(const XmlElement& fareNumInfo, long nameCount, BookingFiledFare& out) {
  // passenger starts at 1 for a fare with one name and no association; commission stays -1 when no
  // CommissionMod is met.
  int associations = 0;
  long passenger = 1;
  Decimal commission = -1;
  bool notUsable = false;
  XmlElement sib = fareNumInfo.nextSibling();
  // The walk stops at the ticket information, at the last sibling, or after 101 elements.
  for (int walked = 0; walked < 101 && !sib.IsNull(); ++walked) {
    const std::string name = sib.nodeName();
    if (name == "AssocPsgrs") {
      // A second AssocPsgrs makes the fare shared and so not usable.
      if (++associations > 1) {
        notUsable = true;
        break;
      }
      const std::optional<std::string> number = Required(sib, "AbsNameNum");
      // A missing AbsNameNum makes the whole fare list faulty, not just this fare.
      if (!number) return false;
      passenger = ValInt(*number);
    } else if (name == "AdditionalPsgrFareInfo") {
      if (!sib.FirstTextOrEmpty("TkNum").empty()) notUsable = true;
      break;
    } else if (name == "CommissionMod") {
      commission = Val(sib.FirstTextOrEmpty("Percent"));
    }
    sib = sib.nextSibling();
  }
  out = {};
  // Example: no AssocPsgrs with 2 first names leaves the passenger unknown, so -1; with 1 name the
  // fare goes to passenger 1.
  if (notUsable || (associations == 0 && nameCount > 1)) {
    out.passenger = -1;
    return true;
  }
  out.passenger = passenger;
  out.commission = commission;
  return true;
}

void ReadFareList(const XmlDocument& doc, Booking& b) {
  const XmlNodeList quotes = doc.getElementsByTagName("DocProdDisplayStoredQuote");
  b.hasFareList = quotes.length() > 0;
  if (!b.hasFareList) return;
  // Only the first stored-quote display is read.
  const XmlNodeList fareNums = quotes.Item(0).getElementsByTagName("FareNumInfo");
  b.fareCount = fareNums.length();
  // fareCount keeps the full count while at most kMaxBookingFares fares are read; after a fault,
  // fares holds those read before it.
  const long read = std::min<long>(b.fareCount, kMaxBookingFares);
  b.fares.reserve(static_cast<size_t>(read));
  for (long i = 0; i < read; ++i) {
    BookingFiledFare fare;
    if (!ReadFiledFare(fareNums.Item(i), b.firstNameCount, fare)) {
      b.faresFault = MissingElement();
      return;
    }
    b.fares.push_back(fare);
  }
}

void ReadStatedCounts(const XmlDocument& doc, Booking& b) {
  // BP10 gives statedGroups and BP12 gives statedPassengers; a later Klr with the same ID
  // overwrites the earlier one.
  for (const XmlNodeList all = doc.getElementsByTagName("Klr"); const XmlElement& klr : all.items()) {
    const std::string id = klr.FirstTextOrEmpty("ID");
    if (id != "BP10" && id != "BP12") continue;
    const std::optional<std::string> count = Required(klr, "NumOccur");
    if (!count) {
      b.statedCountsFault = MissingElement();
      return;
    }
    (id == "BP10" ? b.statedGroups : b.statedPassengers) = ValInt(*count);
  }
}

// Last-name groups in order, each followed by as many first names as it counts; one running
// passenger number over all groups.
bool ReadPassengers(const XmlNodeList& groups, const XmlNodeList& firstNames, Booking& b) {
  // First names are taken in document order by the running count. Example: groups counting 2 and 1
  // take FNameInfo 0 and 1 for passengers 1 and 2 in group 1, and FNameInfo 2 for passenger 3 in
  // group 2. Too few first names fails.
  for (long g = 0; g < groups.length(); ++g) {
    const XmlElement group = groups.Item(g);
    const std::optional<std::string> count = Required(group, "NumPsgrs");
    // LName is looked up only when NumPsgrs is present; either one missing fails the read.
    const std::optional<std::string> lastName = count ? Required(group, "LName") : std::nullopt;
    if (!lastName) return false;
    // The infant mark of the group applies to every passenger in it.
    const bool infant = group.FirstTextOrEmpty("NameType") == "I";
    const long inGroup = ValInt(*count);
    for (long k = 0; k < inGroup; ++k) {
      const long index = static_cast<long>(b.passengers.size());
      if (index >= firstNames.length()) return false;
      const std::optional<std::string> firstName = Required(firstNames.Item(index), "FName");
      if (!firstName) return false;
      b.passengers.push_back({index + 1, g + 1, *lastName, *firstName, infant});
    }
  }
  return true;
}

bool ReadChildRemarks(const XmlDocument& doc, Booking& b) {
  for (const XmlNodeList all = doc.getElementsByTagName("NameRmkInfo"); const XmlElement& rmk : all.items()) {
    // A remark with no NameRmk fails the read even when it would not be a child remark.
    const std::optional<std::string> text = Required(rmk, "NameRmk");
    if (!text) return false;
    if (!StartsWith(*text, "P-C")) continue;
    const std::optional<std::string> number = Required(rmk, "AbsNameNum");
    if (!number) return false;
    b.childRemarks.push_back({ValInt(*number), *text});
  }
  return true;
}

// Reads one segment of a kind; false when an element the kind needs is missing.
bool ReadSegment(const XmlElement& e, BookingSegment::Kind kind, BookingSegment& s) {
  s = {};
  s.kind = kind;
  const XmlNodeList number = e.getElementsByTagName("SegNum");
  s.hasNumber = number.length() > 0;
  if (s.hasNumber) s.number = ValInt(number.Item(0).Text());
  if (kind == BookingSegment::Arnk) return true;
  if (!s.hasNumber) return false;
  std::optional<std::string> carrier = Required(e, "AirV"), date = Required(e, "Dt"), board = Required(e, "StartAirp"),
                             off = Required(e, "EndAirp"), bookingClass = Required(e, "BIC");
  if (!carrier || !board || !off) return false;
  s.carrier = *carrier;
  s.board = *board;
  s.off = *off;
  s.hasDate = date.has_value();
  s.date = date.value_or("");
  s.hasClass = bookingClass.has_value();
  s.bookingClass = bookingClass.value_or("");
  if (kind == BookingSegment::Open) return true;
  const std::optional<std::string> flight = Required(e, "FltNum");
  if (!flight || !s.hasDate || !s.hasClass) return false;
  s.flight = *flight;
  s.flown = e.FirstTextOrEmpty("FltFlownInd") == "Y";
  return true;
}

bool ReadSegments(const XmlDocument& doc, Booking& b) {
  static const std::pair<const char*, BookingSegment::Kind> kKinds[] = {
      {"AirSeg", BookingSegment::Air}, {"OpenAirSeg", BookingSegment::Open}, {"ARNK", BookingSegment::Arnk}};
  // Segments are stored by kind: all Air, then Open, then ARNK, not in document order; number
  // carries the order.
  for (const auto& [tag, kind] : kKinds) {
    for (const XmlNodeList all = doc.getElementsByTagName(tag); const XmlElement& e : all.items()) {
      BookingSegment s;
      // One bad segment stops the read and keeps the segments read before it.
      if (!ReadSegment(e, kind, s)) return false;
      b.segments.push_back(std::move(s));
    }
  }
  return true;
}

}  // namespace

Booking ReadBooking(const XmlDocument& doc) {
  Booking b;
  b.recordLocator = doc.FirstTextOrEmpty("RecLoc");
  b.ownerPcc = doc.FirstTextOrEmpty("OwningAgncyPCC");
  if (const XmlNodeList header = doc.getElementsByTagName("GenPNRInfo"); header.length() > 0)
    b.pnrRecordLocator = Required(header.Item(0), "RecLoc");

  const XmlNodeList groups = doc.getElementsByTagName("LNameInfo");
  const XmlNodeList firstNames = doc.getElementsByTagName("FNameInfo");
  b.groupCount = groups.length();
  b.firstNameCount = firstNames.length();

  ReadFareList(doc, b);
  ReadStatedCounts(doc, b);
  // Child remarks are read only when the passengers were read, and a fault in either sets
  // passengersFault.
  if (!ReadPassengers(groups, firstNames, b) || !ReadChildRemarks(doc, b)) b.passengersFault = MissingElement();
  if (!ReadSegments(doc, b)) b.segmentsFault = MissingElement();
  return b;
}

// InStr, Left and Mid count from 1, and InStr gives 0 when nothing is found. Example:
// "DOE/A-/1234567890123<CARRIAGE_RETURN/>" gives the name "DOE/A" and the number "1234567890123".
std::vector<TicketListEntry> ReadTicketList(const std::vector<std::string>& lines) {
  std::vector<TicketListEntry> tickets;
  for (const std::string& line : lines) {
    // A ticket line: name, "-/" and the ticket number, ended by a line-end mark; a leading
    // "XK " (a cancelled line) is dropped.
    if (EndsWith(line, "SOM/>") || !Contains(line, "/") || !Contains(line, "-")) continue;
    const long cr = InStr(line, "<CARRIAGE_RETURN/>");
    if (cr == 0) continue;
    // Keeps only the text before the line-end mark.
    std::string text = Left(line, cr - 1);
    // Mid from position 4 drops the three characters "XK ".
    if (StartsWith(text, "XK ")) text = Mid(text, 4);
    if (!Contains(text, "-/")) continue;
    TicketListEntry t;
    t.name = Left(text, InStr(text, "-") - 1);
    // Takes the 13 characters after the first "-/".
    t.number = Mid(text, InStr(text, "-/") + 2, 13);
    t.refundedOrVoid = EndsWith(text, "/RFND") || EndsWith(text, "/VOID");
    tickets.push_back(std::move(t));
  }
  return tickets;
}

}  // namespace kf
