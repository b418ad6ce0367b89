// The problem report: what goes into the folder, that an existing folder is never written
// into, that a failure names the file, and the main menu's button end to end.
#include "history/problem_report.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/script_runner.h"
#include "common/errors.h"
#include "common/files.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

// Lists one folder's entry names, sorted, so a test can compare them with a fixed vector whatever
// order the directory iterator returns.
std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test its own scratch folder, emptied before the test and removed after it.
class ProblemReportTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the running test's name, so two runs of the binary,
  // or two tests in one run, never share a folder.
  fs::path dir = fs::temp_directory_path() / ("kf_report_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override {
    // Clears anything left by an earlier run that stopped before TearDown, so each test starts
    // from an empty folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    ::unsetenv("KELMFARE_HISTORY_DIR");
    fs::remove_all(dir);
  }
  // Binary mode keeps the CR LF in log texts as written; the temporary stream closes and flushes
  // at the end of the statement.
  void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // A report with a recording, a history file, a window's log and one saved log file present
  // (the other missing).
  ProblemReport Full() {
    Write(dir / "tape.json", "{\"terminal\":[]}\n");
    Write(dir / "ABC123.jsonl", "{\"locator\":\"ABC123\"}\n");
    Write(dir / "kelmfare.log", "*FB1P1\r\n");
    ProblemReport r;
    r.version = "1.2.3";
    r.host = "training";
    r.time = "12/12/2026 10:00:00";
    r.locator = "ABC123";
    r.tapeFile = (dir / "tape.json").string();
    r.historyFile = (dir / "ABC123.jsonl").string();
    // The empty frmexch.log window log is expected to add no file: the first test counts five
    // names without it.
    r.logs = {{"FrmFF.log", "Saved FF1\r\n"}, {"frmexch.log", ""}};
    // The second saved log lies in a folder that does not exist, so the report must skip it rather
    // than fail.
    r.logFiles = {(dir / "kelmfare.log").string(), (dir / "missing" / "exchange.log").string()};
    return r;
  }
};

TEST_F(ProblemReportTest, HoldsTheRecordingLogsHistoryAndVersion) {
  const fs::path out = dir / "reports" / "r1";  // the parent is made as needed
  // Five files are written: the tape, the history file, one window log, one saved log and
  // version.txt; the empty log and the missing file add nothing.
  const auto written = SaveProblemReport(out.string(), Full());
  // The tape is renamed session.tape.json, the history file gets a "history-" prefix, and window
  // logs and saved log files keep their base names.
  EXPECT_EQ(Names(out), (std::vector<std::string>{"FrmFF.log", "history-ABC123.jsonl", "kelmfare.log",
                                                  "session.tape.json", "version.txt"}));
  EXPECT_EQ(written.size(), 5u);
  EXPECT_EQ(ReadFileText((out / "session.tape.json").string()), "{\"terminal\":[]}\n");
  EXPECT_EQ(ReadFileText((out / "history-ABC123.jsonl").string()), "{\"locator\":\"ABC123\"}\n");
  EXPECT_EQ(ReadFileText((out / "FrmFF.log").string()), "Saved FF1\r\n");
  EXPECT_EQ(ReadFileText((out / "kelmfare.log").string()), "*FB1P1\r\n");
  // version.txt lines end in CR LF; only the presence of each line is checked, not their order.
  const std::string about = ReadFileText((out / "version.txt").string());
  EXPECT_NE(about.find("kelmfare 1.2.3\r\n"), std::string::npos) << about;
  EXPECT_NE(about.find("Booking: ABC123\r\n"), std::string::npos) << about;
  EXPECT_NE(about.find("Host: training\r\n"), std::string::npos) << about;
}

TEST_F(ProblemReportTest, WithoutRecordingOrBookingOnlyTheVersionIsWritten) {
  ProblemReport r;
  r.version = "1.2.3";
  // No tape, history file or logs are set, so the folder gets version.txt alone, which records the
  // missing parts as "off" and "none seen".
  SaveProblemReport((dir / "r").string(), r);
  EXPECT_EQ(Names(dir / "r"), std::vector<std::string>{"version.txt"});
  const std::string about = ReadFileText((dir / "r" / "version.txt").string());
  EXPECT_NE(about.find("Session recording: off"), std::string::npos) << about;
  EXPECT_NE(about.find("Booking: none seen"), std::string::npos) << about;
}

