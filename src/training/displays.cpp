// Terminal displays of the training host: the ticket list (*HTI), a ticket (*TE/), the
// filed fare list (*FF) and the filed fare display (*FB). Lines carry the host's mark-up
// (<CARRIAGE_RETURN/>, <SOM/>, <PILLOW/>) as the terminal object hands them out; every
// character position below is counted on the line after that mark-up is normalised.
#include <algorithm>

#include "common/dates.h"
#include "common/text.h"
#include "host/host_errors.h"
#include "training/answers.h"

namespace kf::training {

namespace {

// Writes text at a 1-based position, padding the line with blanks up to it.
void Put(std::string& line, size_t pos, const std::string& text) {
  // Overwrites the line from 1-based position pos with text, and keeps whatever stood after it. A
  // line shorter than pos-1 is first padded with blanks. For example, Put("ABCDEF", 3, "xy") gives
  // "AB" + "xy" + "EF" = "ABxyEF". Put("AB", 5, "z") gives "AB  z". A later Put over an earlier
  // field replaces the characters they share.
  if (line.size() < pos - 1) line.resize(pos - 1, ' ');
  line =
      line.substr(0, pos - 1) + text + (line.size() > pos - 1 + text.size() ? line.substr(pos - 1 + text.size()) : "");
}

std::string PaxDigitText(int n) { return std::to_string(n); }

// The cities around an ARNK: where the previous segment arrived and the next one leaves.
std::string ArnkBoard(const Scenario& s, const Segment& seg) {
  // A city the ARNK carries itself wins. Otherwise the lookup takes the highest-numbered segment
  // below it that has an arrival city. With segments 1 JFK-LHR, 2 ARNK and 3 CDG-NRT, segment 2
  // boards at LHR and ArnkOff gives CDG. Either one gives "" when no such neighbour exists.
  if (!seg.board.empty()) return seg.board;
  const Segment* best = nullptr;
  for (const auto& x : s.segments)
    if (x.number < seg.number && !x.off.empty() && (!best || x.number > best->number)) best = &x;
  return best ? best->off : "";
}
std::string ArnkOff(const Scenario& s, const Segment& seg) {
  if (!seg.off.empty()) return seg.off;
  const Segment* best = nullptr;
  for (const auto& x : s.segments)
    if (x.number > seg.number && !x.board.empty() && (!best || x.number < best->number)) best = &x;
  return best ? best->board : "";
}

// Only ARNK segments take their cities from their neighbours; every other kind shows its own board
// and off fields, even when these are empty.
std::string BoardOf(const Scenario& s, const Segment& seg) {
  return seg.kind == SegmentKind::Arnk ? ArnkBoard(s, seg) : seg.board;
}
std::string OffOf(const Scenario& s, const Segment& seg) {
  return seg.kind == SegmentKind::Arnk ? ArnkOff(s, seg) : seg.off;
}

// Fare calculation text cut into lines of at most 64 characters that join back without a
// separator; no line begins or ends with a blank, so trimming readers lose nothing either.
std::vector<std::string> CutFareCalculation(const std::string& text) {
  std::vector<std::string> lines;
  // Outer blanks go first, so the first piece cannot begin with one.
  std::string rest = Trim(text);
  const size_t width = 64;
  while (rest.size() > width) {
    size_t cut = width;
    while (cut > 1 && (rest[cut - 1] == ' ' || rest[cut] == ' ')) --cut;
    // The text has no two neighbouring non-blanks before position 64, so the cut is made hard at
    // 64.
    if (cut <= 1) cut = width;
    lines.push_back(rest.substr(0, cut));
    rest = rest.substr(cut);
  }
  if (!rest.empty()) lines.push_back(rest);
  return lines;
}

}  // namespace

// --- Shared helpers ------------------------------------------------------------------------

std::string DayMonth(const std::string& ymd) {
  // Gives "" when ParseYmd rejects the text. Otherwise it is the day in two digits followed by
  // MonthNames indexed by the parsed month number.
  auto d = ParseYmd(ymd);
  if (!d) return {};
  return TwoDigits(d->day) + MonthNames[static_cast<size_t>(d->month)];
}

std::string DayMonthYear(const std::string& ymd) {
  auto d = ParseYmd(ymd);
  if (!d) return {};
  // The year is reduced to its last two digits and follows the day and month.
  return DayMonth(ymd) + TwoDigits(d->year % 100);
}

// Drops every dot, so "123.45" becomes "12345". The scale comes separately from DecimalCount.
std::string ImpliedDigits(const std::string& amount) {
  std::string digits;
  for (char c : amount)
    if (c != '.') digits.push_back(c);
  return digits;
}

// Counts the characters after the first dot: "123.45" gives 2, "100" and "" give 0.
int DecimalCount(const std::string& amount) {
  auto p = amount.find('.');
  return p == std::string::npos ? 0 : static_cast<int>(amount.size() - p - 1);
}

std::vector<int> FarePassengers(const Scenario& s, const FiledFare& f) {
  // An empty passenger list on a filed fare means the fare covers passengers 1 to
  // PassengerCount().
  if (!f.passengers.empty()) return f.passengers;
  std::vector<int> all;
  for (int i = 1; i <= s.PassengerCount(); ++i) all.push_back(i);
  return all;
}

// Numbers fare segment i among the fare's segments that are not ARNK. A segment not found counts
// as an ARNK. For segments [air, ARNK, air], index 0 gives 1, index 1 gives 0 and index 2 gives 2.
int RelativeSegmentNumber(const Scenario& s, const FiledFare& f, size_t i) {
  int n = 0;
  for (size_t k = 0; k < f.segments.size() && k <= i; ++k) {
    const Segment* seg = s.FindSegment(f.segments[k].segment);
    bool arnk = !seg || seg->kind == SegmentKind::Arnk;
    if (k == i && arnk) return 0;
    if (!arnk) ++n;
  }
  return n;
}

// Joins consecutive runs as "first-last" and separates items with dots. [1,2,3,5,7,8] gives
// "1-3.5.7-8" and an empty list gives "". Runs are found only in ascending steps of one, so [3,2]
// stays "3.2".
std::string NumberList(const std::vector<int>& numbers) {
  std::string out;
  size_t i = 0;
  while (i < numbers.size()) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (!out.empty()) out += ".";
    out += std::to_string(numbers[i]);
    if (j > i) out += "-" + std::to_string(numbers[j]);
    i = j + 1;
  }
  return out;
}

