// Quote entry composition: selection lists, the four quote entries and the filing suffix.
#include "quote/quote_entries.h"

#include <gtest/gtest.h>

#include <functional>

namespace kf {
namespace {

// Segment rows written as one letter each: T ticked, U unticked, X ticked with a transit
// mark, t unticked with a transit mark, A ticked ARNK, a unticked ARNK. Rows are numbered
// from first on.
std::vector<QuoteSegmentRow> Segments(const std::string& marks, int first = 1) {
  std::vector<QuoteSegmentRow> rows;
  int number = first;
  // Row numbers come from first and not from the position in the string: Segments("TUT", 2)
  // numbers the rows 2, 3 and 4, which is why that case expects S2.4 and U 3.
  for (char m : marks) {
    QuoteSegmentRow r;
    // Every non-ARNK row carries the same flight caption, so the caption only separates ARNK rows
    // from the rest.
    r.caption = (m == 'A' || m == 'a') ? kArnkCaption : "VN  123 Y 05MAR24  HAN  DAD";
    r.ticked = m == 'T' || m == 'X' || m == 'A';
    r.transit = m == 'X' || m == 't';
    r.number = number++;
    rows.push_back(r);
  }
  return rows;
}

// Passenger rows: T ticked, U unticked; types as read are ADT, changed types given apart.
std::vector<QuotePassengerRow> Passengers(const std::string& marks, const std::vector<std::string>& types = {}) {
  std::vector<QuotePassengerRow> rows;
  for (size_t i = 0; i < marks.size(); ++i) {
    QuotePassengerRow r;
    r.ticked = marks[i] == 'T';
    // The type as read is always ADT; an empty or missing entry in types leaves type equal to it,
    // so only a non-empty entry counts as a changed type. For example, Passengers("TT", {"",
    // "C05"}) changes only passenger 2, and the expected P piece is P1.2*C05.
    r.typeRead = "ADT";
    r.type = i < types.size() && !types[i].empty() ? types[i] : "ADT";
    rows.push_back(r);
  }
  return rows;
}

// Account and fare basis are left at their defaults, so neither appears unless a case sets it
// through With; the separator shows up doubled in the second and third alternatives, as in FQBA++
// or FQBA||.
QuoteFields Fields(const std::string& sep = "+") {
  QuoteFields f;
  f.carrier = "VN";
  f.currency = "USD";
  f.separator = sep;
  return f;
}

// Cases are built by aggregate initialization, so the expected strings must follow the declared
// order: error, main, the three alternatives, suffix, S, U, P.
struct EntryCase {
  const char* name;
  std::vector<QuoteSegmentRow> segments;
  std::vector<QuotePassengerRow> passengers;
  QuoteFields fields;
  // Expected: error, M, alternatives 1-3, F, S, U, P.
  std::string error, main, alt1, alt2, alt3, suffix, S, U, P;
};

// f is taken by value and changed in place, so each case gets its own variant of Fields without
// sharing or altering another case's fields.
QuoteFields With(QuoteFields f, const std::function<void(QuoteFields&)>& change) {
  change(f);
  return f;
}

TEST(QuoteEntries, ComposedFromTicksFieldsAndSeparator) {
  const std::vector<EntryCase> cases = {
      {"everything chosen", Segments("TT"), Passengers("TT"), Fields("+"), "", "FQ/CVN:USD/ET", "FQ.Y/CVN:USD/ET",
       "FQBA++-AB/CVN:USD/ET", "FQBB++-AB/CVN:USD/ET", "CVN:USD/ET", "", "", ""},
      {"segment 4 of 5 left out", Segments("TTTUT"), Passengers("T"), Fields(), "", "FQ/S1-3.5/CVN:USD/ET",
       "FQ.Y/S1-3.5/CVN:USD/ET", "FQBA++-AB/S1-3.5/CVN:USD/ET", "FQBB++-AB/S1-3.5/CVN:USD/ET", "CVN:USD/ET", "S1-3.5",
       "4", ""},
      {"two runs of seven", Segments("TTUTTTU"), Passengers("T"), Fields(), "", "FQ/S1-2.4-6/CVN:USD/ET",
       "FQ.Y/S1-2.4-6/CVN:USD/ET", "FQBA++-AB/S1-2.4-6/CVN:USD/ET", "FQBB++-AB/S1-2.4-6/CVN:USD/ET", "CVN:USD/ET",
       "S1-2.4-6", "3,7", ""},
      {"account and fare basis with |", Segments("TT"), Passengers("T"),
       With(Fields("|"),
            [](QuoteFields& f) {
              f.account = "ABC";
              f.fareBasis = "YOW";
            }),
       "", "FQ-ABC@YOW/CVN:USD/ET", "FQ.Y/CVN:USD/ET", "FQBA||-AB-ABC:NR/CVN:USD/ET", "FQBB||-AB-ABC/CVN:USD/ET",
       "CVN:USD/ET", "", "", ""},
      {"account alone", Segments("T"), Passengers("T"), With(Fields(), [](QuoteFields& f) { f.account = "ABC"; }), "",
       "FQ-ABC/CVN:USD/ET", "FQ.Y/CVN:USD/ET", "FQBA++-AB-ABC:NR/CVN:USD/ET", "FQBB++-AB-ABC/CVN:USD/ET", "CVN:USD/ET",
       "", "", ""},
      {"fare basis alone", Segments("T"), Passengers("T"), With(Fields(), [](QuoteFields& f) { f.fareBasis = "YOW"; }),
       "", "FQ@YOW/CVN:USD/ET", "FQ.Y/CVN:USD/ET", "FQBA++-AB/CVN:USD/ET", "FQBB++-AB/CVN:USD/ET", "CVN:USD/ET", "", "",
       ""},
      {"type of passenger 2 changed", Segments("T"), Passengers("TT", {"", "C05"}), Fields(), "",
       "FQ/P1.2*C05/CVN:USD/ET", "FQ.Y/P1.2*C05/CVN:USD/ET", "FQBA++-AB/P1.2*C05/CVN:USD/ET",
       "FQBB++-AB/P1.2*C05/CVN:USD/ET", "CVN:USD/ET", "", "", "P1.2*C05"},
      {"passenger 1 left out", Segments("T"), Passengers("UT"), Fields(), "", "FQ/P2/CVN:USD/ET", "FQ.Y/P2/CVN:USD/ET",
       "FQBA++-AB/P2/CVN:USD/ET", "FQBB++-AB/P2/CVN:USD/ET", "CVN:USD/ET", "", "", "P2"},
      {"an unticked passenger's changed type still lists the others", Segments("T"), Passengers("TU", {"", "CHD"}),
       Fields(), "", "FQ/P1/CVN:USD/ET", "FQ.Y/P1/CVN:USD/ET", "FQBA++-AB/P1/CVN:USD/ET", "FQBB++-AB/P1/CVN:USD/ET",
       "CVN:USD/ET", "", "", "P1"},
      {"currency VND", Segments("T"), Passengers("T"), With(Fields(), [](QuoteFields& f) { f.currency = "VND"; }), "",
       "FQ/CVN/ET", "FQ.Y/CVN/ET", "FQBA++-AB/CVN/ET", "FQBB++-AB/CVN/ET", "CVN/ET", "", "", ""},
      {"empty currency", Segments("T"), Passengers("T"), With(Fields(), [](QuoteFields& f) { f.currency = ""; }), "",
       "FQ/CVN:/ET", "FQ.Y/CVN:/ET", "FQBA++-AB/CVN:/ET", "FQBB++-AB/CVN:/ET", "CVN:/ET", "", "", ""},
      {"empty carrier", Segments("T"), Passengers("T"), With(Fields(), [](QuoteFields& f) { f.carrier = ""; }), "",
       "FQ/C:USD/ET", "FQ.Y/C:USD/ET", "FQBA++-AB/C:USD/ET", "FQBB++-AB/C:USD/ET", "C:USD/ET", "", "", ""},
      {"segment 2 transit", Segments("TX"), Passengers("T"), Fields(), "", "FQ/X2/CVN:USD/ET", "FQ.Y/X2/CVN:USD/ET",
       "FQBA++-AB/X2/CVN:USD/ET", "FQBB++-AB/X2/CVN:USD/ET", "X2/CVN:USD/ET", "", "", ""},
      {"transit on an unticked row is not sent", Segments("TtX"), Passengers("T"), Fields(), "",
       "FQ/S1.3/X3/CVN:USD/ET", "FQ.Y/S1.3/X3/CVN:USD/ET", "FQBA++-AB/S1.3/X3/CVN:USD/ET",
       "FQBB++-AB/S1.3/X3/CVN:USD/ET", "X3/CVN:USD/ET", "S1.3", "2", ""},
      {"public fares, all pieces in order", Segments("TXUT"), Passengers("TU"),
       With(Fields(), [](QuoteFields& f) { f.publicOnly = true; }), "", "FQ/S1-2.4/P1/X2/CVN:USD/ET:N",
       "FQ.Y/S1-2.4/P1/X2/CVN:USD/ET:N", "FQBA++-AB/S1-2.4/P1/X2/CVN:USD/ET:N", "FQBB++-AB/S1-2.4/P1/X2/CVN:USD/ET:N",
       "X2/CVN:USD/ET:N", "S1-2.4", "3", "P1"},
      {"ARNK rows never count", Segments("TaT"), Passengers("T"), Fields(), "", "FQ/CVN:USD/ET", "FQ.Y/CVN:USD/ET",
       "FQBA++-AB/CVN:USD/ET", "FQBB++-AB/CVN:USD/ET", "CVN:USD/ET", "", "", ""},
      {"booking numbers after a flown segment", Segments("TUT", 2), Passengers("T"), Fields(), "", "FQ/S2.4/CVN:USD/ET",
       "FQ.Y/S2.4/CVN:USD/ET", "FQBA++-AB/S2.4/CVN:USD/ET", "FQBB++-AB/S2.4/CVN:USD/ET", "CVN:USD/ET", "S2.4", "3", ""},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    QuoteEntries q = ComposeQuoteEntries(c.segments, c.passengers, c.fields);
    EXPECT_EQ(q.error, c.error);
    EXPECT_EQ(q.main, c.main);
    EXPECT_EQ(q.alt[0], c.alt1);
    EXPECT_EQ(q.alt[1], c.alt2);
    EXPECT_EQ(q.alt[2], c.alt3);
    EXPECT_EQ(q.filingSuffix, c.suffix);
    EXPECT_EQ(q.S, c.S);
    EXPECT_EQ(q.U, c.U);
    EXPECT_EQ(q.P, c.P);
    // The returned currency always echoes the input, even in the VND case where the entries carry
    // no ":VND" piece.
    EXPECT_EQ(q.currency, c.fields.currency);
  }
}

TEST(QuoteEntries, SelectionWithoutSegmentOrPassengerIsRefused) {
  struct Case {
    const char* name;
    std::vector<QuoteSegmentRow> segments;
    std::vector<QuotePassengerRow> passengers;
    std::string error;
  };
  // With nothing ticked on either side, the expected error is the segment message, so the segment
  // test runs before the passenger test; a ticked ARNK row does not count as a selected segment.
  const std::vector<Case> cases = {
      {"only an ARNK ticked", Segments("UAU"), Passengers("T"), kSelectSegmentMessage},
      {"no passenger ticked", Segments("T"), Passengers("UU"), kSelectPaxMessage},
      {"the segment test comes first", Segments("U"), Passengers("U"), kSelectSegmentMessage},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComposeQuoteEntries(c.segments, c.passengers, Fields()).error, c.error) << c.name;
}

TEST(QuoteEntries, CollapseRanges) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"S1.2.3.5", "S1-3.5"},
      {"S1.2.4.5.6", "S1-2.4-6"},
      {"S1.3.5", "S1.3.5"},
      {"S4.5", "S4-5"},
      {"S2", "S2"},
      {"S1.2.3.4.5.6.7.8.9", "S1-9"},
      {"S2.3.5.6.8", "S2-3.5-6.8"},
      // Numbers from 10 up never join a run, and are not mistaken for single digits.
      {"S8.9.10.11", "S8-9.10.11"},
      {"S10.11.12", "S10.11.12"},
      {"S1.23", "S1.23"},
      {"S12.34", "S12.34"},
      {"S3.4.15", "S3-4.15"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(CollapseRanges(in), out) << in;
}

}  // namespace
}  // namespace kf
