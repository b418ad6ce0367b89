/*
 * Turns the argument list into Options and supplies what the rest of the program asks of them:
 * help and version text, the folders shipped with the program, the scenario file a training host
 * uses, the log folders, and the host wrapped in the session recorder. ParseCommandLine only fills
 * Options and never touches files. WithDefaultHost, SetLogFolders and CreateGuiHost then use those
 * Options. CreateGuiHost resolves the scenario, settings and state files and passes them to
 * CreateHost. Every failure while the host is being built comes back to the caller as an error
 * message, not as an exception.
 */
#include "app/command_line.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/create_host.h"
#include "com/com_objects.h"
#include "common/codepage.h"
#include "common/number.h"
#include "common/platform.h"
#include "common/text.h"
#include "history/history_file.h"
#include "history/recording_host.h"
#include "training/tape_host.h"
#include "training/training_host.h"

namespace kf {

// The longest answer delay the training host takes: ten minutes.
constexpr long long kMaxAnswerDelayMs = 600000;

namespace {
// Returned for every malformed --host value, whether given as a separate argument or after
// "--host=".
const char* const kHostUsage = "--host needs training, training:FILE, tape:FILE, remote:URL, com or com:FILE";

// "training", "training:FILE", "tape:FILE", "remote:URL"
bool ParseHost(const std::string& hostText, Options& o) {
  auto colon = hostText.find(':');
  std::string kind = hostText.substr(0, colon);
  std::string file = colon == std::string::npos ? std::string() : hostText.substr(colon + 1);
  // Training and com may go without a file, in which case a default is resolved later. Tape and
  // remote need one, so "tape:" is rejected and leaves the options untouched.
  if (kind == "training" || kind == "com") {
    o.hostKind = kind;
    o.hostFile = file;
    o.hostChosen = true;
    return true;
  }
  if ((kind == "tape" || kind == "remote") && !file.empty()) {
    o.hostKind = kind;
    o.hostFile = file;
    o.hostChosen = true;
    return true;
  }
  return false;
}
}  // namespace

// Options are read left to right. A later --host, --delay or mode-setting option overrides an
// earlier one. The first error, --help or --version returns at once, so anything after it is never
// read.
Options ParseCommandLine(const std::vector<std::string>& args) {
  Options o;
  // Marks the copy as an error with its message and returns it, so each caller can write "return
  // fail(...)".
  auto fail = [&](const std::string& msg) {
    o.mode = Options::Mode::Error;
    o.error = msg;
    return o;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument by advancing i, so the loop skips it. It does not check for a
    // leading "--", so "--script --help" takes "--help" as the script file.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      o.mode = Options::Mode::Help;
      return o;
    } else if (a == "--version") {
      o.mode = Options::Mode::Version;
      return o;
    } else if (a == "--host") {
      std::string hostText;
      if (!value(hostText) || !ParseHost(hostText, o)) return fail(kHostUsage);
    } else if (a.rfind("--host=", 0) == 0) {
      if (!ParseHost(a.substr(7), o)) return fail(kHostUsage);
    } else if (a == "--script") {
      if (!value(o.script)) return fail("--script needs a script file");
      o.mode = Options::Mode::Script;
    } else if (a == "--delay") {
      std::string ms;
      long long delay = 0;
      // The limit passed in keeps the value within kMaxAnswerDelayMs, so the cast to int below
      // cannot overflow.
      if (!value(ms) || !ParseWholeNumber(ms, kMaxAnswerDelayMs, delay))
        return fail("--delay needs a number of milliseconds from 0 to " + std::to_string(kMaxAnswerDelayMs));
      o.answerDelayMs = static_cast<int>(delay);
    } else if (a == "--record") {
      if (!value(o.recordFile) || o.recordFile.empty()) return fail("--record needs a file for the session's tape");
    } else if (a == "--history") {
      o.mode = Options::Mode::History;
      // The locator is optional. "--history ABC123" takes ABC123, but "--history --host training"
      // leaves it empty (all bookings) and "--host" is read as the next option.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) o.historyLocator = args[++i];
    } else if (a == "--from-desktop") {
      o.fromDesktop = true;
    } else if (a == "--reset-training") {
      o.mode = Options::Mode::ResetTraining;
    } else if (a == "--settings") {
      if (!value(o.settingsFile) || o.settingsFile.empty()) return fail("--settings needs the agency settings file");
    } else if (a == "--token-file") {
      if (!value(o.tokenFile)) return fail("--token-file needs a file");
    } else {
      return fail("unknown option " + a + " (see --help)");
    }
  }
  // Checked only after the loop, because --host may come after --reset-training.
  if (o.mode == Options::Mode::ResetTraining && (o.hostKind == "remote" || o.hostKind == "com"))
    return fail("--reset-training works on this computer's training host; the trainer resets remote bookings");
  return o;
}

