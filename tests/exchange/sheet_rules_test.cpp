// Rules of the exchange fare sheet that need no host: coupon choice, routing strings, fare
// construction cuts, amount texts, flight texts and the additional collection.
#include <gtest/gtest.h>

#include "common/errors.h"
#include "exchange/frmexch.h"
#include "exchange/old_ticket.h"
#include "exchange/sheet.h"

namespace kf::exch {
namespace {

// ---- Coupon choice -----------------------------------------------------------------------------

struct CouponCase {
  // Coupons are (status, host date as yyyymmdd) pairs; first is the expected index, or -1 when
  // none can be exchanged.
  const char* what;
  std::vector<std::pair<std::string, std::string>> coupons;  // status, Dt
  int first;
};

// Every case runs under both DateOrder values and must pick the same coupon.
class FirstUsableCouponTest : public ::testing::TestWithParam<std::tuple<CouponCase, DateOrder>> {};

TEST_P(FirstUsableCouponTest, SameChoiceInBothDateOrders) {
  const auto& [c, order] = GetParam();
  std::vector<Coupon> coupons;
  for (const auto& [status, date] : c.coupons) {
    Coupon k;
    k.status = status;
    k.date = date;
    coupons.push_back(k);
  }
  // Against 2024-03-01: USED, EXCH and RFND are skipped; an ARPT dated today or undated counts; a
  // past ARPT is passed over when a later usable coupon follows, so 20240229 then 20240302 gives
  // 1; when every remaining ARPT is past, the first of them is chosen.
  EXPECT_EQ(FirstUsableCoupon(coupons, Date{2024, 3, 1}, order), c.first) << c.what;
}

const CouponCase kCouponCases[] = {
    {"used coupon skipped", {{"USED", "20240210"}, {"OPEN", "20240315"}}, 1},
    {"past ARPT then OPEN starts at OPEN", {{"ARPT", "20240215"}, {"OPEN", "20240315"}}, 1},
    {"all ARPT past: the first ARPT", {{"USED", "20240201"}, {"ARPT", "20240215"}, {"ARPT", "20240220"}}, 1},
    {"future ARPT", {{"ARPT", "20240320"}}, 0},
    {"ARPT dated today", {{"ARPT", "20240301"}}, 0},
    {"ARPT without date", {{"ARPT", ""}}, 0},
    {"past ARPT then future ARPT", {{"ARPT", "20240229"}, {"ARPT", "20240302"}}, 1},
    {"day and month that read both ways", {{"ARPT", "20240203"}, {"ARPT", "20240302"}}, 1},
    {"OPEN without date", {{"OPEN", ""}}, 0},
    {"nothing left to exchange", {{"USED", "20240201"}, {"EXCH", "20240215"}, {"RFND", ""}}, -1},
};

INSTANTIATE_TEST_SUITE_P(Cases, FirstUsableCouponTest,
                         ::testing::Combine(::testing::ValuesIn(kCouponCases),
                                            ::testing::Values(DateOrder::MonthFirst, DateOrder::DayFirst)));

TEST(CouponDate, ReadsTheHostDateInEitherOrder) {
  // The eight-digit host date reads as year, month, day whichever DateOrder is given, so 20240203
  // is always 3 February.
  EXPECT_EQ(CouponDate("20240203", DateOrder::MonthFirst), (Date{2024, 2, 3}));
  EXPECT_EQ(CouponDate("20240203", DateOrder::DayFirst), (Date{2024, 2, 3}));
  // A text too short to be a date throws RuntimeError with number 13.
  try {
    CouponDate("2024", DateOrder::DayFirst);
    FAIL() << "a text that is no date";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), 13);
  }
}

// A leg boarding where the route ended adds only carrier and off point; a leg boarding elsewhere
// starts a new part after "//".
TEST(Routing, LegsJoinedAndBreaksMarked) {
  std::string r;
  AppendLeg(r, "SGN", "VN", "HAN");
  EXPECT_EQ(r, "SGNVNHAN");
  AppendLeg(r, "HAN", "VN", "DAD");
  EXPECT_EQ(r, "SGNVNHANVNDAD");
  AppendLeg(r, "SGN", "VJ", "PQC");
  EXPECT_EQ(r, "SGNVNHANVNDAD//SGNVJPQC");
}

// The count is followed by "PC" for indicator P and by "K" for indicator K.
TEST(OldAllowance, PiecesOrWeight) {
  Coupon c;
  c.allowanceCount = "2";
  c.allowanceIndicator = "P";
  EXPECT_EQ(OldAllowance(c), "2PC");
  c.allowanceCount = "20";
  c.allowanceIndicator = "K";
  EXPECT_EQ(OldAllowance(c), "20K");
}

