/*
 * Loads the open booking into the exchange window. One XML booking request with stored fares fills
 * the shared record locator and owner, the filed fare table, the passengers and the segments. A
 * paged "*HTI" terminal entry then supplies the issued tickets. The fare grid gets one row per
 * unused ticket of a passenger who owns a usable filed fare, then one row per usable fare for each
 * passenger still without a row. The itinerary grid gets one row per host segment number, cut by
 * position from the fixed-width text that SegmentLine builds.
 */
#include "booking/exchange_booking.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/dates.h"
#include "common/number.h"
#include "common/text.h"
#include "forms/controls.h"
#include "forms/form.h"
#include "forms/host_calls.h"
#include "grid/grid.h"
#include "host/entry.h"
#include "host/xmlrequest.h"

namespace kf {

namespace {

// The fare table is indexed by the host's fare number, so slot 0 and numbers beyond the answer's
// fares keep passenger 0.
struct FiledFare {
  long passenger = 0;       // 0 no fare, -1 not usable
  Decimal commission = -1;  // -1: the fare has no commission
};

// Indexed from 1 by absolute name number. A slot no name group reached keeps an empty name, and
// later steps skip it. type is ADT, INF or CHD, and childAge is set only for CHD.
struct Passenger {
  std::string name;
  std::string type;
  std::string childAge;
};

struct Segment {
  bool filled = false;
  std::string line;
  std::string bookingClass;
  std::string flown;
};

// The editable commission column shows a fare without commission (-1) as "0", while hidden column
// 7 keeps the raw value.
std::string CommissionShown(const Decimal& c) { return c < Decimal(0) ? "0" : PlainNumText(c); }

// Walks the siblings that follow one fare's FareNumInfo: its passenger association, a ticket
// already issued on it, its commission.
FiledFare ReadFiledFare(const XmlElement& fareNumInfo, long nameCount) {
  int associations = 0;
  // Without any AssocPsgrs the fare is taken as passenger 1's, which the check after the walk
  // keeps only for a booking with at most one name.
  long passenger = 1;
  Decimal commission = -1;
  bool notUsable = false;
  XmlElement sib = fareNumInfo.nextSibling();
  // The walk ends at AdditionalPsgrFareInfo, so a CommissionMod placed after it is never read.
  for (int walked = 0; walked < 101 && !sib.IsNull(); ++walked) {
    const std::string name = sib.nodeName();
    if (name == "AssocPsgrs") {
      ++associations;
      if (associations > 1) {
        notUsable = true;
        break;
      }
      passenger = ValInt(sib.FirstText("AbsNameNum"));
    } else if (name == "AdditionalPsgrFareInfo") {
      if (!sib.FirstTextOrEmpty("TkNum").empty()) notUsable = true;
      break;
    } else if (name == "CommissionMod") {
      commission = Val(sib.FirstTextOrEmpty("Percent"));
    }
    sib = sib.nextSibling();
  }
  FiledFare f;
  // Example: with three names and no AssocPsgrs the fare gets -1, and with one name it gets
  // passenger 1. An unusable fare keeps commission -1 whatever CommissionMod held.
  if (notUsable || (associations == 0 && nameCount > 1)) {
    f.passenger = -1;
    return f;
  }
  f.passenger = passenger;
  f.commission = commission;
  return f;
}

// The number a Klr record with that ID gives, the last such record winning; -1 when absent.
long KlrCount(const XmlDocument& doc, const std::string& id) {
  long n = -1;
  for (const XmlNodeList all = doc.getElementsByTagName("Klr"); const XmlElement& klr : all.items())
    if (klr.FirstTextOrEmpty("ID") == id) n = ValInt(klr.FirstText("NumOccur"));
  return n;
}

void AddPassengerRow(Sheet& far, const std::string& name, int fare, const std::string& ticket, bool ticketRow,
                     long passengerIndex, const Decimal& commission) {
  // Columns are 1 name, 2 fare number, 3 ticket, 4 shown commission, 5 ticket check box, 6
  // absolute passenger number and 7 raw commission. Only 3, 4 and 5 stay editable, and the caller
  // hides 6 and 7.
  far.SetMaxRows(far.MaxRows() + 1);
  const int r = far.MaxRows();
  far.SetText(1, r, name);
  far.SetText(2, r, std::to_string(fare));
  far.SetText(3, r, ticket);
  far.SetText(4, r, CommissionShown(commission));
  far.SetType(5, r, CellType::CheckBox);
  far.SetValue(5, r, ticketRow ? 1 : 0);
  far.At(5, r).align = HAlign::Center;
  far.SetText(6, r, std::to_string(passengerIndex));
  far.SetText(7, r, PlainNumText(commission));
  for (int c : {1, 2, 6, 7}) {
    far.SetLocked(c, r, true);
    far.SetBack(c, r, kShade);
  }
  far.At(2, r).align = HAlign::Center;
  far.At(4, r).align = HAlign::Right;
  // The commission percent goes into the ticket modifier entry as typed: a plain number only.
  far.At(4, r).amount = AmountForm::Plain;
}

// The ticket text of a "*HTI" line ("XK " dropped), or "" when the line is no ticket line:
// a ticket line has its name, "-/" and the ticket number before the first line-end mark.
std::string TicketTextOf(const std::string& line) {
  if (EndsWith(line, "SOM/>") || !Contains(line, "/") || !Contains(line, "-")) return {};
  const long cr = InStr(line, "<CARRIAGE_RETURN/>");
  if (cr == 0) return {};
  std::string text = Left(line, cr - 1);
  // Mid counts from 1, so Mid(text, 4) drops the three characters of "XK ".
  if (StartsWith(text, "XK ")) text = Mid(text, 4);
  if (!Contains(text, "-/")) return {};
  return text;
}

}  // namespace

// Every list returned ends in one empty entry. A missing folder or file gives two empty entries,
// and an empty file gives one.
std::vector<std::string> ReadAirlineCodeList(const std::string& programFolder) {
  std::string folder = programFolder;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const std::string path = JoinPath(folder, "aircode.txt");
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_regular_file(path, ec)) return {"", ""};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {"", ""};
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  std::vector<std::string> list;
  if (!text.empty()) {
    list = SplitLines(text);
    // A final line end closes the last line; it starts no line of its own.
    if (text.back() == '\n' || text.back() == '\r') list.pop_back();
  }
  list.emplace_back();
  return list;
}