Decimal FareTotal(const FiledFare& f) {
  // The equivalent amount replaces the base amount whenever it is present, and every tax is added
  // on top.
  Decimal total = Decimal::Parse(f.equivalent.Empty() ? f.base.amount : f.equivalent.amount);
  for (const auto& t : f.taxes) total += Decimal::Parse(t.amount);
  return total;
}

std::string TotalCurrency(const FiledFare& f) { return f.equivalent.Empty() ? f.base.currency : f.equivalent.currency; }

namespace {
std::string TotalText(const FiledFare& f) {
  // The scale comes from the fare amount used in the total, not from the taxes. An equivalent of
  // "250.00" with a tax of "12.5" gives "262.50".
  int decimals = DecimalCount(f.equivalent.Empty() ? f.base.amount : f.equivalent.amount);
  return FareTotal(f).ToFixed(decimals);
}
}  // namespace

// --- *HTI ---------------------------------------------------------------------------------

std::vector<std::string> TicketListLines(const TrainingState& st) {
  const Scenario& s = st.scenario;
  // Without an open booking there is a single line, and without tickets a single "NO ELECTRONIC
  // TICKETS" line.
  if (!s.bookingOpen) return {kNoBookingLine};
  if (s.tickets.empty()) return {"NO ELECTRONIC TICKETS FOR " + s.recordLocator + "<SOM/>"};
  std::vector<std::string> lines;
  lines.push_back("ELECTRONIC TICKET LIST - " + s.recordLocator + "/" + s.owningPcc + "<SOM/>");
  lines.push_back("NAME             DOC TICKET NUMBER  ISSUED  CXR<SOM/>");
  for (const auto& t : s.tickets) {
    // A cancelled ticket gets an "XK " prefix, and its name is cut to 16 characters. Void takes
    // precedence over refunded when both flags are set.
    std::string line = t.cancelled ? "XK " : "";
    line += Left(s.PassengerName(t.passenger), 16) + "-ET-/" + t.number;
    if (!t.issueDate.empty()) line += " " + DayMonthYear(t.issueDate);
    if (!t.platingCarrier.empty()) line += " " + t.platingCarrier;
    if (t.voided)
      line += "/VOID";
    else if (t.refunded)
      line += "/RFND";
    lines.push_back(line + "<CARRIAGE_RETURN/>");
  }
  return lines;
}

