// The exchange window on a tape host, for the window's tests.
#pragma once
#include <functional>

#include "exchange/exchange_answers.h"
#include "exchange/frmexch.h"

namespace kf::test::exa {

// The exchange window on a tape; requests and entries are recorded.
class Window {
 public:
  explicit Window(const Tape& tape, char decimalSeparator = '.', DateOrder order = DateOrder::DayFirst,
                  Date today = Date{2024, 3, 1}) {
    host_ = std::make_unique<TapeHost>(ParseTape(tape.Json(), "test tape"), folder.path() + "/", &sent);
    recording_ = std::make_unique<RecordingHostFactory>(*host_, sent);
    Environment env;
    env.now = [today] { return DateTime{today, 10, 30, 0}; };
    env.decimalSeparator = decimalSeparator;
    env.dateOrder = order;
    env.programFolder = folder.path();
    env.workingDirectory = folder.path();
    env.logFolder = folder.path();
    ctx_ = std::make_unique<Context>(*recording_, desktop, env);
    window_ = std::make_unique<FrmExch>(*ctx_);
  }
  FrmExch& operator*() { return *window_; }
  FrmExch* operator->() { return window_.get(); }
  Context& ctx() { return *ctx_; }
  // Loads the window as the program does; true when the program went on (no program end).
  bool Load() {
    try {
      window_->Form_Load();
      return true;
    } catch (const ProgramEnded&) {
      return false;
    }
  }
  // Runs an event as the program does (run-time faults reported); false when the program ended.
  bool Fire(const std::function<void()>& f) {
    try {
      window_->Fire(f);
      return true;
    } catch (const ProgramEnded&) {
      return false;
    }
  }
  // The lines of the sent requests ("X ...") and entries ("> ...").
  std::vector<std::string> Sent(char kind) const {
    std::vector<std::string> out;
    for (const std::string& l : sent.lines)
      if (!l.empty() && l[0] == kind) out.push_back(l.substr(2));
    return out;
  }

  TempFolder folder;
  FakeDesktop desktop;
  RecordedLines sent;

 private:
  std::unique_ptr<TapeHost> host_;
  std::unique_ptr<RecordingHostFactory> recording_;
  std::unique_ptr<Context> ctx_;
  std::unique_ptr<FrmExch> window_;
};

}  // namespace kf::test::exa
