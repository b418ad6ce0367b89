// A modify-fare window on a tape host, with a recording of the entries sent.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "common/errors.h"
#include "farefile/frmff.h"
#include "ff_booking.h"
#include "host/transcript.h"
#include "support/fake_desktop.h"
#include "training/tape_host.h"

namespace kf::test {

class LinesTranscript : public Transcript {
 public:
  std::vector<std::string> lines;
  void Line(const std::string& s) override { lines.push_back(s); }
};

class FrmFFTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() / "kelmfare-ff-tests" /
          (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    tape = RetrieveTape();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // Adds a terminal answer to the tape (before Start).
  void Answer(const std::string& entry, std::vector<std::string> lines) {
    tape["terminal"].push_back(Entry(entry, lines));
  }
  void Ini(const std::string& value) {
    std::ofstream(dir / "dat32com.ini") << "[DefaultConnection]\r\nUsesSpecialCharacters=" << value << "\r\n";
  }

  // Creates the window and loads it (which retrieves); false when the program ended.
  bool Start(bool fromQuote = false) {
    host = std::make_unique<TapeHost>(ParseTape(tape.dump(), "ff"), dir.string() + "/");
    recorder = std::make_unique<RecordingHostFactory>(*host, sent);
    Environment env;
    env.now = [] { return DateTime{Date{2024, 2, 20}, 9, 15, 0}; };
    env.workingDirectory = dir.string();
    ctx = std::make_unique<Context>(*recorder, desk, env);
    ctx->shared.OpenedFromQuote = fromQuote;
    w = std::make_unique<FrmFF>(*ctx);
    return Run([this] { w->Form_Load(); });
  }
  // Runs an action; false when the program ended during it.
  bool Run(const std::function<void()>& f) {
    try {
      f();
      return true;
    } catch (const ProgramEnded&) {
      return false;
    }
  }
  // The terminal entries sent since the last call.
  std::vector<std::string> TakeEntries() {
    std::vector<std::string> out;
    for (const std::string& l : sent.lines)
      if (StartsWith(l, "> ")) out.push_back(l.substr(2));
    sent.lines.clear();
    return out;
  }
  Grid& G() { return w->farFF.grid; }
  Sheet& S(int k) { return G().sheet(k); }
  std::string LogFile() {
    std::ifstream in(dir / "kelmfare.log", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::filesystem::path dir;
  nlohmann::json tape;
  std::unique_ptr<TapeHost> host;
  LinesTranscript sent;
  std::unique_ptr<RecordingHostFactory> recorder;
  FakeDesktop desk;
  std::unique_ptr<Context> ctx;
  std::unique_ptr<FrmFF> w;
};

}  // namespace kf::test