// --- *TE/ ---------------------------------------------------------------------------------

std::vector<std::string> TicketDisplayLines(const TrainingState& st, const std::string& number) {
  const Scenario& s = st.scenario;
  const Ticket* t = s.FindTicket(number);
  // An unknown ticket number answers the host's ticket-not-found line alone.
  if (!t) return {std::string(hosterr::kTicketNotFound)};
  std::vector<std::string> lines;
  lines.push_back("TKT: " + t->number + "     NAME: " + s.PassengerName(t->passenger));
  lines.push_back("ISSUED: " + DayMonthYear(t->issueDate) + "   PLATING CARRIER: " + t->platingCarrier +
                  (t->voided     ? "   VOID"
                   : t->refunded ? "   REFUNDED"
                                 : ""));
  lines.push_back("CPN CX  FLT CL DATE  BRDOFF FARE BASIS       NVB   NVA   BAG STATUS");
  for (const auto& c : t->coupons) {
    // Each coupon is laid out in fixed columns under the heading. The flight takes 8-12
    // right-aligned and the class starts at 14. The city pair starts at 23 and the fare basis with
    // its designator fills 30-45. Dots stand for an empty validity date.
    std::string line;
    Put(line, 1, PadLeft(std::to_string(c.number), 2));
    Put(line, 5, c.carrier);
    Put(line, 8, PadLeft(c.flight, 5));
    Put(line, 14, c.bookingClass);
    Put(line, 17, c.date.empty() ? "OPEN " : DayMonth(c.date));
    Put(line, 23, c.board + c.off);
    std::string fb = c.fareBasis + (c.ticketDesignator.empty() ? "" : "/" + c.ticketDesignator);
    Put(line, 30, PadRight(fb, 16));
    Put(line, 47, c.notValidBefore.empty() ? "....." : DayMonth(c.notValidBefore));
    Put(line, 53, c.notValidAfter.empty() ? "....." : DayMonth(c.notValidAfter));
    // A "P" indicator is shown as "PC" after the count, so "2" and "P" give "2PC". Any other
    // indicator is appended as it stands.
    Put(line, 59, c.allowCount + (c.allowIndicator == "P" ? "PC" : c.allowIndicator));
    Put(line, 63, c.status);
    lines.push_back(line);
  }
  std::string fare = "FARE " + t->base.currency + " " + t->base.amount;
  if (!t->equivalent.Empty()) fare += "   EQUIV " + t->equivalent.currency + " " + t->equivalent.amount;
  lines.push_back(fare);
  std::string taxes = "TAX";
  for (const auto& x : t->taxes) taxes += " " + x.amount + x.code;
  lines.push_back(taxes);
  lines.push_back("FC");
  // The fare calculation is cut into lines by CutFareCalculation, so the lines join back into the
  // stored text.
  for (const auto& l : CutFareCalculation(t->fareCalculation)) lines.push_back(l);
  for (const auto& e : t->endorsements) lines.push_back("ENDORSEMENT: " + e);
  lines.push_back("<SOM/>");
  return lines;
}

// --- *FF ----------------------------------------------------------------------------------

