// The training host's terminal displays read back the way the program reads them: the
// ticket list line by line as the booking reader does, the filed fare list and the filed
// fare display by fixed character positions (Mid) on lines normalised by ReadResponseLines.
#include <gtest/gtest.h>

#include <map>

#include "common/number.h"
#include "common/text.h"
#include "training/answers.h"
#include "training_support.h"

namespace kf {
namespace {

using training::FiledFare;
using training::Scenario;

// Scenario files that each per-booking test below loops over, every one read into its own
// TrainingHost.
const char* const kBookings[] = {"default.json", "single.json",  "shared.json",  "voidrefund.json",
                                 "allused.json", "nofares.json", "refusals.json"};

// --- *HTI: the booking reader's ticket lines ----------------------------------------------

// Ticket numbers per passenger, found as the booking reader finds them in the raw lines.
std::map<int, std::vector<std::string>> TicketsByPassenger(const std::vector<std::string>& raw, const Scenario& s) {
  // Mid, Left and InStr count characters from 1, as the position table further down shows, and
  // InStr gives 0 when nothing is found.
  std::map<int, std::vector<std::string>> out;
  // Passengers form the outer loop, so each passenger's vector keeps the tickets in the order
  // their lines appear.
  for (int m = 1; m <= s.PassengerCount(); ++m) {
    for (const std::string& line : raw) {
      // Header lines end in the start-of-message mark. A ticket line holds both a slash and a
      // hyphen, so lines lacking either are not ticket lines.
      if (EndsWith(line, "SOM/>") || !Contains(line, "/") || !Contains(line, "-")) continue;
      long cr = InStr(line, "<CARRIAGE_RETURN/>");
      // A line without the carriage-return mark gives cr == 0 and is skipped, so Left never sees a
      // negative length.
      if (cr == 0) continue;
      std::string text = Left(line, cr - 1);
      // A cancelled ticket's line begins "XK ". Stripping it from character 4 on lets the name
      // compare as for any other ticket.
      if (Left(text, 3) == "XK ") text = Mid(text, 4);
      // The name part is everything before the first hyphen. Comparing it with only 16 characters
      // of the passenger's name lets a longer name still match its cut line.
      std::string namePart = Left(text, InStr(text, "-") - 1);
      if (namePart != Left(s.PassengerName(m), 16) || EndsWith(text, "/RFND") || EndsWith(text, "/VOID")) continue;
      // The ticket number is the 13 characters after "-/". For example, "...-ET-/0167300000101
      // ..." gives 0167300000101.
      out[m].push_back(Mid(text, InStr(text, "-/") + 2, 13));
    }
  }
  // A passenger with no matching line gets no key at all, which is why the expected map is built
  // only from tickets that exist.
  return out;
}

TEST(TicketList, EveryValidTicketIsFoundForItsPassengerAndNoOther) {
  for (const char* name : kBookings) {
    SCOPED_TRACE(name);
    TrainingHost host(test::Options(name));
    const Scenario& s = host.State().scenario;
    auto raw = test::RawEntry(host, "*HTI");
    std::map<int, std::vector<std::string>> expected;
    for (const auto& t : s.tickets)
      if (!t.voided && !t.refunded) expected[t.passenger].push_back(t.number);
    // Map equality also checks the order of tickets within each passenger.
    EXPECT_EQ(TicketsByPassenger(raw, s), expected);
    // Header lines end in the start-of-message mark, ticket lines in a carriage return.
    for (const std::string& line : raw)
      EXPECT_TRUE(EndsWith(line, "<SOM/>") || EndsWith(line, "<CARRIAGE_RETURN/>")) << line;
  }
}

TEST(TicketList, DefaultBookingShowsTheCasesTheReaderTellsApart) {
  TrainingHost host(test::Options());
  const Scenario& s = host.State().scenario;
  auto found = TicketsByPassenger(test::RawEntry(host, "*HTI"), s);
  // Passenger 3's name is longer than 16 characters; passenger 2 was refunded, 5 voided.
  EXPECT_EQ(found, (std::map<int, std::vector<std::string>>{{1, {"0167382451001"}}, {3, {"0167382451003"}}}));
  // s refers to the host's live scenario, so this change shows in the next answer and in the
  // reader's name lookup.
  host.State().scenario.tickets[0].cancelled = true;
  auto raw = test::RawEntry(host, "*HTI");
  // The cancelled ticket's line now carries the XK prefix, and the reader below still credits it
  // to passenger 1.
  EXPECT_TRUE(StartsWith(raw[2], "XK TRAN/VAN HUNG MR-")) << raw[2];
  EXPECT_EQ(TicketsByPassenger(raw, s)[1], std::vector<std::string>{"0167382451001"});
}

TEST(TicketList, VoidAndRefundedTicketsCarryTheirSuffixAtTheEnd) {
  TrainingHost host(test::Options("voidrefund.json"));
  auto raw = test::RawEntry(host, "*HTI");
  std::vector<std::string> ticketLines;
  for (const auto& l : raw)
    if (EndsWith(l, "<CARRIAGE_RETURN/>")) ticketLines.push_back(l);
  ASSERT_EQ(ticketLines.size(), 2u);
  // The full layout: XK prefix, the name padded to 16 characters, "-ET-/", the 13-digit number,
  // then the status suffix just before the mark.
  EXPECT_EQ(ticketLines[0], "XK HOANG/MINH TUAN -ET-/0167300000101 01DEC26 UA/VOID<CARRIAGE_RETURN/>");
  EXPECT_TRUE(EndsWith(ticketLines[1], "/RFND<CARRIAGE_RETURN/>"));
}

// --- *FF: the modify window's filed fare list ---------------------------------------------

struct FareListEntry {
  // Filled from characters 2 to 3 of each passenger line, one "P" plus digit per offered
  // passenger.
  std::string codes;  // "P1P3"
  // Keyed by the passenger digit taken from character 3 of the passenger line.
  std::map<char, std::string> names;
};

// Reads the list as the modify window does. Fare header lines set the current fare, and the
// passenger lines after them attach to it.
std::map<int, FareListEntry> ReadFareList(const std::vector<std::string>& lines) {
  std::map<int, FareListEntry> out;
  int current = 0;
  for (const auto& l : lines) {
    // A fare header starts "FQ" and has "-" at character 6. The fare number comes from characters
    // 3 and 4, so it is at most two digits.
    if (Left(l, 2) == "FQ" && Mid(l, 6, 1) == "-") {
      current = static_cast<int>(ValInt(Mid(l, 3, 2)));
      // Creates the fare's entry even when no offered passenger line follows, so the sizes
      // compared later include such fares.
      out[current];
    } else if (Left(l, 2) == " P" && Mid(l, 4, 1) == " " && Mid(l, 35, 3) == "   " && Mid(l, 38, 1) != "I") {
      out[current].codes += Mid(l, 2, 2);
      // The name is characters 6 to 31, trimmed. That matches the 26-character cut the test
      // expects.
      out[current].names[Mid(l, 3, 1)[0]] = Trim(Mid(l, 6, 26));
    }
  }
  return out;
}

TEST(FiledFareList, FareNumbersPassengerCodesAndNamesStandWhereTheListIsRead) {
  for (const char* name : kBookings) {
    SCOPED_TRACE(name);
    TrainingHost host(test::Options(name));
    const Scenario& s = host.State().scenario;
    auto lines = test::Entry(host, "*FF");
    // A booking without fares answers a single line and has no list to read.
    if (s.fares.empty()) {
      EXPECT_EQ(lines, std::vector<std::string>{"FILED FARES DO NOT EXIST"});
      continue;
    }
    std::map<int, FareListEntry> expected;
    for (const auto& f : s.fares) {
      auto& e = expected[f.number];
      for (int p : training::FarePassengers(s, f)) {
        if (s.PassengerNameType(p) == "I") continue;  // infants are not offered for change
        e.codes += "P" + std::to_string(p);
        // '0' + p turns passenger 3 into the key '3', which matches the one-character key the
        // reader takes from the line.
        e.names[static_cast<char>('0' + p)] = Left(s.PassengerName(p), 26);
      }
    }
    auto read = ReadFareList(lines);
    // The sizes are asserted first, so read[n] below never creates a missing fare that would go
    // unnoticed.
    ASSERT_EQ(read.size(), expected.size());
    for (const auto& [n, e] : expected) {
      EXPECT_EQ(read[n].codes, e.codes) << "fare " << n;
      EXPECT_EQ(read[n].names, e.names) << "fare " << n;
    }
  }
}

TEST(FiledFareList, InfantOnAFareIsListedButNotOffered) {
  TrainingHost host(test::Options());
  // Fare 2 is given passengers 3 and 4. Only P3 is expected back, so passenger 4's line is the one
  // not offered.
  host.State().scenario.fares[1].passengers = {3, 4};
  auto read = ReadFareList(test::Entry(host, "*FF"));
  EXPECT_EQ(read[2].codes, "P3");
}

// --- *FB: the filed fare display by position ----------------------------------------------

struct DisplaySegment {
  // Texts cut from fixed columns of one segment line. The arrival and connection come from the
  // line that follows it.
  std::string city, flight, fareBasis, designator, nvb, nva, baggage, arrival;
  long segment = 0;
  bool connection = false, arnk = false;
};

struct Display {
  std::string passengerLine;
  std::vector<DisplaySegment> segments;
  std::string base, equivalent, roe, fareCalc, endorsement;
  std::vector<std::string> taxes;
  bool closed = false;
};

// Four tax fields per line start 13 characters apart, at 11, 24, 37 and 50. Each is a 7-character
// amount, then a 2-character code at start+8.
void ReadTaxFields(const std::string& line, std::vector<std::string>& taxes) {
  for (long start = 11; start <= 50; start += 13) {
    // A "." where an amount would start marks the first empty field and ends that line's taxes.
    if (Mid(line, start, 1) == ".") return;
    // From the table below, "  63.75" at 11 and "US" at 19 give "US63.75".
    taxes.push_back(Mid(line, start + 8, 2) + Trim(Mid(line, start, 7)));
  }
}

// Reads one display as the modify window does, by the positions it fixes.
Display ReadDisplay(const std::vector<std::string>& lines) {
  Display d;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    // Only the first 56 characters of the passenger line are kept. The test reads the digit at 3
    // and the name from 5 to 34.
    if (Left(l, 2) == "P0" && Mid(l, 4, 1) == " ") {
      d.passengerLine = Left(l, 56);
    } else if (Left(l, 29) == "X CTY CX FLT CL DATE  TIME ST") {
      // Segment lines continue until a line shorter than 6 characters. In the default fare that is
      // the 5-character "O LAX" closing the itinerary.
      for (++i; i < lines.size() && lines[i].size() >= 6; ++i) {
        const std::string& s = lines[i];
        // Each segment's arrival city is the next line's board city, and the final short line
        // supplies the last arrival.
        const std::string next = i + 1 < lines.size() ? lines[i + 1] : "";
        DisplaySegment g;
        g.arnk = Mid(s, 13, 5) == " ARNK";
        g.city = Mid(s, 3, 3);
        g.flight = "  " + Mid(s, 7, 16);
        g.arrival = Mid(next, 3, 3);
        // An "X" in the first column of the following line marks this segment as a connection.
        g.connection = Left(next, 1) == "X";
        std::string fb = Mid(s, 31, 16);
        long slash = InStr(fb, "/");
        // The 16 characters from 31 hold the basis and an optional designator after "/".
        // "YLOW7/CH" gives YLOW7 and CH; "YLOW" gives YLOW and "".
        g.fareBasis = slash > 0 ? Trim(Left(fb, slash - 1)) : Trim(fb);
        g.designator = slash > 0 ? Trim(Mid(fb, slash + 1)) : "";
        g.nvb = Mid(s, 47, 5);
        g.nva = Mid(s, 53, 5);
        g.baggage = Mid(s, 59, 3);
        // The fare's own segment number is read from character 63 to the end of the line.
        g.segment = ValInt(Mid(s, 63));
        d.segments.push_back(g);
      }
      // Steps back so the outer loop's ++i lands on the line that ended the segments, and the next
      // branch checks are not skipped past it.
      --i;
    } else if (Left(l, 4) == "FARE") {
      // The currency is at 6 to 8 and the amount at 10 to 17. The default fare reads "USD" +
      // "850.00".
      d.base = Mid(l, 6, 3) + Trim(Mid(l, 10, 8));
      // Three dots where the equivalent currency would stand mean no equivalent fare.
      d.equivalent = Mid(l, 23, 3) == "..." ? "" : Mid(l, 23, 3) + Trim(Mid(l, 27, 8));
      d.roe = Trim(Mid(l, 41));
      // The dotted placeholder means no rate of exchange, read as empty to match a fare without
      // one.
      if (d.roe == "@...........") d.roe.clear();
    } else if (Left(l, 4) == "TAXS") {
      ReadTaxFields(l, d.taxes);
      // The line after TAXS carries the second set of four, so at most eight taxes are read.
      if (i + 1 < lines.size()) ReadTaxFields(lines[++i], d.taxes);
    } else if (Left(l, 2) == "FC") {
      // The lines after "FC" are joined with nothing between them until the endorsement line or
      // the closing ">".
      for (++i; i < lines.size() && !StartsWith(lines[i], ">") && !StartsWith(lines[i], "ENDORSEMENTS"); ++i)
        d.fareCalc += lines[i];
      // Steps back for the same reason as after the segment lines.
      --i;
    } else if (StartsWith(l, "ENDORSEMENTS>")) {
      d.endorsement = Mid(l, 20);
      // The display counts as closed only when the line right after the endorsement is exactly
      // ">".
      d.closed = i + 1 < lines.size() && lines[i + 1] == ">";
    }
  }
  return d;
}

// An empty date shows five dots. Otherwise DayMonth gives the 5-character form, such as 15JAN in
// the table below.
std::string DisplayDate(const std::string& ymd) { return ymd.empty() ? "....." : training::DayMonth(ymd); }

TEST(FiledFareDisplay, EveryFareOfEveryBookingReadsBackByPosition) {
  for (const char* name : kBookings) {
    SCOPED_TRACE(name);
    TrainingHost host(test::Options(name));
    const Scenario& s = host.State().scenario;
    for (const FiledFare& f : s.fares) {
      for (int p : training::FarePassengers(s, f)) {
        // For example, fare 1 and passenger 3 give the entry "*FB1P3".
        std::string entry = "*FB" + std::to_string(f.number) + "P" + std::to_string(p);
        SCOPED_TRACE(entry);
        auto lines = test::Entry(host, entry);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0], entry);  // the reader takes the fare number from character 4 on
        EXPECT_EQ(ValInt(Mid(lines[0], 4)), f.number);
        Display d = ReadDisplay(lines);
        EXPECT_EQ(Mid(d.passengerLine, 3, 1), std::to_string(p));
        EXPECT_EQ(Trim(Mid(d.passengerLine, 5, 30)), Left(s.PassengerName(p), 30));
        ASSERT_EQ(d.segments.size(), f.segments.size());
        for (size_t k = 0; k < f.segments.size(); ++k) {
          const auto& fs = f.segments[k];
          const auto& g = d.segments[k];
          // Segments are looked up by booking segment number. The ARNK kind decides which fields
          // the display carries.
          const training::Segment* seg = s.FindSegment(fs.segment);
          SCOPED_TRACE(fs.segment);
          EXPECT_EQ(g.arnk, seg->kind == training::SegmentKind::Arnk);
          if (g.arnk) {
            EXPECT_EQ(Trim(g.flight), "ARNK");
          } else {
            EXPECT_EQ(g.city, seg->board);
            EXPECT_EQ(g.arrival, seg->off);
            EXPECT_EQ(Left(Trim(g.flight), 2), seg->carrier);
            EXPECT_EQ(g.fareBasis, fs.fareBasis);
            EXPECT_EQ(g.designator, fs.ticketDesignator);
            EXPECT_EQ(g.nvb, DisplayDate(fs.notValidBefore));
            EXPECT_EQ(g.nva, DisplayDate(fs.notValidAfter));
            EXPECT_EQ(Trim(g.baggage), fs.baggage);
            // The SEG column counts the fare's own segments, not the booking's.
            EXPECT_EQ(g.segment, training::RelativeSegmentNumber(s, f, k));
            EXPECT_EQ(g.connection, fs.connection);
          }
        }
        EXPECT_EQ(d.base, f.base.currency + f.base.amount);
        EXPECT_EQ(d.equivalent, f.equivalent.Empty() ? "" : f.equivalent.currency + f.equivalent.amount);
        EXPECT_EQ(d.roe, f.roe);
        std::vector<std::string> taxes;
        for (const auto& t : f.taxes) taxes.push_back(t.code + t.amount);
        if (taxes.size() > 8) taxes.resize(8);  // two display lines of four
        EXPECT_EQ(d.taxes, taxes);
        EXPECT_EQ(d.fareCalc, f.fareCalculation);
        EXPECT_EQ(d.endorsement, f.endorsement);
        EXPECT_TRUE(d.closed) << "the display ends with a line beginning \">\"";
      }
    }
  }
}

