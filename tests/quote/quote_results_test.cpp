// Reading the alternative answers by position: fare lines, the best fare line, the fare
// components and the segment text of the filing entry.
#include "quote/quote_results.h"

#include <gtest/gtest.h>

#include "quote/quote_fixture.h"

namespace kf {
namespace {

using test::ComponentLine;
using test::Construction;
using test::PairedFare;
using test::SingleFare;
using test::TwoLineHead;
using test::TwoLineTail;

// Only the two USD lines that start with FQM count. The EUR line is left out for its currency, and
// the FQG-headed line is left out for its head, as are the header and grand-total lines. So count
// is 2 ("1-2" at 120.00 and "4" at 90.00).
TEST(QuoteFareLines, SingleLineFormReadsItsPositions) {
  const std::vector<std::string> lines = {
      "FQ.Y/CVN:USD/ET",
      "   PSGR         FARE   TAXES      TOTAL PTC",
      SingleFare("1-2", "USD", "120.00", "25.30", "145.30"),
      SingleFare("3", "EUR", "300.00", "10.00", "310.00"),         // another currency: neither counted nor shown
      PairedFare("3", "YOW", "USD", "999.00", "1.00", "1000.00"),  // FQG lines are not this form's
      SingleFare("4", "USD", "90.00", "25.30", "115.30", "C05"),
      "GRAND TOTAL USD     260.60",
  };
  FareLines f = ReadSingleLineFares(lines, "USD");
  EXPECT_EQ(f.count, 2);
  ASSERT_EQ(f.shown.size(), 2u);
  // Lines up under the column header.
  EXPECT_EQ(kOptionHeader, "PSGR        FARE   TAXES      TOTAL PTC");
  // Each shown line is "P" and the passenger text, then amount, taxes, total and PTC, realigned to
  // the width of kOptionHeader, which is checked next.
  EXPECT_EQ(f.shown[0], "P1-2      120.00   25.30     145.30 ADT");
  EXPECT_EQ(f.shown[1], "P4         90.00   25.30     115.30 C05");
  EXPECT_EQ(f.shown[0].size(), kOptionHeader.size());
  // bestIndex counts kept lines from 1: the first, at 120.00, beats the second, at 90.00, and best
  // holds that amount as a Decimal.
  EXPECT_EQ(f.bestIndex, 1);
  EXPECT_EQ(f.best, Decimal::Parse("120.00"));
}

// Each amount list goes through both readers with the same expected index, so the single-line and
// paired forms must choose the best line alike.
TEST(QuoteFareLines, BestIndexIsTheFirstHighestAmount) {
  struct Case {
    std::vector<std::string> amounts;
    int bestIndex;
  };
  // A tie goes to the earlier line ({100, 100} gives 1). The comparison is numeric, since "9.50"
  // would sort highest as text but 1250.00 wins at 3. No lines give 0.
  const std::vector<Case> cases = {
      {{"120.00", "90.00"}, 1},
      {{"90.00", "120.00"}, 2},
      {{"100.00", "100.00"}, 1},
      {{"9.50", "10.00", "1250.00"}, 3},
      {{}, 0},
  };
  for (const Case& c : cases) {
    std::vector<std::string> single, paired;
    for (const std::string& a : c.amounts) {
      // Amount and total are both set to a, so the expected order holds whichever of the two the
      // reader compares.
      single.push_back(SingleFare("1", "USD", a, "1.00", a));
      paired.push_back(PairedFare("1", "YOW", "USD", a, "1.00", a));
    }
    EXPECT_EQ(ReadSingleLineFares(single, "USD").bestIndex, c.bestIndex);
    EXPECT_EQ(ReadPairedLineFares(paired, "USD").bestIndex, c.bestIndex);
  }
}

// One answer mixes three shapes: a one-line FQG fare, a two-line fare whose currency and amounts
// sit on the following line, and a one-line fare headed "FQM ", which the paired reader still
// takes.
TEST(QuoteFareLines, PairedFormsOneLineAndTwoLine) {
  const std::vector<std::string> lines = {
      "FQBA++-AB/CVN:USD/ET",
      PairedFare("1", "YOW", "USD", "110.00", "25.30", "135.30"),
      TwoLineHead("2", "YEE6MVNRT/CH25"),
      TwoLineTail("USD", "80.00", "25.30", "105.30", "C05"),
      PairedFare("3", "YOW", "USD", "70.00", "5.00", "75.00", "INF", "FQM "),
  };
  FareLines f = ReadPairedLineFares(lines, "USD");
  // The two-line fare counts once, not twice, so three fares come from five lines.
  EXPECT_EQ(f.count, 3);
  ASSERT_EQ(f.shown.size(), 3u);
  EXPECT_EQ(f.shown[0], "P1        110.00   25.30     135.30 ADT");
  EXPECT_EQ(f.shown[1], "P2         80.00   25.30     105.30 C05");
  EXPECT_EQ(f.shown[2], "P3         70.00    5.00      75.00 INF");
  for (const std::string& s : f.shown) EXPECT_EQ(s.size(), kOptionHeader.size());
  // Of 110.00, 80.00 and 70.00 the first is highest, so bestIndex is 1.
  EXPECT_EQ(f.bestIndex, 1);
}

TEST(QuoteFareLines, TwoLineFormWithoutCurrencyIsCountedButNotShown) {
  // The second fare line's following line carries another currency: its amount still takes
  // part in the choice of the best line.
  const std::vector<std::string> lines = {
      PairedFare("1", "YOW", "USD", "110.00", "25.30", "135.30"),
      TwoLineHead("2", "YEE6MVNRT/CH25"),
      TwoLineTail("EUR", "500.00", "25.30", "525.30"),
  };
  // The EUR fare is counted but not shown, yet its 500.00 beats the USD 110.00, so bestIndex is 2:
  // amounts are compared without regard to currency.
  FareLines f = ReadPairedLineFares(lines, "USD");
  EXPECT_EQ(f.count, 2);
  ASSERT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.bestIndex, 2);
}

// A two-line head on the last line still counts, its following line read as empty. It is not
// shown, and its amount does not beat 110.00, so bestIndex stays 1.
TEST(QuoteFareLines, TwoLineFormOnTheLastLineReadsAnEmptyFollowingLine) {
  const std::vector<std::string> lines = {
      PairedFare("1", "YOW", "USD", "110.00", "25.30", "135.30"),
      TwoLineHead("2", "YEE6MVNRT/CH25"),
  };
  FareLines f = ReadPairedLineFares(lines, "USD");
  EXPECT_EQ(f.count, 2);
  EXPECT_EQ(f.shown.size(), 1u);
  EXPECT_EQ(f.bestIndex, 1);
}

// The stored answer starts with the quote's own lines, which the reader passes over until the
// construction header.
TEST(QuoteFareComponents, CutAtSixBlanksAndPaddedTo22) {
  std::vector<std::string> stored = {"FQ.Y/CVN:USD/ET", SingleFare("1", "USD", "120.00", "1.00", "121.00")};
  for (const std::string& l :
       Construction({ComponentLine(1, "HAN", "DAD", "YOW"), ComponentLine(2, "DAD", "SGN", "BLXAP3MVN1234567")}))
    stored.push_back(l);
  std::vector<std::string> c = ReadFareComponents(stored);
  ASSERT_EQ(c.size(), 2u);
  // "HAN DAD YOW" keeps one blank from the run of ten and is padded with blanks to 22.
  EXPECT_EQ(c[0], "HAN DAD YOW           ");
  EXPECT_EQ(c[0].size(), 22u);
  // A component longer than 22 characters is kept whole.
  EXPECT_EQ(c[1], "DAD SGN BLXAP3MVN1234567 ");
  // The three fields come out of the 25-character component whole, including the full 16-character
  // fare basis.
  EXPECT_EQ(ComponentOrigin(c[1]), "DAD");
  EXPECT_EQ(ComponentDestination(c[1]), "SGN");
  EXPECT_EQ(ComponentFareBasis(c[1]), "BLXAP3MVN1234567");
}

// Only numbered lines after the last header are taken. The unnumbered tax line and the line
// numbered 0 are both left out, and the line before the last header is ignored.
TEST(QuoteFareComponents, OnlyNumberedLinesAfterTheLastHeader) {
  const std::vector<std::string> stored = {
      "FARE  COMPONENT   BASIS",                 // line 0 is never taken for the header
      " 1       SGN HAN OLD          NUC 9.00",  // before the last header: ignored
      "   FARE  COMPONENT   BASIS",
      ComponentLine(1, "HAN", "DAD", "YOW"),
      "        XF HAN4.50",                      // not numbered: ignored
      " 0       DAD SGN ZERO         NUC 1.00",  // numbered 0: ignored
      " 2       DAD SGN NORUN",                  // no run of six blanks: an empty component
  };
  std::vector<std::string> c = ReadFareComponents(stored);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0], "HAN DAD YOW           ");
  // A numbered line with no run of six blanks is still kept, as 22 blanks.
  EXPECT_EQ(c[1], std::string(22, ' '));

  // A header at index 0 is not recognised, so nothing follows it; an answer with no header at all
  // also gives an empty list.
  EXPECT_TRUE(ReadFareComponents({"FARE  COMPONENT   BASIS", ComponentLine(1, "HAN", "DAD", "YOW")}).empty());
  EXPECT_TRUE(ReadFareComponents({"FQ.Y", "NO CONSTRUCTION"}).empty());
}

