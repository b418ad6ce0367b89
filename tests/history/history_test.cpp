// The session recorder: the tape it writes replays the session; the fare history it keeps
// says what each write action sent and how it ended; the history reader and restore.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/command_line.h"
#include "app/script_runner.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "common/files.h"
#include "forms/form.h"
#include "forms/host_calls.h"
#include "history/history_file.h"
#include "history/recording_host.h"
#include "host/entry.h"
#include "host/transcript.h"

namespace kf {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A folder of the test's own, with KELMFARE_HISTORY_DIR pointing into it.
class HistoryRun : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("kf_history_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::path history = dir / "history";
  std::string out, err;
  void SetUp() override {
    fs::remove_all(dir);
    fs::create_directories(dir);
    ::setenv("KELMFARE_HISTORY_DIR", history.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("KELMFARE_HISTORY_DIR");
    fs::remove_all(dir);
  }
  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  int Run(const std::string& script, const std::string& record = "") {
    WriteFile("s.kfs", script);
    std::ostringstream o, e;
    int rc = RunScript((dir / "s.kfs").string(), o, e, "", record);
    out = o.str();
    err = e.str();
    return rc;
  }
  std::vector<HistoryRecord> Records(std::vector<std::string>* warnings = nullptr) {
    std::vector<std::string> w;
    auto r = ReadHistory(history.string(), "", w);
    if (warnings) *warnings = w;
    return r;
  }
};

// The lines of a transcript that start with prefix, from the line after the first one
// containing from.
std::vector<std::string> LinesAfter(const std::string& transcript, const std::string& from, const std::string& prefix) {
  std::vector<std::string> lines;
  std::istringstream in(transcript);
  bool on = from.empty();
  for (std::string l; std::getline(in, l);) {
    if (!on && l.find(from) != std::string::npos) on = true;
    if (on && l.rfind(prefix, 0) == 0) lines.push_back(l.substr(prefix.size()));
  }
  return lines;
}

// The last n entries and requests of a transcript, without their prefixes.
std::vector<std::string> LastSent(const std::string& transcript, size_t n) {
  std::vector<std::string> all;
  for (const std::string& l : LinesAfter(transcript, "", ""))
    if (l.rfind("> ", 0) == 0 || l.rfind("X ", 0) == 0) all.push_back(l.substr(2));
  if (all.size() > n) all.erase(all.begin(), all.end() - static_cast<long>(n));
  return all;
}

const char* const kExchange =
    "clock 2026-12-12T10:00:00\n"
    "ini DefaultConnection UsesSpecialCharacters 0\n"
    "open exchange\n"
    "tick chkALL 1\n"
    "click CmdRET\n"
    "dump farTicket\n"
    "sheet farTicket 2\n"
    "cell farTicket 5 9 XY10.00\n"
    "dump farTicket\n"
    "cell farTicket 5 9 \"\"\n"
    "click CmdCalc\n"
    "dump CmdCalc\n";

TEST_F(HistoryRun, RecordedExchangeReplaysOnTheTapeHostWithTheSameTranscript) {
  const std::string tape = (dir / "session.tape.json").string();
  ASSERT_EQ(Run(std::string("host training\n") + kExchange, tape), 0) << err;
  const std::string live = out;
  ASSERT_NE(live.find("Fare updated successfully"), std::string::npos) << live;
  json j = json::parse(ReadFileText(tape));
  EXPECT_EQ(j["terminal"].size(), LinesAfter(live, "", "> ").size());
  EXPECT_EQ(j["xml"].size(), LinesAfter(live, "", "X ").size());

  ASSERT_EQ(Run("host tape session.tape.json\n" + std::string(kExchange)), 0) << err;
  EXPECT_EQ(out, live);
  // The tape is strict-clean as well: every item used, in order.
  j["strict"] = true;
  std::ofstream(dir / "strict.tape.json") << j.dump();
  ASSERT_EQ(Run("host tape strict.tape.json\n" + std::string(kExchange)), 0) << err;
  EXPECT_EQ(out, live);
}

TEST_F(HistoryRun, ExchangeLeavesFareBuildingAndTicketModifierRecords) {
  ASSERT_EQ(Run(std::string("host training\n") + kExchange), 0) << err;
  auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  // Newest first.
  EXPECT_EQ(records[0].action, "ticket modifiers");
  EXPECT_EQ(records[1].action, "fare building");
  for (const auto& r : records) {
    EXPECT_EQ(r.outcome, "done") << r.action;
    EXPECT_EQ(r.window, "frmexch");
    EXPECT_EQ(r.host, "training");
    EXPECT_EQ(r.locator, "KQ7X2M");
  }
  // Together they hold every entry and request sent from the Exchange click on, in order.
  std::vector<std::string> sent;
  for (auto it = records.rbegin(); it != records.rend(); ++it)
    for (const auto& e : it->entries) sent.push_back(Cp1252ToUtf8(EscapeLineBreaks(e.text)));
  EXPECT_FALSE(sent.empty());
  // The ticket modifier stage ends the run: the records hold its last entries and requests.
  EXPECT_EQ(LastSent(out, sent.size()), sent);
  EXPECT_EQ(records[1].entries.front().text.rfind("*FB", 0), 0u) << records[1].entries.front().text;
}

// Each sheet of the fare building names its passenger as the booking numbers them, its filed fare,
// the ticket it exchanges and the new fare, and every changed field by name.
TEST_F(HistoryRun, ExchangeRecordNamesPassengerTicketAndFields) {
  ASSERT_EQ(Run(std::string("host training\n") + kExchange), 0) << err;
  auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  const HistoryRecord& r = records[1];
  ASSERT_EQ(r.action, "fare building");
  ASSERT_EQ(r.sheets.size(), 2u);
  struct Expected {
    const char* sheet;
    const char* fare;
    const char* passenger;
    const char* ticket;
    const char* newFare;
    const char* seg2Before;
    const char* seg2After;
  } expected[] = {
      {"FF1:TRAN/VAN HUNG MR", "FF1", "1", "0167382451001", "USD850.00", "YLOW", "YSAVE"},
      {"FF2:TRAN/MINH KHOA MSTR", "FF2", "3", "0167382451003", "USD637.50", "YLOWCH25", "YSAVE/CH25"},
  };
  for (size_t i = 0; i < 2; ++i) {
    const SheetChanges& s = r.sheets[i];
    const Expected& e = expected[i];
    EXPECT_EQ(s.sheet, e.sheet);
    EXPECT_EQ(s.fare, e.fare) << e.sheet;
    EXPECT_EQ(s.passenger, e.passenger) << e.sheet;
    EXPECT_EQ(s.ticket, e.ticket) << e.sheet;
    EXPECT_EQ(s.newFare, e.newFare) << e.sheet;
    bool basis = false;
    for (const FieldChange& f : s.fields) {
      EXPECT_EQ(f.field.find("column"), std::string::npos) << f.field;
      if (f.field != "Fare basis, seg 2") continue;
      basis = true;
      EXPECT_EQ(f.row, "seg 2");
      EXPECT_EQ(f.col, 6);
      EXPECT_EQ(f.before, e.seg2Before);
      EXPECT_EQ(f.after, e.seg2After);
    }
    EXPECT_TRUE(basis) << e.sheet;
  }
  const std::string detail = RecordDetail(r);
  EXPECT_NE(detail.find("Sheet FF2 FF2:TRAN/MINH KHOA MSTR (passenger 3)"), std::string::npos) << detail;
  EXPECT_NE(detail.find("ticket 0167382451003, new fare USD637.50"), std::string::npos) << detail;
  // The host's mark-up as the terminal shows it.
  for (const char* mark : {"<SOM/>", "<PILLOW/>", "<CARRIAGE_RETURN/>"})
    EXPECT_EQ(detail.find(mark), std::string::npos) << mark << "\n" << detail;
}

// A second exchange of the same tickets on the same booking asks first; Yes writes again.
TEST_F(HistoryRun, SecondExchangeAsksAndYesWritesAgain) {
  ASSERT_EQ(
      Run(std::string("host training\n") + kExchange + "click cmdSOver\nclick CmdRET\nanswer Yes\nclick CmdCalc\n"), 0)
      << err;
  const std::vector<std::string> after = LinesAfter(out, "Already exchanged in this booking:", "");
  ASSERT_FALSE(after.empty()) << out;
  EXPECT_NE(after[0].find("-> Yes"), std::string::npos) << after[0];
  EXPECT_NE(after[0].find("ticket 0167382451001 on 2026-12-12 10:00 (FF1, new fare USD850.00)"), std::string::npos)
      << after[0];
  EXPECT_EQ(LinesAfter(out, "Already exchanged in this booking:", "> *FB").size(), 2u) << out;
}

// Which tickets the history shows exchanged: the sheets of fare buildings that went out, on the
// same kind of host; tickets of ticket modifier entries that no sheet names.
TEST(ExchangedTickets, FromTheBookingsRecords) {
  auto sheet = [](const std::string& fare, const std::string& ticket) {
    SheetChanges s;
    s.fare = fare;
    s.ticket = ticket;
    return s;
  };
  auto building = [&](const std::string& time, const std::string& host, const std::string& outcome,
                      std::vector<SheetChanges> sheets) {
    HistoryRecord r;
    r.time = time;
    r.host = host;
    r.window = "frmexch";
    r.action = "fare building";
    r.outcome = outcome;
    r.sheets = std::move(sheets);
    return r;
  };
  HistoryRecord modifiers;
  modifiers.time = "2026-12-10T09:00:00";
  modifiers.host = "training";
  modifiers.window = "frmexch";
  modifiers.action = "ticket modifiers";
  modifiers.outcome = "done";
  modifiers.entries = {{false, "r.sordane", "", false},
                       {false, "TMU3Z5/FEX0167382459999", "", false},
                       {false, "TMU1FEX0167382451001", "", false},
                       {true, "<SessionWorkAreaInfo_1_0/>", "", false}};
  HistoryRecord save;
  save.window = "FrmFF";
  save.action = "save";
  save.host = "training";
  save.outcome = "done";
  save.sheets = {sheet("FF1", "")};
  const std::vector<HistoryRecord> records = {
      modifiers,
      building("2026-12-11T09:00:00", "training", "done",
               {sheet("FF1", "0167382451001"), sheet("FF2", "0167382451003")}),
      building("2026-12-11T10:00:00", "training", "stopped",
               {sheet("FF4", "0167382451004"), sheet("FF5", "0167382451005")}),
      building("2026-12-11T11:00:00", "training", "incomplete", {sheet("FF6", "0167382451006")}),
      building("2026-12-11T12:00:00", "training", "ended", {sheet("FF7", "0167382451007")}),
      building("2026-12-11T13:00:00", "remote", "done", {sheet("FF8", "0167382451008")}),
      save,
  };
  std::vector<std::string> got;
  for (const EarlierExchange& e : ExchangedTicketsOf(records, "training"))
    got.push_back(e.time + " " + e.sheet.fare + " " + e.sheet.ticket);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "2026-12-10T09:00:00 FF3 0167382459999",
                     "2026-12-11T09:00:00 FF1 0167382451001",
                     "2026-12-11T09:00:00 FF2 0167382451003",
                     "2026-12-11T10:00:00 FF4 0167382451004",
                     "2026-12-11T12:00:00 FF7 0167382451007",
                 }));
}

