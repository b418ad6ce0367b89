// The training host's state that lasts: the state file is written after a change (never
// half-written), read back by the next host, reset on request; hosts without a state file
// always start from the scenario. Also the answer delay and the state file's default place.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/files.h"
#include "common/text.h"
#include "training/state.h"
#include "training_support.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder, named after the test and emptied in SetUp, so no state file left
// by another test or an earlier run can be read back.
class StateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / "kf_training_state" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The path is only set here. The file is not created, so tests can check when the host creates
    // it.
    file_ = (dir_ / "default.state.json").string();
  }
  // test::Options() with the state file added. Hosts built from test::Options() alone keep no
  // state file.
  TrainingOptions Options() {
    TrainingOptions o = test::Options();
    o.stateFile = file_;
    return o;
  }
  // The first fare's first segment baggage, which is "2PC" in the scenario the tests start from,
  // as the reset tests show.
  static std::string Baggage(TrainingHost& host) { return host.State().scenario.fares[0].segments[0].baggage; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  fs::path dir_;
  std::string file_;
};

TEST_F(StateFile, NothingIsWrittenUntilTheBookingChanges) {
  TrainingHost host(Options());
  test::Entry(host, "*FF");
  test::Entry(host, "*FB1P1");
  // Changes the pending fare only. Nothing is filed until FBF, so the file must still not exist.
  test::Entry(host, "FBUBG1/1PC");  // not filed yet
  XmlDocument doc;
  test::Xml(host, req::kBookingWithFares, doc);
  EXPECT_FALSE(fs::exists(file_));
}

TEST_F(StateFile, FiledChangeIsWrittenWholeAndReadByTheNextHost) {
  {
    TrainingHost host(Options());
    test::Entry(host, "*FB1P1");
    test::Entry(host, "FBUBG1/1PC");
    test::Entry(host, "FBF");
    ASSERT_TRUE(fs::exists(file_));
    // No ".tmp" sibling is left behind once the write is done.
    EXPECT_FALSE(fs::exists(file_ + ".tmp"));
    auto j = nlohmann::json::parse(Read(file_));
    EXPECT_EQ(j["booking"]["fares"][0]["segments"][0]["baggage"], "1PC");
  }
  // A new host with the same options starts from the file rather than the scenario. Mid takes the
  // three characters at position 59 of the display's fifth line.
  TrainingHost next(Options());
  EXPECT_EQ(Baggage(next), "1PC");
  EXPECT_EQ(Mid(test::Entry(next, "*FB1P1")[4], 59, 3), "1PC");
}

TEST_F(StateFile, EveryChangeReplacesTheFileAndKeepsRemarksAndModifiers) {
  TrainingHost host(Options());
  for (const char* bag : {"1PC", "3PC"}) {
    test::Entry(host, "*FB1P1");
    test::Entry(host, std::string("FBUBG1/") + bag);
    test::Entry(host, "FBF");
    // Parsing after each filing shows the file holds one complete document, with the newer baggage
    // replacing the older.
    auto j = nlohmann::json::parse(Read(file_));  // always one whole document
    EXPECT_EQ(j["booking"]["fares"][0]["segments"][0]["baggage"], bag);
  }
  // Changes made straight to State() are saved by the next entry, even a display such as *HTI.
  host.State().remarks.push_back("7SG1/7SG1/KQ7X2M");
  host.State().ticketModifiers.push_back({1, "FEX0167382451001"});
  host.State().extra["quote"] = "filed";
  test::Entry(host, "*HTI");  // any answer writes what changed meanwhile
  TrainingHost next(Options());
  EXPECT_EQ(next.State().remarks, std::vector<std::string>{"7SG1/7SG1/KQ7X2M"});
  ASSERT_EQ(next.State().ticketModifiers.size(), 1u);
  EXPECT_EQ(next.State().ticketModifiers[0].text, "FEX0167382451001");
  EXPECT_EQ(next.State().extra["quote"], "filed");
  EXPECT_EQ(Baggage(next), "3PC");
}

