// The training host's fare quote answers: the quote entries and their modifiers, the fare
// lines at the positions the quote window reads, the fare construction, the filing of an
// option, and the quote window itself working against the host.
#include "training/pricing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "common/text.h"
#include "forms/form.h"
#include "host/entry.h"
#include "host/transcript.h"
#include "quote/frmquote.h"
#include "quote/quote_results.h"
#include "support/window_harness.h"
#include "training/pricing_section.h"
#include "training/scenario.h"
#include "training/state.h"
#include "training/training_host.h"

namespace kf {
namespace {

using training::AnswerPricingEntry;
using training::TrainingState;

// Two adults and a child (P-C05) on HAN-DAD-SGN with VN. The booked fare prices with every
// carrier field naming VN or none; an account fare, a fare found only by forcing its basis,
// and a fare for the first flight alone.
const char kModifiersScenario[] = R"({
  "recordLocator": "QK7ZTM", "owningPcc": "7GS4",
  "names": [ {"lastName": "NGUYEN", "firstNames": ["VAN AN MR", "THI BINH MRS", "MINH MSTR"]} ],
  "nameRemarks": [ {"name": 3, "text": "P-C05"} ],
  "segments": [
    {"number": 1, "carrier": "VN", "flight": "123", "date": "20270305", "board": "HAN", "off": "DAD", "class": "Y"},
    {"number": 2, "carrier": "VN", "flight": "456", "date": "20270306", "board": "DAD", "off": "SGN", "class": "Y"}
  ],
  "fares": [],
  "pricing": {
    "solutions": [
      { "name": "account fare", "account": "ABC", "quotes": ["FQ", "FQBA", "FQBB"],
        "components": [{"segments": [1, 2], "basis": "YABC"}],
        "fares": {"ADT": {"prices": [{"currency": "USD", "fare": "100.00", "taxes": [{"code": "JC", "amount": "10.00"}]}]}} },
      { "name": "booked", "carriers": ["VN"],
        "components": [{"segments": [1, 2], "basis": "YOW"}],
        "fares": {
          "ADT": {"prices": [{"currency": "USD", "fare": "120.00",
                              "taxes": [{"code": "JC", "amount": "10.00"}, {"code": "AX", "amount": "5.00"}]},
                             {"currency": "VND", "fare": "3000000", "taxes": [{"code": "JC", "amount": "250000"}]}],
                  "baggage": "20K", "validity": "flight", "endorsement": "NONREF"},
          "CNN": {"bases": ["YOWCH"], "designators": ["CH25"],
                  "prices": [{"currency": "USD", "fare": "90.00", "taxes": [{"code": "JC", "amount": "10.00"}]},
                             {"currency": "VND", "fare": "2250000"}]}
        } },
      { "name": "forced basis only", "quotes": [],
        "components": [{"segments": [1], "basis": "BOW"}, {"segments": [2], "basis": "BOW"}],
        "fares": {"ADT": {"prices": [{"currency": "USD", "fare": "80.00"}]}} },
      { "name": "first flight only",
        "components": [{"segments": [1], "basis": "YOW1"}],
        "fares": {"ADT": {"base": {"currency": "VND", "amount": "1750000"}, "prices": [{"currency": "USD", "fare": "70.00"}]}} }
    ]
  }
})";

// The same booking with no valid fare for the plain quote: the economy quote and the two
// best-buy quotes each price, the best-buy ones to the same option.
const char kAlternativesPricing[] = R"({
  "solutions": [
    { "name": "economy", "quotes": ["FQ.Y"],
      "components": [{"segments": [1, 2], "basis": "Y"}],
      "fares": {
        "ADT": {"prices": [{"currency": "USD", "fare": "350.00",
                            "taxes": [{"code": "JC", "amount": "10.00"}, {"code": "AX", "amount": "5.00"}]}]},
        "CNN": {"bases": ["YCH"], "prices": [{"currency": "USD", "fare": "262.50", "taxes": [{"code": "JC", "amount": "10.00"}]}]}
      } },
    { "name": "best buy", "quotes": ["FQBA", "FQBB"],
      "components": [{"segments": [1], "basis": "MOW"}, {"segments": [2], "basis": "LOW"}],
      "fares": {
        "ADT": {"prices": [{"currency": "USD", "fare": "150.00", "taxes": [{"code": "JC", "amount": "10.00"}]}],
                "baggage": "20K"},
        "CNN": {"bases": ["MOWCH", "LOWCH"],
                "prices": [{"currency": "USD", "fare": "112.50", "taxes": [{"code": "JC", "amount": "10.00"}]}]}
      } }
  ]
})";

// Bundled-scenario candidates: the quote's options, and the same host refusing to file them.
const char kQuoteOptionsScenario[] = R"({
  "description": "Two adults and a child (P-C05) on HAN-DAD-SGN with VN, no filed fare yet. The plain quote finds no valid fare; the economy quote and the two best-buy quotes give the options (the best-buy ones the same option, so option 3 is hidden). Forcing the fare basis BOW prices the main quote.",
  "recordLocator": "QK7ZTM", "owningPcc": "7GS4",
  "names": [ {"lastName": "NGUYEN", "firstNames": ["VAN AN MR", "THI BINH MRS", "MINH MSTR"]} ],
  "nameRemarks": [ {"name": 3, "text": "P-C05"} ],
  "segments": [
    {"number": 1, "carrier": "VN", "flight": "123", "date": "20270305", "board": "HAN", "off": "DAD", "class": "Y", "time": "0700"},
    {"number": 2, "carrier": "VN", "flight": "456", "date": "20270306", "board": "DAD", "off": "SGN", "class": "Y", "time": "0900"}
  ],
  "fares": [],
  "pricing": {
    "solutions": [
      { "name": "economy", "quotes": ["FQ.Y"],
        "components": [{"segments": [1, 2], "basis": "Y"}],
        "fares": {
          "ADT": {"prices": [{"currency": "USD", "fare": "350.00",
                              "taxes": [{"code": "JC", "amount": "10.00"}, {"code": "AX", "amount": "5.00"}]}],
                  "baggage": "30K"},
          "CNN": {"bases": ["YCH"], "prices": [{"currency": "USD", "fare": "262.50", "taxes": [{"code": "JC", "amount": "10.00"}]}],
                  "baggage": "30K"}
        } },
      { "name": "best buy", "quotes": ["FQBA", "FQBB"],
        "components": [{"segments": [1], "basis": "MOW"}, {"segments": [2], "basis": "LOW"}],
        "fares": {
          "ADT": {"prices": [{"currency": "USD", "fare": "150.00", "taxes": [{"code": "JC", "amount": "10.00"}]}],
                  "baggage": "20K", "validity": "flight", "endorsement": "NONREF/NO CHG"},
          "CNN": {"bases": ["MOWCH", "LOWCH"],
                  "prices": [{"currency": "USD", "fare": "112.50", "taxes": [{"code": "JC", "amount": "10.00"}]}],
                  "baggage": "20K", "validity": "flight", "endorsement": "NONREF/NO CHG"}
        } },
      { "name": "forced basis", "quotes": [],
        "components": [{"segments": [1], "basis": "BOW"}, {"segments": [2], "basis": "BOW"}],
        "fares": {"ADT": {"prices": [{"currency": "USD", "fare": "80.00", "taxes": [{"code": "JC", "amount": "10.00"}]}],
                          "baggage": "20K", "endorsement": "NONREF"}} }
    ]
  }
})";