const char* const kModifySave =
    "host training\n"
    "clock 2026-12-12T10:00:00\n"
    "ini DefaultConnection UsesSpecialCharacters 0\n"
    "open modify\n";

TEST_F(HistoryRun, ModifySaveRecordsChangedFieldsEntriesAndAnswers) {
  ASSERT_EQ(Run(std::string(kModifySave) + "cell farFF 7 2 YLOWX\ncell farFF 5 6 US70.00\nclick CmdSave\n"), 0) << err;
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  const HistoryRecord& r = records[0];
  EXPECT_EQ(r.window, "FrmFF");
  EXPECT_EQ(r.action, "save");
  EXPECT_EQ(r.outcome, "done");
  EXPECT_EQ(r.time, "2026-12-12T10:00:00");
  ASSERT_EQ(r.sheets.size(), 1u);
  EXPECT_EQ(r.sheets[0].fare, "FF1");
  EXPECT_EQ(r.sheets[0].passenger, "1");
  ASSERT_EQ(r.sheets[0].fields.size(), 2u);
  EXPECT_EQ(r.sheets[0].fields[0].row, "seg 1");
  EXPECT_EQ(r.sheets[0].fields[0].col, 7);
  EXPECT_EQ(r.sheets[0].fields[0].before, "YLOW");
  EXPECT_EQ(r.sheets[0].fields[0].after, "YLOWX");
  EXPECT_EQ(r.sheets[0].fields[1].after, "US70.00");
  // Every entry after the click, as the transcript shows it, with an answer.
  std::vector<std::string> sent;
  for (const auto& e : r.entries) {
    sent.push_back(e.text);
    EXPECT_FALSE(e.answer.empty()) << e.text;
  }
  EXPECT_EQ(sent, LastSent(out, sent.size()));
  EXPECT_EQ(sent.front(), "*FB1P1");
  EXPECT_EQ(sent.back(), "FBF");
  EXPECT_EQ(r.at, static_cast<int>(r.entries.size()));
  EXPECT_TRUE(CanRestore(r));
  // The readable form names the field with its values and the outcome.
  std::string report = HistoryReport(records);
  EXPECT_NE(report.find("\"YLOW\" -> \"YLOWX\""), std::string::npos) << report;
  EXPECT_NE(report.find("Modify fare: save"), std::string::npos);
}

