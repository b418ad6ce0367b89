// The one set-up of a program context for window tests: a tape host answering from a tape
// (JSON text), every entry and request recorded as transcript lines ("> ENTRY", "X REQUEST"),
// the test desktop, and a fixed environment whose folders are a fresh temporary folder.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/environment.h"
#include "forms/form.h"
#include "host/transcript.h"
#include "support/fake_desktop.h"
#include "training/tape_host.h"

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
};

class WindowHarness {
 public:
  explicit WindowHarness(const std::string& tapeJson, HarnessOptions o = {}) {
    tape_ = std::make_unique<TapeHost>(ParseTape(tapeJson, "test tape"), folder.path() + "/", &sent);
    recording_ = std::make_unique<RecordingHostFactory>(*tape_, sent);
    Environment env;
    env.now = [now = o.now] { return now; };
    env.decimalSeparator = o.decimalSeparator;
    env.dateOrder = o.dateOrder;
    env.programFolder = folder.path();
    env.workingDirectory = folder.path();
    env.logFolder = folder.path();
    ctx_ = std::make_unique<Context>(*recording_, desktop, env);
  }

  Context& ctx() { return *ctx_; }
  HostFactory& host() { return *recording_; }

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
  std::unique_ptr<TapeHost> tape_;
  std::unique_ptr<RecordingHostFactory> recording_;
  std::unique_ptr<Context> ctx_;
};

}  // namespace kf::test
