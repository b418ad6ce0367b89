#include "fareops/exchange_booking.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "booking/booking.h"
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

std::string CommissionShown(const Decimal& c) { return c < Decimal(0) ? "0" : PlainNumText(c); }

// One row of the passenger list, as it is laid out.
struct PassengerRow {
  const std::string* name;
  int fare;
  std::string ticket;
  bool ticketRow;
  long passenger;
  Decimal commission;
};

void FillPassengerRow(Sheet& far, int r, const PassengerRow& row) {
  using namespace farcol;
  far.SetText(kName, r, *row.name);
  far.SetText(kFare, r, std::to_string(row.fare));
  far.SetText(kTicket, r, row.ticket);
  far.SetText(kCommission, r, CommissionShown(row.commission));
  far.SetType(kSelect, r, CellType::CheckBox);
  far.SetValue(kSelect, r, row.ticketRow ? 1 : 0);
  far.At(kSelect, r).align = HAlign::Center;
  far.SetText(kPassenger, r, std::to_string(row.passenger));
  far.SetText(kStoredCommission, r, PlainNumText(row.commission));
  for (int c : {kName, kFare, kPassenger, kStoredCommission}) {
    far.SetLocked(c, r, true);
    far.SetBack(c, r, kShade);
  }
  far.At(kFare, r).align = HAlign::Center;
  far.At(kCommission, r).align = HAlign::Right;
  // The commission percent goes into the ticket modifier entry as typed: a plain number only.
  far.At(kCommission, r).amount = AmountForm::Plain;
}

// The passengers the exchange lists, indexed by name number (index 0 unused; a number
// without a readable passenger keeps an empty name). The host's stated counts bound the
// list; a stated group that the answer does not hold is a missing element.
std::vector<std::string> ExchangePassengerNames(const Booking& b) {
  long groupCount = b.statedGroups.value_or(-1);
  long passengerCount = b.statedPassengers.value_or(-1);
  if (groupCount < 0) groupCount = b.groupCount;
  if (passengerCount < 0) passengerCount = b.firstNameCount;
  passengerCount = std::clamp<long>(passengerCount, 0, 999);
  RaiseIf(b.passengersFault);

  std::vector<std::string> names(static_cast<size_t>(passengerCount) + 1);
  long taken = 0;
  for (const BookingPassenger& p : b.passengers) {
    if (p.group > groupCount || taken >= passengerCount) break;
    names[static_cast<size_t>(++taken)] = p.Name();
  }
  if (groupCount > b.groupCount && taken < passengerCount) RaiseIf(MissingElement());
  return names;
}

// The passenger list: one row per ticket of a passenger (in the display's order), then one
// row per usable filed fare of each passenger who has no row yet.
void FillPassengerList(Sheet& far, const std::vector<std::string>& names, const std::vector<BookingFiledFare>& fares,
                       const std::vector<TicketListEntry>& tickets) {
  const long passengerCount = static_cast<long>(names.size()) - 1;
  // Usable fares per passenger, in fare order.
  std::vector<std::vector<int>> faresOf(names.size());
  for (size_t i = 0; i < fares.size(); ++i) {
    const long m = fares[i].passenger;
    if (m >= 1 && m <= passengerCount) faresOf[static_cast<size_t>(m)].push_back(static_cast<int>(i) + 1);
  }
  std::unordered_map<std::string, std::vector<const TicketListEntry*>> ticketsByName;
  for (const TicketListEntry& t : tickets)
    if (!t.refundedOrVoid) ticketsByName[t.name].push_back(&t);

  std::vector<PassengerRow> rows;
  std::unordered_set<std::string> listed;
  for (long m = 1; m <= passengerCount; ++m) {
    const std::string& name = names[static_cast<size_t>(m)];
    const std::vector<int>& own = faresOf[static_cast<size_t>(m)];
    // A ticket of a passenger who owns no usable filed fare cannot be exchanged: no row.
    if (name.empty() || own.empty()) continue;
    const auto found = ticketsByName.find(Left(name, 16));
    if (found == ticketsByName.end()) continue;
    const BookingFiledFare& fare = fares[static_cast<size_t>(own.front() - 1)];
    for (const TicketListEntry* t : found->second)
      rows.push_back({&name, own.front(), t->number, true, m, fare.commission});
    listed.insert(name);
  }
  for (long m = 1; m <= passengerCount; ++m) {
    const std::string& name = names[static_cast<size_t>(m)];
    if (name.empty() || listed.count(name) != 0) continue;
    for (int k : faresOf[static_cast<size_t>(m)]) {
      rows.push_back({&name, k, "", false, m, fares[static_cast<size_t>(k - 1)].commission});
      listed.insert(name);
    }
  }

  far.SetMaxRows(static_cast<int>(rows.size()));
  for (size_t i = 0; i < rows.size(); ++i) FillPassengerRow(far, static_cast<int>(i) + 1, rows[i]);
}

struct ItineraryLine {
  bool filled = false;
  std::string line;
  std::string bookingClass;
  bool flown = false;
};