// Builds the scenario text for the refused-filing window test. It is the quote-options scenario
// with its description replaced and a refuse object added, so the same quote still offers its
// options while every filing is answered UNABLE TO FILE.
std::string UnableToFileScenario() {
  nlohmann::json j = nlohmann::json::parse(kQuoteOptionsScenario);
  j["description"] =
      "The quote's options as in quoteoptions.json, on a host that refuses to file them: UNABLE TO FILE.";
  // The initializer list of one pair makes the object {"unableToFile": true}; the loaded scenario
  // then carries the flag that FilingRefused sets directly on the state.
  j["refuse"] = {{"unableToFile", true}};
  // Dumped with an indent of two; QuoteWindow::Open writes this text to scenario.json as it would
  // any bundled file.
  return j.dump(2);
}

// Gives each test its own state: the scenario parsed under the name "test scenario", its pricing
// section swapped for the given JSON when one is passed (null keeps the scenario's own), and today
// fixed to 1 March 2027, so filed dates read 20270301 and both flights, on 5 and 6 March, lie
// ahead.
TrainingState StateOf(const std::string& scenarioJson, const nlohmann::json* pricing = nullptr) {
  TrainingState st;
  st.scenario = training::ParseScenario(scenarioJson, "test scenario");
  // The pricing section is replaced after parsing, so a pricing object kept apart from a whole
  // scenario can be tried against the same booking.
  if (pricing) st.scenario.pricing = *pricing;
  st.today = Date{2027, 3, 1};
  return st;
}

// The answer as the quote window reads it: every screen, each line normalised.
std::vector<std::string> Answer(TrainingState& st, const std::string& entry) {
  // No value means the pricing answers leave the entry to the rest of the host; here that counts
  // as a failure, and the lines stay empty so every Line() read gives "".
  auto screens = AnswerPricingEntry(st, entry);
  EXPECT_TRUE(screens.has_value()) << entry;
  std::vector<std::string> lines;
  // Screens are flattened into one list, so the line indexes the tests use count across screen
  // breaks, as the quote window reads them.
  if (screens)
    for (const auto& screen : *screens)
      for (const auto& line : screen) lines.push_back(NormaliseLine(line));
  return lines;
}

// Past the end gives "" rather than reading out of range, so a short answer fails a comparison
// instead of crashing the test.
std::string Line(const std::vector<std::string>& lines, size_t i) { return i < lines.size() ? lines[i] : ""; }

// The filed fares from index `from` on, one text each: type, passengers, base, equivalent,
// bases and designators of the fare segments.
std::string FiledSince(const TrainingState& st, size_t from) {
  std::vector<std::string> out;
  for (size_t i = from; i < st.scenario.fares.size(); ++i) {
    const auto& f = st.scenario.fares[i];
    std::vector<std::string> pax, bases;
    for (int p : f.passengers) pax.push_back(std::to_string(p));
    for (const auto& s : f.segments)
      bases.push_back(s.fareBasis + (s.ticketDesignator.empty() ? "" : "/" + s.ticketDesignator));
    std::string text = f.passengerType + " P" + Join(pax, ".") + " " + f.base.currency + f.base.amount;
    // The equivalent appears only when set, as in "VND1750000 EQ USD70.00" for a base in one
    // currency paid in another.
    if (!f.equivalent.Empty()) text += " EQ " + f.equivalent.currency + f.equivalent.amount;
    out.push_back(text + " " + Join(bases, ","));
  }
  // Fares are separated by " | " in filing order, so one string compares a whole filing at once.
  return Join(out, " | ");
}

// Display and other entries outside pricing get no answer here; AnswerPricingEntry is called
// directly, not through Answer, so that no value is the expected result rather than a failure.
TEST(PricingEntries, OtherEntriesAreLeftToTheHost) {
  TrainingState st = StateOf(kModifiersScenario);
  for (const char* e : {"*FF", "FBF", "TMU1TCABC", "ER", "F"}) EXPECT_FALSE(AnswerPricingEntry(st, e).has_value()) << e;
}

// ---------------------------------------------------------------------------------------
// Main quote: what the modifiers change

struct ModifierCase {
  // The whole entry as sent, modifiers included.
  std::string entry;
  std::string firstLine;  // "" : the entry is echoed (priced)
  std::string filed;      // the fares filed by a priced main quote
};

// Each ModifierCase runs as its own test on a fresh state.
class MainQuoteModifiers : public ::testing::TestWithParam<ModifierCase> {};

// Either the entry is echoed as priced or its first line is the given refusal; in both cases the
// fares filed afterwards must match, "" meaning nothing was filed.
TEST_P(MainQuoteModifiers, PriceOrAnswerAsTheScenarioSays) {
  const ModifierCase& c = GetParam();
  TrainingState st = StateOf(kModifiersScenario);
  const std::vector<std::string> lines = Answer(st, c.entry);
  if (c.firstLine.empty()) {
    // The quote window's test: line 0 holds the entry it sent ("@" comes as <PILLOW/>).
    ASSERT_TRUE(Contains(Line(lines, 0), c.entry)) << Line(lines, 0);
    // Without this, an echo followed by a no-fare text on the same line would pass the Contains
    // check alone.
    EXPECT_FALSE(Contains(Line(lines, 0), "NO VALID FARE"));
  } else {
    EXPECT_EQ(Line(lines, 0), c.firstLine);
  }
  EXPECT_EQ(FiledSince(st, 0), c.filed);
}

