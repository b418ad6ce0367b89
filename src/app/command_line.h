// The command line: which host, script mode, help and version.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/environment.h"
#include "host/host.h"

namespace kf {

struct Options {
  enum class Mode { Gui, Script, Help, Version, ResetTraining, History, Error };
  Mode mode = Mode::Gui;
  std::string hostKind = "training";  // "training", "tape", "remote" or "com"
  std::string hostFile;               // scenario or tape file, the remote URL, or com: the kelmfare.ini naming
                                      // the objects; empty: the bundled default scenario, or com: the user's
  bool hostChosen = false;            // --host given (else, on Windows, the objects kelmfare.ini names)
  std::string tokenFile;              // the remote host's token file (else $KELMFARE_TOKEN_FILE)
  std::string script;
  std::string recordFile;      // --record: the session's tape goes there
  std::string historyLocator;  // --history LOCATOR (empty: all bookings)
  // --settings: the agency settings file (empty: kelmfare.ini in the settings folder; a script
  // run reads none unless one is named)
  std::string settingsFile;
  int answerDelayMs = -1;    // training host answer delay; -1: the scenario's own
  bool fromDesktop = false;  // started from the desktop entry: logs go to the user's data folder
  std::string error;         // Mode::Error
};

Options ParseCommandLine(const std::vector<std::string>& args);
std::string HelpText();
std::string VersionText();
// The version alone ("0.1.0"), as the fare history records it.
std::string VersionNumber();

// The folder holding the running program.
std::string ExecutableFolder();
// A folder of files shipped with the program in programFolder: PREFIX/share/kelmfare/NAME
// beside an installed program (PREFIX/bin), else NAME beside the program in its build folder;
// empty when neither.
std::string BundledFolder(const std::string& name, const std::string& programFolder = ExecutableFolder());
// The scenario file a training host option names: the bundled default scenario when empty
// (empty again when that is not found: the built-in copy is used then); a bare file name
// missing from the working directory is looked up among the bundled scenarios.
std::string ScenarioFileFor(const std::string& hostFile,
                            const std::string& scenarioFolder = BundledFolder("scenarios"));
// The log folder of desktop starts: $XDG_DATA_HOME/kelmfare/logs (created when missing).
std::string DesktopLogFolder();
// Where the windows write their logs: a desktop start (its working directory is the home
// folder) uses DesktopLogFolder(); other starts keep the working directory.
void SetLogFolders(const Options& options, Environment& env);
// The host the options choose, in words, for the About box.
std::string HostDescription(const Options& options);

// The folder where the GUI keeps the settings file dat32com.ini (created when missing).
std::string DefaultSettingsFolder();
// The program's own settings, kelmfare.ini in DefaultSettingsFolder(): [objects] and [members]
// name the host's automation objects for --host com.
std::string DefaultProgramIni();
// The host an interactive run uses: the options' own, except that on Windows a run without
// --host drives the host's objects once kelmfare.ini names them.
Options WithDefaultHost(Options options);

// What `kelmfare --history [LOCATOR]` prints (UTF-8); damaged lines are named in warnings.
std::string HistoryText(const std::string& folder, const std::string& locator, std::string& warnings);

// Creates the host the options choose for an interactive run, wrapped in the session recorder
// (a RecordingHost: the --record tape and the fare history); on failure returns nullptr and
// sets error to a message naming the file and what is wrong.
// problem is told of later host troubles the agent must see (an unwritable training state).
std::unique_ptr<HostFactory> CreateGuiHost(const Options& options, const Environment& env, std::function<void()> idle,
                                           std::string& error, std::function<void(const std::string&)> problem = {});

}  // namespace kf