TEST_F(HistoryRun, SaveWithoutChangesLeavesNoRecord) {
  ASSERT_EQ(Run(std::string(kModifySave) + "click CmdSave\n"), 0) << err;
  EXPECT_TRUE(Records().empty());
}

// Records a two-sheet save on the training host, then replays it from a tape whose answer
// to one entry of the second sheet is changed by edit.
class TamperedSave : public HistoryRun {
 protected:
  const std::string script = std::string(kModifySave) +
                             "cell farFF 7 2 YLOWX\n"
                             "sheet farFF 2\n"
                             "cell farFF 7 2 YLOWZ\n"
                             "click CmdSave\n";
  json Record() {
    Run(script, (dir / "t.json").string());
    fs::remove_all(history);
    return json::parse(ReadFileText((dir / "t.json").string()));
  }
  // The second "FBF" item of the tape.
  json& SecondFbf(json& tape) {
    int seen = 0;
    for (json& it : tape["terminal"])
      if (it["entry"] == "FBF" && ++seen == 2) return it;
    throw std::runtime_error("no second FBF");
  }
  int Replay(const json& tape) {
    std::ofstream(dir / "r.json") << tape.dump();
    std::string s = script;
    s.replace(0, s.find('\n'), "host tape r.json");
    return Run(s);
  }
};

