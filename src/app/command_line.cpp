#include "app/command_line.h"

#include <cstdlib>
#include <filesystem>

#include "common/number.h"
#include "training/tape_host.h"
#include "training/training_host.h"

namespace kf {

// The longest answer delay the training host takes: ten minutes.
constexpr long long kMaxAnswerDelayMs = 600000;

namespace {
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// "training", "training:FILE", "tape:FILE"
bool ParseHost(const std::string& hostText, Options& o) {
  auto colon = hostText.find(':');
  std::string kind = hostText.substr(0, colon);
  std::string file = colon == std::string::npos ? std::string() : hostText.substr(colon + 1);
  if (kind == "training") {
    o.hostKind = kind;
    o.hostFile = file;
    return true;
  }
  if (kind == "tape" && !file.empty()) {
    o.hostKind = kind;
    o.hostFile = file;
    return true;
  }
  return false;
}
}  // namespace

Options ParseCommandLine(const std::vector<std::string>& args) {
  Options o;
  auto fail = [&](const std::string& msg) {
    o.mode = Options::Mode::Error;
    o.error = msg;
    return o;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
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
      if (!value(hostText) || !ParseHost(hostText, o)) return fail("--host needs training, training:FILE or tape:FILE");
    } else if (a.rfind("--host=", 0) == 0) {
      if (!ParseHost(a.substr(7), o)) return fail("--host needs training, training:FILE or tape:FILE");
    } else if (a == "--script") {
      if (!value(o.script)) return fail("--script needs a script file");
      o.mode = Options::Mode::Script;
    } else if (a == "--delay") {
      std::string ms;
      long long delay = 0;
      if (!value(ms) || !ParseWholeNumber(ms, kMaxAnswerDelayMs, delay))
        return fail("--delay needs a number of milliseconds from 0 to " + std::to_string(kMaxAnswerDelayMs));
      o.answerDelayMs = static_cast<int>(delay);
    } else if (a == "--reset-training") {
      o.mode = Options::Mode::ResetTraining;
    } else {
      return fail("unknown option " + a + " (see --help)");
    }
  }
  return o;
}

std::string HelpText() {
  return "Usage: kelmfare [options]\n"
         "Prices, files, modifies and reissues airline tickets on the booking open on the host.\n\n"
         "  --host training[:FILE]   the training host with a booking scenario (default: the bundled one)\n"
         "  --host tape:FILE         replay recorded host answers from a tape file\n"
         "  --delay MS               make the training host answer after MS milliseconds\n"
         "  --script FILE            run a script headless and print its transcript\n"
         "  --reset-training         put the training booking back as its scenario has it\n"
         "  --help, --version\n";
}

std::string VersionText() {
#ifdef KF_VERSION
  return std::string("kelmfare ") + KF_VERSION + "\n";
#else
  return "kelmfare 0.1.0\n";
#endif
}

std::string DefaultSettingsFolder() {
  std::string base = EnvOr("XDG_CONFIG_HOME", EnvOr("HOME", "/tmp") + "/.config");
  std::string folder = base + "/kelmfare/";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  return folder;
}

std::unique_ptr<HostFactory> CreateGuiHost(const Options& options, const Environment& env, std::function<void()> idle,
                                           std::string& error, std::function<void(const std::string&)> problem) {
  try {
    if (options.hostKind == "tape")
      return std::make_unique<TapeHost>(LoadTape(options.hostFile), DefaultSettingsFolder());
    TrainingOptions t;
    t.scenarioPath = options.hostFile;
    t.settingsFolder = DefaultSettingsFolder();
    t.stateFile = DefaultTrainingStateFile(options.hostFile);
    t.answerDelayMs = options.answerDelayMs;
    t.idle = std::move(idle);
    t.problem = std::move(problem);
    t.env = &env;
    return std::make_unique<TrainingHost>(std::move(t));
  } catch (const std::exception& e) {
    error = e.what();
    return nullptr;
  }
}

}  // namespace kf