// The default fare 1 display, field by field: line, first character, length, text.
TEST(FiledFareDisplay, DefaultFareOnePositionTable) {
  TrainingHost host(test::Options());
  // Line indexes start at 0. Columns use the same 1-based Mid positions that ReadDisplay relies
  // on.
  auto l = test::Entry(host, "*FB1P1");
  struct {
    size_t line;
    long start, length;
    const char* text;
  } table[] = {
      {2, 1, 4, "P01 "},
      {3, 1, 29, "X CTY CX FLT CL DATE  TIME ST"},
      {4, 1, 1, "O"},
      {4, 3, 3, "SFO"},
      {4, 7, 16, "UA1180 Y  15JAN "},
      {4, 31, 16, "YLOW            "},
      {4, 47, 5, "15JAN"},
      {4, 53, 5, "15JAN"},
      {4, 59, 3, "2PC"},
      {4, 63, 1, "1"},
      {5, 1, 1, "X"},
      {5, 3, 3, "DEN"},
      {5, 63, 1, "2"},
      {6, 1, 1, "O"},
      {6, 3, 3, "ORD"},
      {6, 13, 5, " ARNK"},
      {7, 3, 3, "JFK"},
      {7, 7, 16, "AA 117 Y  01FEB "},
      {7, 63, 1, "3"},
      {8, 1, 5, "O LAX"},
      {9, 1, 4, "FARE"},
      {9, 6, 3, "USD"},
      {9, 10, 8, "  850.00"},
      {9, 23, 3, "..."},
      {9, 41, 12, "@..........."},
      {10, 1, 4, "TAXS"},
      {10, 11, 7, "  63.75"},
      {10, 19, 2, "US"},
      {10, 24, 7, "  15.60"},
      {10, 32, 2, "ZP"},
      {10, 37, 7, "  13.50"},
      {10, 45, 2, "XF"},
      {10, 50, 7, "  11.20"},
      {10, 58, 2, "AY"},
      {11, 11, 1, "."},
  };
  // The size is asserted before each index, so a short answer fails cleanly instead of reading
  // past the end.
  for (const auto& t : table) {
    ASSERT_LT(t.line, l.size());
    EXPECT_EQ(Mid(l[t.line], t.start, t.length), t.text) << "line " << t.line << " at " << t.start << ": " << l[t.line];
  }
  EXPECT_EQ(l[8].size(), 5u);  // shorter than 6: the segment lines end here
  // The closing ">" is what sets Display::closed.
  EXPECT_EQ(l.back(), ">");
}