TEST_F(TamperedSave, TableOfOutcomes) {
  json recorded = Record();
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    const char* outcome;
    const char* text;  // part of the outcome text
    int restorableSheets;
  };
  const Case cases[] = {
      {"done", [](json&) {}, "done", "", 2},
      {"rejected on the second sheet",
       [this](json& t) { SecondFbf(t)["pages"] = json::array({json::array({"INVALID FARE DATA"})}); }, "stopped",
       "INVALID FARE DATA", 1},
      {"host failure on the second sheet", [this](json& t) { SecondFbf(t)["fail"] = "terminal object lost"; },
       "stopped", "terminal object lost", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json tape = recorded;
    c.edit(tape);
    fs::remove_all(history);
    ASSERT_EQ(Replay(tape), 0) << err;
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const HistoryRecord& r = records[0];
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_NE(r.outcomeText.find(c.text), std::string::npos) << RecordDetail(r) << out;
    EXPECT_EQ(r.sheets.size(), 2u);
    EXPECT_EQ(RestorableSheets(r).size(), static_cast<size_t>(c.restorableSheets));
    if (r.outcome == "stopped") {
      // Stopped at the rejected FBF, even when an FBI went out after it.
      ASSERT_GE(r.at, 1);
      ASSERT_LE(r.at, static_cast<int>(r.entries.size()));
      EXPECT_EQ(r.entries[static_cast<size_t>(r.at - 1)].text, "FBF");
      EXPECT_NE(OutcomeText(r).find("stopped at entry " + std::to_string(r.at)), std::string::npos);
    }
  }
}

