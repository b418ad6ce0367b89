// The exchange sheet's model: read from a filled sheet by its row labels, and kept in step
// with edits of single cells and with edits that change what the rows are.
#include "exchange/sheet_model.h"

#include <gtest/gtest.h>

#include <functional>

#include "exchange/exchange_fixture.h"

namespace kf::test {
namespace {

using exch::ExchangeSheetModel;

// Builds a layout with one flown segment, which the model reads as hidden with its boarding city,
// and one open segment numbered "4" that carries "XF4.50" in its charges cell, followed by the
// lower rows' values.
SheetLayout TwoSegments() {
  SheetLayout l;
  SegmentLayout flown;
  flown.flown = true;
  flown.board = "SFO";
  flown.off = "DEN";
  SegmentLayout open;
  open.segNumber = "4";
  open.xfZp = "XF4.50";
  l.segments = {flown, open};
  // Nine paid taxes: the list continues on a second row.
  l.paidTaxes = {"US1.00", "AY2.00", "XF3.00", "ZP4.00", "YQ5.00", "YR6.00", "AA7.00", "BB8.00", "CC9.00"};
  // Two new taxes fill two slots, so the model reports loadedSlots 2; one edit case below types a
  // third tax on the new-tax list's second row.
  l.newTaxes = {"US1.50", "XF4.50"};
  l.oldNet = "700";
  l.roe = "ROE1.0";
  l.tourCode = "TC1";
  l.grossAdc = "12.50";
  return l;
}

// LayOutExchangeSheet returns the row where it placed each labelled part; the model must find
// those same rows by reading the labels alone. The ticket, passenger name, fare construction and
// endorsement come from the fixture's own filling, not from TwoSegments.
TEST(ExchangeSheetModel, ReadsEachPartByItsRowLabel) {
  Sheet s;
  const SheetRows rows = LayOutExchangeSheet(s, TwoSegments());
  const ExchangeSheetModel m = exch::ReadSheetModel(s);

  EXPECT_EQ(m.fareNumber, "1");
  EXPECT_EQ(m.ticket, "0161234567890");
  EXPECT_EQ(m.cityPair, "DEN/SFO");
  EXPECT_EQ(m.grossAdc, "12.50");
  EXPECT_EQ(m.passengerName, "SMITH/JOHN MR");

  // Segment rows start at row 1, one per segment, so the open segment sits at row 2.
  ASSERT_EQ(m.segments.size(), 2u);
  EXPECT_TRUE(m.segments[0].hidden);
  EXPECT_EQ(m.segments[0].board, "SFO");
  EXPECT_EQ(m.segments[1].row, 2);
  EXPECT_EQ(m.segments[1].position, "4");
  EXPECT_EQ(m.segments[1].charges.text, "XF4.50");
  EXPECT_FALSE(m.segments[1].fareBasis.Changed());

  EXPECT_EQ(m.fareCalcRow, rows.fareCalc);
  EXPECT_EQ(m.fareCalc.text, "DEN UA SFO 850.00USD850.00");
  // The nine paid taxes span firstPaid and the row after it, and their items are gathered across
  // both rows in order, so the last item is "CC9.00".
  EXPECT_EQ(m.paidTaxes.rows, (std::vector<int>{rows.firstPaid, rows.firstPaid + 1}));
  EXPECT_EQ(m.paidTaxes.items.size(), 9u);
  EXPECT_EQ(m.paidTaxes.items.back(), "CC9.00");
  EXPECT_EQ(m.newTaxes.items, (std::vector<std::string>{"US1.50", "XF4.50"}));
  EXPECT_EQ(m.newTaxes.loadedSlots, 2);
  EXPECT_EQ(m.oldAmount.row, rows.oldAmount);
  EXPECT_EQ(m.oldAmount.net.text, "700.00");  // a number cell keeps two decimals
  EXPECT_EQ(m.oldAmount.last.text, "ROE1.0");
  EXPECT_EQ(m.newAmount.row, rows.newAmount);
  EXPECT_EQ(m.newAmount.last.text, "TC1");
  EXPECT_EQ(m.adcRow, rows.adc);
  EXPECT_EQ(m.endorsement.text, "NONREF");
}

// A sheet without its lower rows (a Retrieve that stopped while filling it): every row is an
// itinerary row and nothing below is found.
TEST(ExchangeSheetModel, HalfBuiltSheetHasOnlyItineraryRows) {
  Sheet s;
  s.Reset(29);
  // Two rows with only row 1 filled: the empty second row still counts as an itinerary row, giving
  // two segments.
  s.SetMaxRows(2);
  s.SetText(1, 1, "  1. UA   523  Y   02DEC26");
  const ExchangeSheetModel m = exch::ReadSheetModel(s);
  EXPECT_EQ(m.segments.size(), 2u);
  // A row number of 0 marks a part whose label was not found.
  EXPECT_EQ(m.fareCalcRow, 0);
  EXPECT_EQ(m.adcRow, 0);
  EXPECT_TRUE(m.newTaxes.items.empty());
}

// Each case's edit changes one cell of the laid-out sheet and returns that cell as (column, row),
// the order ApplySheetEdit takes; check inspects the updated model.
struct EditCase {
  const char* what;
  std::function<std::pair<int, int>(Sheet&, const SheetRows&)> edit;  // edits a cell, gives it
  std::function<void(const ExchangeSheetModel&, const SheetRows&)> check;
};

class SheetEditTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(SheetEditTest, ModelFollowsTheSheet) {
  Sheet s;
  const SheetRows rows = LayOutExchangeSheet(s, TwoSegments());
  ExchangeSheetModel m = exch::ReadSheetModel(s);
  const auto [col, row] = GetParam().edit(s, rows);
  // The model read before the edit is brought up to date from the one changed cell, not read
  // again.
  exch::ApplySheetEdit(m, s, col, row);
  GetParam().check(m, rows);
  // Whatever the edit, the model is what reading the edited sheet afresh gives.
  const ExchangeSheetModel fresh = exch::ReadSheetModel(s);
  // Only these fields are compared with a fresh read; the per-case check covers the rest.
  EXPECT_EQ(m.paidTaxes.items, fresh.paidTaxes.items);
  EXPECT_EQ(m.newTaxes.items, fresh.newTaxes.items);
  EXPECT_EQ(m.newAmount.row, fresh.newAmount.row);
  EXPECT_EQ(m.adc.text, fresh.adc.text);
  EXPECT_EQ(m.grossAdc, fresh.grossAdc);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SheetEditTest,
    ::testing::Values(EditCase{"fare basis typed: changed against its loaded value",
                               [](Sheet& s, const SheetRows&) {
                                 // Column 6 of row 2 is the open segment's fare basis, loaded as
                                 // "YLOW" by the fixture; text follows the edit while loaded keeps
                                 // the first value.
                                 s.SetText(6, 2, "BLOW");
                                 return std::pair{6, 2};
                               },
                               [](const ExchangeSheetModel& m, const SheetRows&) {
                                 EXPECT_EQ(m.segments[1].fareBasis.text, "BLOW");
                                 EXPECT_EQ(m.segments[1].fareBasis.loaded, "YLOW");
                                 EXPECT_TRUE(m.segments[1].fareBasis.Changed());
                               }},
                      EditCase{"new tax typed on the list's continuation row",
                               [](Sheet& s, const SheetRows& rows) {
                                 // The typed tax is appended after the two loaded ones, and
                                 // loadedSlots stays 2 because it counts what the sheet held when
                                 // read.
                                 s.SetText(3, rows.firstNew + 1, "YQ9.00");
                                 return std::pair{3, rows.firstNew + 1};
                               },
                               [](const ExchangeSheetModel& m, const SheetRows&) {
                                 EXPECT_EQ(m.newTaxes.items, (std::vector<std::string>{"US1.50", "XF4.50", "YQ9.00"}));
                                 EXPECT_EQ(m.newTaxes.loadedSlots, 2);
                               }},
                      EditCase{"paid tax emptied",
                               [](Sheet& s, const SheetRows& rows) {
                                 // Emptying one cell on the paid-tax continuation row drops one
                                 // item: 9 becomes 8.
                                 s.SetText(2, rows.firstPaid + 1, "");
                                 return std::pair{2, rows.firstPaid + 1};
                               },
                               [](const ExchangeSheetModel& m, const SheetRows&) {
                                 EXPECT_EQ(m.paidTaxes.items.size(), 8u);
                               }},
                      EditCase{"tour code and net fare typed",
                               [](Sheet& s, const SheetRows& rows) {
                                 // Column 9 of the new amount row is its last field, the tour
                                 // code; loaded keeps "TC1".
                                 s.SetText(9, rows.newAmount, "TC2");
                                 return std::pair{9, rows.newAmount};
                               },
                               [](const ExchangeSheetModel& m, const SheetRows&) {
                                 EXPECT_EQ(m.newAmount.last.text, "TC2");
                                 EXPECT_EQ(m.newAmount.last.loaded, "TC1");
                               }},
                      EditCase{"endorsement's loaded copy written (APPLY TO copies it)",
                               [](Sheet& s, const SheetRows& rows) {
                                 // Column 13 of the ADC row holds the endorsement's loaded copy,
                                 // so only loaded changes and the shown text stays "NONREF".
                                 s.SetText(13, rows.adc, "CHANGED");
                                 return std::pair{13, rows.adc};
                               },
                               [](const ExchangeSheetModel& m, const SheetRows&) {
                                 EXPECT_EQ(m.endorsement.loaded, "CHANGED");
                                 EXPECT_EQ(m.endorsement.text, "NONREF");
                               }},
                      EditCase{"gross additional collection kept with row 1",
                               [](Sheet& s, const SheetRows&) {
                                 // Row 1's column 13 holds the gross additional collection, and
                                 // the model's grossAdc follows that cell.
                                 s.SetText(13, 1, "40.00");
                                 return std::pair{13, 1};
                               },
                               [](const ExchangeSheetModel& m, const SheetRows&) { EXPECT_EQ(m.grossAdc, "40.00"); }},
                      // APPLY TO from a sheet with fewer paid-tax rows writes a new label over a tax row:
                      // the rows below move up by one.
                      EditCase{"a row label changed: the rows are found again",
                               [](Sheet& s, const SheetRows& rows) {
                                 // Writing the "NEW TAXES" label over the second paid-tax row
                                 // leaves one paid-tax row and starts the new-tax list there; the
                                 // passenger name must still be found below.
                                 s.SetText(1, rows.firstPaid + 1, "NEW TAXES");
                                 return std::pair{1, rows.firstPaid + 1};
                               },
                               [](const ExchangeSheetModel& m, const SheetRows& rows) {
                                 EXPECT_EQ(m.paidTaxes.rows, std::vector<int>{rows.firstPaid});
                                 EXPECT_EQ(m.newTaxes.rows.front(), rows.firstPaid + 1);
                                 EXPECT_EQ(m.passengerName, "SMITH/JOHN MR");
                               }}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
}  // namespace kf::test