// An itinerary row from its cities, as the window captions it.
QuoteSegmentRow Row(const std::string& from, const std::string& to, bool ticked = true, int number = 0) {
  // Only the two cities vary in the caption. With number left at 0, the segment text uses the
  // row's position counted from 1, as the cases below show.
  QuoteSegmentRow r;
  r.caption = "VN  123 Y 05MAR24  " + from + "  " + to;
  r.ticked = ticked;
  r.number = number;
  return r;
}
QuoteSegmentRow ArnkRow(bool ticked = true, int number = 0) {
  QuoteSegmentRow r;
  // The shared ARNK caption is what lets BuildSegmentText pass over this row.
  r.caption = kArnkCaption;
  r.ticked = ticked;
  r.number = number;
  return r;
}
std::string Component(const std::string& from, const std::string& to, const std::string& basis) {
  // Builds a component as ReadFareComponents returns it: fields with one trailing blank, padded to
  // 22.
  return PadRight(from + " " + to + " " + basis + " ", 22);
}

// Each component covers the ticked rows from its origin to its destination. One row gives "n",
// several give "a-b", and each is followed by "@basis". Components are joined by "." after a
// leading "S". For example, the round trip gives rows 1-2 for HAN-SGN and 3-4 for SGN-HAN.
TEST(QuoteSegmentText, WalksComponentsOverTheTickedRows) {
  struct Case {
    const char* name;
    std::vector<QuoteSegmentRow> rows;
    std::vector<std::string> components;
    std::string text;
    // gap is set only when an unticked ordinary row lies between components; an unticked ARNK row
    // does not set it.
    bool gap;
  };
  const std::vector<Case> cases = {
      {"one component over two rows",
       {Row("HAN", "DAD"), Row("DAD", "SGN")},
       {Component("HAN", "SGN", "YOW")},
       "S1-2@YOW",
       false},
      {"two components",
       {Row("HAN", "DAD"), Row("DAD", "SGN")},
       {Component("HAN", "DAD", "YOW"), Component("DAD", "SGN", "BOW")},
       "S1@YOW.2@BOW",
       false},
      {"an unticked row between",
       {Row("HAN", "DAD"), Row("DAD", "HUI", false), Row("HUI", "SGN")},
       {Component("HAN", "DAD", "YOW"), Component("HUI", "SGN", "BOW")},
       "S1@YOW.3@BOW",
       true},
      {"ARNK passed over",
       {Row("HAN", "DAD"), ArnkRow(), Row("SGN", "HAN")},
       {Component("HAN", "DAD", "YOW"), Component("SGN", "HAN", "BOW")},
       "S1@YOW.3@BOW",
       false},
      {"unticked ARNK makes no gap",
       {Row("HAN", "DAD"), ArnkRow(false), Row("SGN", "HAN")},
       {Component("HAN", "DAD", "YOW"), Component("SGN", "HAN", "BOW")},
       "S1@YOW.3@BOW",
       false},
      {"round trip in one component each way",
       {Row("HAN", "DAD"), Row("DAD", "SGN"), Row("SGN", "DAD"), Row("DAD", "HAN")},
       {Component("HAN", "SGN", "YOW"), Component("SGN", "HAN", "YRT")},
       "S1-2@YOW.3-4@YRT",
       false},
      {"booking numbers after a flown segment",
       {Row("HAN", "DAD", true, 2), Row("DAD", "SGN", true, 3)},
       {Component("HAN", "SGN", "YOW")},
       "S2-3@YOW",
       false},
      {"booking numbers from 10 up",
       {Row("HAN", "DAD", true, 11), Row("DAD", "SGN", true, 12)},
       {Component("HAN", "DAD", "YOW"), Component("DAD", "SGN", "BOW")},
       "S11@YOW.12@BOW",
       false},
      {"a range from 10 up",
       {Row("HAN", "DAD", true, 11), Row("DAD", "SGN", true, 12)},
       {Component("HAN", "SGN", "YOW")},
       "S11-12@YOW",
       false},
      {"no components", {Row("HAN", "DAD")}, {}, "", false},
  };
  for (const Case& c : cases) {
    // Names the failing case, since all cases share one test.
    SCOPED_TRACE(c.name);
    SegmentText t = BuildSegmentText(c.rows, c.components);
    EXPECT_EQ(t.text, c.text);
    EXPECT_EQ(t.gap, c.gap);
  }
}