TEST(FiledFareDisplay, FareCalculationLinesJoinBackWithoutBlanksAtTheCuts) {
  TrainingHost host(test::Options());
  std::string fc = "SFO UA X/DEN UA CHI 425.00/-NYC AA LAX 425.00 USD850.00 END ROE1.000000 ";
  // Four repeated components make the calculation longer than one display line, so it must be cut.
  for (int i = 0; i < 4; ++i) fc += "SFO UA DEN 10.00 ";
  host.State().scenario.fares[0].fareCalculation = Trim(fc);
  auto lines = test::Entry(host, "*FB1P1");
  std::string joined;
  bool in = false;
  for (const auto& l : lines) {
    // Collecting starts after the bare "FC" header line.
    if (l == "FC") {
      in = true;
      continue;
    }
    if (in && StartsWith(l, "ENDORSEMENTS")) break;
    if (in) {
      // No line starts or ends with a blank, yet the join restores every blank. So each cut falls
      // between two non-blank characters, and no line exceeds 64 characters.
      EXPECT_LE(l.size(), 64u);
      EXPECT_NE(l.front(), ' ');
      EXPECT_NE(l.back(), ' ');
      joined += l;
    }
  }
  EXPECT_EQ(joined, Trim(fc));
}

TEST(FiledFareDisplay, NineTaxesShowEightOnTheTwoReadLines) {
  TrainingHost host(test::Options());
  auto& taxes = host.State().scenario.fares[0].taxes;
  // With the default fare's four taxes this makes nine. Q0 to Q3 fill slots 5 to 8, and Q4 falls
  // off the display.
  for (int i = 0; i < 5; ++i) taxes.push_back({"Q" + std::to_string(i), "1.0" + std::to_string(i)});
  Display d = ReadDisplay(test::Entry(host, "*FB1P1"));
  ASSERT_EQ(d.taxes.size(), 8u);
  // Slot 8 is Q3 with amount "1.03", read back as code + amount.
  EXPECT_EQ(d.taxes[7], "Q31.03");
}

