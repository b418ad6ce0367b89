// A modify-fare window on a tape host, with a recording of the entries sent.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "common/errors.h"
#include "farefile/frmff.h"
#include "ff_booking.h"
#include "support/window_harness.h"

namespace kf::test {

class FrmFFTest : public ::testing::Test {
 protected:
  void SetUp() override { tape = RetrieveTape(); }
  // The window goes before the context it uses.
  void TearDown() override { w.reset(); }

  // Adds a terminal answer to the tape (before Start).
  void Answer(const std::string& entry, std::vector<std::string> lines) {
    tape["terminal"].push_back(Entry(entry, lines));
  }
  void Ini(const std::string& value) {
    std::ofstream(harness.folder.File("dat32com.ini"), std::ios::binary)
        << "[DefaultConnection]\r\nUsesSpecialCharacters=" << value << "\r\n";
  }

  // Creates the window and loads it (which retrieves); false when the program ended.
  bool Start(bool fromQuote = false) {
    HarnessOptions o;
    o.now = DateTime{Date{2024, 2, 20}, 9, 15, 0};
    o.dateOrder = DateOrder::MonthFirst;
    w.reset();
    ctx = &harness.Open(ParseTape(tape.dump(), "ff"), o);
    ctx->shared.OpenedFromQuote = fromQuote;
    w = std::make_unique<FrmFF>(*ctx);
    return Run([this] { w->Form_Load(); });
  }
  // Runs an action; false when the program ended during it.
  bool Run(const std::function<void()>& f) { return WindowHarness::Survives(f); }
  // The terminal entries sent since the last call.
  std::vector<std::string> TakeEntries() {
    std::vector<std::string> out = harness.Sent('>');
    sent.lines.clear();
    return out;
  }
  Grid& G() { return w->farFF.grid; }
  Sheet& S(int k) { return G().sheet(k); }
  std::string LogFile() {
    std::ifstream in(harness.folder.File("kelmfare.log"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  WindowHarness harness;
  nlohmann::json tape;
  TranscriptLines& sent = harness.sent;
  FakeDesktop& desk = harness.desktop;
  Context* ctx = nullptr;
  std::unique_ptr<FrmFF> w;
};

}  // namespace kf::test