// In the priced cases passenger 3, marked P-C05, files as C05 from the solution's CNN entry, with
// basis YOWCH and designator CH25 on each segment. Only the account solution lists FQBA and FQBB
// among its quotes; of the two alternative entries naming it, the one with ABC is echoed, yet
// neither files a fare.
INSTANTIATE_TEST_SUITE_P(
    Cases, MainQuoteModifiers,
    ::testing::Values(
        ModifierCase{"FQ/CVN:USD/ET", "", "ADT P1.2 USD120.00 YOW,YOW | C05 P3 USD90.00 YOWCH/CH25,YOWCH/CH25"},
        // No currency: the local currency.
        ModifierCase{"FQ/CVN/ET", "", "ADT P1.2 VND3000000 YOW,YOW | C05 P3 VND2250000 YOWCH/CH25,YOWCH/CH25"},
        ModifierCase{"FQ/CVN:EUR/ET", "NO VALID FARE FOR INPUT CRITERIA", ""},
        ModifierCase{"FQ/CVN:/ET", "INVALID CURRENCY CODE", ""},
        // Plating carrier: another carrier finds no fare; an empty field is no restriction.
        ModifierCase{"FQ/CAA:USD/ET", "NO VALID FARE FOR INPUT CRITERIA", ""},
        ModifierCase{"FQ/C:USD/ET", "", "ADT P1.2 USD120.00 YOW,YOW | C05 P3 USD90.00 YOWCH/CH25,YOWCH/CH25"},
        // Account code: its own fare first (the child pays the adult fare there).
        ModifierCase{"FQ-ABC/CVN:USD/ET", "", "ADT P1.2 USD100.00 YABC,YABC | C05 P3 USD100.00 YABC,YABC"},
        ModifierCase{"FQ-XYZ/CVN:USD/ET", "", "ADT P1.2 USD120.00 YOW,YOW | C05 P3 USD90.00 YOWCH/CH25,YOWCH/CH25"},
        // Public fares only: the account fare is private.
        ModifierCase{"FQ-ABC/CVN:USD/ET:N", "", "ADT P1.2 USD120.00 YOW,YOW | C05 P3 USD90.00 YOWCH/CH25,YOWCH/CH25"},
        // Forced fare basis.
        ModifierCase{"FQ@BOW/CVN:USD/ET", "", "ADT P1.2 USD80.00 BOW,BOW | C05 P3 USD80.00 BOW,BOW"},
        ModifierCase{"FQ-ABC@BOW/CVN:USD/ET", "", "ADT P1.2 USD80.00 BOW,BOW | C05 P3 USD80.00 BOW,BOW"},
        ModifierCase{"FQ@ZZZ/CVN:USD/ET", "NO VALID FARE FOR INPUT CRITERIA", ""},
        // Segment selection.
        ModifierCase{"FQ/S1/CVN:USD/ET", "",
                     "ADT P1.2 VND1750000 EQ USD70.00 YOW1 | C05 P3 VND1750000 EQ USD70.00 YOW1"},
        ModifierCase{"FQ/S2/CVN:USD/ET", "NO VALID FARE FOR INPUT CRITERIA", ""},
        ModifierCase{"FQ/S5/CVN:USD/ET", "INVALID SEGMENT NUMBER", ""},
        // Passengers and passenger types.
        ModifierCase{"FQ/P1.3*ADT/CVN:USD/ET", "", "ADT P1.3 USD120.00 YOW,YOW"},
        ModifierCase{"FQ/P2/CVN:USD/ET", "", "ADT P2 USD120.00 YOW,YOW"},
        ModifierCase{"FQ/P1.2*C05/CVN:USD/ET", "", "ADT P1 USD120.00 YOW,YOW | C05 P2 USD90.00 YOWCH/CH25,YOWCH/CH25"},
        ModifierCase{"FQ/P9/CVN:USD/ET", "INVALID NAME NUMBER", ""},
        ModifierCase{"FQ/P1*C5/CVN:USD/ET", "INVALID PASSENGER TYPE", ""},
        ModifierCase{"FQ/CVN:USD/ET/ZZ", "INVALID FORMAT", ""},
        // The alternatives never file.
        ModifierCase{"FQ.Y/CVN:USD/ET", "NO VALID FARE FOR INPUT CRITERIA", ""},
        ModifierCase{"FQBB++-AB/CVN:USD/ET", "NO FARES AVAILABLE", ""},
        ModifierCase{"FQBA||-AB-ABC:NR/CVN:USD/ET", "", ""}));

// Files from the booked solution: fare 1 for the adults and fare 2 for the child, numbered in the
// order filed.
TEST(MainQuote, FiledFareCarriesSegmentsTaxesAndData) {
  TrainingState st = StateOf(kModifiersScenario);
  Answer(st, "FQ/CVN:USD/ET");
  ASSERT_EQ(st.scenario.fares.size(), 2u);
  const auto& f = st.scenario.fares[0];
  EXPECT_EQ(f.number, 1);
  // The filing date is st.today written as YYYYMMDD.
  EXPECT_EQ(f.filedDate, "20270301");
  ASSERT_EQ(f.segments.size(), 2u);
  EXPECT_TRUE(f.segments[0].connection);  // the component goes on to segment 2
  EXPECT_FALSE(f.segments[1].connection);
  // With validity "flight", not-valid-before and not-valid-after take the flight dates, 5 and 6
  // March 2027.
  EXPECT_EQ(f.segments[0].notValidBefore, "20270305");
  EXPECT_EQ(f.segments[1].notValidAfter, "20270306");
  // The ADT entry's baggage, 20K, goes on the fare segments; segment 2 is the one checked.
  EXPECT_EQ(f.segments[1].baggage, "20K");
  ASSERT_EQ(f.taxes.size(), 2u);
  // Taxes keep the order of the USD price's list: JC first, AX second.
  EXPECT_EQ(f.taxes[1].code + f.taxes[1].amount, "AX5.00");
  EXPECT_EQ(f.endorsement, "NONREF");
  // DAD carries X/ because segment 1 connects within the component, and the amount closes with
  // END.
  EXPECT_EQ(f.fareCalculation, "HAN VN X/DAD VN SGN USD120.00END");
  EXPECT_EQ(st.scenario.fares[1].number, 2);
}

// FQ/S1 prices with the first-flight-only solution, whose one component ends at segment 1; by the
// rule above segment 1 then has no onward segment in its component, so the connection comes from
// the X1 mark.
TEST(MainQuote, TransitMarkSetsTheConnection) {
  TrainingState st = StateOf(kModifiersScenario);
  Answer(st, "FQ/S1/X1/CVN:USD/ET");
  ASSERT_FALSE(st.scenario.fares.empty());
  EXPECT_TRUE(st.scenario.fares[0].segments[0].connection);
}

// With the booking closed, the main quote answers NO PNR PRESENT; the scenario needs no names,
// segments or pricing section for that.
TEST(MainQuote, WithoutBookingAnswersNoPnr) {
  TrainingState st = StateOf(R"({"bookingOpen": false})");
  EXPECT_EQ(Line(Answer(st, "FQ/CVN:USD/ET"), 0), "NO PNR PRESENT");
}

// The bundled default scenario has no pricing section: it prices as filed.
TEST(MainQuote, DefaultScenarioPricesAsFiled) {
  // The date here, 12 December 2026, is set by hand because the default booking is loaded from its
  // file rather than through StateOf.
  TrainingState st;
  st.scenario = training::LoadScenarioFile(std::string(KF_SCENARIO_DIR) + "/default.json");
  st.today = Date{2026, 12, 12};
  // The default booking already holds filed fares, so the new ones are read from this index on.
  const size_t before = st.scenario.fares.size();
  const std::string main = "FQ/CUA:USD/ET";
  const std::vector<std::string> lines = Answer(st, main);
  ASSERT_TRUE(Contains(Line(lines, 0), main)) << Line(lines, 0);
  // Adults at the filed adult fare, the child at its own; segment 1 is flown, the surface
  // segment 4 travels with the fare.
  EXPECT_EQ(FiledSince(st, before),
            "ADT P1.2.5 USD850.00 YLOW,YLOW,,YLOW | C05 P3 USD637.50 YLOW/CH25,YLOW/CH25,,YLOW/CH25 | "
            "INF P4 USD850.00 YLOW,YLOW,,YLOW");
  const auto& adult = st.scenario.fares[before];
  EXPECT_TRUE(adult.segments[0].connection);
  EXPECT_FALSE(adult.segments[1].connection);
  EXPECT_EQ(adult.segments[0].baggage, "2PC");
  // The new adult fare takes the construction of the booking's own fare 1 rather than building one
  // from the itinerary.
  EXPECT_EQ(adult.fareCalculation, st.scenario.fares[0].fareCalculation);
  ASSERT_EQ(adult.taxes.size(), 4u);
}

