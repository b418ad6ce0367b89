// Drives one window through its whole action while the answers of one channel (terminal
// screens or XML answers, in the order the window asks) come from the fuzz input; the
// training host answers the rest. Built once per window and channel:
// KF_FUZZ_WINDOW 1 exchange, 2 modify fare, 3 quote; KF_FUZZ_TERMINAL 1 screens, 0 XML.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "exchange/frmexch.h"
#include "farefile/frmff.h"
#include "fuzz_support.h"
#include "quote/frmquote.h"
#include "training/training_host.h"

namespace {

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/kf-fuzz-XXXXXX";
    std::string f = mkdtemp(pattern);
    std::ofstream(f + "/dat32com.ini") << "[DefaultConnection]\r\nUsesSpecialCharacters=0\r\n";
    return f;
  }();
  return folder;
}

void Drive(kf::Context& ctx) {
#if KF_FUZZ_WINDOW == 1
  kf::FrmExch w(ctx);
  w.Form_Load();
  w.Fire([&] { w.CmdRET_Click(); });
  if (w.CmdCalc.enabled && w.farTicket.visible) w.Fire([&] { w.CmdCalc_Click(); });
#elif KF_FUZZ_WINDOW == 2
  kf::FrmFF w(ctx);
  w.Fire([&] { w.Form_Load(); });
  kf::Grid& g = w.farFF.grid;
  if (g.S().MaxRows() >= 2) w.Fire([&] { g.AgentEdit(7, 2, "YLOWAP"); });
  w.Fire([&] { w.CmdSave_Click(); });
#else
  kf::FrmQuote w(ctx);
  w.Fire([&] { w.Form_Load(); });
  w.Fire([&] { w.CmdQuote_Click(); });
#endif
}

}  // namespace

kf::Environment Env() {
  kf::Environment env;
  env.now = [] { return kf::DateTime{kf::Date{2026, 12, 12}, 10, 0, 0}; };
  env.programFolder = Folder();
  env.workingDirectory = Folder();
  env.logFolder = Folder();
  return env;
}

kf::TrainingOptions Options(const kf::Environment& env) {
  kf::TrainingOptions o;
  o.settingsFolder = Folder() + "/";
  o.env = &env;
  o.answerDelayMs = 0;
  return o;
}

// With KF_FUZZ_WRITE_SEED=FILE set, the training host's own answers of the whole action are
// written to FILE (a seed for the corpus) before fuzzing starts.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* seed = std::getenv("KF_FUZZ_WRITE_SEED");
  if (!seed || !*seed) return 0;
  kf::Environment env = Env();
  kf::TrainingHost training(Options(env));
  kf::fuzz::RecordingHost host(training, KF_FUZZ_TERMINAL != 0);
  kf::fuzz::QuietDesktop desktop;
  kf::Context ctx(host, desktop, env);
  try {
    Drive(ctx);
  } catch (const kf::ProgramEnded&) {
  } catch (const kf::RuntimeError&) {
  }
  std::ofstream(seed, std::ios::binary) << host.Joined();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kf::Environment env;
  env.now = [] { return kf::DateTime{kf::Date{2026, 12, 12}, 10, 0, 0}; };
  env.programFolder = Folder();
  env.workingDirectory = Folder();
  env.logFolder = Folder();
  kf::TrainingOptions o;
  o.settingsFolder = Folder() + "/";
  o.env = &env;
  o.answerDelayMs = 0;
  kf::TrainingHost training(std::move(o));
  kf::fuzz::InputHost host(training, kf::fuzz::Answers(data, size), KF_FUZZ_TERMINAL != 0);
  kf::fuzz::QuietDesktop desktop;
  kf::Context ctx(host, desktop, env);
  try {
    Drive(ctx);
  } catch (const kf::ProgramEnded&) {
  } catch (const kf::RuntimeError&) {
    // A fault outside any event handler (the exchange's load reports its own).
  }
  return 0;
}
