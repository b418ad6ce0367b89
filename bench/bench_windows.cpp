// Window costs against the in-process training host: the exchange window's Retrieve on a
// large booking, and the modify window's retrieve of shared filed fares. Each run reports the
// time spent inside the host's objects (host_ms) beside the program's own time (program_ms).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/environment.h"
#include "common/errors.h"
#include "exchange/frmexch.h"
#include "farefile/frmff.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "training/group_booking.h"
#include "training/training_host.h"

namespace {

using namespace kf::bench;

// Nine passengers, each with an open e-ticket and an own filed fare, on sixteen segments.
std::string ExchangeScenario() { return kf::training::GroupBookingScenario({9, 16, 9, 1, true}); }

// Nine passengers on three filed fares of three passengers each, on eight segments.
std::string ModifyScenario() { return kf::training::GroupBookingScenario({9, 8, 3, 3, false}); }

// ---- Benchmarks ---------------------------------------------------------------------------

struct Fixture {
  TempFolder folder;
  kf::Environment env = BenchEnvironment(folder.path);  // the host reads its "today" here
  std::unique_ptr<kf::TrainingHost> training;
  std::unique_ptr<TimedHost> host;

  explicit Fixture(const std::string& scenario) {
    kf::TrainingOptions o;
    o.scenarioPath = WriteFile(folder.path, "bench.json", scenario);
    o.settingsFolder = folder.path + "/";
    o.answerDelayMs = 0;
    o.env = &env;
    training = std::make_unique<kf::TrainingHost>(o);
    host = std::make_unique<TimedHost>(*training);
  }
};

std::string FirstBox(const BenchDesktop& d) { return d.boxes.empty() ? std::string() : d.boxes.front(); }

// Times one event (manual time); host time is what the timed host's objects took meanwhile.
template <typename Setup, typename Event, typename Check>
void RunWindowBenchmark(benchmark::State& state, const std::string& scenario, Setup setup, Event event, Check check) {
  std::unique_ptr<Fixture> made;
  try {
    made = std::make_unique<Fixture>(scenario);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  Fixture& fx = *made;
  double totalSeconds = 0, hostSeconds = 0;
  for (auto _ : state) {
    BenchDesktop desktop;
    kf::Context ctx(*fx.host, desktop, fx.env);
    try {
      auto window = setup(ctx);
      if (!desktop.boxes.empty()) {
        state.SkipWithError(("message box while loading: " + FirstBox(desktop)).c_str());
        return;
      }
      fx.host->time.seconds = 0;
      const auto start = Clock::now();
      event(*window);
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      state.SetIterationTime(elapsed);
      totalSeconds += elapsed;
      hostSeconds += fx.host->time.seconds;
      if (!desktop.boxes.empty()) {
        state.SkipWithError(("message box: " + FirstBox(desktop)).c_str());
        return;
      }
      const std::string problem = check(*window);
      if (!problem.empty()) {
        state.SkipWithError(problem.c_str());
        return;
      }
    } catch (const kf::ProgramEnded&) {
      state.SkipWithError(("the program ended: " + FirstBox(desktop)).c_str());
      return;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["host_ms"] = 1000.0 * hostSeconds / n;
  state.counters["program_ms"] = 1000.0 * (totalSeconds - hostSeconds) / n;
}

void BM_ExchangeRetrieve9Pax16Segments(benchmark::State& state) {
  RunWindowBenchmark(
      state, ExchangeScenario(),
      [](kf::Context& ctx) {
        auto w = std::make_unique<kf::FrmExch>(ctx);
        w->Form_Load();
        w->chkALL.SetValue(1);  // every old-ticket option, so the whole old-ticket path runs
        return w;
      },
      [](kf::FrmExch& w) { w.CmdRET_Click(); },
      [](kf::FrmExch& w) -> std::string {
        const int sheets = w.farTicket.grid.SheetCount();
        if (sheets != 9) return "expected 9 fare sheets, got " + std::to_string(sheets);
        if (w.CmdRET.enabled || !w.CmdCalc.enabled) return "the sheet layout was not shown";
        return {};
      });
}
BENCHMARK(BM_ExchangeRetrieve9Pax16Segments)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ModifyRetrieve9Pax3Fares8Segments(benchmark::State& state) {
  RunWindowBenchmark(
      state, ModifyScenario(), [](kf::Context& ctx) { return std::make_unique<kf::FrmFF>(ctx); },
      [](kf::FrmFF& w) { w.CmdRetrieve_Click(); },
      [](kf::FrmFF& w) -> std::string {
        const int sheets = w.farFF.grid.SheetCount();
        if (sheets != 9) return "expected 9 fare sheets, got " + std::to_string(sheets);
        if (!w.sheetsLoaded || w.CboFF.items.size() != 3) return "the three filed fares were not loaded";
        return {};
      });
}
BENCHMARK(BM_ModifyRetrieve9Pax3Fares8Segments)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