// A filed fare with an equivalent prices in both currencies.
TEST(MainQuote, FiledEquivalentPricesInBothCurrencies) {
  // single.json holds one adult whose filed fare carries a VND equivalent.
  TrainingState st;
  st.scenario = training::LoadScenarioFile(std::string(KF_SCENARIO_DIR) + "/single.json");
  st.today = Date{2026, 12, 12};
  const size_t before = st.scenario.fares.size();
  // Without a currency the fare files in USD with its VND equivalent, and its first tax stays in
  // VND.
  ASSERT_TRUE(Contains(Line(Answer(st, "FQ/CVN/ET"), 0), "FQ/CVN/ET"));
  EXPECT_EQ(FiledSince(st, before), "ADT P1 USD1200.00 EQ VND30360000 YRT,YRT");
  EXPECT_EQ(st.scenario.fares.back().taxes[0].amount, "480000");
  ASSERT_TRUE(Contains(Line(Answer(st, "FQ/CVN:USD/ET"), 0), "FQ/CVN:USD/ET"));
  // The second quote adds one more fare, so only that one is read.
  EXPECT_EQ(FiledSince(st, before + 1), "ADT P1 USD1200.00 YRT,YRT");
  const auto& usd = st.scenario.fares.back();
  // The USD filing carries five taxes; the first is the VND 480000 turned into USD at the rate the
  // two fare amounts give.
  ASSERT_EQ(usd.taxes.size(), 5u);
  EXPECT_EQ(usd.taxes[0].code + usd.taxes[0].amount, "AX18.97");  // 480000 x 1200.00 / 30360000
  EXPECT_EQ(usd.taxes[3].code + usd.taxes[3].amount, "YQ100.00");
}

// A pricing section for the default booking: priced as filed, with an infant fare (10 %)
// that the filed fares lack.
const char kDefaultPricing[] = R"({
  "solutions": [
    { "name": "as booked", "quotes": ["FQ", "FQ.Y", "FQBA", "FQBB"], "carriers": ["UA"],
      "components": [{"segments": [2, 3], "basis": "YLOW"}, {"segments": [5], "basis": "YLOW"}],
      "fares": {
        "ADT": {"prices": [{"currency": "USD", "fare": "850.00",
                            "taxes": [{"code": "US", "amount": "63.75"}, {"code": "ZP", "amount": "15.60"},
                                      {"code": "XF", "amount": "13.50"}, {"code": "AY", "amount": "11.20"}]}],
                "baggage": "2PC", "validity": "flight", "endorsement": "NONREF/PENALTY APPLIES",
                "fareCalculation": "SFO UA X/DEN UA CHI 425.00/-NYC AA LAX 425.00 USD850.00END ZP SFODENJFK XF SFO4.5DEN4.5JFK4.5",
                "pfc": [{"airport": "SFO", "amount": "4.50"}, {"airport": "DEN", "amount": "4.50"}, {"airport": "JFK", "amount": "4.50"}],
                "zp": {"decPos": 2, "items": [{"city": "SFO", "amount": "5.20"}, {"city": "DEN", "amount": "5.20"}, {"city": "JFK", "amount": "5.20"}]}},
        "CNN": {"designators": ["CH25", "CH25"],
                "prices": [{"currency": "USD", "fare": "637.50",
                            "taxes": [{"code": "US", "amount": "47.81"}, {"code": "ZP", "amount": "15.60"},
                                      {"code": "XF", "amount": "13.50"}, {"code": "AY", "amount": "11.20"}]}],
                "baggage": "2PC", "validity": "flight", "endorsement": "NONREF/PENALTY APPLIES",
                "fareCalculation": "SFO UA X/DEN UA CHI 318.75/-NYC AA LAX 318.75 USD637.50END ZP SFODENJFK XF SFO4.5DEN4.5JFK4.5",
                "pfc": [{"airport": "SFO", "amount": "4.50"}, {"airport": "DEN", "amount": "4.50"}, {"airport": "JFK", "amount": "4.50"}],
                "zp": {"decPos": 2, "items": [{"city": "SFO", "amount": "5.20"}, {"city": "DEN", "amount": "5.20"}, {"city": "JFK", "amount": "5.20"}]}},
        "INF": {"designators": ["IN90", "IN90"],
                "prices": [{"currency": "USD", "fare": "85.00", "taxes": [{"code": "AY", "amount": "11.20"}]}],
                "baggage": "1PC", "validity": "flight", "endorsement": "NONREF/PENALTY APPLIES",
                "fareCalculation": "SFO UA X/DEN UA CHI 42.50/-NYC AA LAX 42.50 USD85.00END"}
      } }
  ]
})";

// The default booking with kDefaultPricing added; the section is checked first so that a bad
// section fails there rather than inside the quote.
TEST(MainQuote, DefaultBookingWithItsPricingSection) {
  TrainingState st;
  st.scenario = training::LoadScenarioFile(std::string(KF_SCENARIO_DIR) + "/default.json");
  st.scenario.pricing = nlohmann::json::parse(kDefaultPricing);
  st.today = Date{2026, 12, 12};
  EXPECT_NO_THROW(training::CheckPricingSection(st.scenario.pricing));
  const size_t before = st.scenario.fares.size();
  ASSERT_TRUE(Contains(Line(Answer(st, "FQ/CUA:USD/ET"), 0), "FQ/CUA:USD/ET"));
  // The infant now files at the section's INF price, USD85.00 with designator IN90, where the
  // as-filed quote gave it the adult USD850.00.
  EXPECT_EQ(FiledSince(st, before),
            "ADT P1.2.5 USD850.00 YLOW,YLOW,,YLOW | C05 P3 USD637.50 YLOW/CH25,YLOW/CH25,,YLOW/CH25 | "
            "INF P4 USD85.00 YLOW/IN90,YLOW/IN90,,YLOW/IN90");
  // Filed as the booking's own fare 1 is, but for the filing date.
  training::FiledFare filed = st.scenario.fares[before], own = st.scenario.fares[0];
  // Compared with the booking's fare 0: the construction, the pfc and zp list sizes, and per
  // segment its reference, connection, first valid date and baggage.
  EXPECT_EQ(filed.fareCalculation, own.fareCalculation);
  EXPECT_EQ(filed.pfc.size(), own.pfc.size());
  EXPECT_EQ(filed.zp.size(), own.zp.size());
  for (size_t i = 0; i < own.segments.size(); ++i) {
    EXPECT_EQ(filed.segments[i].segment, own.segments[i].segment);
    EXPECT_EQ(filed.segments[i].connection, own.segments[i].connection);
    EXPECT_EQ(filed.segments[i].notValidBefore, own.segments[i].notValidBefore);
    EXPECT_EQ(filed.segments[i].baggage, own.segments[i].baggage);
  }
  // The section's one solution names only UA as carrier, so plating on AA finds no fare.
  EXPECT_EQ(Line(Answer(st, "FQ/CAA:USD/ET"), 0), "NO VALID FARE FOR INPUT CRITERIA");
}

// ---------------------------------------------------------------------------------------
// The alternatives' answers at the positions the quote window reads