// Gives the day digits, then the month name, then the year less 2000 without zero padding, so a
// year whose last two digits start with 0 yields one digit.
std::string SegmentDateText(const std::string& ymd) {
  const long month = ValInt(Mid(ymd, 5, 2));
  return Right(ymd, 2) + MonthName(static_cast<int>(month)) + std::to_string(ValInt(Left(ymd, 4)) - 2000);
}

// The itinerary grid cuts this text by position: 1–6 carrier and flight, 7–13 date text, 14–16
// board, 17–19 off, then yyyymmdd from 20. This layout assumes three-letter airports, and these
// widths and the Mid calls below must change together.
std::string SegmentLine(const std::string& carrierFlight, const std::string& dateText, const std::string& board,
                        const std::string& off, const std::string& ymd) {
  return PadLeft(carrierFlight, 6) + PadLeft(dateText, 7) + board + off + ymd;
}

void LoadExchangeBooking(Context& ctx, Grid& farGrid, Grid& itifarGrid, Label& recordLocator) {
  // The month table is a constant (MonthNames); the airline code list is read afresh.
  ctx.shared.AirlineCodeList = ReadAirlineCodeList(ctx.env.programFolder);

  auto session = ctx.host.CreateXmlSession();
  XmlDocument doc;
  RunXmlRequest(*session, req::kBookingWithFares, doc);
  if (BookingAnswerFails(doc, true)) StopWithMessage(ctx.desktop, kNoBookingMessage);
  if (doc.Count("DocProdDisplayStoredQuote") == 0) StopWithMessage(ctx.desktop, kNoValidFiledFareMessage);

  ctx.shared.BookingOwnerPcc = doc.FirstTextOrEmpty("OwningAgncyPCC");
  ctx.shared.BookingRecordLocator = doc.FirstText("RecLoc");

  // Filed fares: index = the host's filed fare number.
  std::vector<FiledFare> fares(kMaxFiledFares + 1);
  // Only the first stored quote's FareNumInfo elements count, and item 0 is fare 1.
  const XmlNodeList fareNums =
      doc.getElementsByTagName("DocProdDisplayStoredQuote").Item(0).getElementsByTagName("FareNumInfo");
  const long nameCount = doc.Count("FNameInfo");
  const long fareCount = fareNums.length();
  if (fareCount > kMaxFiledFares) ctx.desktop.MsgBox(kTooManyFaresMessage, mb::kExclamation, "Kelm Exchange");
  for (long i = 1; i <= std::min<long>(fareCount, kMaxFiledFares); ++i)
    fares[static_cast<size_t>(i)] = ReadFiledFare(fareNums.Item(i - 1), nameCount);
  // Slot 0 is skipped. A fare counts only with a passenger above 0, so a booking whose fares are
  // all unusable reaches the stop message.
  if (std::none_of(fares.begin() + 1, fares.end(), [](const FiledFare& f) { return f.passenger > 0; }))
    StopWithMessage(ctx.desktop, kNoValidFiledFareMessage);

  // Passengers.
  long groupCount = KlrCount(doc, "BP10");
  // The Klr counts (BP10 groups, BP12 passengers) win, and the element counts are used only when
  // the record is absent.
  long passengerCount = KlrCount(doc, "BP12");
  if (groupCount < 0) groupCount = doc.Count("LNameInfo");
  if (passengerCount < 0) passengerCount = nameCount;
  passengerCount = std::clamp<long>(passengerCount, 0, 999);

  recordLocator.caption = doc.getElementsByTagName("GenPNRInfo").Item(0).FirstText("RecLoc");

  std::vector<Passenger> passengers(static_cast<size_t>(passengerCount) + 1);
  {
    const XmlNodeList groups = doc.getElementsByTagName("LNameInfo");
    const XmlNodeList firstNames = doc.getElementsByTagName("FNameInfo");
    long p = 0;
    // Each LNameInfo's NumPsgrs takes that many of the next FNameInfo elements. Example: groups
    // with NumPsgrs 2 and 1 give passengers 1 and 2 under the first last name and 3 under the
    // second, from first-name items 0, 1 and 2.
    for (long g = 1; g <= groupCount && p < passengerCount; ++g) {
      const XmlElement group = groups.Item(g - 1);
      const long inGroup = ValInt(group.FirstText("NumPsgrs"));
      for (long k = 1; k <= inGroup && p < passengerCount; ++k) {
        ++p;
        Passenger& pax = passengers[static_cast<size_t>(p)];
        pax.name = group.FirstText("LName") + "/" + firstNames.Item(p - 1).FirstText("FName");
        pax.type = group.FirstTextOrEmpty("NameType") == "I" ? "INF" : "ADT";
      }
    }
    for (const XmlNodeList all = doc.getElementsByTagName("NameRmkInfo"); const XmlElement& rmk : all.items()) {
      const std::string text = rmk.FirstText("NameRmk");
      // Characters 4 and 5 of the remark become the age, so "P-C07" gives "07". Numbers outside
      // 1..passengerCount are skipped, not indexed.
      if (!StartsWith(text, "P-C")) continue;
      const long m = ValInt(rmk.FirstText("AbsNameNum"));
      if (m < 1 || m > passengerCount) continue;
      passengers[static_cast<size_t>(m)].type = "CHD";
      passengers[static_cast<size_t>(m)].childAge = Mid(text, 4, 2);
    }
  }

  // Ticket list: one row per ticket of a passenger.
  Sheet& far = farGrid.sheet(1);
  far.SetMaxCols(7);
  far.ClearRows();
  far.SetColHidden(6, true);
  far.SetColHidden(7, true);
  // Returns the lowest fare number owned by m, or 0. A passenger with several fares gets only the
  // first of them on ticket rows.
  auto firstFareOf = [&](long m) {
    for (int k = 1; k <= kMaxFiledFares; ++k)
      if (fares[static_cast<size_t>(k)].passenger == m) return k;
    return 0;
  };
  {
    auto terminal = ctx.host.CreateTerminal();
    MakeEntryPaged(*terminal, "*HTI");
    const std::vector<std::string> lines = RawResponseLines(*terminal);
    {
      // A ticket list that did not come shows no ticket: the agent is told why.
      std::string all;
      for (const std::string& line : lines) all += line + "\n";
      if (AnswerRefused(all))
        ctx.desktop.MsgBox(
            "The ticket list *HTI failed: " + AnswerForMessage(all) + CR + "Tickets of this booking cannot be shown.",
            mb::kExclamation, "Kelm Exchange");
    }
    // Each matching line adds its own row, so two unused tickets of one passenger give two rows on
    // the same first fare.
    for (long m = 1; m <= passengerCount; ++m) {
      const std::string& name = passengers[static_cast<size_t>(m)].name;
      if (name.empty()) continue;
      for (const std::string& line : lines) {
        const std::string ticketText = TicketTextOf(line);
        if (ticketText.empty()) continue;
        // The display cuts names at 16 characters, so the text before the first "-" is compared
        // with the first 16 characters of "LAST/FIRST".
        const std::string namePart = Left(ticketText, InStr(ticketText, "-") - 1);
        if (namePart != Left(name, 16) || EndsWith(ticketText, "/RFND") || EndsWith(ticketText, "/VOID")) continue;
        // A ticket of a passenger who owns no usable filed fare cannot be exchanged: no row.
        const int k = firstFareOf(m);
        if (k == 0) continue;
        const std::string ticket = Mid(ticketText, InStr(ticketText, "-/") + 2, 13);
        AddPassengerRow(far, name, k, ticket, true, m, fares[static_cast<size_t>(k)].commission);
      }
    }
  }

  // Passengers without a ticket: one row per usable filed fare.
  for (long m = 1; m <= passengerCount; ++m) {
    const std::string& name = passengers[static_cast<size_t>(m)].name;
    // FindRow on column 1 finds a ticket row already added for this name. Only passengers without
    // one get these rows, each with an empty ticket and the check box off.
    if (name.empty() || far.FindRow(1, name, 1) != 0) continue;
    for (int k = 1; k <= kMaxFiledFares; ++k)
      if (fares[static_cast<size_t>(k)].passenger == m)
        AddPassengerRow(far, name, k, "", false, m, fares[static_cast<size_t>(k)].commission);
  }

  // Segments, indexed by the host's own segment numbers.
  const XmlNodeList air = doc.getElementsByTagName("AirSeg");
  const XmlNodeList open = doc.getElementsByTagName("OpenAirSeg");
  const XmlNodeList arnk = doc.getElementsByTagName("ARNK");
  // The count starts from the element count and widens to the highest number not above
  // kMaxSegmentNumber. Example: three elements numbered 1, 2 and 5 give five rows, with 3 and 4
  // hidden.
  long segmentCount = air.length() + open.length() + arnk.length();
  auto numberOf = [](const XmlElement& e) { return ValInt(e.FirstTextOrEmpty("SegNum")); };
  for (const XmlNodeList* list : {&air, &open, &arnk})
    for (const XmlElement& e : list->items()) {
      const long n = numberOf(e);
      if (n <= kMaxSegmentNumber) segmentCount = std::max(segmentCount, n);
    }
  segmentCount = std::min<long>(segmentCount, kMaxSegmentNumber);
  std::vector<Segment> segments(static_cast<size_t>(segmentCount) + 1);
  auto slot = [&](long n) -> Segment* {
    if (n < 1 || n > segmentCount) return nullptr;
    return &segments[static_cast<size_t>(n)];
  };
  for (const XmlElement& e : air.items()) {
    Segment* s = slot(ValInt(e.FirstText("SegNum")));
    const std::string dt = e.FirstText("Dt");
    const std::string line = SegmentLine(e.FirstText("AirV") + e.FirstText("FltNum"), SegmentDateText(dt),
                                         e.FirstText("StartAirp"), e.FirstText("EndAirp"), dt);
    // A SegNum outside 1..segmentCount (0 included) drops the segment. A number held twice keeps
    // the last writer: air, then open, then ARNK.
    if (!s) continue;
    *s = Segment{true, line, e.FirstText("BIC"), e.FirstTextOrEmpty("FltFlownInd")};
  }
  for (const XmlElement& e : open.items()) {
    Segment* s = slot(ValInt(e.FirstText("SegNum")));
    const std::string dt = e.FirstText("Dt");
    const std::string line = SegmentLine(e.FirstText("AirV") + "OPEN", dt.empty() ? "OPEN" : SegmentDateText(dt),
                                         e.FirstText("StartAirp"), e.FirstText("EndAirp"), dt);
    if (!s) continue;
    *s = Segment{true, line, e.FirstText("BIC"), ""};
  }
  for (const XmlElement& e : arnk.items()) {
    Segment* s = nullptr;
    // ARNKs are placed last, so numbered segments already hold their slots when an unnumbered ARNK
    // looks for a free one. With none free, it is dropped.
    if (e.getElementsByTagName("SegNum").length() > 0) {
      s = slot(numberOf(e));
    } else {
      // An ARNK without its number takes the first number no segment holds.
      for (long n = 1; n <= segmentCount && !s; ++n)
        if (!segments[static_cast<size_t>(n)].filled) s = &segments[static_cast<size_t>(n)];
    }
    if (s) *s = Segment{true, "ARNK", "", ""};
  }

  // Itinerary list: one row per segment number; a number held by no air, open or ARNK
  // segment (another kind of segment) is an empty hidden row, so row n stays segment n.
  Sheet& iti = itifarGrid.sheet(1);
  iti.SetMaxCols(6);
  iti.ClearRows();
  for (long n = 1; n <= segmentCount; ++n) {
    const Segment& s = segments[static_cast<size_t>(n)];
    iti.SetMaxRows(iti.MaxRows() + 1);
    const int r = iti.MaxRows();
    for (int c = 1; c <= 6; ++c) iti.SetLocked(c, r, true);
    if (!s.filled) {
      iti.SetRowHidden(r, true);
      continue;
    }
    iti.SetText(1, r, Trim(Mid(s.line, 1, 6)));
    iti.SetText(2, r, Mid(s.line, 7, 7));
    iti.SetText(3, r, Mid(s.line, 14, 3) + " - " + Mid(s.line, 17, 3));
    iti.SetText(4, r, Mid(s.line, 20));
    iti.SetText(5, r, s.bookingClass);
    if (s.flown == "Y") iti.SetText(6, r, "Y");
  }
}

}  // namespace kf