TEST(QuoteSegmentText, FilingEntryCarriesPassengersOnlyWhenListed) {
  // The segment text and tail are joined after "FQ/" with "/", and an empty passenger list adds no
  // field or extra slash.
  EXPECT_EQ(FilingEntry("S1-2@YOW", "", "CVN:USD/ET"), "FQ/S1-2@YOW/CVN:USD/ET");
  EXPECT_EQ(FilingEntry("S1-2@YOW", "P1.2*C05", "X2/CVN:USD/ET:N"), "FQ/S1-2@YOW/P1.2*C05/X2/CVN:USD/ET:N");
}

// The alternative number changes the verdict. "NO FARES AVAILABLE" is a fare page for alternative
// 1 but NoFare for 2. An alternative whose answer echoes the main entry counts as Quoted, with the
// following line as its message.
TEST(QuotePage, KindAndMessageOfEachAnswer) {
  const std::string main = "FQS1-2@YOW";
  const std::string cr = "<CARRIAGE_RETURN/>";
  struct Case {
    const char* name;
    std::vector<std::string> raw;
    int alternative;
    QuotePage::Kind kind;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"main quote priced: the entry comes back, pillow for @",
       {"><SOM/>FQS1-2<PILLOW/>YOW" + cr, "FQM 1"},
       0,
       QuotePage::Quoted,
       ""},
      {"main quote without fare", {"NO VALID FARE FOR INPUT CRITERIA" + cr}, 0, QuotePage::NoFare, ""},
      {"main quote refused", {"INVALID FORMAT" + cr}, 0, QuotePage::Refused, "INVALID FORMAT"},
      {"empty answer to the main quote", {}, 0, QuotePage::Refused, ""},
      {"first alternative: no fares available is a fare page", {"NO FARES AVAILABLE" + cr}, 1, QuotePage::Fares, ""},
      {"later alternative: no fares available", {"NO FARES AVAILABLE" + cr}, 2, QuotePage::NoFare, ""},
      {"alternative answered as the main quote",
       {"FQS1-2@YOW" + cr, "CHECK SEGMENTS" + cr},
       3,
       QuotePage::Quoted,
       "CHECK SEGMENTS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QuotePage page = ReadQuotePage(c.raw, main, c.alternative);
    EXPECT_EQ(page.kind, c.kind);
    EXPECT_EQ(page.message, c.message);
  }
  // Fare pages carry every line normalised.
  const QuotePage fares = ReadQuotePage({"FQM 1 ADT" + cr, "<SOM/>"}, main, 1);
  EXPECT_EQ(fares.lines, (std::vector<std::string>{"FQM 1 ADT", ">"}));
}

}  // namespace
}  // namespace kf
