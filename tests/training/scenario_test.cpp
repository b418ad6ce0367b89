// Scenario files: the bundled samples load, the built-in default is the shipped file, the
// state-file form reads back to the same booking, and broken files are refused with a
// message naming the file and the field.
#include "training/scenario.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/number.h"
#include "training_support.h"

namespace kf::training {
namespace {

using nlohmann::json;

// The eight bundled samples covered by the round-trip test. Each is found through
// test::ScenarioPath, and its stem must become the scenario's name, so a sample left out of this
// list is not checked.
const char* const kSamples[] = {"default.json", "single.json",    "shared.json",  "voidrefund.json",
                                "allused.json", "nobooking.json", "nofares.json", "refusals.json"};

// Reads the whole file in binary mode, so the byte comparison with DefaultScenarioJson sees line
// endings exactly as stored. A missing file gives an empty string rather than an error, and the
// comparison then fails.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The round trip compares JSON with JSON, not Scenario with Scenario. The first ScenarioToJson
// fixes the written form, so any field that ScenarioFromJson drops or ScenarioToJson adds shows up
// as a difference in the second dump.
TEST(ScenarioSamples, EverySampleLoadsAndSurvivesTheStateFileForm) {
  for (const char* name : kSamples) {
    SCOPED_TRACE(name);
    // The loaded scenario's name must be the file's stem: "voidrefund.json" gives "voidrefund".
    Scenario s = LoadScenarioFile(test::ScenarioPath(name));
    EXPECT_EQ(s.name, std::filesystem::path(name).stem().string());
    json once = ScenarioToJson(s);
    // The second argument is the bare file name, the label that starts any error message.
    Scenario again = ScenarioFromJson(once, name);
    EXPECT_EQ(ScenarioToJson(again), once);
  }
}

// Equality is byte for byte, so the built-in text and the shipped default.json must change
// together, whitespace included.
TEST(ScenarioSamples, BuiltInDefaultIsTheShippedFile) {
  EXPECT_EQ(DefaultScenarioJson(), ReadFile(test::ScenarioPath("default.json")));
}

// Checks the facts about default.json that the three windows rely on, so editing the sample must
// keep these counts.
TEST(ScenarioSamples, DefaultHoldsWhatTheThreeWindowsNeed) {
  Scenario s = LoadScenarioFile(test::ScenarioPath("default.json"));
  // ASSERT rather than EXPECT, because the next lines reach passengers 3 and 4. Passenger numbers
  // start at 1.
  ASSERT_EQ(s.PassengerCount(), 5);
  EXPECT_EQ(s.PassengerName(3), "TRAN/MINH KHOA MSTR");
  EXPECT_EQ(s.PassengerNameType(4), "I");
  ASSERT_EQ(s.nameRemarks.size(), 1u);
  EXPECT_EQ(s.nameRemarks[0].text, "P-C05");
  // A bool and a comparison result add as 0 or 1, so this loop counts the flown segments and the
  // ARNK segments.
  int flown = 0, arnk = 0;
  for (const auto& g : s.segments) {
    flown += g.flown;
    arnk += g.kind == SegmentKind::Arnk;
    // Dates are yyyymmdd text, so a plain string comparison orders them like dates. Segments with
    // no date, such as the ARNK, are skipped.
    if (!g.flown && !g.date.empty()) {
      EXPECT_GE(g.date, "20270101") << "segment " << g.number;
    }
  }
  EXPECT_EQ(flown, 1);
  EXPECT_EQ(arnk, 1);
  // Three unticketed fares: two for one passenger each with an open e-ticket (the exchange),
  // and one shared by two passengers (the modify window's APPLY TO).
  ASSERT_EQ(s.fares.size(), 3u);
  // Fare 3 is the shared one, held by passengers 2 and 5.
  EXPECT_EQ(s.fares[2].passengers, (std::vector<int>{2, 5}));
  for (const auto& f : s.fares) {
    EXPECT_FALSE(f.Ticketed());
    // The shared fare has two passengers, so the one-passenger and open-ticket checks skip it.
    if (f.number == 3) continue;
    ASSERT_EQ(f.passengers.size(), 1u);
    // A passenger has an open e-ticket when any coupon of a ticket that is neither voided nor
    // refunded has status OPEN.
    bool open = false;
    for (const auto& t : s.tickets)
      if (t.passenger == f.passengers[0] && !t.voided && !t.refunded)
        for (const auto& c : t.coupons) open = open || c.status == "OPEN";
    EXPECT_TRUE(open) << "fare " << f.number;
    // The XF tax equals the PFC total and the ZP tax the breakdown total.
    Decimal xf, zp, pfc, breakdown;
    // Amounts are parsed to Decimal and summed, so the check holds however the items split the
    // total.
    for (const auto& t : f.taxes) {
      if (t.code == "XF") xf = Decimal::Parse(t.amount);
      if (t.code == "ZP") zp = Decimal::Parse(t.amount);
    }
    for (const auto& p : f.pfc) pfc += Decimal::Parse(p.amount);
    for (const auto& z : f.zp) breakdown += Decimal::Parse(z.amount);
    EXPECT_EQ(xf, pfc);
    EXPECT_EQ(zp, breakdown);
  }
}

// A small valid booking that each broken case spoils in one place.
json ValidBooking() {
  // The broken cases reach into this text by JSON pointer, so positions matter: segments[1] is the
  // ARNK and segments[2] the ORD–SFO flight. It has one passenger, one fare and one ticket, which
  // is why passenger 2 or 9 and segment 7 name nothing.
  return json::parse(R"({
    "recordLocator": "ABC123", "owningPcc": "7SG1",
    "names": [ { "lastName": "DOE", "firstNames": ["JOHN MR"] } ],
    "segments": [
      { "number": 1, "kind": "air", "carrier": "UA", "flight": "1", "date": "20270101", "board": "SFO", "off": "DEN", "class": "Y" },
      { "number": 2, "kind": "arnk" },
      { "number": 3, "kind": "air", "carrier": "UA", "flight": "2", "date": "20270102", "board": "ORD", "off": "SFO", "class": "Y" }
    ],
    "fares": [ { "number": 1, "passengers": [1], "segments": [ { "segment": 1, "fareBasis": "Y" } ],
                 "base": { "currency": "USD", "amount": "100.00" },
                 "zp": { "decPos": 2, "items": [ { "city": "SFO", "amount": "5.20" } ] } } ],
    "tickets": [ { "number": "0160000000001", "passenger": 1,
                   "coupons": [ { "status": "OPEN", "board": "SFO", "off": "DEN", "carrier": "UA" } ],
                   "base": { "currency": "USD", "amount": "90.00" } } ]
  })");
}

// One table row: the member to spoil and the exact message the loader must give.
struct BrokenCase {
  const char* what;
  const char* pointer;  // JSON pointer of the member to change
  const char* value;    // new value as JSON text; nullptr removes the member
  const char* message;  // expected message (after "bad.json: ")
};

// Each BrokenCase runs as its own test, named by its position in the table.
class BrokenScenario : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenScenario, IsRefusedNamingFileAndField) {
  const BrokenCase& c = GetParam();
  json j = ValidBooking();
  // Setting through the pointer also creates members that the valid booking lacks, such as
  // "/segments/0/flown", "/refuse" or "/answerDelayMs".
  json::json_pointer ptr(c.pointer);
  // Removal goes through the parent. For "/segments/2/board" the parent is "/segments/2" and
  // back() is "board".
  if (c.value)
    j[ptr] = json::parse(c.value);
  else
    j[ptr.parent_pointer()].erase(ptr.back());
  // One folder per process id, so test processes running at the same time do not overwrite each
  // other's bad.json.
  auto dir = std::filesystem::temp_directory_path() / ("kf_training_broken_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  // The file is always bad.json, because content errors name the file without its folder and every
  // expected message starts with "bad.json: ".
  std::string path = (dir / "bad.json").string();
  // The temporary stream is flushed and closed at the end of this statement, before
  // LoadScenarioFile opens the file.
  std::ofstream(path) << j.dump(2);
  try {
    LoadScenarioFile(path);
    FAIL() << "accepted: " << c.what;
  } catch (const std::runtime_error& e) {
    // The whole message is compared, so any change of wording in the loader must be repeated in
    // the table.
    EXPECT_EQ(std::string(e.what()), std::string("bad.json: ") + c.message) << c.what;
  }
}

// The cases cover missing members, wrong JSON types, bad formats quoting the offending value,
// references to unknown passengers or segments, display widths and ranges. 5000000000 fails the
// whole-number range before the 0 to 60000 check.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenScenario,
    ::testing::Values(
        BrokenCase{"no record locator", "/recordLocator", nullptr, "recordLocator is missing"},
        BrokenCase{"segment without board point", "/segments/2/board", nullptr, "segments[2].board is missing"},
        BrokenCase{"segments not a list", "/segments", R"("x")", "segments must be a list"},
        BrokenCase{"flight number as a number", "/segments/0/flight", "1", "segments[0].flight must be a text"},
        BrokenCase{"unknown segment kind", "/segments/0/kind", R"("bus")",
                   "segments[0].kind must be \"air\", \"open\" or \"arnk\" (\"bus\")"},
        BrokenCase{"date with dashes", "/segments/0/date", R"("2027-01-01")",
                   "segments[0].date must be a date written yyyymmdd (\"2027-01-01\")"},
        BrokenCase{"repeated segment number", "/segments/2/number", "1", "segments[2].number repeats segment 1"},
        BrokenCase{"first names not a list", "/names/0/firstNames", R"("JOHN")", "names[0].firstNames must be a list"},
        BrokenCase{"flown not a flag", "/segments/0/flown", R"("Y")", "segments[0].flown must be true or false"},
        BrokenCase{"fares out of order", "/fares/0/number", "2",
                   "fares[0].number must be 1 (filed fares are numbered 1, 2, ... in order)"},
        BrokenCase{"fare of an unknown passenger", "/fares/0/passengers/0", "9",
                   "fares[0].passengers[0] names no passenger of the booking"},
        BrokenCase{"fare on an unknown segment", "/fares/0/segments/0/segment", "7",
                   "fares[0].segments[0].segment names no segment of the booking"},
        BrokenCase{"fare without base", "/fares/0/base", nullptr, "fares[0].base is missing"},
        BrokenCase{"amount with a comma", "/fares/0/base/amount", R"("100,00")",
                   "fares[0].base.amount must be an amount such as \"12.50\" (\"100,00\")"},
        BrokenCase{"amount as a number", "/fares/0/base/amount", "100",
                   "fares[0].base.amount must be a text such as \"12.50\""},
        BrokenCase{"ZP amount finer than its decimals", "/fares/0/zp/items/0/amount", R"("5.205")",
                   "fares[0].zp.items[0].amount has more decimals than decPos allows"},
        BrokenCase{"short ticket number", "/tickets/0/number", R"("016000000001")",
                   "tickets[0].number must be 13 digits (\"016000000001\")"},
        BrokenCase{"coupon without status", "/tickets/0/coupons/0/status", nullptr,
                   "tickets[0].coupons[0].status is missing"},
        BrokenCase{"ticket of an unknown passenger", "/tickets/0/passenger", "2",
                   "tickets[0].passenger names no passenger of the booking"},
        BrokenCase{"fare amount wider than the display", "/fares/0/base/amount", R"("123456789")",
                   "fares[0].base.amount must fit in 8 characters"},
        BrokenCase{"baggage wider than the display", "/fares/0/segments/0/baggage", R"("20KG")",
                   "fares[0].segments[0].baggage must fit in 3 characters"},
        BrokenCase{"refuse not an object", "/refuse", "[]", "refuse must be an object"},
        BrokenCase{"an answer delay over a minute", "/answerDelayMs", "60001",
                   "answerDelayMs must be from 0 to 60000 milliseconds"},
        BrokenCase{"a number beyond a whole number's range", "/answerDelayMs", "5000000000",
                   "answerDelayMs must be a whole number from -2147483648 to 2147483647"},
        BrokenCase{"a refused entry's answer without an error word", "/refuse",
                   R"({"entries": [{"entry": "QEM/", "answer": "QUEUED"}]})",
                   "refuse.entries[0].answer holds none of the host's error words (INVALID, CHECK FORMAT, ...)"},
        BrokenCase{"a refused entry without its beginning", "/refuse",
                   R"({"entries": [{"entry": "", "answer": "CHECK FORMAT"}]})",
                   "refuse.entries[0].entry must not be empty"},
        BrokenCase{"pricing not an object", "/pricing", "1", "pricing must be an object"}));