std::vector<std::string> FiledFareListLines(const TrainingState& st) {
  const Scenario& s = st.scenario;
  // Answers with the no-booking line without an open booking, and with the no-filed-fares line
  // when none exist.
  if (!s.bookingOpen) return {kNoBookingLine};
  if (s.fares.empty()) return {kNoFiledFaresLine};
  std::vector<std::string> lines;
  lines.push_back("FILED FARES - " + s.recordLocator);
  for (const auto& f : s.fares) {
    std::vector<int> segs;
    // The segment list uses the fare's own segment numbers, ARNKs included, so "S1-3" can cover an
    // ARNK.
    for (const auto& fs : f.segments) segs.push_back(fs.segment);
    std::vector<int> pax = FarePassengers(s, f);
    // The fare number is padded to 2, so fare 1 starts "FQ1  - S".
    std::string line = "FQ" + PadRight(std::to_string(f.number), 2) + " - S" + NumberList(segs);
    Put(line, 22, "P" + NumberList(pax));
    Put(line, 34, f.filedDate.empty() ? "" : DayMonthYear(f.filedDate));
    Put(line, 43, f.Ticketed() ? "TKTD " + f.ticketNumber : "NOT TKTD");
    lines.push_back(RTrim(line));
    // One line per passenger the fare covers. An infant name type shows "INF" in place of the
    // fare's passenger type, and each line repeats the fare's whole total.
    for (int p : pax) {
      std::string pl = " P" + PaxDigitText(p) + " ";
      Put(pl, 6, PadRight(Left(s.PassengerName(p), 26), 26));
      Put(pl, 38, s.PassengerNameType(p) == "I" ? std::string("INF") : f.passengerType);
      Put(pl, 43, TotalCurrency(f) + PadLeft(TotalText(f), 12));
      lines.push_back(pl);
    }
  }
  lines.push_back("<SOM/>");
  return lines;
}

// --- *FB ----------------------------------------------------------------------------------