// A host of canned answers, for the recorder alone.
class CannedHost : public HostFactory {
 public:
  int failAt = 0;  // the entry (1-based) whose host object fails
  int made = 0;
  std::unique_ptr<HostTerminal> CreateTerminal() override {
    struct T : HostTerminal {
      CannedHost& h;
      std::vector<std::string> lines;
      int pending = 0;
      explicit T(CannedHost& host) : h(host) {}
      void MakeEntry(const std::string& text) override {
        if (++h.made == h.failAt) throw RuntimeError(440, "object gone", "host");
        lines = {"ANSWER TO " + UnwrapEntry(text)};
        pending = 1;
      }
      int more() override { return pending; }
      void GetMore(int, int) override {
        if (pending-- > 0) lines.push_back("PAGE 2");
      }
      int NumResponseLines() override { return static_cast<int>(lines.size()); }
      std::string ResponseLine(int i) override { return lines[static_cast<size_t>(i)]; }
    };
    return std::make_unique<T>(*this);
  }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override { return nullptr; }
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return nullptr; }
};

struct NoDesktop : Desktop {
  int MsgBox(const std::string&, int, const std::string&) override { return 1; }
  void FormShown(Form&) override {}
  void FormHidden(Form&) override {}
  bool OpenDocument(const std::string&) override { return false; }

 protected:
  void OnEndProgram() override {}
};

// The canned host behind the fare history's recorder, and a context on it as the program
// builds one, the recorder told of the write actions.
struct RecordedSession {
  explicit RecordedSession(const fs::path& history, std::function<DateTime()> now = nullptr, int failAt = 0) {
    canned.failAt = failAt;
    RecorderOptions o;
    o.historyFolder = history.string();
    o.now = std::move(now);
    rec = std::make_unique<RecordingHost>(canned, o);
    ctx = std::make_unique<Context>(*rec, desktop, Environment::System());
    ctx->actions = rec.get();
  }
  void Send(const std::string& entry) { SendEntry(*rec, ctx->env, entry, log); }

  CannedHost canned;
  NoDesktop desktop;
  std::unique_ptr<RecordingHost> rec;
  std::unique_ptr<Context> ctx;
  TextBox log{"log"};
};

TEST_F(HistoryRun, ProgramEndingInTheMiddleLeavesARecordSayingWhereItStopped) {
  RecordedSession session(history, [] { return DateTime{{2026, 12, 12}, 10, 0, 0}; });
  session.ctx->shared.BookingRecordLocator = "ABC123";
  // The program ends (as EndProgram does, by an exception) after entry 2 of the action.
  try {
    ActionScope scope(*session.ctx, "FrmFF", "save");
    session.Send("*FB1P1");
    session.Send("FBUFB1/Y");
    throw ProgramEnded{};
  } catch (const ProgramEnded&) {
  }
  session.rec.reset();
  auto records = Records();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].outcome, "incomplete");
  EXPECT_EQ(records[0].at, 2);
  EXPECT_EQ(records[0].locator, "ABC123");
  ASSERT_EQ(records[0].entries.size(), 2u);
  // The answer holds both pages, as the entry paged through them.
  EXPECT_EQ(records[0].entries[1].answer, "ANSWER TO FBUFB1/Y\nPAGE 2");
  EXPECT_NE(OutcomeText(records[0]).find("not completed"), std::string::npos);
  EXPECT_TRUE(RestorableSheets(records[0]).empty());
}

TEST_F(HistoryRun, HostObjectFailureStopsTheRecordAndAgentStopEndsIt) {
  RecordedSession session(history, nullptr, 2);
  try {
    ActionScope scope(*session.ctx, "FrmFF", "save");
    session.Send("*FB1P1");
    session.Send("FBF");
  } catch (const RuntimeError&) {
  }
  {
    ActionScope scope(*session.ctx, "frmexch", "ticket modifiers");
    session.Send("ER");
  }  // left without Done: the agent stopped it
  auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1].outcome, "stopped");
  EXPECT_EQ(records[1].outcomeText, "object gone");
  EXPECT_EQ(records[1].at, 2);
  EXPECT_TRUE(records[1].entries[1].failed);
  EXPECT_EQ(records[0].outcome, "ended");
  EXPECT_EQ(OutcomeText(records[0]), "ended by the agent after entry 1");
}