// Displays and reads write nothing, however often they come; each change is written once.
TEST_F(StateFile, OnlyACallThatChangesTheBookingWritesIt) {
  // The hook counts writes and still writes the file, so the next host can read the result.
  int writes = 0;
  TrainingOptions o = Options();
  o.refuseUnsavedChanges = true;
  o.writeState = [&writes](const std::string& path, const std::string& text, std::string& reason) {
    ++writes;
    return WriteFileDurably(path, text, reason);
  };
  TrainingHost host(o);
  // Only FBF and the R. entries add writes. The second "R.FIRST" leaves receivedFrom unchanged, so
  // the count stays at 2.
  struct {
    const char* entry;  // "XML": the booking read by XML
    int writes;         // written so far after it
  } steps[] = {{"*FF", 0},     {"*HTI", 0},   {"XML", 0},     {"*FB1P1", 0}, {"FBUBG1/1PC", 0},
               {"FBF", 1},     {"*FB1P1", 1}, {"XML", 1},     {"*FF", 1},    {"R.FIRST", 2},
               {"R.FIRST", 2}, {"*HTI", 2},   {"R.SECOND", 3}};
  for (const auto& step : steps) {
    if (std::string(step.entry) == "XML") {
      XmlDocument doc;
      test::Xml(host, req::kBookingWithFares, doc);
    } else {
      test::Entry(host, step.entry);
    }
    EXPECT_EQ(writes, step.writes) << "after " << step.entry;
  }
  TrainingHost next(Options());
  EXPECT_EQ(next.State().receivedFrom, "SECOND");
  EXPECT_EQ(Baggage(next), "1PC");
}

// Whatever part of the kept state changed, the next call writes it and the next host reads it.
TEST_F(StateFile, EachKeptPartChangedIsWrittenByTheNextCall) {
  using Change = void (*)(training::TrainingState&);
  struct {
    const char* what;
    Change change;
  } cases[] = {
      {"remarks", [](training::TrainingState& s) { s.remarks.push_back("7SG1/NEW"); }},
      {"ticket modifiers",
       [](training::TrainingState& s) {
         s.ticketModifiers.push_back({2, "FEX1"});
       }},
      {"received from", [](training::TrainingState& s) { s.receivedFrom = "AGENT"; }},
      {"active area", [](training::TrainingState& s) { s.activeArea = "C"; }},
      {"end transactions refused", [](training::TrainingState& s) { s.endTransactionsRefused = 2; }},
      {"extra", [](training::TrainingState& s) { s.extra["queued"] = nlohmann::json::array({"Q50"}); }},
      {"a fare's amount", [](training::TrainingState& s) { s.scenario.fares[0].base.amount = "1.00"; }},
      {"a ticket's coupon", [](training::TrainingState& s) { s.scenario.tickets[0].coupons[0].status = "EXCH"; }},
  };
  // Reset before each case, so every host starts from the scenario, not from the previous case's
  // file.
  for (const auto& c : cases) {
    ASSERT_TRUE(ResetTrainingState(file_));
    training::TrainingState expected;
    {
      TrainingHost host(Options());
      test::Entry(host, "*HTI");
      // The change is made between two entries, and the *FF display after it is what must save it.
      c.change(host.State());
      expected = host.State();
      test::Entry(host, "*FF");
    }
    TrainingHost next(Options());
    // Comparing the whole StateToJson output checks every kept part at once, not only the one the
    // case changed.
    EXPECT_EQ(training::StateToJson(next.State()), training::StateToJson(expected)) << c.what;
  }
}