// ---- Fare construction and amounts --------------------------------------------------------------

TEST(FareCalcCuts, NewFareConstruction) {
  struct Case {
    const char* text;
    const char* shown;
    const char* roe;
  };
  // The shown text stops before "END", drops leading spaces and keeps a space just before END; roe
  // is the word after "END ", and is empty when there is no END or nothing after it.
  for (const Case& c :
       {Case{"SGN VN HAN120.00NUC120.00END ROE1.0", "SGN VN HAN120.00NUC120.00", "ROE1.0"},
        Case{"  SGN VN HAN 120.00NUC120.00 END ROE25000.0  ", "SGN VN HAN 120.00NUC120.00 ", "ROE25000.0"},
        Case{"SGN VN HAN120.00NUC120.00END", "SGN VN HAN120.00NUC120.00", ""},
        Case{"SGN VN HAN120.00NUC120.00", "SGN VN HAN120.00NUC120.00", ""}}) {
    const FareCalcCut cut = CutNewFareCalc(c.text);
    EXPECT_EQ(cut.text, c.shown) << c.text;
    EXPECT_EQ(cut.roe, c.roe) << c.text;
  }
}

TEST(FareCalcCuts, OldFareConstructionAndItsPaidTaxes) {
  // The old fare construction keeps what precedes "END", dropping the rate and paid taxes after
  // it; without END the whole text is kept.
  EXPECT_EQ(CutOldFareCalc("SGN VN HAN100.00NUC100.00END ROE1.0 XT 2.50AX"), "SGN VN HAN100.00NUC100.00");
  EXPECT_EQ(CutOldFareCalc("SGN VN HAN100.00USD100.00END XT 2.50AX"), "SGN VN HAN100.00USD100.00");
  EXPECT_EQ(CutOldFareCalc("SGN VN HAN100.00"), "SGN VN HAN100.00");
  // From 7 characters after " ROE" (the rate's first three characters skipped), else after "END ".
  EXPECT_EQ(PaidTaxTextOf("SGN VN HAN100.00NUC100.00END ROE1.0 XT 2.50AX3.00C4"), "XT 2.50AX3.00C4");
  EXPECT_EQ(PaidTaxTextOf("SGN VN HAN100.00USD100.00END XT 2.50AX"), "XT 2.50AX");
  // With neither a rate nor "END " there is no paid-tax text.
  EXPECT_EQ(PaidTaxTextOf("SGN VN HAN100.00"), "");
}

TEST(FareCalcCuts, HiddenFareConstructionText) {
  // In the hidden column "END" stays, the "ROE" letters go but the rate stays, and the text after
  // the space following the rate is cut, leaving a trailing space.
  EXPECT_EQ(FareCalcColumnText("SGN VN HAN120.00NUC120.00END ROE1.0 XT"), "SGN VN HAN120.00NUC120.00END 1.0 ");
  EXPECT_EQ(FareCalcColumnText("SGN VN HAN120.00"), "SGN VN HAN120.00");
}

TEST(AmountText, DigitsWithTheirDecimalPlaces) {
  // The point goes that many places from the right with no leading zero: "10050" with 2 gives
  // "100.50", "5" with 2 gives ".05", and 0 places leave a trailing point.
  EXPECT_EQ(AmountText("10050", "2"), "100.50");
  EXPECT_EQ(AmountText("5", "2"), ".05");
  EXPECT_EQ(AmountText("2500000", "0"), "2500000.");
  // As many decimal places as a Decimal keeps still place the point; an absurd count from
  // the host reads as 0 without building a text of that many zeros.
  EXPECT_EQ(AmountText("5", "11"), ".00000000005");
  EXPECT_EQ(AmountText("5", "2000000000"), "0.");
}

TEST(FlightText, NumberCarrierFlightClassDate) {
  // The number is right-aligned before ". ", then the carrier and the right-aligned flight number;
  // "ARNK" has no carrier, and an OPEN date puts OPEN in the flight slot with no date after the
  // class.
  EXPECT_EQ(FlightText(1, "VN213", "Y", "15MAR24"), "  1. VN   213  Y   15MAR24");
  EXPECT_EQ(FlightText(12, "VN7", "M", " 05MAR5"), " 12. VN     7  M    05MAR5");
  EXPECT_EQ(FlightText(3, "ARNK", "", ""), "  3.     ARNK     ");
  EXPECT_EQ(FlightText(2, "VNOPEN", "Y", "   OPEN"), "  2. VN  OPEN  Y");
}

TEST(CommissionModifier, FromShownAndStoredCommission) {
  // A shown 0 against a stored -1 gives "Z0/", equal values give nothing, and any other shown
  // value gives "Z@" plus that value and "/".
  EXPECT_EQ(CommissionModifier("0", "-1"), "Z0/");
  EXPECT_EQ(CommissionModifier("7", "7"), "");
  EXPECT_EQ(CommissionModifier("5", "7"), "Z@5/");
}

