// Paid and new taxes of an exchange sheet: the paid-tax parser, the tax difference, the taxes
// still to collect and the exchange mask fill.
#include "exchange/taxes.h"

#include <gtest/gtest.h>

#include "common/text.h"

namespace kf {
namespace {

// A sheet with tax rows (8 cells a row, columns 2 to 9), then old amount, new amount, ADC and
// a last row, as the exchange lays it out.
struct TaxRows {
  // Each inner vector becomes one "PAID TAXES" row, its cells placed from column 2 on; a ninth
  // item goes on a second row, which the continuation cases rely on.
  std::vector<std::vector<std::string>> paid;  // one vector per row
  // Rows for "NEW TAXES", laid out like the paid ones; the tests add an empty row after the filled
  // ones.
  std::vector<std::vector<std::string>> fresh;
  // When the equivalent stays empty this base is what lands in the mask's old-fare field, as
  // FilledTaxAreaIsLeftAlone expects "USD100.00" at 525.
  std::string oldBase = "USD100.00";
  std::string oldEquivalent;
};

// Each row goes one past the sheet's current last row, label in column 1, so the rows appear in
// the order written here: fixed header rows, paid taxes, new taxes, then the amounts, ADC and a
// blank last row.
Sheet TaxSheet(const TaxRows& t) {
  Sheet s;
  s.Reset(29);
  auto row = [&](const std::string& label, const std::vector<std::string>& cells) {
    s.SetMaxRows(s.MaxRows() + 1);
    const int r = s.MaxRows();
    s.SetText(1, r, label);
    // Cell i goes to column i + 2, so eight cells fill columns 2 to 9.
    for (size_t i = 0; i < cells.size(); ++i) s.SetText(static_cast<int>(i) + 2, r, cells[i]);
  };
  row("  1. VN   213  Y   15MAR24", {});
  row("FARE CALCULATION", {"SGN VN HAN120.00NUC120.00"});
  for (const auto& r : t.paid) row("PAID TAXES", r);
  for (const auto& r : t.fresh) row("NEW TAXES", r);
  // Column 2 holds "Base", 3 the base amount, 4 "Equivalent" and 5 the equivalent amount.
  row("OLD AMOUNT", {"Base", t.oldBase, "Equivalent", t.oldEquivalent});
  row("NEW AMOUNT", {"Base", "USD120.00"});
  row("     ADC", {" 0.00"});
  row("", {});
  return s;
}

// The text given to the parser and the items it must return, each as code followed by amount.
struct ParseCase {
  const char* text;
  std::vector<std::string> items;
};

class PaidTaxTextTest : public ::testing::TestWithParam<ParseCase> {};

// The amount comes before its code in the text, so "12.50US" comes back as "US12.50", and the
// items come back from the last tax to the first.
TEST_P(PaidTaxTextTest, ItemsFromLastToFirst) {
  EXPECT_EQ(ParsePaidTaxText(GetParam().text), GetParam().items) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Texts, PaidTaxTextTest,
                         ::testing::Values(ParseCase{"XT 12.50US3.50XF", {"XF3.50", "US12.50"}},
                                           // the paid marker at the end or between taxes changes nothing
                                           ParseCase{"XT 12.50US3.50XF PD", {"XF3.50", "US12.50"}},
                                           ParseCase{"XT 12.50US PD 3.50XF", {"XF3.50", "US12.50"}},
                                           // text after the last tax is cut off
                                           ParseCase{"XT 12.50US3.50XF 1.0 TOTAL", {"XF3.50", "US12.50"}},
                                           // a code ending in a digit
                                           ParseCase{"XT 2.50AX3.00C4", {"C43.00", "AX2.50"}},
                                           // a code ending in a digit before another tax keeps its digit
                                           ParseCase{"XT 12.50US 8.00C4 2.50BP", {"BP2.50", "C48.00", "US12.50"}},
                                           ParseCase{"XT 1.10E7 3.30G4 PD 4.40R9", {"R94.40", "G43.30", "E71.10"}},
                                           // the first tax needs a letter before its amount; without one it is left
                                           ParseCase{"12.50US3.50XF", {"XF3.50"}}, ParseCase{"", {}},
                                           ParseCase{"NO TAXES HERE", {}}, ParseCase{"100.00", {}}));

// The label shown on failure, the paid and new rows, and the expected difference written with two
// decimals.
struct DifferenceCase {
  const char* what;
  std::vector<std::vector<std::string>> paid, fresh;
  std::string difference;
};

class TaxDifferenceTest : public ::testing::TestWithParam<DifferenceCase> {};

// From the cases, the difference is worked out per code as the new amount less the sum of every
// paid cell of that code; negative results add nothing, so one code's drop never offsets another's
// rise.
TEST_P(TaxDifferenceTest, IncreasesOnly) {
  const DifferenceCase& c = GetParam();
  TaxRows rows;
  rows.paid = c.paid;
  rows.fresh = c.fresh;
  EXPECT_EQ(TaxDifference(TaxSheet(rows)).ToFixed(2), c.difference) << c.what;
}

// Worked example for the continuation case: eight unchanged codes fill the first row, and US going
// from 5.00 to 7.25 on the second row gives 2.25, so rows after the first are read.
INSTANTIATE_TEST_SUITE_P(
    Sheets, TaxDifferenceTest,
    ::testing::Values(
        DifferenceCase{"increase of one code", {{"US12.50", "XF4.50"}}, {{"US20.00", "XF4.50"}, {}}, "7.50"},
        DifferenceCase{"new tax lower than paid gives 0", {{"US20.00"}}, {{"US12.50"}, {}}, "0.00"},
        DifferenceCase{"decrease of one code is not set off against another",
                       {{"US20.00", "AY5.60"}},
                       {{"US12.50", "AY10.00"}, {}},
                       "4.40"},
        DifferenceCase{"a new code is collected whole", {{"US12.50"}}, {{"US12.50", "YQ30.00"}, {}}, "30.00"},
        DifferenceCase{"every paid cell of the code counts against the new amount",
                       {{"US4.00", "US4.00"}},
                       {{"US10.00"}, {}},
                       "2.00"},
        DifferenceCase{"never below 0", {{"US12.00", "US12.00"}}, {{"US10.00"}, {}}, "0.00"},
        DifferenceCase{"continuation rows count",
                       {{"AA1.00", "BB1.00", "CC1.00", "DD1.00", "EE1.00", "FF1.00", "GG1.00", "HH1.00"}, {"US5.00"}},
                       {{"AA1.00", "BB1.00", "CC1.00", "DD1.00", "EE1.00", "FF1.00", "GG1.00", "HH1.00"}, {"US7.25"}},
                       "2.25"},
        DifferenceCase{"cells not in item form count 0", {{"US"}}, {{"US1X.00", "??"}, {}}, "1.00"}));

// US 20.00 - 12.50 = 7.50, XF 4.50 - 4.50 = 0 and is left out, AY 10.00 - (2.50 + 2.50) = 5.00, YQ
// is new and comes back as "YQ0.50"; the total is 7.50 + 5.00 + 0.50 = 13.00, items in the order
// of the new taxes.
TEST(CollectableTaxes, RemainderOfEachNewTaxAfterThePaidOnes) {
  TaxRows t;
  t.paid = {{"US12.50", "XF4.50", "AY2.50", "AY2.50"}};
  t.fresh = {{"US20.00", "XF4.50", "AY10.00", "YQ0.5"}, {}};
  const CollectableTaxes c = CollectableTaxesOf(TaxSheet(t));
  EXPECT_EQ(c.items, (std::vector<std::string>{"US7.50", "AY5.00", "YQ0.50"}));
  EXPECT_EQ(c.total, "13.00");
}

// A paid amount above the new one leaves no item, and the total is still written as "0.00" rather
// than left empty.
TEST(CollectableTaxes, PaidAboveTheRemainderLeavesNothing) {
  TaxRows t;
  t.paid = {{"US30.00"}};
  t.fresh = {{"US20.00"}, {}};
  const CollectableTaxes c = CollectableTaxesOf(TaxSheet(t));
  EXPECT_TRUE(c.items.empty());
  EXPECT_EQ(c.total, "0.00");
}

// ---- Exchange mask --------------------------------------------------------------------------

std::string EmptyMask() {
  // 704 blanks with "......" at the eight tax amount fields; each field's two-character code sits
  // 7 places after its amount.
  std::string mask(704, ' ');
  for (long p : {398, 411, 424, 437, 462, 475, 488, 501}) mask = WriteAt(mask, p, "......");
  return mask;
}

TEST(ExchangeMask, PaidTaxesCityPairAndOldFare) {
  TaxRows t;
  t.paid = {{"US12.50", "XF3.00", "AY123.45"}};
  t.fresh = {{}, {}};
  t.oldBase = "EUR90.00";
  t.oldEquivalent = "USD98.765";
  std::string mask = EmptyMask();
  FillExchangeMask(mask, TaxSheet(t), "SGN/HAN");
  EXPECT_EQ(mask.size(), 704u);
  // Amounts are right-aligned in the six-character field and padded with dots: "12.50" becomes
  // ".12.50", "3.00" becomes "..3.00", and "123.45" fills the field exactly; the fourth field
  // stays empty.
  EXPECT_EQ(Mid(mask, 398, 6), ".12.50");
  EXPECT_EQ(Mid(mask, 405, 2), "US");
  EXPECT_EQ(Mid(mask, 411, 6), "..3.00");
  EXPECT_EQ(Mid(mask, 418, 2), "XF");
  EXPECT_EQ(Mid(mask, 424, 6), "123.45");
  EXPECT_EQ(Mid(mask, 431, 2), "AY");
  EXPECT_EQ(Mid(mask, 437, 6), "......");
  EXPECT_EQ(Mid(mask, 671, 7), "SGN/HAN");
  // The equivalent fare of the old amount row, "#0.00" (halves to even).
  EXPECT_EQ(Mid(mask, 525, 8), "USD98.76");
}

// With nine paid taxes the eighth field holds 8.00 + 0.25 = 8.25 under the code XT, while the
// seventh keeps GG7.00.
TEST(ExchangeMask, NinthPaidTaxOnwardsSummedAsXt) {
  TaxRows t;
  t.paid = {{"AA1.00", "BB2.00", "CC3.00", "DD4.00", "EE5.00", "FF6.00", "GG7.00", "HH8.00"}, {"II0.25"}};
  t.fresh = {{}, {}};
  std::string mask = EmptyMask();
  FillExchangeMask(mask, TaxSheet(t), "SGN/HAN");
  EXPECT_EQ(Mid(mask, 488, 6), "..7.00");
  EXPECT_EQ(Mid(mask, 495, 2), "GG");
  EXPECT_EQ(Mid(mask, 501, 6), "..8.25");
  EXPECT_EQ(Mid(mask, 508, 2), "XT");
}

// Exactly seven taxes leave the eighth field at its dots and its code as blanks; XT is not
// written.
TEST(ExchangeMask, SevenPaidTaxesLeaveFieldEightEmpty) {
  TaxRows t;
  t.paid = {{"AA1.00", "BB2.00", "CC3.00", "DD4.00", "EE5.00", "FF6.00", "GG7.00"}};
  t.fresh = {{}, {}};
  std::string mask = EmptyMask();
  FillExchangeMask(mask, TaxSheet(t), "SGN/HAN");
  EXPECT_EQ(Mid(mask, 488, 6), "..7.00");
  EXPECT_EQ(Mid(mask, 501, 6), "......");
  EXPECT_EQ(Mid(mask, 508, 2), "  ");
}

// Once the first amount field holds something, the tax area is not written: no code appears at
// 405, but the city pair and the old base are still filled in.
TEST(ExchangeMask, FilledTaxAreaIsLeftAlone) {
  TaxRows t;
  t.paid = {{"US12.50"}};
  t.fresh = {{}, {}};
  std::string mask = WriteAt(EmptyMask(), 398, "..9.00");
  FillExchangeMask(mask, TaxSheet(t), "SGN/HAN");
  EXPECT_EQ(Mid(mask, 398, 6), "..9.00");
  EXPECT_EQ(Mid(mask, 405, 2), "  ");
  EXPECT_EQ(Mid(mask, 671, 7), "SGN/HAN");
  EXPECT_EQ(Mid(mask, 525, 9), "USD100.00");
}

}  // namespace
}  // namespace kf