std::string HelpText() {
  return "Usage: kelmfare [options]\n"
         "Prices, files, modifies and reissues airline tickets on the booking open on the host.\n\n"
         "  --host training[:FILE]   the training host with a booking scenario (default: the bundled one)\n"
         "  --host tape:FILE         replay recorded host answers from a tape file\n"
         "  --host remote:URL        a host server, e.g. http://127.0.0.1:8470/default (the last\n"
         "                           part of the path names the scenario)\n"
         "  --token-file FILE        the remote host's token (default: $KELMFARE_TOKEN_FILE)\n"
         "  --host com[:FILE]        the host's own automation objects (Windows), named in kelmfare.ini\n"
         "                           (default: the one in the settings folder; on Windows the default\n"
         "                           host once it names them)\n"
         "  --delay MS               make the training host answer after MS milliseconds\n"
         "  --script FILE            run a script headless and print its transcript\n"
         "  --settings FILE          the agency settings (default: kelmfare.ini in the settings folder;\n"
         "                           a script run uses the defaults unless FILE is named)\n"
         "  --record FILE            record every host entry and answer of the session as a tape\n"
         "                           (replay it with --host tape:FILE)\n"
         "  --history [LOCATOR]      print the fare history of a booking (all bookings when none),\n"
         "                           newest first\n"
         "  --reset-training         put the training booking back as its scenario has it\n"
         "  --from-desktop           started from the desktop menu: logs go to ~/.local/share/kelmfare/logs\n"
         "  --help, -h               show this help\n"
         "  --version                show the version\n";
}

// KF_VERSION is a build-time macro. Without it the fixed text is used.
std::string VersionText() {
#ifdef KF_VERSION
  return std::string("kelmfare ") + KF_VERSION + "\n";
#else
  return "kelmfare 0.1.0\n";
#endif
}

std::string VersionNumber() {
#ifdef KF_VERSION
  return KF_VERSION;
#else
  return "0.1.0";
#endif
}

// Empty when ProgramFile() finds no program path, which makes BundledFolder() empty too.
std::string ExecutableFolder() {
  std::string exe = ProgramFile();
  return exe.empty() ? std::string() : std::filesystem::path(exe).parent_path().string();
}

// Trailing slashes are stripped, but a lone "/" is kept. For "/usr/bin/" the candidates are
// "/usr/share/kelmfare/NAME" and then "/usr/bin/NAME", and the first existing directory wins. The
// error_code overload stops is_directory from throwing on unreadable paths.
std::string BundledFolder(const std::string& name, const std::string& programFolder) {
  std::string folder = programFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty()) return {};
  std::filesystem::path bin(folder);
  std::error_code ec;
  for (const std::filesystem::path& candidate : {bin.parent_path() / "share" / "kelmfare" / name, bin / name})
    if (std::filesystem::is_directory(candidate, ec)) return candidate.lexically_normal().string();
  return {};
}

// An empty hostFile gives bundled/default.json only when that file exists, otherwise empty. A name
// with a slash, a file that exists, or no bundled folder is returned as it stands. A bare name
// such as "rush.json" missing from the working directory becomes bundled/rush.json if that exists;
// otherwise the name comes back unchanged so loading reports it.
std::string ScenarioFileFor(const std::string& hostFile, const std::string& scenarioFolder) {
  std::error_code ec;
  const std::string& bundled = scenarioFolder;
  if (hostFile.empty()) {
    if (bundled.empty()) return {};
    std::string file = JoinPath(bundled, "default.json");
    return std::filesystem::is_regular_file(file, ec) ? file : std::string();
  }
  if (hostFile.find('/') != std::string::npos || std::filesystem::exists(hostFile, ec) || bundled.empty())
    return hostFile;
  std::string file = JoinPath(bundled, hostFile);
  return std::filesystem::is_regular_file(file, ec) ? file : hostFile;
}