TEST(FiledFareDisplay, WholeFareWithoutPassengerAndRefusals) {
  TrainingHost host(test::Options());
  auto all = test::Entry(host, "*FB1");
  // Without a passenger the display still shows one, here the first.
  EXPECT_EQ(ReadDisplay(all).passengerLine.substr(0, 3), "P01");
  EXPECT_EQ(test::Entry(host, "*FB1P3"), std::vector<std::string>{"PSGR NOT IN FILED FARE"});
  EXPECT_EQ(test::Entry(host, "*FB9P1"), std::vector<std::string>{"FILED FARE DOES NOT EXIST"});
  EXPECT_EQ(test::Entry(host, "*FB"), std::vector<std::string>{"INVALID FORMAT"});
  EXPECT_EQ(test::Entry(host, "*FB1X"), std::vector<std::string>{"INVALID FORMAT"});
}

// --- Paging, unknown entries, no booking --------------------------------------------------

TEST(Paging, LongAnswersComeInScreensOfTwentyLines) {
  TrainingHost host(test::Options());
  auto& fares = host.State().scenario.fares;
  // Copies of fare 1 are numbered by their position until there are twelve fares.
  while (fares.size() < 12) {
    FiledFare f = fares[0];
    f.number = static_cast<int>(fares.size()) + 1;
    fares.push_back(f);
  }
  auto terminal = host.CreateTerminal();
  terminal->MakeEntry("<FORMAT>*FF</FORMAT>");
  // The first screen holds 20 lines, and more() == 1 says one further screen waits.
  EXPECT_EQ(terminal->NumResponseLines(), 20);
  EXPECT_EQ(terminal->more(), 1);
  terminal->GetMore(1, 0);
  EXPECT_EQ(terminal->more(), 0);
  // The list line, then per fare its line and its passenger lines (fare 3 has two), then the end mark.
  int total = 1 + 2 * 12 + 1 + 1;
  EXPECT_EQ(terminal->NumResponseLines(), total);
  EXPECT_EQ(terminal->ResponseLine(total - 1), "<SOM/>");
  // Fetches the lines again through ReadResponseLines and checks that the list still reads as
  // twelve fares.
  auto lines = ReadResponseLines(*terminal, "*FF");
  EXPECT_EQ(lines.size(), static_cast<size_t>(total));
  EXPECT_EQ(ReadFareList(lines).size(), 12u);
}