TEST(AlternativeAnswers, EconomyFareLinesAtTheirPositions) {
  // The modifiers booking with the alternatives pricing, where FQ.Y prices the economy solution
  // and FQ finds nothing.
  TrainingState st = StateOf(kModifiersScenario, nullptr);
  st.scenario.pricing = nlohmann::json::parse(kAlternativesPricing);
  const std::vector<std::string> lines = Answer(st, "FQ.Y/CVN:USD/ET");
  // At least the echo, one line after it, and the two fare lines at 2 and 3.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], ">FQ.Y/CVN:USD/ET");
  // A line index, then start and length as Mid takes them, then the text expected there. The tax
  // column sums each price's taxes: 10.00 + 5.00 = 15.00 for the adults, total 350.00 + 15.00 =
  // 365.00; the child's total is 262.50 + 10.00 = 272.50.
  struct Pos {
    size_t line;
    long start, length;
    std::string text;
  };
  // The first fare line is the adults', the second the child's.
  for (const Pos& p : std::vector<Pos>{{2, 1, 4, "FQM "},
                                       {2, 5, 7, "1-2    "},
                                       {2, 15, 3, "USD"},
                                       {2, 18, 12, "      350.00"},
                                       {2, 33, 8, "   15.00"},
                                       {2, 43, 15, "     365.00 ADT"},
                                       {3, 1, 4, "FQM "},
                                       {3, 5, 7, "3      "},
                                       {3, 18, 12, "      262.50"},
                                       {3, 43, 15, "     272.50 C05"}})
    EXPECT_EQ(Mid(lines[p.line], p.start, p.length), p.text) << "line " << p.line << " at " << p.start;

  // ReadSingleLineFares reads the USD fare lines back into the rows the options grid shows, one
  // per fare line.
  const FareLines fares = ReadSingleLineFares(lines, "USD");
  EXPECT_EQ(fares.count, 2);
  EXPECT_EQ(fares.bestIndex, 1);
  EXPECT_EQ(fares.shown, (std::vector<std::string>{"P1-2      350.00   15.00     365.00 ADT",
                                                   "P3        262.50   10.00     272.50 C05"}));
  // Each row is as wide as kOptionHeader so it lines up under that header.
  EXPECT_EQ(fares.shown[0].size(), kOptionHeader.size());
}

// FQBA finds the best-buy solution: MOW on segment 1, LOW on segment 2.
TEST(AlternativeAnswers, BestBuyOneLineForm) {
  TrainingState st = StateOf(kModifiersScenario);
  st.scenario.pricing = nlohmann::json::parse(kAlternativesPricing);
  const std::vector<std::string> lines = Answer(st, "FQBA++-AB/CVN:USD/ET");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Mid(lines[2], 1, 4), "FQG ");
  EXPECT_EQ(Mid(lines[2], 5, 6), "1-2   ");
  // The component bases joined with "/" sit in a ten-character field, which MOW/LOW fits.
  EXPECT_EQ(Mid(lines[2], 12, 10), "MOW/LOW   ");
  EXPECT_EQ(Mid(lines[2], 23, 3), "USD");
  EXPECT_EQ(Mid(lines[2], 27, 8), "  150.00");
  // The child's bases need eleven characters: its line takes the two-line form.
  EXPECT_EQ(Mid(lines[3], 1, 4), "FQG ");
  EXPECT_EQ(Mid(lines[3], 13, 11), "MOWCH/LOWCH");
  // On the second line of that form the currency moves to position 20, with the fare at 27 as on
  // the one-line form.
  EXPECT_EQ(Mid(lines[4], 20, 6), "USD   ");
  EXPECT_EQ(Mid(lines[4], 27, 8), "  112.50");
  // ReadPairedLineFares reads both forms within one answer, one row per fare.
  const FareLines fares = ReadPairedLineFares(lines, "USD");
  EXPECT_EQ(fares.count, 2);
  EXPECT_EQ(fares.bestIndex, 1);
  // Totals: 150.00 + 10.00 = 160.00 for the adults, 112.50 + 10.00 = 122.50 for the child.
  EXPECT_EQ(fares.shown, (std::vector<std::string>{"P1-2      150.00   10.00     160.00 ADT",
                                                   "P3        112.50   10.00     122.50 C05"}));
}

TEST(AlternativeAnswers, BestBuyTwoLineFormWhenTheBasesNeedRoom) {
  // The best-buy solution altered: its bases, ten characters each, join to 21 characters, too long
  // for the one-line field; its CNN entry is removed; and it is marked not guaranteed, with which
  // the line opens FQM where the earlier best-buy line showed FQG.
  nlohmann::json pricing = nlohmann::json::parse(kAlternativesPricing);
  pricing["solutions"][1]["components"][0]["basis"] = "MOWVNSAVER";
  pricing["solutions"][1]["components"][1]["basis"] = "LOWVNSAVER";
  pricing["solutions"][1]["fares"].erase("CNN");
  pricing["solutions"][1]["guaranteed"] = false;
  TrainingState st = StateOf(kModifiersScenario, &pricing);
  const std::vector<std::string> lines = Answer(st, "FQBB||-AB/CVN:USD/ET");
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Mid(lines[2], 1, 4), "FQM ");
  // On the two-line form nothing sits at the one-line currency position; the currency is on the
  // next line at 20.
  EXPECT_NE(Mid(lines[2], 23, 3), "USD");
  EXPECT_EQ(Mid(lines[2], 13, 21), "MOWVNSAVER/LOWVNSAVER");
  EXPECT_EQ(Mid(lines[3], 20, 6), "USD   ");
  EXPECT_EQ(Mid(lines[3], 27, 8), "  150.00");
  const FareLines fares = ReadPairedLineFares(lines, "USD");
  EXPECT_EQ(fares.count, 2);  // the child pays the adult fare
  EXPECT_EQ(fares.shown, (std::vector<std::string>{"P1-2      150.00   10.00     160.00 ADT",
                                                   "P3        150.00   10.00     160.00 C05"}));
}

// The fare construction of a fare line: its components read back, then matched to the
// itinerary and filed.
TEST(FareConstruction, ComponentsReadBackAndFiledAgain) {
  TrainingState st = StateOf(kModifiersScenario);
  st.scenario.pricing = nlohmann::json::parse(kAlternativesPricing);
  std::vector<std::string> stored = Answer(st, "FQBA++-AB/CVN:USD/ET");
  const std::vector<std::string> construction = Answer(st, "FQN2");
  EXPECT_EQ(Line(construction, 0), ">FQN2");
  // The construction is appended to the stored quote lines, so ReadFareComponents reads both
  // answers as one list.
  stored.insert(stored.end(), construction.begin(), construction.end());
  const std::vector<std::string> components = ReadFareComponents(stored);
  // Each component reads as origin, destination and the child's basis, padded to 22 characters.
  EXPECT_EQ(components, (std::vector<std::string>{PadRight("HAN DAD MOWCH", 22), PadRight("DAD SGN LOWCH", 22)}));

  // Two rows shaped like the itinerary lines of flights 123 and 456.
  const std::vector<QuoteSegmentRow> rows{{"VN  123 Y 05MAR27  HAN  DAD", true, false, 1},
                                          {"VN  456 Y 06MAR27  DAD  SGN", true, false, 2}};
  const SegmentText text = BuildSegmentText(rows, components);
  // Each component's basis lands on the segment whose cities it names, HAN DAD on 1 and DAD SGN on
  // 2, the two joined with ".".
  EXPECT_EQ(text.text, "S1@MOWCH.2@LOWCH");
  // The filing entry from that text, with the same carrier and currency modifiers as the quote and
  // the second argument empty.
  const std::string filing = FilingEntry(text.text, "", "CVN:USD/ET");
  const std::vector<std::string> answer = Answer(st, filing);
  // No line of the filing answer may hold the refusal, whatever line it would sit on.
  for (const auto& l : answer) EXPECT_FALSE(Contains(l, "UNABLE TO FILE")) << l;
  // A child's bases identify the option too; every passenger type files its own fare.
  EXPECT_EQ(FiledSince(st, 0), "ADT P1.2 USD150.00 MOW,LOW | C05 P3 USD112.50 MOWCH,LOWCH");
}