// ---- Additional collection -----------------------------------------------------------------------

struct AdcCase {
  // Amounts carry a currency prefix; adc is the text expected on the ADC row and gross the figure
  // expected in row 1's gross column.
  const char* what;
  std::string oldBase, oldEquivalent, newBase, newEquivalent;
  std::string paid, fresh;  // one tax item each, or ""
  std::string oldNet, newNet;
  std::string adc, gross;
};

// Builds the smallest sheet the computation reads: one itinerary row, then rows found by their
// labels, with the net fare cells and the ADC figure cell typed Number.
Sheet AdcSheet(const AdcCase& c, bool lastRowIsAdc = false) {
  Sheet s;
  s.Reset(29);
  auto row = [&](std::vector<std::string> cells) {
    s.SetMaxRows(s.MaxRows() + 1);
    for (size_t i = 0; i < cells.size(); ++i) s.SetText(static_cast<int>(i) + 1, s.MaxRows(), cells[i]);
    return s.MaxRows();
  };
  row({"  1. VN   213  Y   15MAR24", "", "SGN"});
  row({"FARE CALCULATION"});
  row({"PAID TAXES", c.paid});
  row({"NEW TAXES", c.fresh});
  row({"NEW TAXES"});
  const int oldRow = row({"OLD AMOUNT", "Base", c.oldBase, "Equivalent", c.oldEquivalent, "Net fare"});
  const int newRow = row({"NEW AMOUNT", "Base", c.newBase, "Equivalent", c.newEquivalent, "Net fare"});
  const int adcRow = row({"     ADC"});
  s.SetType(7, oldRow, CellType::Number);
  s.SetType(7, newRow, CellType::Number);
  s.SetType(2, adcRow, CellType::Number);
  s.SetText(7, oldRow, c.oldNet);
  s.SetText(7, newRow, c.newNet);
  // An empty row after the ADC row unless lastRowIsAdc, so the ADC row is met both as the last row
  // and as an inner one.
  if (!lastRowIsAdc) row({});
  return s;
}

class AdditionalCollectionTest : public ::testing::TestWithParam<AdcCase> {};

TEST_P(AdditionalCollectionTest, ShownAndGrossFigures) {
  const AdcCase& c = GetParam();
  for (bool lastRowIsAdc : {false, true}) {
    Sheet s = AdcSheet(c, lastRowIsAdc);
    ComputeAdditionalCollection(s);
    const int adcRow = lastRowIsAdc ? s.MaxRows() : s.MaxRows() - 1;
    EXPECT_EQ(s.Text(2, adcRow), c.adc) << c.what;
    EXPECT_EQ(s.Text(kColGrossAdc, 1), c.gross) << c.what;
    // Recomputed after an edit, the sheet's model takes both figures too.
    Sheet edited = AdcSheet(c, lastRowIsAdc);
    // This overload must also write both figures into a model read from the sheet.
    ExchangeSheetModel m = ReadSheetModel(edited);
    ComputeAdditionalCollection(edited, m);
    EXPECT_EQ(m.adc.text, c.adc) << c.what;
    EXPECT_EQ(m.grossAdc, c.gross) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AdditionalCollectionTest,
    ::testing::Values(
        AdcCase{"higher new fare", "USD100.00", "", "USD120.00", "", "", "", "", "", "20.00", "20"},
        AdcCase{"lower new fare, no new taxes: nothing to collect", "USD120.00", "", "USD100.00", "", "US5.00",
                "US5.00", "", "", "0.00", "0"},
        AdcCase{"tax increase added", "USD100.00", "", "USD120.00", "", "US10.00", "US12.50", "", "", "22.50", "22.5"},
        AdcCase{"equivalent fares before base fares", "EUR90.00", "USD100.00", "EUR95.00", "USD110.00", "", "", "", "",
                "10.00", "10"},
        AdcCase{"net fares decide the shown figure, not the gross one", "USD100.00", "", "USD120.00", "", "US10.00",
                "US12.50", "80", "95", "17.50", "22.5"},
        AdcCase{"lower net fare: taxes only", "USD100.00", "", "USD120.00", "", "US10.00", "US12.50", "95", "80",
                "2.50", "22.5"},
        AdcCase{"halves to the even digit", "USD100.000", "", "USD100.125", "", "", "", "", "", "0.12", "0.12"},
        AdcCase{"amount cells that hold no number count 0", "USD", "", "XXXABC", "", "", "", "", "", "0.00", "0"}));

}  // namespace
}  // namespace kf::exch