TEST(BrokenScenarioFile, MissingMalformedAndWrongTypeFilesAreRefused) {
  auto dir = std::filesystem::temp_directory_path() / ("kf_training_broken_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string missing = (dir / "absent.json").string();
  // Removing the file first makes sure it is absent, even if an earlier run left one.
  std::filesystem::remove(missing);
  try {
    LoadScenarioFile(missing);
    FAIL();
  } catch (const std::runtime_error& e) {
    // A file that cannot be read is named by the full path given, followed by the system's reason.
    // Content errors, by contrast, give only the file name.
    EXPECT_EQ(std::string(e.what()), missing + ": the scenario file cannot be read: No such file or directory");
  }
  // Only the start of each message is checked, so whatever the loader adds after the prefix does
  // not matter. An empty file counts as invalid JSON.
  struct {
    const char* text;
    const char* start;
  } cases[] = {{"{ \"recordLocator\": ", "bad.json: not valid JSON"},
               {"[1, 2]", "bad.json: the scenario must be a JSON object"},
               {"", "bad.json: not valid JSON"}};
  for (const auto& c : cases) {
    std::string path = (dir / "bad.json").string();
    std::ofstream(path) << c.text;
    try {
      LoadScenarioFile(path);
      FAIL() << c.text;
    } catch (const std::runtime_error& e) {
      // rfind(prefix, 0) returns 0 exactly when the message starts with the prefix.
      EXPECT_EQ(std::string(e.what()).rfind(c.start, 0), 0u) << e.what();
    }
  }
}

// The host constructor loads the scenario named in scenarioPath and lets the loader's message
// through unchanged.
TEST(BrokenScenarioFile, HostRefusesToStartOnABrokenScenario) {
  auto dir = std::filesystem::temp_directory_path() / ("kf_training_broken_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / "half.json").string();
  json j = ValidBooking();
  // Removes the fare's segment reference, the same field path the expected message names.
  j["fares"][0]["segments"][0].erase("segment");
  std::ofstream(path) << j.dump();
  TrainingOptions o;
  o.scenarioPath = path;
  try {
    TrainingHost host(o);
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "half.json: fares[0].segments[0].segment is missing");
  }
}

// Inside Scenario, text is held in the host code page, and ScenarioToJson converts it back, so the
// JSON round trip returns the original UTF-8 bytes.
TEST(ScenarioText, NonAsciiTextIsKeptInTheHostCodePage) {
  json j = ValidBooking();
  j["names"][0]["lastName"] = "M\xC3\x9CLLER";  // MÜLLER in UTF-8
  Scenario s = ScenarioFromJson(j, "x.json");
  // PassengerName joins the last name and the first names with a slash.
  EXPECT_EQ(s.PassengerName(1), "M\xDCLLER/JOHN MR");  // one Windows-1252 character
  EXPECT_EQ(ScenarioToJson(s)["names"][0]["lastName"], "M\xC3\x9CLLER");
}

TEST(ScenarioText, NoBookingNeedsNothingElse) {
  // With bookingOpen false, parsing requires no record locator, names or any other booking member,
  // and the passenger count is zero.
  Scenario s = ParseScenario(R"({"bookingOpen": false})", "x.json");
  EXPECT_FALSE(s.bookingOpen);
  EXPECT_EQ(s.PassengerCount(), 0);
}

}  // namespace
}  // namespace kf::training