// Itinerary lines indexed by the host's segment numbers (index 0 unused).
std::vector<ItineraryLine> ItineraryLines(const Booking& b) {
  long segmentCount = static_cast<long>(b.segments.size());
  for (const BookingSegment& s : b.segments)
    if (s.number <= kMaxSegmentNumber) segmentCount = std::max(segmentCount, s.number);
  segmentCount = std::min<long>(segmentCount, kMaxSegmentNumber);
  std::vector<ItineraryLine> lines(static_cast<size_t>(segmentCount) + 1);
  auto slot = [&](long n) -> ItineraryLine* {
    if (n < 1 || n > segmentCount) return nullptr;
    return &lines[static_cast<size_t>(n)];
  };
  for (const BookingSegment& s : b.segments) {
    switch (s.kind) {
      case BookingSegment::Air: {
        const std::string line = SegmentLine(s.carrier + s.flight, SegmentDateText(s.date), s.board, s.off, s.date);
        if (ItineraryLine* l = slot(s.number)) *l = {true, line, s.bookingClass, s.flown};
        break;
      }
      case BookingSegment::Open: {
        // The exchange needs the date and class elements of an open segment, even empty.
        if (!s.hasDate || !s.hasClass) RaiseIf(MissingElement());
        const std::string line =
            SegmentLine(s.carrier + "OPEN", s.date.empty() ? "OPEN" : SegmentDateText(s.date), s.board, s.off, s.date);
        if (ItineraryLine* l = slot(s.number)) *l = {true, line, s.bookingClass, false};
        break;
      }
      case BookingSegment::Arnk: {
        ItineraryLine* l = nullptr;
        if (s.hasNumber) {
          l = slot(s.number);
        } else {
          // An ARNK without its number takes the first number no segment holds.
          for (long n = 1; n <= segmentCount && !l; ++n)
            if (!lines[static_cast<size_t>(n)].filled) l = &lines[static_cast<size_t>(n)];
        }
        if (l) *l = {true, "ARNK", "", false};
        break;
      }
    }
  }
  RaiseIf(b.segmentsFault);
  return lines;
}

// The itinerary list: row n is segment n; a number held by no air, open or ARNK segment
// (another kind of segment) is an empty hidden row.
void FillItineraryList(Sheet& list, const std::vector<ItineraryLine>& lines) {
  list.SetMaxRows(static_cast<int>(lines.size()) - 1);
  for (int r = 1; r < static_cast<int>(lines.size()); ++r) {
    const ItineraryLine& s = lines[static_cast<size_t>(r)];
    for (int c = 1; c <= iti::kCount; ++c) list.SetLocked(c, r, true);
    if (!s.filled) {
      list.SetRowHidden(r, true);
      continue;
    }
    // The segment line: carrier and flight in 1-6, date text 7-13, board and off cities 14-19,
    // then the host's date.
    list.SetText(iti::kFlight, r, Trim(Mid(s.line, 1, 6)));
    list.SetText(iti::kDate, r, Mid(s.line, 7, 7));
    list.SetText(iti::kRoute, r, Mid(s.line, 14, 3) + " - " + Mid(s.line, 17, 3));
    list.SetText(iti::kHostDate, r, Mid(s.line, 20));
    list.SetText(iti::kClass, r, s.bookingClass);
    if (s.flown) list.SetText(iti::kFlown, r, "Y");
  }
}

}  // namespace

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

std::string SegmentDateText(const std::string& ymd) {
  const long month = ValInt(Mid(ymd, 5, 2));
  return Right(ymd, 2) + MonthName(static_cast<int>(month)) + std::to_string(ValInt(Left(ymd, 4)) - 2000);
}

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
  const Booking booking = ReadBooking(doc);
  if (!booking.hasFareList) StopWithMessage(ctx.desktop, kNoValidFiledFareMessage);

  ctx.shared.BookingOwnerPcc = booking.ownerPcc;
  ctx.shared.BookingRecordLocator = booking.recordLocator;

  if (booking.fareCount > kMaxFiledFares) ctx.desktop.MsgBox(kTooManyFaresMessage, mb::kExclamation, "Kelm Exchange");
  RaiseIf(booking.faresFault);
  if (std::none_of(booking.fares.begin(), booking.fares.end(),
                   [](const BookingFiledFare& f) { return f.passenger > 0; }))
    StopWithMessage(ctx.desktop, kNoValidFiledFareMessage);

  RaiseIf(booking.statedCountsFault);
  if (!booking.pnrRecordLocator) RaiseIf(MissingElement());
  recordLocator.caption = *booking.pnrRecordLocator;
  const std::vector<std::string> names = ExchangePassengerNames(booking);

  Sheet& far = farGrid.sheet(1);
  far.SetMaxCols(farcol::kCount);
  far.ClearRows();
  far.SetColHidden(farcol::kPassenger, true);
  far.SetColHidden(farcol::kStoredCommission, true);
  std::vector<TicketListEntry> tickets;
  {
    auto terminal = ctx.host.CreateTerminal();
    MakeEntryPaged(*terminal, "*HTI");
    const std::vector<std::string> lines = RawResponseLines(*terminal);
    // A ticket list that did not come shows no ticket: the agent is told why.
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    if (AnswerRefused(all))
      ctx.desktop.MsgBox(
          "The ticket list *HTI failed: " + AnswerForMessage(all) + CR + "Tickets of this booking cannot be shown.",
          mb::kExclamation, "Kelm Exchange");
    tickets = ReadTicketList(lines);
  }
  FillPassengerList(far, names, booking.fares, tickets);

  const std::vector<ItineraryLine> lines = ItineraryLines(booking);
  Sheet& itinerary = itifarGrid.sheet(1);
  itinerary.SetMaxCols(iti::kCount);
  itinerary.ClearRows();
  FillItineraryList(itinerary, lines);
}

}  // namespace kf