TEST(FareConstruction, ComponentLinesAtTheirPositions) {
  TrainingState st = StateOf(kModifiersScenario);
  st.scenario.pricing = nlohmann::json::parse(kAlternativesPricing);
  // A quote is displayed first, since FQN answers only after one.
  Answer(st, "FQ.Y/CVN:USD/ET");
  const std::vector<std::string> lines = Answer(st, "FQN1");
  size_t header = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (Contains(lines[i], kComponentHeader)) header = i;
  ASSERT_GT(header, 0u);
  // The economy solution has one component, so exactly one line follows the header.
  ASSERT_EQ(lines.size(), header + 2);
  const std::string& c = lines[header + 1];
  // The component line opens with its number, 1, in its first six characters.
  EXPECT_EQ(Val(Left(c, 6)), Decimal(1));
  EXPECT_EQ(Mid(c, 10, 9), "HAN SGN Y");
  // "HAN SGN Y" is nine characters, so the run of six blanks starts at the tenth character of the
  // rest of the line.
  EXPECT_EQ(InStr(Mid(c, 10), "      "), 10);  // the six blanks right after the basis
  // No line between the header and the components reads as a number.
  for (size_t i = 1; i < header; ++i) EXPECT_EQ(Val(Left(lines[i], 6)), Decimal(0)) << lines[i];
}

// The last quote is kept in the state: FQN1 before any quote answers NO FARE QUOTE DISPLAYED, and
// after the main quote's two fare lines, adult and child, line numbers 3 and 0 are refused.
TEST(FareConstruction, WithoutAQuoteOrWithABadNumber) {
  TrainingState st = StateOf(kModifiersScenario);
  EXPECT_EQ(Line(Answer(st, "FQN1"), 0), "NO FARE QUOTE DISPLAYED");
  Answer(st, "FQ/CVN:USD/ET");
  EXPECT_EQ(Line(Answer(st, "FQN3"), 0), "CHECK FARE LINE NUMBER");
  EXPECT_EQ(Line(Answer(st, "FQN0"), 0), "CHECK FARE LINE NUMBER");
  // FQN2's second line names passenger 3 and its type C05.
  EXPECT_EQ(Line(Answer(st, "FQN2"), 1), "PSGR 3 - C05");
}

// ---------------------------------------------------------------------------------------
// Filing entries

struct FilingCase {
  // Whether a fare must be filed; it decides whether text is compared with the refusal or with the
  // filed fares.
  std::string entry;
  bool filed;
  std::string text;  // the first line holding UNABLE TO FILE, or the fares filed
};
// Each case runs on its own state with the alternatives pricing.
class Filing : public ::testing::TestWithParam<FilingCase> {};

TEST_P(Filing, FilesTheOptionWhoseBasesItNames) {
  const FilingCase& c = GetParam();
  TrainingState st = StateOf(kModifiersScenario);
  st.scenario.pricing = nlohmann::json::parse(kAlternativesPricing);
  const std::vector<std::string> lines = Answer(st, c.entry);
  // Only the first UNABLE TO FILE line is kept, so a case names the reason the answer gives first.
  std::string unable;
  for (const auto& l : lines)
    if (unable.empty() && Contains(l, "UNABLE TO FILE")) unable = l;
  if (c.filed) {
    EXPECT_EQ(unable, "");
    EXPECT_EQ(FiledSince(st, 0), c.text);
  } else {
    EXPECT_EQ(unable, c.text);
    // A refused filing adds no fare at all, not even for one passenger type.
    EXPECT_TRUE(st.scenario.fares.empty());
  }
}

// S1-2@Y puts Y on both segments and files the economy option for all; /P1 files the best-buy
// option for passenger 1 alone. MOW on 1 with Y on 2 mixes two options and matches neither, S1
// alone leaves segment 2 without a basis, segment 3 is not booked, and an empty field or a range
// with no start is refused as segment numbers.
INSTANTIATE_TEST_SUITE_P(
    Cases, Filing,
    ::testing::Values(FilingCase{"FQ/S1-2@Y/CVN:USD/ET", true, "ADT P1.2 USD350.00 Y,Y | C05 P3 USD262.50 YCH,YCH"},
                      FilingCase{"FQ/S1@MOW.2@LOW/P1/CVN:USD/ET", true, "ADT P1 USD150.00 MOW,LOW"},
                      // Found by its bases whatever quote form found it; the currency counts.
                      FilingCase{"FQ/S1@MOW.2@LOW/CVN:EUR/ET", false, "UNABLE TO FILE - NO FARE FOR FARE BASIS"},
                      FilingCase{"FQ/S1@MOW.2@Y/CVN:USD/ET", false, "UNABLE TO FILE - NO FARE FOR FARE BASIS"},
                      FilingCase{"FQ/S1@MOW/CVN:USD/ET", false, "UNABLE TO FILE - NO FARE FOR FARE BASIS"},
                      FilingCase{"FQ/S1.3@MOW/CVN:USD/ET", false, "UNABLE TO FILE - INVALID SEGMENT NUMBER"},
                      FilingCase{"FQ//CVN:USD/ET", false, "UNABLE TO FILE - CHECK SEGMENT NUMBERS"},
                      FilingCase{"FQ/S-2@Y/CVN:USD/ET", false, "UNABLE TO FILE - CHECK SEGMENT NUMBERS"}));

TEST(FilingRefused, UnableToFileFlagRefusesEveryFiling) {
  TrainingState st = StateOf(kModifiersScenario);
  st.scenario.pricing = nlohmann::json::parse(kAlternativesPricing);
  st.scenario.refuse.unableToFile = true;
  EXPECT_EQ(Line(Answer(st, "FQ/S1-2@Y/CVN:USD/ET"), 0), "UNABLE TO FILE");
  EXPECT_TRUE(st.scenario.fares.empty());
}

// At most a hundred filed fares: with 99 present, the main quote would file two, adults and child,
// so it is refused whole and the count stays 99; restricted to passenger 1 it files one fare and
// reaches 100.
TEST(FilingLimit, AtMostOneHundredFiledFares) {
  TrainingState st = StateOf(kModifiersScenario);
  for (int i = 0; i < 99; ++i) {
    // Value-initialised fares with only a number set; the checks below look only at how many there
    // are.
    training::FiledFare f = {};
    f.number = i + 1;
    st.scenario.fares.push_back(f);
  }
  EXPECT_EQ(Line(Answer(st, "FQ/CVN:USD/ET"), 0), "UNABLE TO FILE - MAXIMUM FILED FARES");
  EXPECT_EQ(st.scenario.fares.size(), 99u);
  EXPECT_TRUE(Contains(Line(Answer(st, "FQ/P1/CVN:USD/ET"), 0), "FQ/P1/CVN:USD/ET"));
  EXPECT_EQ(st.scenario.fares.size(), 100u);
}

