// The command line as installed: the man page against --help, the files shipped with the
// program found beside it, and the desktop start's log folder.
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace kf {
namespace {

namespace fs = std::filesystem;

// The long and short options (--name, -x) in a text.
std::set<std::string> OptionsIn(const std::string& text) {
  std::set<std::string> found;
  static const std::regex option(R"((^|[\s,\[|])(--?[a-z][a-z-]*))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), option); it != std::sregex_iterator(); ++it)
    found.insert((*it)[2]);
  return found;
}

// The options --help lists: the first column of each line that starts with an option.
std::set<std::string> HelpOptions() {
  std::set<std::string> found;
  std::istringstream in(HelpText());
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  -", 0) != 0) continue;
    std::string column = line.substr(0, line.find("   ", 2));
    for (const std::string& o : OptionsIn(column)) found.insert(o);
  }
  return found;
}

// The options the man page's OPTIONS section describes: the tag line after each .TP.
std::set<std::string> ManPageOptions(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::set<std::string> found;
  bool inOptions = false, tag = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(".SH", 0) == 0) {
      inOptions = line == ".SH OPTIONS";
      continue;
    }
    if (!inOptions) continue;
    if (line == ".TP") {
      tag = true;
      continue;
    }
    if (tag) {
      // Roff writes a hyphen as \- and font changes as \fB...\fR.
      std::string plain = std::regex_replace(line, std::regex(R"(\\-)"), "-");
      plain = std::regex_replace(plain, std::regex(R"(\\f[BIR])"), " ");
      plain = std::regex_replace(plain, std::regex(R"(^\.(B|BI|BR|I|IR)\s+)"), " ");
      plain = std::regex_replace(plain, std::regex("\""), " ");
      for (const std::string& o : OptionsIn(plain)) found.insert(o);
      tag = false;
    }
  }
  return found;
}

TEST(CommandLineDocs, ManPageAndHelpListTheSameOptions) {
  std::set<std::string> help = HelpOptions();
  std::set<std::string> man = ManPageOptions(std::string(KF_TEST_DATA) + "/../packaging/kelmfare.1");
  EXPECT_GE(help.size(), 8u);
  EXPECT_EQ(man, help);
  // Every option listed is one the program takes.
  for (const std::string& o : help) {
    Options parsed = ParseCommandLine({o});
    EXPECT_EQ(parsed.error.rfind("unknown option", 0), std::string::npos) << o;
  }
}

TEST(CommandLine, FromDesktopIsAGuiStart) {
  Options o = ParseCommandLine({"--from-desktop", "--host", "training:single.json"});
  EXPECT_EQ(o.mode, Options::Mode::Gui);
  EXPECT_TRUE(o.fromDesktop);
  EXPECT_EQ(o.hostFile, "single.json");
  EXPECT_FALSE(ParseCommandLine({}).fromDesktop);
}

TEST(CommandLine, SettingsFileForGuiAndScripts) {
  EXPECT_EQ(ParseCommandLine({"--settings", "agency.ini"}).settingsFile, "agency.ini");
  Options script = ParseCommandLine({"--script", "s.kfs", "--settings", "agency.ini"});
  EXPECT_EQ(script.mode, Options::Mode::Script);
  EXPECT_EQ(script.settingsFile, "agency.ini");
  EXPECT_EQ(ParseCommandLine({}).settingsFile, "");
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--settings"}, {"--settings", ""}})
    EXPECT_EQ(ParseCommandLine(bad).error, "--settings needs the agency settings file");
}

TEST(CommandLine, HostDescriptionNamesTheHostInUse) {
  EXPECT_EQ(HostDescription(ParseCommandLine({"--host", "tape:t.json"})), "recorded answers from the tape t.json");
  EXPECT_EQ(HostDescription(ParseCommandLine({"--host", "remote:http://127.0.0.1:8470/shared"})),
            "remote host http://127.0.0.1:8470/shared");
  EXPECT_EQ(HostDescription(ParseCommandLine({"--host", "training:/x/single.json"})),
            "training host, scenario /x/single.json");
}

// A program folder laid out as installed (PREFIX/bin beside PREFIX/share/kelmfare) or as a
// build folder (the files beside the program).
class BundledFiles : public ::testing::Test {
 protected:
  fs::path root = fs::temp_directory_path() / ("kf_bundled_" + std::to_string(::getpid()));
  void SetUp() override { fs::create_directories(root); }
  void TearDown() override { fs::remove_all(root); }
  fs::path Scenario(const fs::path& folder, const std::string& name) {
    fs::create_directories(folder);
    std::ofstream(folder / name) << "{}";
    return folder / name;
  }
};

TEST_F(BundledFiles, InstalledFilesComeFirstThenTheBuildFolder) {
  fs::path bin = root / "usr" / "bin";
  fs::create_directories(bin);
  EXPECT_EQ(BundledFolder("scenarios", bin.string()), "");
  Scenario(bin / "scenarios", "default.json");
  EXPECT_EQ(BundledFolder("scenarios", bin.string()), (bin / "scenarios").string());
  Scenario(root / "usr" / "share" / "kelmfare" / "scenarios", "default.json");
  const std::string installed = (root / "usr" / "share" / "kelmfare" / "scenarios").string();
  EXPECT_EQ(BundledFolder("scenarios", bin.string()), installed);
  EXPECT_EQ(BundledFolder("scenarios", bin.string() + "/"), installed);
  EXPECT_EQ(BundledFolder("guide", bin.string()), "");
  EXPECT_EQ(BundledFolder("scenarios", ""), "");
}

TEST_F(BundledFiles, ScenarioFileLookup) {
  fs::path folder = root / "scenarios";
  const std::string def = Scenario(folder, "default.json").string();
  const std::string single = Scenario(folder, "single.json").string();
  struct Case {
    std::string hostFile, folder, expected;
  } cases[] = {
      {"", folder.string(), def},                           // the bundled default
      {"", "", ""},                                         // none shipped: the built-in copy
      {"", (root / "empty").string(), ""},                  // a folder without default.json
      {"single.json", folder.string(), single},             // a bare name among the bundled ones
      {"other.json", folder.string(), "other.json"},        // unknown: left for the host to report
      {"./single.json", folder.string(), "./single.json"},  // a path is taken as it is
      {"/x/single.json", folder.string(), "/x/single.json"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScenarioFileFor(c.hostFile, c.folder), c.expected) << c.hostFile;
}

TEST_F(BundledFiles, DesktopStartsLogToTheDataFolderOthersToTheWorkingDirectory) {
#ifdef _WIN32
  GTEST_SKIP() << "the data folder is the local AppData folder there (the view tests' UserFolders checks it)";
#endif
  const char* old = std::getenv("XDG_DATA_HOME");
  std::string saved = old ? old : "";
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  const std::string logs = (root / "data" / "kelmfare" / "logs").string();
  EXPECT_EQ(DesktopLogFolder(), logs);
  EXPECT_TRUE(fs::is_directory(logs));

  Environment desktop;
  desktop.workingDirectory = desktop.logFolder = "/home/agent";
  SetLogFolders(ParseCommandLine({"--from-desktop"}), desktop);
  EXPECT_EQ(desktop.logFolder, logs);         // exchange.log
  EXPECT_EQ(desktop.workingDirectory, logs);  // kelmfare.log
  Environment shell;
  shell.workingDirectory = shell.logFolder = "/work/run";
  SetLogFolders(ParseCommandLine({"--host", "training"}), shell);
  EXPECT_EQ(shell.logFolder, "/work/run");
  EXPECT_EQ(shell.workingDirectory, "/work/run");

  if (old)
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace kf