TEST_F(HistoryRun, DamagedLinesAreSkippedWithAWarningAndTheRestKept) {
  fs::create_directories(history);
  json start{{"record", "r1"},    {"kind", "start"},  {"time", "2026-12-12T10:00:00"},
             {"window", "FrmFF"}, {"action", "save"}, {"locator", "ABC123"}};
  json entry{{"record", "r1"}, {"kind", "entry"}, {"n", 1}, {"entry", "FBF"}, {"answer", "OK"}};
  json end{{"record", "r1"}, {"kind", "end"}, {"outcome", "done"}, {"at", 1}};
  json orphan{{"record", "r9"}, {"kind", "entry"}, {"entry", "X"}};
  std::ofstream(history / "ABC123.jsonl") << start.dump() << "\n"
                                          << "{\"record\":\"r1\",\"kind\":\"ent\n"  // torn by a crash
                                          << "not json at all\n"
                                          << entry.dump() << "\n"
                                          << orphan.dump() << "\n"
                                          << end.dump();  // no final line break
  std::vector<std::string> warnings;
  auto records = Records(&warnings);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].outcome, "done");
  ASSERT_EQ(records[0].entries.size(), 1u);
  EXPECT_EQ(records[0].entries[0].text, "FBF");
  ASSERT_EQ(warnings.size(), 3u);
  EXPECT_NE(warnings[0].find("ABC123.jsonl:2: damaged line"), std::string::npos) << warnings[0];

  // The recorder writes its next line on a line of its own after a torn one.
  std::ofstream(history / "ABC123.jsonl", std::ios::app) << "{\"torn";
  RecordedSession session(history, [] { return DateTime{{2026, 12, 13}, 9, 0, 0}; });
  session.ctx->shared.BookingRecordLocator = "ABC123";
  {
    ActionScope scope(*session.ctx, "frmquote", "filing");
    session.Send("FBC");
    scope.Done();
  }
  records = Records(&warnings);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].window, "frmquote");
  EXPECT_EQ(records[0].outcome, "done");
}

TEST_F(HistoryRun, RestoreOnTheTrainingHostPutsTheFareBack) {
  ASSERT_EQ(Run(std::string(kModifySave) + "dump farFF\n"), 0) << err;
  const auto original = LinesAfter(out, "# GRID farFF", "# ");
  ASSERT_EQ(Run(std::string(kModifySave) + "cell farFF 7 2 YLOWX\n"
                                           "cell farFF 9 3 \"\"\n"
                                           "click CmdSave\n"
                                           "restart\n"
                                           "open history\n"
                                           "dump grdFields\n"
                                           "click cmdRestore\n"
                                           "dump farFF\n"
                                           "click CmdSave\n"
                                           "restart\n"
                                           "open modify\n"
                                           "dump farFF\n"),
            0)
      << err;
  EXPECT_EQ(out.find("Restore refused"), std::string::npos) << out;
  EXPECT_NE(out.find("# 1: FF1 "), std::string::npos) << out;
  // The restore typed the old values back: the second save sends them.
  const std::string second = out.substr(out.find("= SHOW FrmHistory"));
  EXPECT_NE(second.find("> FBUFB1/YLOW"), std::string::npos) << second;
  const auto after = LinesAfter(out.substr(out.rfind("= SHOW FrmFF")), "# GRID farFF", "# ");
  EXPECT_EQ(after, original);
}

TEST_F(HistoryRun, RestoreIsRefusedWhenTheFareChangedSince) {
  ASSERT_EQ(
      Run(std::string(kModifySave) + "cell farFF 7 2 YLOWX\n"
                                     "click CmdSave\n"
                                     "restart\n"
                                     "open modify\n"
                                     "cell farFF 7 2 YLOWZ\n"
                                     "click CmdSave\n"
                                     "restart\n"
                                     "open history\n"
                                     "dump CboAction\n"
                                     "select CboAction \"2026-12-12 10:00:00  KQ7X2M  Modify fare: save  (done)\"\n"
                                     "click cmdRestore\n"),
      0)
      << err;
  // The list shows both saves, newest first, under the same text; the script's select takes
  // the last item of that text, the older save, whose value the newer one replaced.
  auto records = Records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].sheets[0].fields[0].after, "YLOWZ");
  EXPECT_NE(out.find("! Restore refused | 48 | The fare was changed since this save"), std::string::npos) << out;
  EXPECT_NE(out.find("now holds \"YLOWZ\", but the save sent \"YLOWX\""), std::string::npos) << out;
  // Nothing was typed: the modify-fare window shows no change to save.
  EXPECT_EQ(out.find("> FBUFB1/YLOW\n", out.find("Restore refused")), std::string::npos);
}

