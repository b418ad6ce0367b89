// The entry preview while the agent edits, on the generated group booking (9 passengers,
// 16 segments, F filed fares), each window driven through its Qt view (offscreen): the
// window opened and its preview shown once, then each iteration is one agent input (a cell
// typed, a box ticked) with everything it sets off: the handler, the preview text rebuilt and
// every shown view refreshed, as the agent waits for it before the next key. Counters, per
// iteration:
//   program_ms  the input's time without the time spent inside the host's objects;
//   preview_ms  the preview alone: its text rebuilt and the window's view refreshed, run again
//               after the input (untimed by the benchmark itself);
//   host_ms     the time inside the host's objects.
// The inputs alternate between two values, so every one of them changes what is sent.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/frm_main.h"
#include "bench_support.h"
#include "bench_views.h"
#include "exchange/frmexch.h"
#include "farefile/frmff.h"
#include "forms/controls.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "forms/view/form_view.h"
#include "quote/frmquote.h"
#include "training/group_booking.h"
#include "training/training_host.h"

namespace {

using namespace kf::bench;

// One program run on a fresh training host, kept for the whole benchmark.
struct Session : ViewSession {
  using ViewSession::ViewSession;

  // One agent input on a window: the handler run as the window's event.
  void Run(kf::Form& form, const std::function<void()>& handler) { desktop.Run(form, handler); }
  void Click(kf::Form& form, kf::Button& b) {
    Run(form, [&b] {
      if (b.enabled && b.onClick) b.onClick();
    });
  }
  void Tick(kf::Form& form, kf::CheckBox& c, int value) {
    Run(form, [&c, value] { c.SetValue(value); });
  }
};

// A window with its preview shown, and one agent input that changes it.
struct PreviewCase {
  kf::Form* form = nullptr;
  kf::TextBox* preview = nullptr;
  std::function<void(int iteration)> input;  // the agent's input, through the window's view
  std::function<void()> refresh;             // the window's own preview refresh
};

using Setup = std::function<PreviewCase(Session&)>;

// Sets up the window once, then times one input per iteration. A message box, an unchanged
// preview or a preview that says nothing is sent fails the run.
void RunPreview(benchmark::State& state, const Setup& setup) {
  const int fares = static_cast<int>(state.range(0));
  std::unique_ptr<Session> s;
  PreviewCase c;
  try {
    s = std::make_unique<Session>(fares);
    c = setup(*s);
    if (!c.preview->visible) throw std::runtime_error("the preview is not shown");
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  if (!s->desktop.boxes.empty()) {
    state.SkipWithError(("message box before the input: " + s->desktop.boxes[0]).c_str());
    return;
  }
  double total = 0, hostTime = 0, preview = 0;
  int iteration = 0;
  for (auto _ : state) {
    const std::string before = c.preview->Text();
    s->host->time = HostTime{};
    const auto start = Clock::now();
    c.input(iteration++);
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    total += elapsed;
    hostTime += s->host->time.seconds;
    const double inputHost = s->host->time.seconds;
    // The preview alone: rebuilt and shown again, as after the input.
    const auto previewStart = Clock::now();
    s->Run(*c.form, c.refresh);
    preview += std::chrono::duration<double>(Clock::now() - previewStart).count() - (s->host->time.seconds - inputHost);
    std::string problem;
    if (!s->desktop.boxes.empty())
      problem = "message box: " + s->desktop.boxes[0];
    else if (c.preview->Text() == before)
      problem = "the input did not change the preview";
    else if (c.preview->Text().rfind("Nothing to send", 0) == 0)
      problem = "the preview sends nothing: " + c.preview->Text();
    state.ResumeTiming();
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
  }
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["program_ms"] = 1000.0 * (total - hostTime) / n;
  state.counters["preview_ms"] = 1000.0 * preview / n;
  state.counters["host_ms"] = 1000.0 * hostTime / n;
}

void Sizes(benchmark::internal::Benchmark* b) { b->Arg(10)->Arg(30)->Arg(99)->Unit(benchmark::kMillisecond); }

// The fare basis of the first segment, typed as one of two values in turn.
std::string FareBasis(int iteration) { return iteration % 2 ? "YLOWX" : "YLOWZ"; }

// The modify-fare window on every filed fare, its preview shown.
PreviewCase ModifyWindow(Session& s) {
  s.Click(s.Window<kf::Form>("FrmMain"), s.Window<kf::FrmMain>("FrmMain").cmdModify);
  auto& w = s.Window<kf::FrmFF>("FrmFF");
  if (!w.visible) throw std::runtime_error("FrmFF is not shown");
  s.Tick(w, w.chkPreview, 1);
  return {&w, &w.txtPreview, {}, [&w] { w.RefreshPreview(); }};
}

// One fare basis typed on the first sheet; the other sheets unchanged.
void BM_PreviewEdit(benchmark::State& state) {
  RunPreview(state, [](Session& s) {
    PreviewCase c = ModifyWindow(s);
    auto& w = static_cast<kf::FrmFF&>(*c.form);
    c.input = [&s, &w](int i) { s.Run(w, [&w, i] { w.farFF.grid.AgentEdit(7, 2, FareBasis(i)); }); };
    return c;
  });
}
BENCHMARK(BM_PreviewEdit)->Apply(Sizes);

// The same with every sheet changed, so that the preview holds the entries of every sheet:
// the largest preview the window makes.
void BM_PreviewEditAll(benchmark::State& state) {
  RunPreview(state, [](Session& s) {
    PreviewCase c = ModifyWindow(s);
    auto& w = static_cast<kf::FrmFF&>(*c.form);
    kf::Grid& g = w.farFF.grid;
    for (int k = g.SheetCount(); k >= 1; --k)
      s.Run(w, [&g, k] {
        g.AgentShowSheet(k);
        g.AgentEdit(7, 2, "YHIGH");
      });
    c.input = [&s, &w](int i) { s.Run(w, [&w, i] { w.farFF.grid.AgentEdit(7, 2, FareBasis(i)); }); };
    return c;
  });
}
BENCHMARK(BM_PreviewEditAll)->Apply(Sizes);

// The exchange window after Retrieve of all nine passengers, its preview shown; a validity
// date typed on the first sheet.
void BM_PreviewExchangeEdit(benchmark::State& state) {
  RunPreview(state, [](Session& s) {
    s.Click(s.Window<kf::Form>("FrmMain"), s.Window<kf::FrmMain>("FrmMain").cmdExch);
    auto& w = s.Window<kf::FrmExch>("frmexch");
    if (!w.visible) throw std::runtime_error("frmexch is not shown");
    s.Tick(w, w.chkALL, 1);
    s.Tick(w, w.chkPreview, 1);
    s.Click(w, w.CmdRET);
    if (w.farTicket.grid.SheetCount() != 9) throw std::runtime_error("Retrieve did not make nine sheets");
    PreviewCase c{&w, &w.txtPreview, {}, [&w] { w.RefreshPreview(); }};
    c.input = [&s, &w](int i) { s.Run(w, [&w, i] { w.farTicket.grid.AgentEdit(8, 2, i % 2 ? "10mar" : "11mar"); }); };
    return c;
  });
}
BENCHMARK(BM_PreviewExchangeEdit)->Apply(Sizes);

// The quote window on the booking, its preview shown; the first segment ticked off and on.
void BM_PreviewQuote(benchmark::State& state) {
  RunPreview(state, [](Session& s) {
    s.Click(s.Window<kf::Form>("FrmMain"), s.Window<kf::FrmMain>("FrmMain").cmdQuote);
    auto& w = s.Window<kf::FrmQuote>("frmquote");
    if (!w.visible) throw std::runtime_error("frmquote is not shown");
    s.Tick(w, w.chkPreview, 1);
    PreviewCase c{&w, &w.txtPreview, {}, [&w] { w.RefreshPreview(); }};
    c.input = [&s, &w](int i) { s.Run(w, [&w, i] { w.Itifar.grid.AgentClickCheck(1, 1, i % 2); }); };
    return c;
  });
}
BENCHMARK(BM_PreviewQuote)->Apply(Sizes);

}  // namespace