TEST(Paging, ThreeScreensAndAShortAnswerInOne) {
  TrainingHost host(test::Options());
  auto& coupons = host.State().scenario.tickets[0].coupons;
  while (coupons.size() < 40) coupons.push_back(coupons.back());
  auto terminal = host.CreateTerminal();
  terminal->MakeEntry("<FORMAT>*TE/0167382451001</FORMAT>");
  EXPECT_EQ(terminal->more(), 2);
  // MakeEntryPaged collects every screen, so more than the 40 coupon lines come back.
  MakeEntryPaged(*terminal, "*TE/0167382451001");
  EXPECT_GT(terminal->NumResponseLines(), 40);
  terminal->MakeEntry("<FORMAT>*HTI</FORMAT>");
  EXPECT_EQ(terminal->more(), 0);
  // The previous paging state does not carry over: a short answer comes in one screen with nothing
  // more.
  EXPECT_EQ(terminal->NumResponseLines(), 6);
}

TEST(UnknownEntries, AnswerOneShortHostLine) {
  TrainingHost host(test::Options());
  // The empty entry is refused like any unknown one.
  for (const char* e : {"XYZ", "", "*XX", "FBX", "FQZZZ1"}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(test::Entry(host, e), std::vector<std::string>{"INVALID FORMAT"});
  }
  EXPECT_EQ(test::Entry(host, "*TE/0160000000000"), std::vector<std::string>{"TICKET NUMBER NOT FOUND"});
}

TEST(UnknownEntries, NoBookingOpenAnswersTheSameErrorEverywhere) {
  TrainingHost host(test::Options("nobooking.json"));
  // Display, update and filing entries all answer the same line when no booking is open.
  for (const char* e : {"*HTI", "*FF", "*FB1P1", "FBUBG1/20K", "FBF", "FBI"}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(test::Entry(host, e), std::vector<std::string>{"NO PNR PRESENT"});
  }
}

TEST(UnknownEntries, EntriesAreReadInCapitals) {
  TrainingHost host(test::Options());
  EXPECT_EQ(test::Entry(host, "*hti"), test::Entry(host, "*HTI"));
}

}  // namespace
}  // namespace kf