// After a refusal the agent is back in the History window, the modify-fare window hidden
// (closing it would end the program); restoring another save then reads the booking afresh.
TEST_F(HistoryRun, RefusedRestoreLeavesTheHistoryWindowAndAnotherRestoreStillWorks) {
  ASSERT_EQ(
      Run(std::string(kModifySave) + "cell farFF 7 2 YLOWX\n"
                                     "click CmdSave\n"
                                     "restart\n"
                                     "clock 2026-12-12T11:00:00\n"
                                     "open modify\n"
                                     "cell farFF 7 2 YLOWZ\n"
                                     "click CmdSave\n"
                                     "restart\n"
                                     "open history\n"
                                     "select CboAction \"2026-12-12 10:00:00  KQ7X2M  Modify fare: save  (done)\"\n"
                                     "click cmdRestore\n"
                                     "dump Label1\n"
                                     "select CboAction \"2026-12-12 11:00:00  KQ7X2M  Modify fare: save  (done)\"\n"
                                     "click cmdRestore\n"
                                     "click CmdSave\n"),
      0)
      << err;
  const size_t refused = out.find("! Restore refused");
  ASSERT_NE(refused, std::string::npos) << out;
  // The label shown after the refusal is the History window's: the modify-fare window is hidden.
  const std::string afterRefusal = out.substr(refused);
  const size_t secondTry = afterRefusal.find("Action (newest first)");
  ASSERT_NE(secondTry, std::string::npos) << afterRefusal;
  EXPECT_LT(afterRefusal.find("= HIDE FrmFF"), secondTry) << afterRefusal;
  // The second restore shows the window again, reads the fares anew and types YLOWX back.
  const std::string second = afterRefusal.substr(secondTry);
  EXPECT_NE(second.find("= SHOW FrmFF"), std::string::npos) << second;
  EXPECT_NE(second.find("> *FF"), std::string::npos) << second;
  EXPECT_EQ(second.find("Restore refused"), std::string::npos) << second;
  EXPECT_NE(second.find("> FBUFB1/YLOWX"), std::string::npos) << second;
}

TEST(HistoryCommandLine, RecordAndHistoryOptions) {
  Options o = ParseCommandLine({"--record", "t.json", "--script", "s.kfs"});
  EXPECT_EQ(o.mode, Options::Mode::Script);
  EXPECT_EQ(o.recordFile, "t.json");
  o = ParseCommandLine({"--history"});
  EXPECT_EQ(o.mode, Options::Mode::History);
  EXPECT_EQ(o.historyLocator, "");
  o = ParseCommandLine({"--history", "kq7x2m"});
  EXPECT_EQ(o.mode, Options::Mode::History);
  EXPECT_EQ(o.historyLocator, "kq7x2m");
  // An option after --history is no locator.
  o = ParseCommandLine({"--history", "--host", "tape:x.json"});
  EXPECT_EQ(o.mode, Options::Mode::History);
  EXPECT_EQ(o.historyLocator, "");
  EXPECT_EQ(ParseCommandLine({"--record"}).mode, Options::Mode::Error);
}

TEST_F(HistoryRun, HistoryTextNamesDamagedLinesAndFindsTheLocatorInAnyCase) {
  fs::create_directories(history);
  std::ofstream(history / "ABC123.jsonl")
      << R"({"record":"r1","kind":"start","time":"2026-12-12T10:00:00","window":"FrmFF","action":"save","locator":"ABC123"})"
      << "\n{broken\n"
      << R"({"record":"r1","kind":"end","outcome":"done","at":0})"
      << "\n";
  std::string warnings;
  std::string text = HistoryText(history.string(), "abc123", warnings);
  EXPECT_NE(text.find("ABC123  Modify fare: save  (done)"), std::string::npos) << text;
  EXPECT_NE(warnings.find("ABC123.jsonl:2: damaged line"), std::string::npos) << warnings;
  warnings.clear();
  EXPECT_EQ(HistoryText(history.string(), "ZZZ999", warnings), "No fare history.\n");
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace kf
