// Exchange fare building: the entry list of a sheet (changed cells, tax slots, PFC and ZP
// breakdown) and the Exchange command around it (tour code test, checks, sending, hand-over
// to the ticket-modifier stage).
#include "exchange/fare_building.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "common/text.h"
#include "exchange/sheet.h"
#include "exchange/taxes.h"
#include "exchange_fixture.h"

namespace kf {
namespace {

using test::ExchangeHarness;
using test::SheetLayout;
using test::SheetRows;
using test::TapeBuilder;

using Entries = std::vector<std::string>;

// Joins entry lists in order; the tests use it to spell whole expected entry sequences from shared
// parts.
Entries Concat(std::initializer_list<Entries> parts) {
  Entries all;
  for (const Entries& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One segment DEN-SFO with its PFC, the new taxes US and XF, nothing paid.
SheetLayout TaxedSheet() {
  // Starts from the fixture defaults: one segment, fare number 1 and the loaded base USD850.00.
  SheetLayout l;
  // With board DEN, this PFC amount becomes the FBUPFC/DEN4.50 item and gives xfTax and pfcSum
  // 4.50.
  l.segments[0].xfZp = "XF4.50";
  l.segments[0].nvb = "01/03/2024";
  l.segments[0].nva = "01/03/2025";
  l.newTaxes = {"US10.00", "XF4.50"};
  l.roe = "ROE1.000000";
  return l;
}

// The first entry empties the two loaded slots; the second writes each tax as amount then code,
// e.g. "US10.00" becomes "10.00US" in TAX1, joined with the "+" separator.
const Entries kTaxedSheetTaxes{"FBUTAX1/+TAX2/", "FBUTAX1/10.00US+TAX2/4.50XF"};
// The segment's PFC list, an empty ZP breakdown (no ZP on the sheet), the total entry and FBF,
// always in this order at the end.
const Entries kTaxedSheetTail{"FBUPFC/DEN4.50", "FBUTB1/", "FBUTTL/", "FBF"};

struct ChangeCase {
  const char* name;
  // Runs on a freshly laid-out sheet, with its row numbers, before the entries are built.
  std::function<void(Sheet&, const SheetRows&)> edit;
  Entries updates;  // the entries between "*FB1" and the tax entries
};
// Gives gtest the case name for failure messages instead of a byte dump.
void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class SheetEntries : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SheetEntries, ChangedCellsBecomeItemsBeforeTheTaxEntries) {
  const ChangeCase& c = GetParam();
  Sheet sheet;
  SheetRows rows = test::LayOutExchangeSheet(sheet, TaxedSheet());
  // Edits touch only visible cells; the loaded copies nine columns to the right keep the laid-out
  // values, so each edit differs from its copy.
  c.edit(sheet, rows);
  ExchangeSheetEntries got = BuildExchangeSheetEntries(sheet, "+");
  EXPECT_EQ(got.entries, Concat({{"*FB1"}, c.updates, kTaxedSheetTaxes, kTaxedSheetTail}));
  // None of the edits touches the PFC, so both sums stay 4.50 in every case.
  EXPECT_EQ(got.xfTax, Val("4.50"));
  EXPECT_EQ(got.pfcSum, Val("4.50"));
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SheetEntries,
    ::testing::Values(
        // Without changes the tax slots are still emptied and written again.
        ChangeCase{"NoChange", [](Sheet&, const SheetRows&) {}, {}},
        ChangeCase{
            "FareBasisTrimmed", [](Sheet& s, const SheetRows&) { s.SetText(6, 1, " YLOWX/CH "); }, {"FBUFB1/YLOWX/CH"}},
        ChangeCase{
            "NotValidBefore", [](Sheet& s, const SheetRows&) { s.SetText(7, 1, "05/11/2024"); }, {"FBUNVB1/05NOV24"}},
        ChangeCase{
            "NotValidAfter", [](Sheet& s, const SheetRows&) { s.SetText(8, 1, "15/09/2024"); }, {"FBUNVA1/15SEP24"}},
        ChangeCase{"Baggage", [](Sheet& s, const SheetRows&) { s.SetText(9, 1, "2PC"); }, {"FBUBG1/2PC"}},
        ChangeCase{"FareCalculation",
                   [](Sheet& s, const SheetRows& r) { s.SetText(2, r.fareCalc, "DEN UA SFO 900.00USD900.00"); },
                   {"FBUFC/DEN UA SFO 900.00USD900.00"}},
        ChangeCase{"RateOfExchange",
                   [](Sheet& s, const SheetRows& r) { s.SetText(9, r.oldAmount, "ROE1.250000"); },
                   {"FBUROE/ROE1.250000"}},
        ChangeCase{"BaseFare",
                   [](Sheet& s, const SheetRows& r) { s.SetText(3, r.newAmount, "USD900.00"); },
                   {"FBUFARE/USD900.00"}},
        ChangeCase{"EquivalentFare",
                   [](Sheet& s, const SheetRows& r) { s.SetText(5, r.newAmount, "EUR830"); },
                   {"FBUEQ/EUR830"}},
        ChangeCase{"EndorsementIsItsOwnEntry",
                   [](Sheet& s, const SheetRows& r) { s.SetText(4, r.adc, "NONREF/NO CHG"); },
                   {"FBUEB/NONREF/NO CHG"}},
        // Visible tax cells and net fares are not fields of the filed fare.
        ChangeCase{"TaxCellAndNetFareAreNoItems",
                   [](Sheet& s, const SheetRows& r) {
                     // Net fare (column 7) and tour code (column 9) of the new amount row differ
                     // from their copies, yet produce no item.
                     s.SetText(7, r.newAmount, "900");
                     s.SetText(9, r.newAmount, "IT123");
                   },
                   {}},
        ChangeCase{"AllInTheirOrder",
                   [](Sheet& s, const SheetRows& r) {
                     s.SetText(5, r.newAmount, "EUR830");
                     s.SetText(3, r.newAmount, "USD900.00");
                     s.SetText(9, r.oldAmount, "ROE1.25");
                     s.SetText(2, r.fareCalc, "FC2");
                     s.SetText(9, 1, "2PC");
                     s.SetText(8, 1, "15/09/2024");
                     s.SetText(7, 1, "15/03/2024");
                     s.SetText(6, 1, "YLOWX");
                     s.SetText(4, r.adc, "CHG FEE");
                   },
                   {"FBUFB1/YLOWX+NVB1/15MAR24+NVA1/15SEP24+BG1/2PC+FC/FC2+ROE/ROE1.25+FARE/USD900.00+EQ/EUR830",
                    "FBUEB/CHG FEE"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The flown first segment sits on a hidden row; the open one on row 2 carries segment number 3 in
// column 29.
TEST(SheetEntriesSegments, SegmentNumberFromColumn29AndHiddenLeadingRowsSkipped) {
  SheetLayout l = TaxedSheet();
  test::SegmentLayout flown;
  flown.flown = true;
  flown.segNumber = "1";
  test::SegmentLayout open;
  open.board = "SFO";
  open.off = "DEN";
  open.segNumber = "3";
  l.segments = {flown, open};
  Sheet sheet;
  test::LayOutExchangeSheet(sheet, l);
  sheet.SetText(6, 1, "QLOW");  // a flown segment is no longer priced
  sheet.SetText(6, 2, "KLOW");
  // Only the visible row's change goes out, and under column 29's number 3, not row number 2.
  ExchangeSheetEntries got = BuildExchangeSheetEntries(sheet, "|");
  ASSERT_GE(got.entries.size(), 2u);
  EXPECT_EQ(got.entries[1], "FBUFB3/KLOW");
}

TEST(SheetEntriesSegments, LongChainIsSplitAtASeparator) {
  Sheet sheet;
  SheetRows rows = test::LayOutExchangeSheet(sheet, TaxedSheet());
  // 200 + 1 + 199 = 400 characters of calculation.
  const std::string fc = std::string(200, 'A') + " " + std::string(199, 'B');
  sheet.SetText(6, 1, "YLOWX");
  sheet.SetText(2, rows.fareCalc, fc);
  ExchangeSheetEntries got = BuildExchangeSheetEntries(sheet, "|");
  // The calculation is not joined to the fare basis item with "|": it goes out whole as an entry
  // of its own.
  EXPECT_EQ(got.entries, Concat({{"*FB1", "FBUFB1/YLOWX", "FBUFC/" + fc},
                                 {"FBUTAX1/|TAX2/", "FBUTAX1/10.00US|TAX2/4.50XF"},
                                 kTaxedSheetTail}));
}

struct TaxCase {
  const char* name;
  std::vector<std::string> paid, loadedNew;
  std::vector<std::pair<int, std::string>> visibleEdits;  // column of the first "NEW TAXES" row, text
  Entries taxEntries;
};
void PrintTo(const TaxCase& c, std::ostream* os) { *os << c.name; }

class SheetTaxEntries : public ::testing::TestWithParam<TaxCase> {};

TEST_P(SheetTaxEntries, EmptyTheLoadedSlotsThenWriteTheTaxesToCollect) {
  const TaxCase& c = GetParam();
  // The default layout has no PFC on its segment, so every case ends with an empty FBUPFC/ list.
  SheetLayout l;
  l.paidTaxes = c.paid;
  l.newTaxes = c.loadedNew;
  Sheet sheet;
  SheetRows rows = test::LayOutExchangeSheet(sheet, l);
  // Columns 2 to 9 hold the row's eight tax cells, so column 5 is the fourth cell and column 3 the
  // second.
  for (const auto& [col, text] : c.visibleEdits) sheet.SetText(col, rows.firstNew, text);
  ExchangeSheetEntries got = BuildExchangeSheetEntries(sheet, "+");
  EXPECT_EQ(got.entries, Concat({{"*FB1"}, c.taxEntries, {"FBUPFC/", "FBUTB1/", "FBUTTL/", "FBF"}}));
}

// Paid amounts are taken off the new ones: US 10.00 - 4.00 = 6.00 is collected, YC 5.50 paid in
// full is dropped, and the slots are renumbered, so AY becomes TAX2.
INSTANTIATE_TEST_SUITE_P(Taxes, SheetTaxEntries,
                         ::testing::Values(
                             // Three loaded tax cells, and the agent added a fourth: three slots emptied, four written.
                             TaxCase{"ThreeCellsFourItems",
                                     {},
                                     {"US10.00", "YC5.50", "AY5.60"},
                                     {{5, "XA3.96"}},
                                     {"FBUTAX1/+TAX2/+TAX3/", "FBUTAX1/10.00US+TAX2/5.50YC+TAX3/5.60AY+TAX4/3.96XA"}},
                             TaxCase{"PaidTaxesAreNotCollectedAgain",
                                     {"US4.00", "YC5.50"},
                                     {"US10.00", "YC5.50", "AY5.60"},
                                     {},
                                     {"FBUTAX1/+TAX2/+TAX3/", "FBUTAX1/6.00US+TAX2/5.60AY"}},
                             // The slots are counted from the loaded copies, not from the visible cells.
                             TaxCase{"RemovedVisibleCellStillEmptiesItsSlot",
                                     {},
                                     {"US10.00", "AY5.60"},
                                     {{3, ""}},
                                     {"FBUTAX1/+TAX2/", "FBUTAX1/10.00US"}},
                             // An update entry without any item is not sent.
                             TaxCase{"EverythingPaidWritesNoTaxEntry", {"US10.00"}, {"US10.00"}, {}, {"FBUTAX1/"}},
                             TaxCase{"NoTaxesAtAll", {}, {}, {}, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Three segments: DEN with XF 4.50, SFO with XF 4.5 and ZP 3.80, LAX with ZP 3.8; amounts go out
// with two decimals, so 4.5 becomes SFO4.50.
TEST(SheetEntriesCharges, PfcAndZpListsAndTheTaxAmountsTheyAreCheckedAgainst) {
  SheetLayout l;
  test::SegmentLayout out, back;
  out.xfZp = "XF4.50";
  back.board = "SFO";
  back.off = "DEN";
  back.xfZp = "XF4.5ZP3.80";
  test::SegmentLayout zpOnly;
  zpOnly.board = "LAX";
  zpOnly.xfZp = "ZP3.8";
  l.segments = {out, back, zpOnly};
  l.newTaxes = {"XF9.00", "ZP7.60"};
  l.fare = "12";
  Sheet sheet;
  test::LayOutExchangeSheet(sheet, l);
  ExchangeSheetEntries got = BuildExchangeSheetEntries(sheet, "+");
  // The fare number "12" gives *FB12; the PFC sum 4.50 + 4.50 = 9.00 and the ZP sum 3.80 + 3.80 =
  // 7.60 match the collected XF9.00 and ZP7.60.
  EXPECT_EQ(got.entries, (Entries{"*FB12", "FBUTAX1/+TAX2/", "FBUTAX1/9.00XF+TAX2/7.60ZP", "FBUPFC/DEN4.50SFO4.50",
                                  "FBUTB1/ZPSFO3.80LAX3.80", "FBUTTL/", "FBF"}));
  EXPECT_EQ(got.xfTax, Val("9"));
  EXPECT_EQ(got.pfcSum, Val("9"));
  EXPECT_EQ(got.zpTax, Val("7.6"));
  EXPECT_EQ(got.zpSum, Val("7.6"));
}

// A charge the old ticket already paid in full is not collected, so it is not broken down:
// its list goes out empty and its check compares nothing with nothing. A collected one keeps
// its breakdown.
TEST(SheetEntriesCharges, UncollectedChargeIsNotBrokenDown) {
  SheetLayout l;
  test::SegmentLayout out, back;
  out.xfZp = "XF4.50ZP3.80";
  back.board = "SFO";
  back.off = "DEN";
  back.xfZp = "XF4.50";
  l.segments = {out, back};
  // Paid XF 9.00 equals the new XF 9.00, so no XF is collected and only ZP 3.80 goes into TAX1.
  l.paidTaxes = {"XF9.00"};
  l.newTaxes = {"XF9.00", "ZP3.80"};
  l.fare = "12";
  Sheet sheet;
  test::LayOutExchangeSheet(sheet, l);
  ExchangeSheetEntries got = BuildExchangeSheetEntries(sheet, "+");
  EXPECT_EQ(got.entries,
            (Entries{"*FB12", "FBUTAX1/+TAX2/", "FBUTAX1/3.80ZP", "FBUPFC/", "FBUTB1/ZPDEN3.80", "FBUTTL/", "FBF"}));
  EXPECT_TRUE(got.xfTax.IsZero());
  EXPECT_TRUE(got.pfcSum.IsZero());
  EXPECT_EQ(got.zpSum, Val("3.8"));
}

struct NewFareCase {
  const char* name;
  char decimalSeparator;
  std::string typed, item;  // item "" when the amount is refused
};

// An amount with no decimals takes the loaded base's two (USD850.00), so USD13 becomes USD13.00;
// three decimals are kept here, unlike CheckTypedAmount's forms; a refused amount is reported in
// quotes and the entries are not checked.
TEST(SheetEntriesAmounts, NewFareGoesOutWithAPoint) {
  const NewFareCase cases[] = {
      {"Point", '.', "USD13.50", "FBUFARE/USD13.50"},
      {"Comma", ',', "USD12,50", "FBUFARE/USD12.50"},
      {"WholeTakesTheLoadedDecimals", '.', "USD13", "FBUFARE/USD13.00"},
      {"ThreeDecimalsKept", '.', "USD2.675", "FBUFARE/USD2.675"},
      {"Exponent", '.', "USD1E3", ""},
      {"CommaUnderPoint", '.', "USD12,50", ""},
  };
  for (const NewFareCase& c : cases) {
    SheetLayout l;
    l.fare = "12";
    Sheet sheet;
    test::LayOutExchangeSheet(sheet, l);
    int row = 0;
    // The new amount row is found by its label rather than taken from the returned SheetRows.
    for (int r = 1; r <= sheet.MaxRows() && row == 0; ++r)
      if (sheet.Text(1, r) == "NEW AMOUNT") row = r;
    ASSERT_GT(row, 0);
    sheet.SetText(3, row, c.typed);
    ExchangeSheetEntries got = BuildExchangeSheetEntries(sheet, "+", c.decimalSeparator);
    if (c.item.empty()) {
      EXPECT_EQ(got.badAmount, "\"" + c.typed + "\"") << c.name;
    } else {
      EXPECT_TRUE(got.badAmount.empty()) << c.name;
      // With only the base changed, its item is the only update, right after *FB12.
      EXPECT_EQ(got.entries.at(1), c.item) << c.name;
    }
  }
}

// ---- The Exchange command ---------------------------------------------------------------------

const std::string kAccepted = "DATA ACCEPTED *";
const std::string kFiled = "MANUAL FARE FILED";
const std::string kLocator = "ABC123";

class FareBuilding : public ::testing::Test {
 protected:
  // The argument goes to the harness; "0" gives the "+" separator in these tests, and
  // FareBuildingPipe's "1" gives "|".
  explicit FareBuilding(const std::string& usesSpecialCharacters = "0") : h(usesSpecialCharacters) {}
  // The update entries of a sheet, all accepted, then filed.
  static void Accept(TapeBuilder& t, const Entries& entries) {
    for (const std::string& e : entries) {
      if (StartsWith(e, "FBF"))
        t.Entry(e, {"*" + kFiled + "*"});
      else if (StartsWith(e, "FBU"))
        t.Entry(e, {kAccepted});
      else
        t.Entry(e, {"FARE DISPLAY"});
    }
  }
  // Sets the starting state the expectations read back: the locator label, Calc enabled and the
  // Exchange button disabled.
  FrmExch& Open(const TapeBuilder& t) {
    FrmExch& w = h.Open(t);
    w.Label1.caption = kLocator;
    w.CmdCalc.enabled = true;
    w.cmdEXC.enabled = false;
    return w;
  }
  std::vector<std::string> Sent() const { return h.Sent('>'); }
  std::vector<std::string> Complaints() { return h.TapeComplaints(); }
  std::vector<std::string> Boxes() const { return h.Boxes(); }

  ExchangeHarness h;
};

struct TourCodeCase {
  const char* name;
  int answer;
};
void PrintTo(const TourCodeCase& c, std::ostream* os) { *os << c.name; }

class TourCodeTest : public FareBuilding, public ::testing::WithParamInterface<TourCodeCase> {};

// The first sheet's zero net passes; the second sheet's 850 without a tour code stops the command.
// Retry and Cancel both leave the program running with nothing sent, unlike the total checks where
// Cancel ends it.
TEST_P(TourCodeTest, NewAmountWithoutTourCodeOnAnySheetStopsBeforeAnything) {
  TapeBuilder t;
  FrmExch& w = Open(t);
  SheetLayout first = TaxedSheet(), second = TaxedSheet();
  first.newNet = "0";  // a zero new amount needs no tour code
  second.name = "FF2:JONES/ANN MS";
  second.newNet = "850";
  h.Sheet(1, first);
  h.Sheet(2, second);
  // The queued answer is the button the shown box returns.
  h.desktop.answers = {GetParam().answer};

  w.CmdCalc_Click();

  EXPECT_EQ(Boxes(), std::vector<std::string>{"Kelm Exchange | 21 | Tour code should not be empty"});
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  EXPECT_FALSE(h.desktop.ended);
  EXPECT_TRUE(w.CmdCalc.enabled);
  EXPECT_FALSE(w.cmdEXC.enabled);
}

INSTANTIATE_TEST_SUITE_P(Buttons, TourCodeTest,
                         ::testing::Values(TourCodeCase{"Retry", vbRetry}, TourCodeCase{"Cancel", vbCancel}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CheckCase {
  const char* name;
  std::string xfZp;
  std::vector<std::string> newTaxes;
  std::string message;
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class TotalCheckTest : public FareBuilding, public ::testing::WithParamInterface<CheckCase> {};

// The single segment lacks the breakdown the collected tax needs, so the box comes before any
// entry is sent.
TEST_P(TotalCheckTest, RetryReturnsToTheWindowWithNothingSent) {
  const CheckCase& c = GetParam();
  TapeBuilder t;
  FrmExch& w = Open(t);
  SheetLayout l;
  l.segments[0].xfZp = c.xfZp;
  l.newTaxes = c.newTaxes;
  h.Sheet(1, l);
  h.desktop.answers = {vbRetry};
  w.CmdCalc_Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Kelm Exchange | 21 | " + c.message});
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  EXPECT_FALSE(h.desktop.ended);
  EXPECT_TRUE(w.CmdCalc.enabled);
}

TEST_P(TotalCheckTest, CancelEndsTheProgram) {
  const CheckCase& c = GetParam();
  TapeBuilder t;
  FrmExch& w = Open(t);
  SheetLayout l;
  l.segments[0].xfZp = c.xfZp;
  l.newTaxes = c.newTaxes;
  h.Sheet(1, l);
  h.desktop.answers = {vbCancel};
  // Cancel throws ProgramEnded from the click and marks the desktop as ended, still before
  // anything is sent.
  EXPECT_THROW(w.CmdCalc_Click(), ProgramEnded);
  EXPECT_TRUE(h.desktop.ended);
  EXPECT_EQ(Sent(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Checks, TotalCheckTest,
    ::testing::Values(CheckCase{"XfTaxWithoutPfc", "", {"XF4.50"}, "INCOMPLETE PFC INFORMATION EXISTS"},
                      CheckCase{"ZpTaxWithoutBreakdown", "", {"ZP3.80"}, "NEED TOTAL TAX FOR BREAKDOWN ZP"}),
    [](const auto& info) { return std::string(info.param.name); });

// PFC amounts on the segments but no XF collected (the old ticket paid it): nothing to break
// down, so the check passes and the PFC list goes out empty.
TEST_F(FareBuilding, PfcWithoutCollectedXfIsNotBrokenDown) {
  SheetLayout l;
  l.segments[0].xfZp = "XF4.50";
  l.newTaxes = {"US10.00"};
  Sheet s1;
  test::LayOutExchangeSheet(s1, l);
  // The entries are built from a separate sheet with the same layout to spell the tape; the
  // window's own sheet is laid out after Open.
  const Entries e = BuildExchangeSheetEntries(s1, "+").entries;
  ASSERT_NE(std::find(e.begin(), e.end(), "FBUPFC/"), e.end());
  TapeBuilder t;
  t.Entry(e[0], {"FARE DISPLAY"});
  // The tape refuses the second entry; the window then sends FBI and nothing more.
  t.Entry(e[1], {"INVALID TAX SLOT"});
  t.Entry("FBI", {"IGNORED"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  w.CmdCalc_Click();
  // No check box: the entries went out (and the host's refusal stopped them).
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error found while updating fare | 16 | INVALID TAX SLOT\r\n"});
  EXPECT_EQ(Sent(), (std::vector<std::string>{e[0], e[1], "FBI"}));
}

// A fare calculation whose components do not add up: one box before anything is sent;
// Cancel sends nothing, OK (the default) sends the entries as they always went.
TEST_F(FareBuilding, FareCheckBoxBeforeAnythingIsSent) {
  // The components add up to 580.00 while the calculation's total says 850.00, so the fare check
  // fails.
  SheetLayout l = TaxedSheet();
  l.fareCalc = "DEN UA SFO 580.00USD850.00";
  Sheet s1;
  test::LayOutExchangeSheet(s1, l);
  const Entries e = BuildExchangeSheetEntries(s1, "+").entries;
  TapeBuilder t;
  t.Entry(e[0], {"FARE DISPLAY"});
  t.Entry(e[1], {"INVALID TAX SLOT"});
  t.Entry("FBI", {"IGNORED"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  const std::string box =
      "Fare check | 49 | The fare checks found these faults:\r\rFF1:SMITH/JOHN MR\r- components add up to 580.00 "
      "USD, the calculation says 850.00\r\rOK writes the fares as they are; Cancel goes back to correct them.";
  h.desktop.answers = {vbCancel};
  w.CmdCalc_Click();
  EXPECT_EQ(Boxes(), std::vector<std::string>{box});
  EXPECT_EQ(Sent(), std::vector<std::string>{});
  EXPECT_TRUE(w.CmdCalc.enabled);

  // No answer is queued for the second click, so the box takes the desktop's default and the
  // entries go out.
  w.CmdCalc_Click();
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{box, box, "Error found while updating fare | 16 | INVALID TAX SLOT\r\n"}));
  EXPECT_EQ(Sent(), (std::vector<std::string>{e[0], e[1], "FBI"}));
}

// The old ticket's calculation kept by the FC option is not held against the new fare; a
// flown segment before the fare's own may stand in it.
TEST(ExchangeFareCheckInput, OldTicketCalculationAndFlownSegments) {
  SheetLayout l = TaxedSheet();
  l.segments = {test::SegmentLayout{}, test::SegmentLayout{}};
  l.segments[0].board = "LAX";
  l.segments[0].off = "DEN";
  l.segments[0].flown = true;
  // A blank segment number marks the flown segment as one standing before the fare's own, so it is
  // optional.
  l.segments[0].segNumber = " ";
  l.segments[1].segNumber = "1";
  Sheet s;
  const SheetRows rows = test::LayOutExchangeSheet(s, l);
  // Old-ticket and visible columns hold the same text, which marks the calculation as the old
  // ticket's: its 800.00 total is not compared with the 850.00 base.
  s.SetText(exch::kFareCalc.oldTicket, rows.fareCalc, "LAX UA DEN 300.00UA SFO 500.00USD800.00");
  s.SetText(exch::kFareCalc.visible, rows.fareCalc, "LAX UA DEN 300.00UA SFO 500.00USD800.00");
  farecheck::FareCheckInput in = ExchangeFareCheckInput(s, '.');
  EXPECT_FALSE(in.totalBelongsToFare);
  ASSERT_EQ(in.itinerary.size(), 2u);
  EXPECT_TRUE(in.itinerary[0].optional);
  EXPECT_FALSE(in.itinerary[1].optional);
  EXPECT_EQ(in.baseFare, "USD850.00");
  EXPECT_EQ(in.rateOfExchange, "ROE1.000000");
  EXPECT_EQ(in.taxes, (std::vector<std::string>{"US10.00", "XF4.50"}));
  EXPECT_TRUE(farecheck::CheckFare(in).Clean());
  // Typed over by the agent, the calculation is the fare's own again.
  s.SetText(exch::kFareCalc.visible, rows.fareCalc, "LAX UA DEN 300.00UA SFO 500.00 USD800.00");
  in = ExchangeFareCheckInput(s, '.');
  // The extra space makes the visible text differ from the old ticket's, so its 800.00 total is
  // now held against the 850.00 base.
  EXPECT_TRUE(in.totalBelongsToFare);
  EXPECT_EQ(farecheck::CheckFare(in).failures,
            std::vector<std::string>{"the calculation's total is 800.00 USD, the base fare is 850.00 USD"});
}

TEST_F(FareBuilding, FailureOnTheSecondSheetLeavesTheFirstFiledAndStops) {
  SheetLayout first = TaxedSheet(), second = TaxedSheet();
  second.name = "FF2:JONES/ANN MS";
  second.fare = "2";
  Sheet s1, s2;
  test::LayOutExchangeSheet(s1, first);
  test::LayOutExchangeSheet(s2, second);
  Entries e1 = BuildExchangeSheetEntries(s1, "+").entries;
  Entries e2 = BuildExchangeSheetEntries(s2, "+").entries;
  TapeBuilder t;
  // The first sheet's entries are all accepted; the second sheet's second entry is refused,
  // followed by FBI.
  Accept(t, e1);
  t.Entry(e2[0], {"FARE DISPLAY"});
  t.Entry(e2[1], {"INVALID TAX SLOT"});
  t.Entry("FBI", {"IGNORED"});
  FrmExch& w = Open(t);
  h.Sheet(1, first);
  h.Sheet(2, second);

  w.CmdCalc_Click();

  // No tape complaint means every entry sent matched the strict tape in order and none was left
  // over.
  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  // The agent is told which fare reached the host and which did not; the log is saved.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Error found while updating fare | 16 | INVALID TAX SLOT\r\n",
                                               "Fares partly saved | 48 | Saved:\r  FF1:SMITH/JOHN MR\rNot saved:\r  "
                                               "FF2:JONES/ANN MS"}));
  EXPECT_TRUE(h.LogFileSaved());
  EXPECT_TRUE(w.CmdCalc.enabled);
  EXPECT_FALSE(w.cmdEXC.enabled);
}

// The whole Exchange: every sheet's entries accepted, then the ticket-modifier stage.
TEST_F(FareBuilding, AcceptedSheetsHandOverToTheTicketModifierStage) {
  SheetLayout l = TaxedSheet();
  // A zero new net fare needs no tour code, so the command goes straight to the checks and the
  // sending.
  l.newNet = "0";
  Sheet s1;
  test::LayOutExchangeSheet(s1, l);
  TapeBuilder t;
  t.Entry("*FB1", {"FARE DISPLAY"});
  t.Entry("FBUFB1/YLOWX", {kAccepted});
  // The accepted answer in lower case still counts as accepted.
  t.Entry("FBUTAX1/+TAX2/", {"data accepted *"});
  t.Entry("FBUTAX1/10.00US+TAX2/4.50XF", {kAccepted});
  // The PFC and breakdown answers are not the accepted text, yet the stage goes on without an
  // error box.
  t.Entry("FBUPFC/DEN4.50", {"PFC ITEMS DO NOT EXIST"});
  t.Entry("FBUTB1/", {"TAX BREAKDOWN DOES NOT EXIST"});
  t.Entry("FBUTTL/", {kAccepted});
  t.Entry("FBF", {kFiled});
  t.Entry("r.sordane", {"RECEIVED FROM - SORDANE"});
  t.Entry("ER", {kLocator});
  // The ticket modifier entry carries the layout's ticket number.
  t.Entry("TMU1FEX0161234567890", {"<SOM/>*EX **TICKET FOR SMITH/JOHN MR"});
  // The mask answer is padded to 63 characters, filled from the sheet, and sent without its last
  // character.
  std::string filled = PadRight("*EX **TICKET FOR SMITH/JOHN MR", 63);
  FillExchangeMask(filled, s1, l.cityPair);
  t.Entry(Left(filled, static_cast<long>(filled.size()) - 1), {"TICKET MODIFIERS UPDATED"});
  t.Entry("r.sordane", {"RECEIVED FROM - SORDANE"});
  t.Entry("ER", {kLocator});
  // An empty work-area answer is what leaves the remarks unwritten in the final box.
  t.Xml("<AreaInfoReq>", "<SessionWorkAreaInfo_1_0/>");
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  w.farTicket.grid.sheet(1).SetText(6, 1, "YLOWX");

  w.CmdCalc_Click();

  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  // The stage ran to its end; an answer without work areas leaves the remarks unwritten.
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Fare building | 48 | Fare updated, but these steps did not complete:\r"
                                              "- remarks not written (the work area information names no work "
                                              "area)\r- booking not queued\rPlease complete them and review before "
                                              "TKP"});
  // After the whole run both buttons stay disabled.
  EXPECT_FALSE(w.CmdCalc.enabled);
  EXPECT_FALSE(w.cmdEXC.enabled);
}

class FareBuildingPipe : public FareBuilding {
 protected:
  FareBuildingPipe() : FareBuilding("1") {}
};

TEST_F(FareBuildingPipe, SeparatorComesFromTheConnectionSettings) {
  SheetLayout l = TaxedSheet();
  TapeBuilder t;
  t.Entry("*FB1", {"FARE DISPLAY"});
  // Two changes on one segment are joined with "|" into one entry.
  t.Entry("FBUFB1/YLOWX|BG1/2PC", {kAccepted});
  t.Entry("FBUTAX1/|TAX2/", {kAccepted});
  // The refused tax entry is followed by FBI and one error box.
  t.Entry("FBUTAX1/10.00US|TAX2/4.50XF", {"UNABLE - CHECK TAX"});
  t.Entry("FBI", {"IGNORED"});
  FrmExch& w = Open(t);
  h.Sheet(1, l);
  w.farTicket.grid.sheet(1).SetText(6, 1, "YLOWX");
  w.farTicket.grid.sheet(1).SetText(9, 1, "2PC");
  w.CmdCalc_Click();
  EXPECT_EQ(Complaints(), std::vector<std::string>{});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Error found while updating fare | 16 | UNABLE - CHECK TAX\r\n"});
}

}  // namespace
}  // namespace kf