TEST_F(StateFile, ResetStartsFromTheScenarioAgain) {
  {
    TrainingHost host(Options());
    test::Entry(host, "*FB1P1");
    test::Entry(host, "FBUBG1/1PC");
    test::Entry(host, "FBF");
  }
  // Reset removes the file, and the next host is back at the scenario's "2PC". It returns true
  // when there is nothing to remove or the path is empty.
  EXPECT_TRUE(ResetTrainingState(file_));
  EXPECT_FALSE(fs::exists(file_));
  TrainingHost host(Options());
  EXPECT_EQ(Baggage(host), "2PC");
  EXPECT_TRUE(ResetTrainingState(file_));  // nothing to remove is fine too
  EXPECT_TRUE(ResetTrainingState(""));
}

// Without a state file, a filed change stays in its own host, and a second host starts from the
// scenario.
TEST_F(StateFile, WithoutAStateFileEveryHostStartsAfresh) {
  TrainingHost first(test::Options());
  test::Entry(first, "*FB1P1");
  test::Entry(first, "FBUBG1/1PC");
  test::Entry(first, "FBF");
  EXPECT_EQ(Baggage(first), "1PC");
  TrainingHost second(test::Options());
  EXPECT_EQ(Baggage(second), "2PC");
}

// Each broken file stops the constructor. The message starts with the full state file path and
// contains the reason. In the third case the kind matches, so the booking is checked as a scenario
// and the error is prefixed "booking: ".
TEST_F(StateFile, UnreadableStateFileStopsTheStartNamingIt) {
  struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"{ broken", "not valid JSON"},
      {"{\"kind\": \"something else\"}", "is not a training state file"},
      {"{\"kind\": \"kelmfare training state\", \"booking\": {\"names\": 1}}", "booking: recordLocator is missing"}};
  for (const auto& c : cases) {
    // Each case overwrites the same state file.
    std::ofstream(file_) << c.text;
    try {
      TrainingHost host(Options());
      FAIL() << c.text;
    } catch (const std::runtime_error& e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind(file_, 0), 0u) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

TEST_F(StateFile, StateThatCannotBeWrittenDoesNotStopTheHost) {
  std::ofstream(dir_ / "plain") << "x";
  TrainingOptions o = Options();
  // The state path lies under a regular file, so every write fails. The host still answers and
  // keeps the change in memory.
  o.stateFile = (dir_ / "plain" / "state.json").string();  // its folder is a file
  std::vector<std::string> told;
  o.problem = [&told](const std::string& text) { told.push_back(text); };
  TrainingHost host(o);
  test::Entry(host, "*FB1P1");
  test::Entry(host, "FBUBG1/1PC");
  EXPECT_NE(test::Joined(test::Entry(host, "FBF")).find("MANUAL FARE FILED"), std::string::npos);
  EXPECT_EQ(Baggage(host), "1PC");
  // The agent is told once, with the file and the reason (the GUI shows it in a message box).
  test::Entry(host, "*FB1P1");
  test::Entry(host, "FBUBG1/2PC");
  test::Entry(host, "FBF");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find(o.stateFile), std::string::npos) << told[0];
#ifdef _WIN32
  const char* reason = "No such file or directory";  // the system's word for a file on the way
#else
  const char* reason = "Not a directory";
#endif
  EXPECT_NE(told[0].find(reason), std::string::npos) << told[0];
}

