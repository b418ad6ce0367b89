/*
 * Drives whole scripts through RunScript and checks what they print and the code they return: 0
 * when the script runs through, 2 for a script or settings error. The error stream reports each
 * problem as "file:line: message". On the output stream, window events begin with "= ", dumps with
 * "# " and message boxes with "! ". The ScriptRun and ScriptInput fixtures write each script into
 * a folder of their own and keep the last run's output and errors for the checks. Further tests
 * cover option parsing, the range of --delay, and agency settings files, which are read and never
 * written.
 */
#include "app/script_runner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/command_line.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

// Writes a script (and any tapes) into a fresh folder and runs it.
class ScriptRun : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test processes running in parallel from sharing, or
  // removing, each other's folders.
  fs::path dir = fs::temp_directory_path() / ("kf_script_" + std::to_string(::getpid()));
  std::string out, err;
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  void WriteFile(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // Each call rewrites s.kfs and replaces out and err, so a test only ever sees its latest run.
  int Run(const std::string& script, const std::string& settingsFile = "") {
    WriteFile("s.kfs", script);
    std::ostringstream o, e;
    // Output and errors go to string streams instead of the console, so the tests can search them
    // afterwards.
    int rc = RunScript((dir / "s.kfs").string(), o, e, "", "", settingsFile);
    out = o.str();
    err = e.str();
    return rc;
  }
};

TEST_F(ScriptRun, MenuOpensOneWindowAndCloseEndsTheProgram) {
  // "open quote" comes after the close, and the expected events end at "= END", so nothing after
  // the close shows a window.
  EXPECT_EQ(Run("host training\nclock 2026-12-12T10:00:00\nopen modify\nclose\nopen quote\n"), 0) << err;
  // The window events only: what the modify window sends on load is its own business.
  std::string windows;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("= ", 0) == 0 && l.rfind("= TAPE", 0) != 0) windows += l + "\n";
  EXPECT_EQ(windows,
            "= SHOW FrmMain\n"
            "= SHOW FrmFF\n"
            "= HIDE FrmMain\n"
            "= END\n");
}

TEST_F(ScriptRun, RestartRunsTheProgramAgainOnTheSameHost) {
  // After "= END", restart brings up the main window again on the same training host. Label1 in
  // the exchange window is then dumped as a "# LABEL" line followed by its text.
  EXPECT_EQ(Run("host training\nopen modify\nclose\nrestart\nopen exchange\ndump Label1\n"), 0) << err;
  std::string windows;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("= ", 0) == 0 || l.rfind("# ", 0) == 0) windows += l + "\n";
  EXPECT_EQ(windows,
            "= SHOW FrmMain\n= SHOW FrmFF\n= HIDE FrmMain\n= END\n"
            "= SHOW FrmMain\n= SHOW frmexch\n= HIDE FrmMain\n# LABEL Label1\n# KQ7X2M\n");
  // Commands meant for a program that has ended are skipped up to the restart.
  EXPECT_EQ(Run("host training\nopen modify\nclose\ndump farFF\nbogus\nrestart\nopen exchange\ndump Label1\n"), 0)
      << err;
  // The dump and the unknown "bogus" command sent to the ended program are skipped without an
  // error, so the next event after END is the new main window.
  EXPECT_NE(out.find("= END\n= SHOW FrmMain\n"), std::string::npos);
  // 9 is the length of "# KQ7X2M\n", so the run must end with Label1's text once more.
  EXPECT_EQ(out.substr(out.size() - 9), "# KQ7X2M\n");
  // Without restart the run stops at the end of the program.
  EXPECT_EQ(Run("host training\nopen modify\nclose\nbogus command\n"), 0) << err;
  // 6 is the length of "= END\n". With no restart, the unknown command after the close produces no
  // output and no error, and the code stays 0.
  EXPECT_EQ(out.substr(out.size() - 6), "= END\n");
}