// A solution's answer lines stand as its whole answer, and noFare sets the text for a quote form
// no solution prices: the alternatives pricing has no FQ solution, so FQ answers NEED FARE BASIS
// rather than NO VALID FARE FOR INPUT CRITERIA.
TEST(ScenarioAnswers, SolutionAnswerAndNoFareLines) {
  nlohmann::json pricing = nlohmann::json::parse(kAlternativesPricing);
  pricing["solutions"][0]["answer"] = {"UNABLE TO PRICE - CHECK ITINERARY"};
  pricing["noFare"] = {{"FQ", "NEED FARE BASIS"}};
  TrainingState st = StateOf(kModifiersScenario, &pricing);
  EXPECT_EQ(Answer(st, "FQ.Y/CVN:USD/ET"), (std::vector<std::string>{"UNABLE TO PRICE - CHECK ITINERARY"}));
  EXPECT_EQ(Answer(st, "FQ/CVN:USD/ET"), (std::vector<std::string>{"NEED FARE BASIS"}));
}

// ---------------------------------------------------------------------------------------
// The pricing section's check

struct SectionCase {
  // The pricing section as JSON text.
  std::string json;
  // The exact text the check must throw.
  std::string message;
};
class PricingSection : public ::testing::TestWithParam<SectionCase> {};

// The check must throw a runtime_error whose text names the field by its path; if it accepts the
// section the test fails.
TEST_P(PricingSection, NamesTheField) {
  try {
    training::CheckPricingSection(nlohmann::json::parse(GetParam().json));
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().message);
  }
}

// Paths give array indexes and object keys, as in pricing.solutions[0].fares.ADT.prices[0].fare,
// and the amount message quotes the value it refused, "12,50".
INSTANTIATE_TEST_SUITE_P(
    Cases, PricingSection,
    ::testing::Values(
        SectionCase{R"([])", "pricing must be an object"},
        SectionCase{R"({"localCurrency": "DONG"})", "pricing.localCurrency must be a three-letter currency code"},
        SectionCase{R"({"solutions": [{"fares": {}}]})", "pricing.solutions[0].components is missing"},
        SectionCase{R"({"solutions": [{"quotes": ["FQX"], "components": [], "fares": {}}]})",
                    "pricing.solutions[0].quotes[0] must be \"FQ\", \"FQ.Y\", \"FQBA\" or \"FQBB\""},
        SectionCase{
            R"({"solutions": [{"components": [{"segments": [1], "basis": "Y/B"}], "fares": {}}]})",
            "pricing.solutions[0].components[0].basis must be a fare basis without blanks, \".\", \"/\" or \"@\""},
        SectionCase{R"({"solutions": [{"components": [{"segments": [1], "basis": "Y"}], "fares": {"ADT": {}}}]})",
                    "pricing.solutions[0].fares.ADT.prices is missing"},
        SectionCase{R"({"solutions": [{"components": [{"segments": [1], "basis": "Y"}],
                        "fares": {"ADT": {"prices": [{"currency": "USD", "fare": "12,50"}]}}}]})",
                    "pricing.solutions[0].fares.ADT.prices[0].fare must be an amount such as \"12.50\" (\"12,50\")"},
        SectionCase{R"({"solutions": [{"components": [{"segments": [1], "basis": "Y"}],
                        "fares": {"ADT": {"bases": ["A", "B"], "prices": [{"currency": "USD", "fare": "1"}]}}}]})",
                    "pricing.solutions[0].fares.ADT.bases must hold one basis per component"}));

// An empty object passes, so a section may hold no solutions; the modifiers scenario's section is
// taken from inside the scenario text.
TEST(PricingSectionOk, TheTestScenariosAreAccepted) {
  EXPECT_NO_THROW(training::CheckPricingSection(nlohmann::json::parse(kAlternativesPricing)));
  EXPECT_NO_THROW(training::CheckPricingSection(nlohmann::json::parse(kModifiersScenario)["pricing"]));
  EXPECT_NO_THROW(training::CheckPricingSection(nlohmann::json::object()));
}

// ---------------------------------------------------------------------------------------
// The quote window working against the training host

class StubFF : public Form {
 public:
  // A bare form registered as FrmFF, so the quote window can open the fare mask and the desktop
  // records SHOW FrmFF without the real modify-fare window.
  explicit StubFF(Context& ctx) : Form(ctx, "FrmFF", "Kelm Fare Modify") {}
};

// Runs the real quote window on a training host loaded from a scenario file; desktop.answers gives
// the replies to its message boxes and the transcript records each entry sent.
class QuoteWindow : public ::testing::Test {
 protected:
  // Opens the quote window on a training host holding this scenario (a file's text).
  void Open(const std::string& scenario) {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // OpenTraining reads it.
    std::ofstream(harness_.folder.File("scenario.json")) << scenario;
    test::HarnessOptions o;
    // The clock stands at 1 March 2027, 09:00, the same day StateOf uses.
    o.now = DateTime{Date{2027, 3, 1}, 9, 0, 0};
    o.dateOrder = DateOrder::MonthFirst;
    o.usesSpecialCharacters = "0";
    Context& ctx = harness_.OpenTraining(harness_.folder.File("scenario.json"), o);
    // Both forms are registered before the window is fetched and shown; the factories hold ctx by
    // reference.
    ctx.forms.Register("frmquote", [&ctx] { return std::make_unique<FrmQuote>(ctx); });
    ctx.forms.Register("FrmFF", [&ctx] { return std::make_unique<StubFF>(ctx); });
    // The cast holds because the factory registered under frmquote makes a FrmQuote.
    form = static_cast<FrmQuote*>(ctx.forms.Get("frmquote"));
    ctx.forms.Show("frmquote");
  }
  void Quote() {
    // Clicks Quote as a user would, through the form's Fire.
    form->Fire([this] { form->CmdQuote.onClick(); });
  }
  void Choose(int col) {
    // Presses the button in row 1 of option column col; row 1 of columns 4 and 5 holds the filing
    // entries of options 1 and 2.
    form->Fire([this, col] { form->faropt.grid.AgentPressButton(col, 1); });
  }
  // Transcript lines starting "> " are the entries sent to the host; the prefix is cut off.
  std::vector<std::string> Entries() const {
    std::vector<std::string> e;
    for (const std::string& l : transcript_.lines)
      if (StartsWith(l, "> ")) e.push_back(l.substr(2));
    return e;
  }
  // Reads an option column from row 3 down, skipping empty cells: fare rows first, then component
  // rows.
  std::vector<std::string> Column(int col) {
    std::vector<std::string> out;
    Sheet& s = form->faropt.grid.S();
    for (int r = 3; r <= s.MaxRows(); ++r)
      if (!s.Text(col, r).empty()) out.push_back(s.Text(col, r));
    return out;
  }
  // Each message box shown, as "title | text", in the order shown.
  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (const auto& b : desktop.boxes) out.push_back(b.title + " | " + b.text);
    return out;
  }
  // The host's live state, which the window's entries change.
  training::TrainingState& State() { return harness_.training().State(); }
  // A display as the modify-fare window reads it.
  std::vector<std::string> HostDisplay(const std::string& entry) {
    // A fresh terminal on the same host reads a display apart from the quote window.
    auto terminal = harness_.training().CreateTerminal();
    return ReadResponseLines(*terminal, entry);
  }

  test::WindowHarness harness_;
  // Declared after harness_, so the reference binds to a member already constructed; transcript_
  // relies on the same order.
  test::FakeDesktop& desktop = harness_.desktop;
  FrmQuote* form = nullptr;

 private:
  const test::TranscriptLines& transcript_ = harness_.sent;
};

