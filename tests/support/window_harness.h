// The one set-up of a program context for window tests: a tape host answering from a tape or
// the training host on a scenario, every entry and request recorded as transcript lines
// ("> ENTRY", "X REQUEST"), the test desktop, and a fixed environment whose folders are a
// fresh temporary folder.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "common/environment.h"
#include "forms/form.h"
#include "host/transcript.h"
#include "support/fake_desktop.h"
#include "training/tape_host.h"
#include "training/training_host.h"

namespace kf::test {

// Transcript lines kept in memory.
struct TranscriptLines : Transcript {
  std::vector<std::string> lines;
  void Line(const std::string& utf8) override { lines.push_back(utf8); }
};

// A temporary folder, removed with everything in it at the end of the test.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kf-test-XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct HarnessOptions {
  DateTime now{Date{2024, 3, 1}, 10, 30, 0};
  char decimalSeparator = '.';
  DateOrder dateOrder = DateOrder::DayFirst;
  // When set, the folder's dat32com.ini with this UsesSpecialCharacters value ("0": "+").
  std::optional<std::string> usesSpecialCharacters;
  std::string helpFile;  // the user guide; empty: none
  // The desktop the program shows its windows on (a GUI desktop in view tests); none: the
  // harness's test desktop.
  Desktop* desktop = nullptr;
  // The training host's delay before each answer (-1: the scenario's own) and what it calls
  // meanwhile.
  int answerDelayMs = -1;
  std::function<void()> idle;
  // A host put between the recorded host and the program (a probe, a faulty host); it gets the
  // recorded host to pass calls on to.
  std::function<std::unique_ptr<HostFactory>(HostFactory&)> wrapHost;
};

// The context of a window test: a host (a tape or the training host) whose calls are recorded
// in `sent`, the test desktop, and an environment whose folders are one fresh temporary folder.
// The folder, the desktop and the recording live as long as the harness; the host and the
// context are made by Open and OpenTraining, and made afresh by each of them.
class WindowHarness {
 public:
  WindowHarness() = default;
  explicit WindowHarness(const std::string& tapeJson, HarnessOptions o = {}) { Open(tapeJson, std::move(o)); }
  ~WindowHarness() { Close(); }
  WindowHarness(const WindowHarness&) = delete;
  WindowHarness& operator=(const WindowHarness&) = delete;

  // A tape host answering from the tape (JSON text or parsed); tape complaints go to `sent`.
  Context& Open(const std::string& tapeJson, HarnessOptions o = {}) {
    return Open(ParseTape(tapeJson, "test tape"), std::move(o));
  }
  Context& Open(Tape tape, HarnessOptions o = {}) {
    Close();
    auto tapeHost = std::make_unique<TapeHost>(std::move(tape), folder.path() + "/", &sent);
    tape_ = tapeHost.get();
    return Start(std::move(tapeHost), std::move(o));
  }
  // The training host on a scenario file (empty: the bundled default scenario); its settings
  // folder and its clock are the harness's.
  Context& OpenTraining(const std::string& scenarioPath, HarnessOptions o = {}) {
    Close();
    env_ = MakeEnvironment(o);
    TrainingOptions t;
    t.scenarioPath = scenarioPath;
    t.settingsFolder = folder.path() + "/";
    t.env = &env_;
    t.answerDelayMs = o.answerDelayMs;
    t.idle = o.idle;
    auto host = std::make_unique<TrainingHost>(std::move(t));
    training_ = host.get();
    return Start(std::move(host), std::move(o));
  }

  // Drops the context and the hosts, the context first (its windows may still use them).
  // Windows the test made itself must go before.
  void Close() {
    ctx_.reset();
    wrapper_.reset();
    recording_.reset();
    host_.reset();
    tape_ = nullptr;
    training_ = nullptr;
  }

  Context& ctx() { return *ctx_; }
  // The host the program talks to.
  HostFactory& host() { return *top_; }
  // The training host of OpenTraining.
  TrainingHost& training() { return *training_; }

  // Reports the unused items of a strict tape into `sent` and returns every line recorded.
  const std::vector<std::string>& Finish() {
    if (tape_) tape_->Finish();
    return sent.lines;
  }

  // The tape's complaints ("= TAPE ..."): entries out of order or not on the tape, and, after
  // Finish, unused items of a strict tape.
  std::vector<std::string> TapeComplaints() {
    std::vector<std::string> out;
    for (const std::string& l : Finish())
      if (l.rfind("= TAPE", 0) == 0) out.push_back(l);
    return out;
  }

  // Runs f as the program runs an event; false when the program ended.
  static bool Survives(const std::function<void()>& f) {
    try {
      f();
      return true;
    } catch (const ProgramEnded&) {
      return false;
    }
  }
  // The recorded entries ('>') or requests ('X'), without their prefix.
  std::vector<std::string> Sent(char kind) const {
    std::vector<std::string> out;
    for (const std::string& l : sent.lines)
      if (l.size() >= 2 && l[0] == kind) out.push_back(l.substr(2));
    return out;
  }

  // Declared first, so that they outlive the host and the context that use them.
  ScratchFolder folder;
  FakeDesktop desktop;
  TranscriptLines sent;

 private:
  Environment MakeEnvironment(const HarnessOptions& o) const {
    Environment env;
    env.now = [now = o.now] { return now; };
    env.decimalSeparator = o.decimalSeparator;
    env.dateOrder = o.dateOrder;
    env.programFolder = folder.path();
    env.workingDirectory = folder.path();
    env.logFolder = folder.path();
    env.helpFile = o.helpFile;
    return env;
  }
  Context& Start(std::unique_ptr<HostFactory> host, HarnessOptions o) {
    if (o.usesSpecialCharacters)
      std::ofstream(folder.File("dat32com.ini"), std::ios::binary | std::ios::trunc)
          << "[DefaultConnection]\r\nUsesSpecialCharacters=" << *o.usesSpecialCharacters << "\r\n";
    host_ = std::move(host);
    recording_ = std::make_unique<RecordingHostFactory>(*host_, sent);
    top_ = recording_.get();
    if (o.wrapHost) {
      wrapper_ = o.wrapHost(*recording_);
      top_ = wrapper_.get();
    }
    ctx_ = std::make_unique<Context>(*top_, o.desktop ? *o.desktop : desktop, MakeEnvironment(o));
    return *ctx_;
  }
  Environment env_;  // the training host's clock
  std::unique_ptr<HostFactory> host_;
  TapeHost* tape_ = nullptr;
  TrainingHost* training_ = nullptr;
  std::unique_ptr<RecordingHostFactory> recording_;
  std::unique_ptr<HostFactory> wrapper_;
  HostFactory* top_ = nullptr;
  std::unique_ptr<Context> ctx_;
};

}  // namespace kf::test