// Creation errors are swallowed through the error_code. The folder name is returned whether or not
// it could be made.
std::string DesktopLogFolder() {
  std::string folder = JoinPath(JoinPath(UserDataBase(), "kelmfare"), "logs");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

// A desktop start moves both the log folder and the working directory. Otherwise only an empty log
// folder is filled from the working directory, and a log folder already set is kept.
void SetLogFolders(const Options& options, Environment& env) {
  if (options.fromDesktop) {
    env.logFolder = env.workingDirectory = DesktopLogFolder();
  } else if (env.logFolder.empty()) {
    env.logFolder = env.workingDirectory;
  }
}

// Any kind other than tape, remote or com is described as the training host.
std::string HostDescription(const Options& options) {
  if (options.hostKind == "tape") return "recorded answers from the tape " + options.hostFile;
  if (options.hostKind == "remote") return "remote host " + options.hostFile;
  if (options.hostKind == "com")
    return "the host's automation objects named in " +
           (options.hostFile.empty() ? DefaultProgramIni() : options.hostFile);
  std::string file = ScenarioFileFor(options.hostFile);
  return "training host, scenario " + (file.empty() ? std::string("default.json (built in)") : file);
}

// DefaultProgramIni() appends the file name directly to this result, without a separator of its
// own.
std::string DefaultSettingsFolder() {
  std::string folder = JoinPath(JoinPath(UserConfigBase(), "kelmfare"), "");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::string DefaultProgramIni() { return DefaultSettingsFolder() + "kelmfare.ini"; }

// Only on Windows, only when no --host was given, and only once kelmfare.ini names the objects.
// The file is cleared so the com host falls back to DefaultProgramIni().
Options WithDefaultHost(Options options) {
#ifdef _WIN32
  if (!options.hostChosen && com::NamesComObjects(DefaultProgramIni())) {
    options.hostKind = "com";
    options.hostFile.clear();
  }
#endif
  return options;
}

// The locator is trimmed and upper-cased before lookup. Each damaged line goes to warnings with
// the "kelmfare: " prefix, and the report is converted from code page 1252 to UTF-8.
std::string HistoryText(const std::string& folder, const std::string& locator, std::string& warnings) {
  std::vector<std::string> w;
  std::string text = HistoryReport(ReadHistory(folder, UCase(Trim(locator)), w));
  for (const std::string& l : w) warnings += "kelmfare: " + l + "\n";
  return Cp1252ToUtf8(text);
}

// Any std::exception while the host is created or wrapped, including those CreateHost throws,
// becomes the error text and a nullptr.
std::unique_ptr<HostFactory> CreateGuiHost(const Options& options, const Environment& env, std::function<void()> idle,
                                           std::string& error, std::function<void(const std::string&)> problem) {
  try {
    HostChoice c;
    c.kind = options.hostKind;
    // Training without a file named: the bundled default scenario installed or built with the program.
    c.target = options.hostKind == "training" ? ScenarioFileFor(options.hostFile) : options.hostFile;
    // A com host without a named file uses the user's kelmfare.ini.
    if (options.hostKind == "com" && c.target.empty()) c.target = DefaultProgramIni();
    c.bridgeLog = JoinPath(env.logFolder, "kelmfare-bridge.log");
    c.note = [](const std::string& text) { std::cerr << "kelmfare: " << text << "\n"; };
    c.tokenFile = options.tokenFile;
    c.settingsFolder = DefaultSettingsFolder();
    // Only the training host keeps its booking in a state file. Other kinds leave stateFile empty.
    if (options.hostKind == "training") c.stateFile = DefaultTrainingStateFile(options.hostFile);
    c.answerDelayMs = options.answerDelayMs;
    c.idle = std::move(idle);
    // problem is copied rather than moved because the recorder below needs the same callback.
    c.problem = problem;
    c.env = &env;
    RecorderOptions r;
    r.tapeFile = options.recordFile;
    r.historyFolder = env.historyFolder;
    r.hostKind = options.hostKind;
    r.version = VersionNumber();
    r.now = env.now;
    r.problem = problem;
    // The recorder owns the created host and passes every entry and answer through to the tape and
    // the fare history.
    return std::make_unique<RecordingHost>(CreateHost(c), std::move(r));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace kf