// Each failure raises a file error naming what failed, and leaves what was there alone.
TEST_F(ProblemReportTest, FailuresNameTheFolderOrFile) {
  struct Case {
    const char* what;
    // arrange may change the report and prepares the disk; the folder it returns is the one the
    // save is asked to create.
    std::function<std::string(ProblemReport&)> arrange;  // returns the report folder
    std::string named;                                   // the path the message must name
  };
  // These paths are captured by reference in the lambdas below and checked again after the loop.
  std::string existing = (dir / "existing").string();
  std::string underFile = (dir / "afile" / "r").string();
  std::string tapeGone = (dir / "nothere.json").string();
  std::string history = (dir / "ABC123.jsonl").string();
  const Case cases[] = {
      {"existing folder",
       [&](ProblemReport&) {
         fs::create_directories(existing);
         Write(fs::path(existing) / "version.txt", "keep me");
         return existing;
       },
       existing},
      {"parent is a file",
       [&](ProblemReport&) {
         // A plain file stands where the report's parent folder should be, so the folder cannot be
         // made and the error must name that file.
         Write(dir / "afile", "x");
         return underFile;
       },
       (dir / "afile").string()},
      {"recording missing",
       [&](ProblemReport& r) {
         r.tapeFile = tapeGone;
         return (dir / "r2").string();
       },
       tapeGone},
      {"history unreadable",
       [&](ProblemReport&) {
         // Full() has just written the history file, and a folder put in its place makes it
         // unreadable as a file. This case stays last because a later Full() could not write over
         // the folder.
         fs::remove(history);
         fs::create_directories(history);  // a folder where the file should be
         return (dir / "r3").string();
       },
       history},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh report each round, with the fixture files rewritten, so one case's changes to the
    // report do not carry into the next.
    ProblemReport r = Full();
    const std::string folder = c.arrange(r);
    try {
      SaveProblemReport(folder, r);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& e) {
      // Every failure is a RuntimeError numbered err::kFile, and its description holds the path in
      // question.
      EXPECT_EQ(e.number(), err::kFile);
      EXPECT_NE(e.description().find(c.named), std::string::npos) << e.description();
    }
  }
  EXPECT_EQ(ReadFileText((fs::path(existing) / "version.txt").string()), "keep me");
}

TEST(ProblemReportFolder, IsNamedWithDateAndTimeBesideTheHistory) {
  // Date and time fields are zero padded, so {2026, 1, 5} at 7:08:09 gives "20260105-070809". The
  // reports folder replaces the history folder's last part, with or without a trailing slash.
  EXPECT_EQ(ProposedReportFolder("/d/reports", {{2026, 1, 5}, 7, 8, 9}), "/d/reports/kelmfare-report-20260105-070809");
  EXPECT_EQ(ReportsFolderBeside("/home/a/.local/share/kelmfare/history"), "/home/a/.local/share/kelmfare/reports");
  EXPECT_EQ(ReportsFolderBeside("/home/a/.local/share/kelmfare/history/"), "/home/a/.local/share/kelmfare/reports");
}

// The main menu's button: after a modify-fare save the report holds the recorded session, the
// window's log and the booking's history; a second report at the same second is refused.
TEST_F(ProblemReportTest, MainMenuButtonSavesTheSession) {
  ::setenv("KELMFARE_HISTORY_DIR", (dir / "history").c_str(), 1);
  // The script's fixed clock puts both report clicks in the same second, so they propose the same
  // folder, kelmfare-report-20261212-100000, beside the history folder set in the environment.
  Write(dir / "s.kfs",
        "host training\n"
        "clock 2026-12-12T10:00:00\n"
        "ini DefaultConnection UsesSpecialCharacters 0\n"
        "open modify\n"
        "cell farFF 7 2 YLOWX\n"
        "click CmdSave\n"
        "restart\n"
        "click cmdReport\n"
        "click cmdReport\n");
  std::ostringstream o, e;
  ASSERT_EQ(RunScript((dir / "s.kfs").string(), o, e, "", (dir / "tape.json").string()), 0) << e.str();
  const fs::path report = dir / "reports" / "kelmfare-report-20261212-100000";
  ASSERT_TRUE(fs::is_directory(report)) << o.str();
  const auto names = Names(report);
  for (const char* name : {"session.tape.json", "version.txt"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  EXPECT_EQ(ReadFileText((report / "session.tape.json").string()), ReadFileText((dir / "tape.json").string()));
  bool history = false;
  // rfind with position 0 is a starts-with test; any history-prefixed file counts, since the
  // script never states the booking's locator.
  for (const std::string& n : names) history = history || n.rfind("history-", 0) == 0;
  EXPECT_TRUE(history) << o.str();
  // The first click reports where it saved; the second finds its folder already there and reports
  // the refusal.
  EXPECT_NE(o.str().find("The problem report was saved in " + report.string()), std::string::npos) << o.str();
  EXPECT_NE(o.str().find("The problem report was not saved."), std::string::npos) << o.str();
  EXPECT_NE(o.str().find("already exists"), std::string::npos) << o.str();
}

}  // namespace
}  // namespace kf