// The main quote prices directly: one entry, a success box, and with Yes the fare mask form shown.
TEST_F(QuoteWindow, PricedMainQuoteOffersTheFareMaskOfTheFiledFares) {
  Open(kModifiersScenario);
  desktop.answers = {vbYes};
  Quote();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FQ/CVN:USD/ET"}));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Kelm fare | Fare quote sucessfully. Do you want to view fare mask"}));
  EXPECT_EQ(desktop.events.back(), "SHOW FrmFF");
  EXPECT_EQ(FiledSince(State(), 0), "ADT P1.2 USD120.00 YOW,YOW | C05 P3 USD90.00 YOWCH/CH25,YOWCH/CH25");
}

// The fare basis box puts @BOW into the entry; No declines the fare mask, yet the fares are filed
// all the same.
TEST_F(QuoteWindow, ForcedFareBasisPricesWithTheWarning) {
  Open(kQuoteOptionsScenario);
  form->TxtFB.SetText("BOW");
  desktop.answers = {vbNo};
  Quote();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FQ@BOW/CVN:USD/ET"}));
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{
                "Warning | Farebasis code modified fare and will not be GUARANTEED. Continue with fare mask"}));
  EXPECT_EQ(FiledSince(State(), 0), "ADT P1.2 USD80.00 BOW,BOW | C05 P3 USD80.00 BOW,BOW");
}

// The window's carrier field follows the booking, CUA here and CVN for the VN scenarios; the
// default booking's quote adds three fares: adults, child and infant.
TEST_F(QuoteWindow, DefaultBookingQuotesAsFiled) {
  std::ifstream in(std::string(KF_SCENARIO_DIR) + "/default.json");
  Open(std::string(std::istreambuf_iterator<char>(in), {}));
  const size_t before = State().scenario.fares.size();
  desktop.answers = {vbNo};
  Quote();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FQ/CUA:USD/ET"}));
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Kelm fare | Fare quote sucessfully. Do you want to view fare mask"}));
  EXPECT_EQ(State().scenario.fares.size(), before + 3);
}

// The main quote finds no valid fare, so the window tries FQ.Y, FQBA and FQBB in turn, each
// followed by FQN1 for its construction, and fills one column per option.
TEST_F(QuoteWindow, NoValidFareGivesTwoOptionsTheDuplicateHidden) {
  Open(kQuoteOptionsScenario);
  Quote();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"FQ/CVN:USD/ET", "FQ.Y/CVN:USD/ET", "FQN1", "FQBA++-AB/CVN:USD/ET",
                                                 "FQN1", "FQBB++-AB/CVN:USD/ET", "FQN1"}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{});
  Sheet& s = form->faropt.grid.S();
  EXPECT_FALSE(s.ColHidden(1));
  EXPECT_FALSE(s.ColHidden(2));
  EXPECT_TRUE(s.ColHidden(3));  // the same filing entry as option 2
  EXPECT_EQ(Column(1),
            (std::vector<std::string>{"P1-2      350.00   15.00     365.00 ADT",
                                      "P3        262.50   10.00     272.50 C05", PadRight("HAN SGN Y", 22)}));
  EXPECT_EQ(Column(2), (std::vector<std::string>{"P1-2      150.00   10.00     160.00 ADT",
                                                 "P3        112.50   10.00     122.50 C05", PadRight("HAN DAD MOW", 22),
                                                 PadRight("DAD SGN LOW", 22)}));
  // Each option's filing entry is built from its component bases: Y on segments 1 to 2, MOW on 1
  // and LOW on 2.
  EXPECT_EQ(s.Text(4, 1), "FQ/S1-2@Y/CVN:USD/ET");
  EXPECT_EQ(s.Text(5, 1), "FQ/S1@MOW.2@LOW/CVN:USD/ET");
  EXPECT_TRUE(State().scenario.fares.empty());  // quoting the options files nothing

  desktop.answers = {vbYes};
  // Choosing option 2 sends its filing entry; with Yes the window hides itself once the fares are
  // filed.
  Choose(2);
  EXPECT_EQ(Entries().back(), "FQ/S1@MOW.2@LOW/CVN:USD/ET");
  EXPECT_EQ(desktop.events.back(), "HIDE frmquote");
  EXPECT_EQ(FiledSince(State(), 0), "ADT P1.2 USD150.00 MOW,LOW | C05 P3 USD112.50 MOWCH,LOWCH");
  // The modify-fare window's displays show the filed option.
  const std::vector<std::string> list = HostDisplay("*FF");
  // Two lines start with FQ, one per filed fare: adults and child.
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const std::string& l) { return StartsWith(l, "FQ"); }), 2);
  // *FB2 shows filed fare 2, the child's, with its basis and fare.
  const std::string display = Join(HostDisplay("*FB2"), "\n");
  EXPECT_TRUE(Contains(display, "MOWCH")) << display;
  EXPECT_TRUE(Contains(display, "112.50")) << display;
}

// Each quote resets the options grid to its own options: after a quote that prices
// directly, the columns of an earlier quote's options are hidden and their buttons inert.
TEST_F(QuoteWindow, OptionsGridShowsOnlyTheCurrentQuotesOptions) {
  // Before any quote all three option columns are hidden.
  Open(kQuoteOptionsScenario);
  Sheet& s = form->faropt.grid.S();
  EXPECT_TRUE(s.ColHidden(1) && s.ColHidden(2) && s.ColHidden(3));  // before any quote
  Quote();
  EXPECT_FALSE(s.ColHidden(1));
  EXPECT_FALSE(s.ColHidden(2));
  EXPECT_TRUE(s.ColHidden(3));
  // Each shown option column is 52.5 wide.
  EXPECT_DOUBLE_EQ(s.ColWidth(1), 52.5);
  EXPECT_DOUBLE_EQ(s.ColWidth(2), 52.5);

  form->TxtFB.SetText("BOW");
  desktop.answers = {vbNo};
  Quote();
  EXPECT_TRUE(s.ColHidden(1) && s.ColHidden(2) && s.ColHidden(3));
  // The BOW quote prices directly and leaves only the two rows above the options, so no option row
  // remains.
  EXPECT_EQ(s.MaxRows(), 2);
  const size_t sent = Entries().size();
  const size_t boxes = desktop.boxes.size();
  // Pressing every option button afterwards sends no entry and shows no box.
  for (int col = 1; col <= 3; ++col) Choose(col);
  EXPECT_EQ(Entries().size(), sent);  // nothing filed
  EXPECT_EQ(desktop.boxes.size(), boxes);
}

// Choosing option 1 asks to go on with a fare that is not guaranteed; after Yes the host refuses
// the filing, the window shows UNABLE TO FILE and stays open, and no fare is filed.
TEST_F(QuoteWindow, UnableToFileLeavesTheQuoteWindowOpen) {
  Open(UnableToFileScenario());
  Quote();
  desktop.answers = {vbYes};
  Choose(1);
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{"Warning | Fare quoted with this option will not be GUARANTEED. Continue",
                                      "Kelm fare | UNABLE TO FILE"}));
  EXPECT_TRUE(form->visible);
  EXPECT_TRUE(State().scenario.fares.empty());
}

}  // namespace
}  // namespace kf