TEST_F(ScriptRun, ScriptErrorsNameTheLine) {
  // An empty JSON object is enough for the tape host to start, so in the cases that load it the
  // error comes from a later line.
  WriteFile("t.json", "{}");
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"host tape t.json\nfrobnicate\n", "s.kfs:2: unknown command frobnicate"},
      {"host tape t.json\n\n# comment\nclick NoSuchButton\n", "s.kfs:4: no control NoSuchButton in the shown windows"},
      {"host tape missing.json\n", "s.kfs:1: "},
      {"clock 2026-13-01T00:00:00\n", "s.kfs:1: not a real date and time"},
      {"answer Maybe\n", "s.kfs:1: unknown button Maybe"},
      {"host tape t.json\ntype \"unclosed\n", "s.kfs:2: unclosed quote"},
  };
  // Every case returns 2. The line number counts blank and comment lines, which is why the fourth
  // line is named in the second case. For a missing tape only the "s.kfs:1: " prefix is checked.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.script), 2) << c.script;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST_F(ScriptRun, UnreadableScript) {
  std::ostringstream o, e;
  // A script that cannot be read returns the same code 2 as a script error.
  EXPECT_EQ(RunScript((dir / "none.kfs").string(), o, e), 2);
  EXPECT_NE(e.str().find("cannot read the script"), std::string::npos);
}

// With no arguments the start is a GUI start. --script selects Script mode, and --host splits the
// kind from the file at the colon, in both the two-word and the joined form.
TEST(CommandLine, Options) {
  EXPECT_EQ(ParseCommandLine({}).mode, Options::Mode::Gui);
  Options o = ParseCommandLine({"--host", "tape:x.json", "--script", "s.kfs"});
  EXPECT_EQ(o.mode, Options::Mode::Script);
  EXPECT_EQ(o.hostKind, "tape");
  EXPECT_EQ(o.hostFile, "x.json");
  // A host kind with no file, a delay that is not a number and an unknown option each end in Error
  // mode.
  EXPECT_EQ(ParseCommandLine({"--host", "tape"}).mode, Options::Mode::Error);
  EXPECT_EQ(ParseCommandLine({"--delay", "abc"}).mode, Options::Mode::Error);
  EXPECT_EQ(ParseCommandLine({"--bogus"}).mode, Options::Mode::Error);
  EXPECT_EQ(ParseCommandLine({"--host=training:a.json"}).hostFile, "a.json");
  EXPECT_EQ(ParseCommandLine({"--help"}).mode, Options::Mode::Help);
}

}  // namespace
}  // namespace kf