std::vector<std::string> FiledFareDisplayLines(const TrainingState& st, const FiledFare& f, int passenger,
                                               const std::string& entry) {
  const Scenario& s = st.scenario;
  std::vector<std::string> lines;
  // The answer echoes the entry as its first line.
  lines.push_back(entry);
  std::vector<int> segs;
  for (const auto& fs : f.segments) segs.push_back(fs.segment);
  std::vector<int> pax = FarePassengers(s, f);
  std::string head = "FQ" + PadRight(std::to_string(f.number), 2) + " - S" + NumberList(segs);
  Put(head, 22, "P" + NumberList(pax));
  if (!f.filedDate.empty()) Put(head, 34, "FILED " + DayMonthYear(f.filedDate));
  if (f.Ticketed()) Put(head, 49, "TKTD");
  lines.push_back(RTrim(head));

  // Passenger lines: "P0" & digit & blank & name (the third character is the digit).
  for (int p : pax) {
    // Passenger 0 lists every passenger of the fare. Any other number lists only that passenger,
    // and lists none when the fare does not cover it.
    if (passenger != 0 && p != passenger) continue;
    std::string pl = "P0" + PaxDigitText(p) + " ";
    Put(pl, 5, PadRight(Left(s.PassengerName(p), 30), 30));
    Put(pl, 36, s.PassengerNameType(p) == "I" ? std::string("INF") : f.passengerType);
    Put(pl, 41, TotalCurrency(f) + PadLeft(TotalText(f), 12));
    lines.push_back(pl);
  }

  // Segments: "X CTY CX FLT CL DATE  TIME ST", one line per fare segment, then the last
  // arrival city alone. Character 1 tells whether the passenger connects at the city of
  // that line (the previous segment's connection mark).
  lines.push_back("X CTY CX FLT CL DATE  TIME ST FARE BASIS      NVB   NVA   BG  SEG");
  // Each segment line shows the connection flag of the segment before it, so the first line is
  // always 'O'. With JFK-LHR marked as a connection followed by LHR-CDG, the lines read "O JFK",
  // "X LHR" and the closing "O CDG".
  bool connectHere = false;
  std::string lastOff;
  for (size_t i = 0; i < f.segments.size(); ++i) {
    const FareSegment& fs = f.segments[i];
    const Segment* seg = s.FindSegment(fs.segment);
    // A fare segment that the booking lacks gives no line and leaves the connection mark as it
    // was.
    if (!seg) continue;
    std::string line(1, connectHere ? 'X' : 'O');
    Put(line, 3, BoardOf(s, *seg));
    if (seg->kind == SegmentKind::Arnk) {
      Put(line, 13, " ARNK");
    } else {
      Put(line, 7, seg->carrier);
      // An open segment shows "OPEN" in the flight column.
      Put(line, 9, PadLeft(seg->kind == SegmentKind::Open ? std::string("OPEN") : seg->flight, 4));
      Put(line, 14, seg->bookingClass);
      Put(line, 17, seg->date.empty() ? std::string("OPEN") : DayMonth(seg->date));
      Put(line, 23, PadLeft(seg->departTime, 4));
      Put(line, 28, seg->status);
      std::string fb = fs.fareBasis + (fs.ticketDesignator.empty() ? "" : "/" + fs.ticketDesignator);
      Put(line, 31, PadRight(Left(fb, 16), 16));
      Put(line, 47, fs.notValidBefore.empty() ? std::string(".....") : DayMonth(fs.notValidBefore));
      Put(line, 53, fs.notValidAfter.empty() ? std::string(".....") : DayMonth(fs.notValidAfter));
      Put(line, 59, PadRight(Left(fs.baggage, 3), 3));
      Put(line, 63, std::to_string(RelativeSegmentNumber(s, f, i)));
    }
    lines.push_back(RTrim(line));
    connectHere = fs.connection;
    lastOff = OffOf(s, *seg);
  }
  // The closing line carries the last segment's own connection flag and its arrival city cut to 3.
  lines.push_back(std::string(1, connectHere ? 'X' : 'O') + " " + Left(lastOff, 3));

  // FARE: currency 6-8, amount 10-17; equivalent 23-25 and 27-34 (dots when none); the
  // rate of exchange from 41 (a pillow and dots when none).
  std::string fare = "FARE";
  Put(fare, 6, f.base.currency);
  Put(fare, 10, PadLeft(f.base.amount, 8));
  if (f.equivalent.Empty()) {
    Put(fare, 23, "...");
    Put(fare, 27, "........");
  } else {
    Put(fare, 23, f.equivalent.currency);
    Put(fare, 27, PadLeft(f.equivalent.amount, 8));
  }
  // Without a rate of exchange, column 41 holds the pillow mark followed by dots.
  Put(fare, 41, f.roe.empty() ? std::string("<PILLOW/>...........") : f.roe);
  lines.push_back(fare);

  // TAXS: four fields a line at 11, 24, 37 and 50: amount right-aligned in 7, a blank, the
  // code. A field of dots ends the taxes; the second line is always given.
  std::vector<std::string> taxLines;
  size_t k = 0;
  bool ended = false;
  while (!ended) {
    // Only the first tax line starts with "TAXS"; later lines are blank up to column 11.
    std::string line = taxLines.empty() ? "TAXS" : "";
    for (int field = 0; field < 4; ++field) {
      // Fields start 13 apart, at 11, 24, 37 and 50.
      size_t start = 11 + static_cast<size_t>(field) * 13;
      if (k < f.taxes.size()) {
        Put(line, start, PadLeft(f.taxes[k].amount, 7) + " " + f.taxes[k].code);
        ++k;
      } else {
        // The first field without a tax gets dots and ends the taxes. With four taxes, the first
        // line is full and the loop makes a second line holding only the dots at 11.
        Put(line, start, ".......");
        ended = true;
        break;
      }
    }
    taxLines.push_back(line);
  }
  // With fewer than four taxes the dots end the first line. This line then adds a second one with
  // dots at column 11, so the display always has two tax lines.
  if (taxLines.size() < 2) taxLines.push_back(std::string(10, ' ') + ".......");
  for (auto& l : taxLines) lines.push_back(l);
  lines.push_back("TOTAL " + TotalCurrency(f) + " " + TotalText(f));

  lines.push_back("FC");
  for (const auto& l : CutFareCalculation(f.fareCalculation)) lines.push_back(l);
  lines.push_back("ENDORSEMENTS>      " + f.endorsement);
  lines.push_back("<SOM/>");
  return lines;
}

}  // namespace kf::training
