// Fare checks: real-looking fare calculations with their sheets' amounts, taxes and
// itineraries, right and wrong, one row per kind of fault and per currency rounding; what the
// reader makes of a calculation; and calculations it cannot read, which are never judged.
#include "farecheck/fare_check.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "farecheck/fare_calc.h"
#include "farecheck/tables.h"

namespace kf::farecheck {
namespace {

// One row of the table. Each text field is a sheet cell as written, and `failures` lists the
// expected messages in the order CheckFare gives them. `total` and `notChecked` default to empty,
// so the many rows that stop after `failures` have no total cell and expect the calculation to be
// read.
struct FareCase {
  const char* name;
  const char* fareCalc;
  const char* base;
  const char* equivalent;
  const char* roe;        // the sheet's own rate cell
  const char* taxes;      // tax items separated by blanks
  const char* itinerary;  // "SFO-DEN ARNK JFK-LAX"; a "*" before a flown segment
  // Empty for every right fare and for every unread one; otherwise one message per fault, compared
  // as an ordered list.
  std::vector<std::string> failures;
  // Set only by TotalShown and TotalWrong among the table rows.
  const char* total = "";
  // The exact sentence expected when the calculation cannot be read, including any quoted token
  // and its character position.
  const char* notChecked = "";
};

// Turns a row's texts into the checker's input. Taxes and itinerary are both split on blanks and
// empty pieces are dropped, so repeated or trailing blanks add nothing.
FareCheckInput InputOf(const FareCase& c) {
  FareCheckInput in;
  in.fareCalculation = c.fareCalc;
  in.baseFare = c.base;
  in.equivalent = c.equivalent;
  in.rateOfExchange = c.roe;
  in.total = c.total;
  for (const std::string& t : Split(c.taxes, " "))
    if (!t.empty()) in.taxes.push_back(t);
  // `seg` is taken by value because a leading "*" is cut off it before the cities are read.
  for (std::string seg : Split(c.itinerary, " ")) {
    if (seg.empty()) continue;
    ItinerarySegment s;
    // "ARNK" becomes a surface segment with no cities set.
    if (seg == "ARNK") {
      s.surface = true;
    } else {
      // A leading "*" marks the segment as optional; it is the flown segment of the reissue rows.
      s.optional = seg[0] == '*';
      if (s.optional) seg = seg.substr(1);
      // Cities are cut at fixed places, characters 0–2 and 4–6: "SFO-DEN" gives SFO and DEN, and
      // the character between them is never looked at. A piece shorter than four characters would
      // make substr throw std::out_of_range.
      s.from = seg.substr(0, 3);
      s.to = seg.substr(4, 3);
    }
    in.itinerary.push_back(s);
  }
  return in;
}

// SFO–DEN–CHI is one 425.00 component, "/-NYC" is a surface sector, and NYC–LAX is another 425.00,
// making 850.00. ZP names three airports without amounts. XF gives 4.5 at each of three airports,
// 13.50 in all, which matches XF13.50 in kDefaultTaxes.
const char* const kDefaultFc =
    "SFO UA X/DEN UA CHI 425.00/-NYC AA LAX 425.00 USD850.00END ZP SFODENJFK XF SFO4.5DEN4.5JFK4.5";
const char* const kDefaultTaxes = "US63.75 ZP15.60 XF13.50 AY11.20";
// The calculation's CHI has to match ORD and its NYC has to match JFK, so these rows lean on
// SameCity. The ARNK stands where the calculation has its "/-" surface sector.
const char* const kDefaultItinerary = "SFO-DEN DEN-ORD ARNK JFK-LAX";

// Each row of the table below becomes one instance of this fixture.
class FareCheckTest : public ::testing::TestWithParam<FareCase> {};

// Both results are compared whole. A row passes only if CheckFare gives the same messages, in the
// same order, and the same not-read sentence; SeveralFaults, for one, needs the components message
// before the XF one.
TEST_P(FareCheckTest, FailsExactlyTheChecksThatDoNotAddUp) {
  const FareCase& c = GetParam();
  const FareCheckResult r = CheckFare(InputOf(c));
  // Fault messages carry both figures. In ComponentsTransposed, 212.50 + 200.00 = 412.50 against
  // the 421.50 written. In the unread rows this list stays empty even where the base fare is far
  // off (USD999.00), except for a fault that does not rest on the calculation, such as
  // UnreadCalculationAmountsStillChecked's third decimal.
  EXPECT_EQ(r.failures, c.failures);
  // Positions count from 1. In "SFO UA DEN P SFODEN…" the P is the twelfth character, hence "at
  // character 12".
  EXPECT_EQ(r.notChecked, c.notChecked);
}

INSTANTIATE_TEST_SUITE_P(
    Fares, FareCheckTest,
    ::testing::Values(
        // ---- Right fares: nothing to say.
        FareCase{"OneWay",
                 "SFO UA X/DEN UA CHI 420.00 USD420.00END ZP SFO XF SFO4.5",
                 "USD420.00",
                 "",
                 "",
                 "US31.50 ZP5.20 XF4.50",
                 "SFO-DEN DEN-ORD",
                 {}},
        FareCase{"RoundTrip",
                 "LAX UA SEA 200.00UA LAX 200.00 USD400.00END XF LAX4.5SEA4.5",
                 "USD400.00",
                 "",
                 "",
                 "US30.00 XF9.00",
                 "LAX-SEA SEA-LAX",
                 {}},
        // The modify-fare sheet shows the text without its END part.
        FareCase{"SurfaceSectorAndMetroCities", kDefaultFc, "USD850.00", "", "", kDefaultTaxes, kDefaultItinerary, {}},
        FareCase{"CutBeforeEnd",
                 "SFO UA X/DEN UA CHI 425.00/-NYC AA LAX 425.00 USD850.00",
                 "USD850.00",
                 "",
                 "",
                 kDefaultTaxes,
                 kDefaultItinerary,
                 {}},
        // The rate gives the equivalent fare paid in dong; taxes in dong have no decimals.
        FareCase{"RateToTheEquivalent",
                 "SGN VN TYO 600.00VN SGN 600.00NUC1200.00",
                 "USD1200.00",
                 "VND30360000",
                 "25300",
                 "AX480000 C4120000 OI25000 YQ2530000 SW66000",
                 "SGN-NRT NRT-SGN",
                 {}},
        // The exchange shows an amount without decimals with a bare point.
        FareCase{"RateToTheEquivalentWithABarePoint",
                 "SGN VN TYO 600.00VN SGN 600.00NUC1200.00",
                 "USD1200.00",
                 "VND30360000.",
                 "ROE25300",
                 "AX480000",
                 "SGN-NRT NRT-SGN",
                 {}},
        FareCase{"SideTrip",
                 "PAR AF ROM (AZ MIL AZ ROM 120.00) AF PAR 400.00 NUC520.00END ROE0.900000",
                 "EUR468.00",
                 "",
                 "",
                 "FR12.50",
                 "CDG-FCO FCO-MXP MXP-FCO FCO-CDG",
                 {}},
        // 1085 NUC at 0.781 is 847.385: GBP 848 is within the pound's rounding unit.
        FareCase{"SurchargeAndStopover",
                 "LON BA NYC Q10.00 500.00 BA LON 1S75.00 500.00 NUC1085.00END ROE0.781000",
                 "GBP848.00",
                 "",
                 "",
                 "GB78.00 UB45.20",
                 "LHR-JFK JFK-LHR",
                 {}},
        FareCase{"CityPairSurchargeAndMileage",
                 "NYC AA X/CHI AA LAX Q NYCLAX15.00 M350.00 USD365.00END",
                 "USD365.00",
                 "",
                 "",
                 "",
                 "JFK-ORD ORD-LAX",
                 {}},
        FareCase{"TransferCharge",
                 "NYC AA X/CHI AA LAX 2T20.00 350.00 USD370.00END",
                 "USD370.00",
                 "",
                 "",
                 "",
                 "LGA-MDW MDW-LAX",
                 {}},
        // Whole-unit currency: 200 NUC at 110.25 is 22050, JPY 22100 is within 100.
        FareCase{"WholeUnitCurrency",
                 "TYO JL OSA 100.00JL TYO 100.00NUC200.00END ROE110.250000",
                 "JPY22100",
                 "",
                 "",
                 "SW500 OI300",
                 "HND-ITM ITM-HND",
                 {}},
        // Three-decimal currency: 1000 NUC at 0.3015 is KWD 301.500.
        FareCase{"ThreeDecimalCurrency",
                 "KWI KU LON 500.00KU KWI 500.00NUC1000.00END ROE0.301500",
                 "KWD301.500",
                 "",
                 "",
                 "KW2.000 YX1.500",
                 "KWI-LHR LHR-KWI",
                 {}},
        // A reissue's calculation may begin at the flown segment.
        FareCase{"ReissueWithFlownSegment",
                 "LAX UA SFO 100.00UA X/DEN UA CHI 290.00/-NYC AA LAX 390.00 USD780.00",
                 "USD780.00",
                 "",
                 "",
                 "",
                 "*LAX-SFO SFO-DEN DEN-ORD ARNK JFK-LAX",
                 {}},
        FareCase{"ReissueWithoutFlownSegment",
                 kDefaultFc,
                 "USD850.00",
                 "",
                 "",
                 kDefaultTaxes,
                 "*LAX-SFO SFO-DEN DEN-ORD ARNK JFK-LAX",
                 {}},
        FareCase{"TotalShown",
                 "LAX UA SEA 200.00UA LAX 200.00 USD400.00",
                 "USD400.00",
                 "",
                 "",
                 "US30.00 XF9.00",
                 "LAX-SEA SEA-LAX",
                 {},
                 "USD439.00"},

        // ---- One row per kind of fault.
        FareCase{"ComponentsTransposed",
                 "SGN VN X/HAN VN TYO 212.50VN SGN 200.00NUC421.50END ROE1.000000",
                 "USD421.50",
                 "",
                 "",
                 "",
                 "SGN-HAN HAN-NRT NRT-SGN",
                 {"components add up to 412.50 NUC, the calculation says 421.50"}},
        FareCase{"ComponentsInDollars",
                 "LAX UA SEA 200.00UA LAX 210.00 USD400.00",
                 "USD400.00",
                 "",
                 "",
                 "",
                 "LAX-SEA SEA-LAX",
                 {"components add up to 410.00 USD, the calculation says 400.00"}},
        FareCase{"SurchargeLeftOut",
                 "LON BA NYC Q10.00 500.00 BA LON 500.00 NUC1000.00END ROE0.781000",
                 "GBP781.00",
                 "",
                 "",
                 "",
                 "LHR-JFK JFK-LHR",
                 {"components add up to 1010.00 NUC, the calculation says 1000.00"}},
        FareCase{"RateWholeUnit",
                 "TYO JL OSA 100.00JL TYO 100.00NUC200.00END ROE110.250000",
                 "JPY23000",
                 "",
                 "",
                 "",
                 "HND-ITM ITM-HND",
                 {"200.00 NUC at ROE 110.250000 makes 22050 JPY, the base fare is 23000 JPY"}},
        FareCase{"RateTwoDecimals",
                 "PAR AF ROM 400.00 NUC400.00END ROE0.900000",
                 "EUR365.00",
                 "",
                 "",
                 "",
                 "CDG-FCO",
                 {"400.00 NUC at ROE 0.900000 makes 360.00 EUR, the base fare is 365.00 EUR"}},
        FareCase{"RateThreeDecimals",
                 "KWI KU LON 500.00KU KWI 500.00NUC1000.00",
                 "KWD305.000",
                 "",
                 "ROE0.301500",
                 "",
                 "KWI-LHR LHR-KWI",
                 {"1000.00 NUC at ROE 0.301500 makes 301.500 KWD, the base fare is 305.000 KWD"}},
        FareCase{"TotalInCurrencyIsNotTheFare",
                 "SFO UA CHI 250.00UA SFO 250.00 USD500.00",
                 "USD550.00",
                 "",
                 "",
                 "",
                 "SFO-ORD ORD-SFO",
                 {"the calculation's total is 500.00 USD, the base fare is 550.00 USD"}},
        FareCase{"XfSeveralAirports",
                 "SFO UA X/DEN UA CHI 425.00/-NYC AA LAX 425.00 USD850.00END ZP SFODENJFK XF SFO4.5DEN4.5",
                 "USD850.00",
                 "",
                 "",
                 kDefaultTaxes,
                 kDefaultItinerary,
                 {"the XF tax is 13.50, the calculation's XF breakdown adds up to 9.00"}},
        FareCase{"ZpAmounts",
                 "SEA UA DEN 200.00UA SEA 200.00 USD400.00END ZP SEA5.20DEN5.20",
                 "USD400.00",
                 "",
                 "",
                 "US30.00 ZP15.60",
                 "SEA-DEN DEN-SEA",
                 {"the ZP tax is 15.60, the calculation's ZP breakdown adds up to 10.40"}},
        FareCase{"XfWithoutTax",
                 "SEA UA DEN 200.00UA SEA 200.00 USD400.00END XF SEA4.5DEN4.5",
                 "USD400.00",
                 "",
                 "",
                 "US30.00",
                 "SEA-DEN DEN-SEA",
                 {"the calculation's XF breakdown adds up to 9.00, but there is no XF tax"}},
        FareCase{"TotalWrong",
                 kDefaultFc,
                 "USD850.00",
                 "",
                 "",
                 kDefaultTaxes,
                 kDefaultItinerary,
                 {"base fare and taxes add up to 954.05 USD, the total is 950.00 USD"},
                 "USD950.00"},
        FareCase{"WrongCity",
                 "SFO UA X/DFW UA CHI 425.00/-NYC AA LAX 425.00 USD850.00",
                 "USD850.00",
                 "",
                 "",
                 "",
                 kDefaultItinerary,
                 {"the calculation's cities SFO DFW CHI NYC LAX do not follow the itinerary SFO DEN ORD JFK LAX"}},
        FareCase{"SurfaceSectorLeftOut",
                 "SFO UA X/DEN UA CHI 425.00AA LAX 425.00 USD850.00",
                 "USD850.00",
                 "",
                 "",
                 "",
                 kDefaultItinerary,
                 {"the calculation's cities SFO DEN CHI LAX do not follow the itinerary SFO DEN ORD JFK LAX"}},
        FareCase{"EndsBeforeTheItinerary",
                 "SFO UA DEN 425.00 USD425.00",
                 "USD425.00",
                 "",
                 "",
                 "",
                 "SFO-DEN DEN-ORD",
                 {"the calculation's cities SFO DEN do not follow the itinerary SFO DEN ORD"}},
        FareCase{"CitiesOutOfOrder",
                 "LAX UA SEA 200.00UA LAX 200.00 USD400.00",
                 "USD400.00",
                 "",
                 "",
                 "",
                 "SEA-LAX LAX-SEA",
                 {"the calculation's cities LAX SEA LAX do not follow the itinerary SEA LAX SEA"}},
        FareCase{"CalculationInAnotherCurrency",
                 "PAR AF NYC 500.00 EUR500.00",
                 "USD500.00",
                 "",
                 "",
                 "",
                 "CDG-JFK",
                 {"the calculation is in EUR, the base fare in USD"}},
        FareCase{"DecimalsOfTheEquivalent",
                 "SGN VN TYO 600.00VN SGN 600.00NUC1200.00",
                 "USD1200.00",
                 "VND30360000.50",
                 "25300",
                 "",
                 "SGN-NRT NRT-SGN",
                 {"the equivalent fare VND30360000.50 has more decimals than VND has (0)"}},
        FareCase{"DecimalsOfATax",
                 "SGN VN TYO 600.00VN SGN 600.00NUC1200.00",
                 "USD1200.00",
                 "VND30360000",
                 "25300",
                 "AX480000.5",
                 "SGN-NRT NRT-SGN",
                 {"the tax AX480000.5 has more decimals than VND has (0)"}},
        FareCase{"DecimalsOfThreeDecimalCurrency",
                 "KWI KU LON 500.00KU KWI 500.00NUC1000.00END ROE0.301500",
                 "KWD301.5000",
                 "",
                 "",
                 "",
                 "KWI-LHR LHR-KWI",
                 {"the base fare KWD301.5000 has more decimals than KWD has (3)"}},
        FareCase{"DecimalsInTheCalculation",
                 "LAX UA SEA 200.005UA LAX 199.995 USD400.00",
                 "USD400.00",
                 "",
                 "",
                 "",
                 "LAX-SEA SEA-LAX",
                 {"the calculation's amount 200.005 has more decimals than USD has (2)"}},
        // Several faults: every one, in the checks' order.
        FareCase{"SeveralFaults",
                 "SFO UA X/DEN UA CHI 452.00/-NYC AA LAX 425.00 USD850.00END ZP SFODENJFK XF SFO4.5DEN4.5",
                 "USD850.00",
                 "",
                 "",
                 kDefaultTaxes,
                 kDefaultItinerary,
                 {"components add up to 877.00 USD, the calculation says 850.00",
                  "the XF tax is 13.50, the calculation's XF breakdown adds up to 9.00"}},

        // ---- Texts the reader cannot read: said so, and never judged.
        FareCase{"HigherIntermediatePoint",
                 "SFO UA DEN P SFODEN50.00 425.00 USD475.00",
                 "USD999.00",
                 "",
                 "",
                 "",
                 "SFO-ORD",
                 {},
                 "",
                 "fare calculation not checked: \"P\" at character 12 is not read"},
        FareCase{"NoTotal",
                 "SFO UA DEN 425.00",
                 "USD999.00",
                 "",
                 "",
                 "",
                 "SFO-DEN",
                 {},
                 "",
                 "fare calculation not checked: there is no total at its end"},
        FareCase{"UnknownTotalUnit",
                 "SFO UA DEN 425.00 XYZ425.00",
                 "USD425.00",
                 "",
                 "",
                 "",
                 "SFO-DEN",
                 {},
                 "",
                 "fare calculation not checked: \"XYZ\" before the total is neither NUC nor a known currency"},
        FareCase{"NotAFareCalculation",
                 "PLEASE REPRICE",
                 "USD425.00",
                 "",
                 "",
                 "",
                 "SFO-DEN",
                 {},
                 "",
                 "fare calculation not checked: it does not begin with a city"},
        FareCase{"BrokenBreakdown",
                 "SEA UA DEN 200.00UA SEA 200.00 USD400.00END XF 4.5SEA",
                 "USD400.00",
                 "",
                 "",
                 "XF4.50",
                 "SEA-DEN DEN-SEA",
                 {},
                 "",
                 "fare calculation not checked: the XF breakdown is not read"},
        // What does not rest on the calculation is still checked.
        FareCase{"UnreadCalculationAmountsStillChecked",
                 "SFO UA DEN 425.00",
                 "USD425.005",
                 "",
                 "",
                 "",
                 "SFO-DEN",
                 {"the base fare USD425.005 has more decimals than USD has (2)"},
                 "",
                 "fare calculation not checked: there is no total at its end"},
        // No calculation at all: nothing to read, nothing to say.
        FareCase{"NoCalculation", "", "USD425.00", "", "", "", "SFO-DEN", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The fixed case has two faults. Its components add to 452.00 + 425.00 = 877.00 against 850.00,
// and its XF lists 4.5 + 4.5 = 9.00 against the 13.50 tax.
TEST(FareCheckSwitchesTest, ASwitchedOffCheckSaysNothing) {
  FareCase wrong{"",
                 "SFO UA X/DEN UA CHI 452.00/-NYC AA LAX 425.00 USD850.00END XF SFO4.5DEN4.5",
                 "USD850.00",
                 "",
                 "",
                 kDefaultTaxes,
                 "SFO-DEN DEN-ORD ARNK JFK-LAX",
                 {}};
  // A default-constructed CheckSwitches runs every check, as the two failures asserted next show.
  CheckSwitches on;
  ASSERT_EQ(CheckFare(InputOf(wrong), on).failures.size(), 2u);
  // Switches are indexed by Check. Turning one off removes only its own message; the XF message is
  // still given.
  on[Check::Components] = false;
  EXPECT_EQ(CheckFare(InputOf(wrong), on).failures,
            std::vector<std::string>{"the XF tax is 13.50, the calculation's XF breakdown adds up to 9.00"});
  // With both checks that find a fault here switched off, no failure is left.
  on[Check::TaxBreakdowns] = false;
  EXPECT_TRUE(CheckFare(InputOf(wrong), on).failures.empty());
  // With every check of the calculation off, an unreadable one is not mentioned either.
  CheckSwitches off;
  // A fresh CheckSwitches with every entry of its `on` array cleared, including checks this test
  // does not name.
  off.on.fill(false);
  // This text has no total, the case that gives NoTotal its not-read sentence when checks are on.
  wrong.fareCalc = "SFO UA DEN 425.00";
  EXPECT_TRUE(CheckFare(InputOf(wrong), off).Clean());
}

// Both calculations below begin with the flown segment LAX–SFO, which the itinerary marks with
// "*".
TEST(FareCheckTest, ACalculationKeptFromTheOldTicketIsNotHeldAgainstTheNewFare) {
  // An exchange that keeps the old ticket's calculation (780) with the new fare (850).
  FareCase c{"",
             "LAX UA SFO 100.00UA X/DEN UA CHI 290.00/-NYC AA LAX 390.00 USD780.00",
             "USD850.00",
             "",
             "",
             "",
             "*LAX-SFO SFO-DEN DEN-ORD ARNK JFK-LAX",
             {}};
  // Kept as a FareCheckInput so that `totalBelongsToFare` and the calculation can be changed
  // between calls.
  FareCheckInput in = InputOf(c);
  // By default the calculation's total, 100.00 + 290.00 + 390.00 = 780.00, is held against the
  // 850.00 base fare.
  EXPECT_EQ(CheckFare(in).failures,
            std::vector<std::string>{"the calculation's total is 780.00 USD, the base fare is 850.00 USD"});
  // Clearing the flag drops only that comparison; with nothing else wrong, the result is clean.
  in.totalBelongsToFare = false;
  EXPECT_TRUE(CheckFare(in).Clean());
  // Its own sums and cities are still checked.
  in.fareCalculation = "LAX UA SFO 100.00UA X/DEN UA CHI 209.00/-NYC AA LAX 390.00 USD780.00";
  EXPECT_EQ(CheckFare(in).failures,
            std::vector<std::string>{"components add up to 699.00 USD, the calculation says 780.00"});
}

// The input is lower case, and the reader's fields come out upper case ("SFO", "USD", "DEN").
TEST(FareCalcReaderTest, ReadsSectorsAmountsTotalAndItsEndPart) {
  std::string why;
  std::optional<FareCalculation> fc = ReadFareCalculation(
      "sfo ua x/den ua chi 425.00/-nyc aa lax 10m425.00 usd850.00end roe1.0 zp sfodenjfk xf sfo4.5 den4.5 pd", why);
  ASSERT_TRUE(fc) << why;
  EXPECT_EQ(fc->origin, "SFO");
  std::string route;
  // Surface sectors are written with "/-" and others with a blank. "X/DEN" therefore stays a
  // sector of its own, and NYC is reached by surface.
  for (const Sector& s : fc->sectors) route += (s.surface ? "/-" : " ") + s.city;
  EXPECT_EQ(route, " DEN CHI/-NYC LAX");
  // Two fare components. The second was written "10m425.00", yet its text is "425.00", so the
  // mileage prefix is not part of the amount.
  ASSERT_EQ(fc->parts.size(), 2u);
  EXPECT_EQ(fc->parts[1].text, "425.00");
  EXPECT_EQ(fc->totalUnit, "USD");
  EXPECT_EQ(fc->total.text, "850.00");
  ASSERT_TRUE(fc->roe);
  // The rate keeps its text as written, "1.0", not padded to more decimals.
  EXPECT_EQ(fc->roe->text, "1.0");
  ASSERT_TRUE(fc->zp && fc->xf);
  EXPECT_EQ(fc->zp->size(), 3u);
  // ZP lists three airports with no amounts, so each entry's amount is empty.
  EXPECT_FALSE((*fc->zp)[0].amount);
  // The breakdown goes on over a blank; "PD" after it is passed over.
  ASSERT_EQ(fc->xf->size(), 2u);
  EXPECT_EQ((*fc->xf)[1].city, "DEN");
  // `decimals` counts the digits written after the point, so "4.5" has 1.
  EXPECT_EQ((*fc->xf)[1].amount->decimals, 1);
}

TEST(FareCalcReaderTest, RefusesAmountsTooLongToHold) {
  std::string why;
  // Thirteen digits before the point are refused inside a whole calculation too, so the
  // calculation is not read at all.
  EXPECT_FALSE(ReadFareCalculation("SFO UA DEN 1234567890123.00 USD1234567890123.00", why));
  // Twelve digits before the point are the most accepted here.
  EXPECT_EQ(ReadWrittenAmount("123456789012.5")->decimals, 1);
  // Refused in turn: thirteen integer digits, a bare trailing point, a missing integer part, two
  // points, nothing, a comma and a sign. A bare point is refused here even though the equivalent
  // fare "VND30360000." passes in the bare-point row.
  for (const char* bad : {"1234567890123", "1.", ".5", "1.2.3", "", "1,50", "-4"})
    EXPECT_FALSE(ReadWrittenAmount(bad)) << bad;
}

// These table values are the ones the fare rows rely on. JPY has no decimals, KWD three and VND a
// 1000 rounding unit. NUC is not a currency. CHI, NYC and TYO stand for their airports, while SFO
// and OAK are kept apart.
TEST(FareCheckTablesTest, CurrenciesAndCities) {
  EXPECT_EQ(FindCurrency("JPY")->decimals, 0);
  EXPECT_EQ(FindCurrency("KWD")->decimals, 3);
  EXPECT_EQ(FindCurrency("VND")->roundUnit, Decimal(1000));
  EXPECT_FALSE(FindCurrency("NUC"));
  EXPECT_TRUE(SameCity("CHI", "ORD"));
  EXPECT_TRUE(SameCity("JFK", "EWR"));
  EXPECT_TRUE(SameCity("NRT", "TYO"));
  EXPECT_FALSE(SameCity("ORD", "JFK"));
  EXPECT_FALSE(SameCity("SFO", "OAK"));
}

}  // namespace
}  // namespace kf::farecheck
