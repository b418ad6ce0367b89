// The exchange window on a tape host, for the window's tests.
#pragma once
#include <functional>
#include <memory>

#include "exchange/exchange_answers.h"
#include "exchange/frmexch.h"
#include "support/window_harness.h"

namespace kf::test::exa {

// The exchange window on a tape; requests and entries are recorded.
class Window : public WindowHarness {
 public:
  explicit Window(const Tape& tape, char decimalSeparator = '.', DateOrder order = DateOrder::DayFirst,
                  Date today = Date{2024, 3, 1}) {
    HarnessOptions o;
    o.now = DateTime{today, 10, 30, 0};
    o.decimalSeparator = decimalSeparator;
    o.dateOrder = order;
    Open(tape.Json(), o);
    window_ = std::make_unique<FrmExch>(ctx());
  }
  // The window goes before the context it uses.
  ~Window() { window_.reset(); }
  FrmExch& operator*() { return *window_; }
  FrmExch* operator->() { return window_.get(); }
  // Loads the window as the program does; true when the program went on (no program end).
  bool Load() {
    return Survives([this] { window_->Form_Load(); });
  }
  // Runs an event as the program does (run-time faults reported); false when the program ended.
  bool Fire(const std::function<void()>& f) {
    return Survives([this, &f] { window_->Fire(f); });
  }

 private:
  std::unique_ptr<FrmExch> window_;
};

}  // namespace kf::test::exa