// Sets or removes an environment variable for a scope. On destruction it restores the earlier
// value, or removes the variable if there was none. name_ is only a pointer, so the name must
// outlive the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The default state file is "<stem>.state.json" in a folder under XDG_DATA_HOME, or under
// HOME/.local/share when that variable is unset. An empty scenario path counts as "default".
TEST(DefaultStateFile, LivesInTheUserDataFolderNamedAfterTheScenario) {
#ifdef _WIN32
  GTEST_SKIP() << "the data folder is the local AppData folder there (the view tests' UserFolders checks it)";
#endif
  {
    ScopedEnv data("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(DefaultTrainingStateFile(""), "/data/home/kelmfare/default.state.json");
    EXPECT_EQ(DefaultTrainingStateFile("/x/scenarios/single.json"), "/data/home/kelmfare/single.state.json");
  }
  // Destruction runs in reverse order, so HOME is restored before XDG_DATA_HOME.
  ScopedEnv data("XDG_DATA_HOME", nullptr);
  ScopedEnv home("HOME", "/home/agent");
  EXPECT_EQ(DefaultTrainingStateFile("shared.json"), "/home/agent/.local/share/kelmfare/shared.state.json");
}

// The classroom server's rule: a change that cannot be saved is undone and refused, so nothing
// is confirmed that a restart would lose.
TEST_F(StateFile, AChangeThatCannotBeSavedIsUndoneWhenAskedTo) {
  // While full is set, the hook fails with a reason, as a full disk would.
  bool full = false;
  TrainingOptions o = Options();
  o.refuseUnsavedChanges = true;
  o.writeState = [&full](const std::string& path, const std::string& text, std::string& reason) {
    if (full) {
      reason = "No space left on device";
      return false;
    }
    return WriteFileDurably(path, text, reason);
  };
  TrainingHost host(o);
  test::Entry(host, "R.FIRST");
  full = true;
  try {
    // With refuseUnsavedChanges set, a change whose save fails throws StateNotSaved with the
    // hook's reason, and the change is undone, so receivedFrom stays "FIRST".
    test::Entry(host, "R.SECOND");
    FAIL() << "a change that was not saved was answered";
  } catch (const StateNotSaved& e) {
    EXPECT_STREQ(e.what(), "No space left on device");
  }
  EXPECT_EQ(host.State().receivedFrom, "FIRST");
  // A display changes nothing and is answered on a full disk.
  EXPECT_NE(test::Joined(test::Entry(host, "*HTI")).find("ELECTRONIC TICKET LIST"), std::string::npos);
  full = false;
  // Once writes succeed again, the next change is saved and a new host reads it.
  test::Entry(host, "R.THIRD");
  TrainingHost next(Options());
  EXPECT_EQ(next.State().receivedFrom, "THIRD");
}

// A scenario's refused entries are answered with its error line, whatever else would answer.
TEST(RefusedEntries, AreAnsweredWithTheScenariosErrorLine) {
  TrainingOptions o = test::Options();
  TrainingHost host(o);
  // Refusals match the start of the entry, so "QEM/" catches "QEM/SGN". "*hti" catches "*HTI", so
  // letter case is ignored. An entry that matches no refusal, such as *FF, gets its normal answer.
  host.State().scenario.refuse.entries = {{"QEM/", "CHECK FORMAT"}, {"*hti", "RESTRICTED DISPLAY"}};
  EXPECT_EQ(test::Joined(test::Entry(host, "QEM/SGN")), "CHECK FORMAT\n");
  EXPECT_EQ(test::Joined(test::Entry(host, "*HTI")), "RESTRICTED DISPLAY\n");
  EXPECT_NE(test::Joined(test::Entry(host, "*FF")), "CHECK FORMAT\n");
}

// A delay of 0 never calls idle. -1 uses the scenario's own delay, which takes effect on the next
// call, XML included, when changed on a running host. A positive option waits and calls idle at
// least once.
TEST(AnswerDelay, WaitsCallingIdleOnlyWhenADelayIsSet) {
  int calls = 0;
  TrainingOptions o = test::Options();
  o.idle = [&] { ++calls; };
  o.answerDelayMs = 0;
  {
    TrainingHost host(o);
    test::Entry(host, "*HTI");
    EXPECT_EQ(calls, 0);
  }
  o.answerDelayMs = -1;  // the scenario's own: none in the default
  {
    TrainingHost host(o);
    test::Entry(host, "*HTI");
    EXPECT_EQ(calls, 0);
    host.State().scenario.answerDelayMs = 1;
    XmlDocument doc;
    test::Xml(host, req::kBookingOnly, doc);
    EXPECT_GE(calls, 1);
  }
  calls = 0;
  o.answerDelayMs = 1;
  TrainingHost host(o);
  test::Entry(host, "*HTI");
  EXPECT_GE(calls, 1);
}

}  // namespace
}  // namespace kf