namespace kf {
namespace {

// Numbers out of range, folders given as files and an empty failure text in a tape.
class ScriptInput : public ::testing::Test {
 protected:
  // The prefix differs from ScriptRun's, so the two fixtures never share a folder.
  fs::path dir = fs::temp_directory_path() / ("kf_script_input_" + std::to_string(::getpid()));
  std::string out, err;
  // The empty "folder" is there to be passed where a script or a host file is expected.
  void SetUp() override { fs::create_directories(dir / "folder"); }
  void TearDown() override { fs::remove_all(dir); }
  int Run(const std::string& script) {
    std::ofstream(dir / "s.kfs") << script;
    std::ostringstream o, e;
    int rc = RunScript((dir / "s.kfs").string(), o, e);
    out = o.str();
    err = e.str();
    return rc;
  }
};

TEST_F(ScriptInput, NumbersOutOfRangeAreScriptErrorsNamingTheLine) {
  const std::string head = "host training\nclock 2026-12-12T10:00:00\nopen exchange\n";
  // Each number is out of range: 2^32+1, a value beyond 64 bits, a negative index, and 2^31, one
  // above the largest signed 32-bit value.
  for (const char* line : {"sheet farTicket 4294967297", "cell far 99999999999999999999 1 X", "cell far 1 -1 X",
                           "press far 2147483648 1"}) {
    EXPECT_EQ(Run(head + line + "\n"), 2) << line;
    EXPECT_NE(err.find("s.kfs:4: "), std::string::npos) << line << ": " << err;
    EXPECT_NE(err.find("whole number from 0 to"), std::string::npos) << line << ": " << err;
  }
}

TEST_F(ScriptInput, FoldersAreRefusedAsFiles) {
  std::ostringstream o, e;
  EXPECT_EQ(RunScript((dir / "folder").string(), o, e), 2);
  EXPECT_NE(e.str().find("it is a folder"), std::string::npos) << e.str();
  for (const std::string host : {"host tape folder", "host training folder"}) {
    EXPECT_EQ(Run(host + "\n"), 2) << host;
    EXPECT_NE(err.find("folder, not a file"), std::string::npos) << err;
    // A folder is refused before it is parsed, so no JSON error is reported alongside the folder
    // message.
    EXPECT_EQ(err.find("not valid JSON"), std::string::npos) << err;
  }
}

TEST_F(ScriptInput, EmptyFailureTextInATapeStillFails) {
  std::ofstream(dir / "t.json") << R"({"terminal": [{"entry": "*FF", "fail": ""}]})";
  EXPECT_EQ(Run("host tape t.json\nclock 2026-12-12T10:00:00\nopen modify\n"), 0) << err;
  // An empty fail text still counts as a failure: the run itself returns 0, but the output reports
  // a host object failure.
  EXPECT_NE(out.find("host object failure"), std::string::npos) << out;
}

// Unattended, a Retry answered by default is taken once; the same prompt again is Cancel, so an
// end of transaction that keeps failing cannot loop for ever.
TEST_F(ScriptInput, RetryByDefaultIsTakenOnceThenCancel) {
  std::ifstream in(std::string(KF_SCENARIO_DIR) + "/default.json");
  nlohmann::json j = nlohmann::json::parse(in);
  // The refusal count is set far above the two attempts the test expects, so every end of
  // transaction in this run is refused.
  j["refuse"]["endTransactionWithoutLocator"] = 1000;
  std::ofstream(dir / "stuck.json") << j.dump();
  EXPECT_EQ(Run("host training stuck.json\nclock 2026-12-12T10:00:00\nini DefaultConnection UsesSpecialCharacters 0\n"
                "open exchange\nclick CmdRET\nclick CmdCalc\n"),
            0)
      << err;
  size_t ers = 0;
  // Counts each "> ER\n" in the output. Restarting the search at p+1 cannot count the same entry
  // twice, because the pattern cannot overlap itself.
  for (size_t p = out.find("> ER\n"); p != std::string::npos; p = out.find("> ER\n", p + 1)) ++ers;
  // Two ER entries are the first attempt plus a single default Retry. The repeated prompt is then
  // answered Cancel, which ends the loop.
  EXPECT_EQ(ers, 2u) << out;
  EXPECT_NE(out.find("-> Retry (default)"), std::string::npos) << out;
  EXPECT_NE(out.find("-> Cancel (default)"), std::string::npos) << out;
}

TEST(CommandLine, DelayIsRangeChecked) {
  // 250 is accepted, while 600001, a number beyond 64 bits, a negative number and an empty value
  // are all refused.
  EXPECT_EQ(ParseCommandLine({"--delay", "250"}).answerDelayMs, 250);
  for (const char* bad : {"99999999999999999999", "600001", "-1", ""})
    EXPECT_EQ(ParseCommandLine({"--delay", bad}).mode, Options::Mode::Error) << bad;
}

// The agency settings of a run: the defaults, whatever the user's own kelmfare.ini holds,
// unless a file is named; that file is read, never written.
TEST_F(ScriptRun, SettingsComeFromTheNamedFileOnly) {
  // A user settings file is written under a config folder, and XDG_CONFIG_HOME points at that
  // folder for this test only.
  const fs::path config = dir / "config";
  fs::create_directories(config / "kelmfare");
  std::ofstream(config / "kelmfare" / "kelmfare.ini") << "[agency]\nReceivedFrom=tester\n";
  const char* old = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const std::string script = "open settings\ndump txtReceivedFrom\ndump txtQueue\n";
  const int plain = Run(script);
  const std::string plainOut = out;
  WriteFile("agency.ini", "; ours\n[agency]\nReceivedFrom=jones\nQueueEntry=qep/sgn/50\n");
  const int named = Run(script, (dir / "agency.ini").string());
  // The variable is restored right after both runs, before any check, whatever the runs returned.
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(plain, 0) << err;
  // With no file named, the user's ReceivedFrom value is not taken; the default values appear
  // instead.
  EXPECT_NE(plainOut.find("# TEXT txtReceivedFrom\n# sordane\n# TEXT txtQueue\n# QEM/SGN\n"), std::string::npos)
      << plainOut;
  EXPECT_EQ(named, 0) << err;
  // The queue entry from the named file is shown in upper case.
  EXPECT_NE(out.find("# TEXT txtReceivedFrom\n# jones\n# TEXT txtQueue\n# QEP/SGN/50\n"), std::string::npos) << out;
}

TEST_F(ScriptRun, RefusedOrUnreadableSettingsStopTheRun) {
  // Both values are invalid, and the expected errors show that every refusal is reported, not only
  // the first.
  WriteFile("agency.ini", "[agency]\nQueueEntry=ER\n[checks]\nCities=perhaps\n");
  const std::string file = (dir / "agency.ini").string();
  EXPECT_EQ(Run("open settings\n", file), 2);
  // Nothing at all is printed, so the program never starts when the settings are refused.
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, file + ": [agency] QueueEntry: \"ER\" is refused: a queue entry begins with QE, a letter and \"/\" " +
                     "(for example QEM/SGN).\n" + file +
                     ": [checks] Cities: \"perhaps\" is refused: write 1 (on) or 0 (off).\n");
  const std::string missing = (dir / "missing.ini").string();
  EXPECT_EQ(Run("open settings\n", missing), 2);
  // A missing file is reported with the system's error text after the path.
  EXPECT_EQ(err, missing + ": cannot read the settings: No such file or directory\n");
}

// The Settings window refuses a value naming it, saves the others, and the saved settings
// hold after a restart; the file named for the run stays as it was.
TEST_F(ScriptRun, SettingsWindowRefusesThenSavesForTheNextStart) {
  const std::string named = "[agency]\nReceivedFrom=jones\n";
  WriteFile("agency.ini", named);
  // The first save holds two invalid values and is refused in one message box. The second save is
  // kept, the cancelled reopening changes nothing, and after the restart the dumps show the saved
  // values.
  ASSERT_EQ(Run("open settings\n"
                "type txtReceivedFrom \"a|b\"\n"
                "type txtCurrency eu\n"
                "click cmdSave\n"
                "type txtReceivedFrom smith\n"
                "type txtCurrency eur\n"
                "tick chkCities 0\n"
                "click cmdSave\n"
                "open settings\n"
                "click cmdCancel\n"
                "open exchange\n"
                "close\n"
                "restart\n"
                "open settings\n"
                "dump txtReceivedFrom\n"
                "dump txtCurrency\n"
                "dump chkCities\n"
                "dump chkTotal\n",
                (dir / "agency.ini").string()),
            0)
      << err;
  std::string shown;
  std::istringstream lines(out);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("= ", 0) == 0 || l.rfind("# ", 0) == 0 || l.rfind("! ", 0) == 0) shown += l + "\n";
  // "\r" joins the two refusals in a single box. chkTotal was never touched and still shows 1
  // after the restart.
  EXPECT_EQ(shown,
            "= SHOW FrmMain\n= SHOW FrmSettings\n= HIDE FrmMain\n"
            "! Kelm Fare Settings | 48 | Received from: \"a|b\" is refused: it holds \"|\", which separates the "
            "items of an entry.\\rCurrency: \"EU\" is refused: a currency is three letters (for example USD). -> OK "
            "(default)\n"
            "= HIDE FrmSettings\n= SHOW FrmMain\n"
            "= SHOW FrmSettings\n= HIDE FrmMain\n= HIDE FrmSettings\n= SHOW FrmMain\n"
            "= SHOW frmexch\n= HIDE FrmMain\n= END\n"
            "= SHOW FrmMain\n= SHOW FrmSettings\n= HIDE FrmMain\n"
            "# TEXT txtReceivedFrom\n# smith\n# TEXT txtCurrency\n# EUR\n# CHECK chkCities 0\n# CHECK chkTotal 1\n");
  std::ifstream in(dir / "agency.ini");
  std::stringstream text;
  text << in.rdbuf();
  // Saving leaves the file named for the run byte for byte as it was written.
  EXPECT_EQ(text.str(), named);
}

}  // namespace
}  // namespace kf
