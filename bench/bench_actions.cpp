// The agent's actions on the generated group booking (9 passengers, 16 segments, F filed
// fares), each window driven through its Qt view (offscreen) as the agent drives it: open a
// window from the main menu, retrieve the exchange sheets, edit, switch and save a filed fare,
// quote; and the fare checks of every modify-fare sheet. Every run reports
//   program_ms     the action's time without the time spent inside the host's objects;
//   bare_parse_ms  a bare pugixml parse of the XML answers the action received, plus the
//                  splitting of its terminal answers into lines: the floor of reading them;
//   view_ms        the time inside the Qt views (creating and refreshing them);
//   model_ms       program_ms less view_ms: the windows' own work, reading included;
//   anchor_read_ms, anchor_view_ms and the ratios model_anchor_ratio, view_anchor_ratio:
//                  the action's parts against a minimal reader of the same answers and a bare
//                  table window of the same size (bench_anchors.h).
// Each iteration starts from a fresh training host and fresh windows; only the action is timed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "bench_anchors.h"
#include "bench_support.h"
#include "bench_views.h"
#include "common/errors.h"
#include "common/text.h"
#include "farefile/frmff.h"
#include "forms/controls.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "forms/view/form_view.h"
#include "training/group_booking.h"
#include "training/training_host.h"

namespace {

using namespace kf::bench;

// The agent's inputs, each one event through the window's view.
struct Session : ViewSession {
  using ViewSession::ViewSession;

  void Click(const std::string& form, const std::string& button) {
    auto& b = Control<kf::Button>(form, button);
    desktop.Run(FormNamed(form), [&b] {
      if (b.enabled && b.onClick) b.onClick();
    });
  }
  void Open(const std::string& menuButton) { Click("FrmMain", menuButton); }
  void Tick(const std::string& form, const std::string& box, int value) {
    auto& c = Control<kf::CheckBox>(form, box);
    desktop.Run(FormNamed(form), [&c, value] { c.SetValue(value); });
  }
  void Select(const std::string& form, const std::string& combo, const std::string& item) {
    auto& c = Control<kf::ComboBox>(form, combo);
    int index = -1;
    for (size_t i = 0; i < c.items.size(); ++i)
      if (c.items[i] == item) index = static_cast<int>(i);
    if (index < 0) throw std::runtime_error(combo + " has no item " + item);
    desktop.Run(FormNamed(form), [&c, index] { c.SetListIndex(index); });
  }
  void Edit(const std::string& form, const std::string& grid, int col, int row, const std::string& text) {
    auto& g = Control<kf::GridControl>(form, grid).grid;
    desktop.Run(FormNamed(form), [&g, col, row, text] { g.AgentEdit(col, row, text); });
  }
};

// The bare floor of reading what the host answered: a pugixml parse of each XML answer and
// the terminal answers split into lines.
double BareParseSeconds(const HostTime& t) {
  const auto start = Clock::now();
  size_t seen = 0;
  for (const std::string& xml : t.xmlAnswers) {
    pugi::xml_document doc;
    doc.load_buffer(xml.data(), xml.size());
    seen += doc.first_child() ? 1 : 0;
  }
  for (const std::string& text : t.terminalAnswers) seen += kf::SplitLines(text).size();
  benchmark::DoNotOptimize(seen);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the action's windows show: the shown sheet of every visible grid of the shown windows.
anchor::Shape ShownShape(Session& s) {
  anchor::Shape shape;
  for (kf::Form* form : s.desktop.ShownForms()) {
    for (const auto& owned : form->Controls()) {
      if (owned->kind != kf::ControlKind::Grid || !owned->visible) continue;
      const kf::Grid& g = static_cast<const kf::GridControl&>(*owned).grid;
      if (g.SheetCount() == 0) continue;
      const kf::Sheet& sheet = g.sheet(g.ActiveSheet());
      const int cols = sheet.MaxCols();
      if (cols > shape.cols) {
        // Earlier rows widened to the new column count.
        std::vector<QString> widened;
        widened.reserve(static_cast<size_t>(shape.rows * cols));
        for (int r = 0; r < shape.rows; ++r) {
          for (int c = 0; c < shape.cols; ++c) widened.push_back(shape.cells[static_cast<size_t>(r * shape.cols + c)]);
          widened.resize(widened.size() + static_cast<size_t>(cols - shape.cols));
        }
        shape.cells = std::move(widened);
        shape.headers.resize(static_cast<size_t>(cols));
        shape.cols = cols;
      }
      for (int c = 1; c <= cols; ++c)
        if (shape.headers[static_cast<size_t>(c - 1)].isEmpty())
          shape.headers[static_cast<size_t>(c - 1)] = QString::fromStdString(sheet.Text(c, 0));
      for (int r = 1; r <= sheet.MaxRows(); ++r) {
        for (int c = 1; c <= shape.cols; ++c)
          shape.cells.push_back(c <= cols ? QString::fromStdString(sheet.Text(c, r)) : QString());
        ++shape.rows;
      }
    }
  }
  return shape;
}

using Step = std::function<void(Session&)>;
using Check = std::function<std::string(Session&)>;

// What an action may do besides its work: show message boxes, end the program.
struct Allowed {
  size_t boxes = 0;
  bool programEnd = false;
};

// Runs `before`, then times `action` alone; the set-up and clean-up of each iteration are
// outside the timing. A message box or a program end not allowed fails the run, and `check`
// names what went wrong (empty: all well).
void RunAction(benchmark::State& state, int fares, const Step& before, const Step& action, const Check& check,
               Allowed allowed = {}) {
  double total = 0, hostTime = 0, bare = 0, viewTime = 0, anchorRead = 0, anchorView = 0;
  size_t answers = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string problem;
    std::unique_ptr<Session> made;
    try {
      made = std::make_unique<Session>(fares);
      Session& s = *made;
      before(s);
      if (!s.desktop.boxes.empty()) throw std::runtime_error("message box before the action: " + s.desktop.boxes[0]);
      s.host->time = HostTime{};
      s.host->time.keepAnswers = true;
      s.desktop.viewSeconds = 0;
      s.desktop.viewsMade = 0;
      const anchor::Shape shownBefore = ShownShape(s);
      // The set-up and the previous iteration's clean-up leave many small freed blocks; the
      // allocator merges them at the first large allocation, which would charge the action
      // for work that is not its own. A large block taken and given back merges them here,
      // untimed, and keeps the memory in the process.
      void* large = std::malloc(4096);
      benchmark::DoNotOptimize(large);
      std::free(large);
      state.ResumeTiming();
      const auto start = Clock::now();
      action(s);
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      state.PauseTiming();
      total += elapsed;
      hostTime += s.host->time.seconds;
      viewTime += s.desktop.viewSeconds;
      bare += BareParseSeconds(s.host->time);
      anchorRead += anchor::ReadSeconds(s.host->time);
      answers += s.host->time.xmlAnswers.size() + s.host->time.terminalAnswers.size();
      anchorView += anchor::WindowSeconds(shownBefore, ShownShape(s), s.desktop.viewsMade > 0);
      if (s.desktop.boxes.size() > allowed.boxes)
        problem = "message box: " + s.desktop.boxes[allowed.boxes];
      else if (s.desktop.ended && !allowed.programEnd)
        problem = "the program ended";
      else
        problem = check(s);
    } catch (const std::exception& e) {
      problem = e.what();
    } catch (const kf::ProgramEnded&) {
      if (!allowed.programEnd) problem = "the program ended";
    }
    if (made && !problem.empty() && !made->desktop.boxes.empty())
      problem += " (last box: " + made->desktop.boxes.back() + ")";
    made.reset();
    state.ResumeTiming();
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["program_ms"] = 1000.0 * (total - hostTime) / n;
  state.counters["bare_parse_ms"] = 1000.0 * bare / n;
  state.counters["host_ms"] = 1000.0 * hostTime / n;
  state.counters["view_ms"] = 1000.0 * viewTime / n;
  state.counters["model_ms"] = 1000.0 * (total - hostTime - viewTime) / n;
  state.counters["anchor_read_ms"] = 1000.0 * anchorRead / n;
  state.counters["anchor_view_ms"] = 1000.0 * anchorView / n;
  // An action without host answers has nothing to read: no reading ratio.
  if (answers > 0 && anchorRead > 0) state.counters["model_anchor_ratio"] = (total - hostTime - viewTime) / anchorRead;
  if (anchorView > 0 && viewTime > 0) state.counters["view_anchor_ratio"] = viewTime / anchorView;
}

// Every action at 10, 30 and 99 filed fares. Each iteration sets up a whole program, so the
// benchmarks' main asks for a short minimum time (see main.cpp).
void Sizes(benchmark::internal::Benchmark* b) { b->Arg(10)->Arg(30)->Arg(99)->Unit(benchmark::kMillisecond); }

const Step kNothing = [](Session&) {};

std::string ExpectSheets(Session& s, const std::string& form, const std::string& grid, int sheets) {
  const int n = s.Control<kf::GridControl>(form, grid).grid.SheetCount();
  return n == sheets ? std::string()
                     : grid + ": expected " + std::to_string(sheets) + " sheets, got " + std::to_string(n);
}

std::string ExpectShown(Session& s, const std::string& form) {
  return s.FormNamed(form).visible ? std::string() : form + " is not shown";
}

// The modify-fare window holds one sheet per passenger of every filed fare.
void OpenModify(Session& s) { s.Open("cmdModify"); }

void BM_Open(benchmark::State& state, const std::string& window) {
  const int fares = static_cast<int>(state.range(0));
  if (window == "quote")
    RunAction(
        state, fares, kNothing, [](Session& s) { s.Open("cmdQuote"); },
        [](Session& s) { return ExpectShown(s, "frmquote"); });
  else if (window == "exchange")
    RunAction(
        state, fares, kNothing, [](Session& s) { s.Open("cmdExch"); },
        [](Session& s) { return ExpectShown(s, "frmexch"); });
  else
    RunAction(state, fares, kNothing, OpenModify, [fares](Session& s) {
      std::string p = ExpectShown(s, "FrmFF");
      if (p.empty() && s.Control<kf::ComboBox>("FrmFF", "CboFF").items.size() != static_cast<size_t>(fares))
        p = "CboFF does not list every filed fare";
      return p;
    });
}
BENCHMARK_CAPTURE(BM_Open, quote, std::string("quote"))->Name("BM_Open/quote")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Open, exchange, std::string("exchange"))->Name("BM_Open/exchange")->Apply(Sizes);
BENCHMARK_CAPTURE(BM_Open, modify, std::string("modify"))->Name("BM_Open/modify")->Apply(Sizes);

// Retrieve with every passenger and every old-ticket option: nine fare sheets.
void BM_ExchangeRetrieve(benchmark::State& state) {
  RunAction(
      state, static_cast<int>(state.range(0)),
      [](Session& s) {
        s.Open("cmdExch");
        s.Tick("frmexch", "chkALL", 1);
      },
      [](Session& s) { s.Click("frmexch", "CmdRET"); },
      [](Session& s) { return ExpectSheets(s, "frmexch", "farTicket", 9); });
}
BENCHMARK(BM_ExchangeRetrieve)->Apply(Sizes);

// One fare basis changed on the first sheet of the first filed fare.
void BM_ModifyEdit(benchmark::State& state) {
  RunAction(
      state, static_cast<int>(state.range(0)), OpenModify, [](Session& s) { s.Edit("FrmFF", "farFF", 7, 2, "YLOWX"); },
      [](Session& s) -> std::string {
        const auto& g = s.Control<kf::GridControl>("FrmFF", "farFF").grid;
        return g.sheet(g.ActiveSheet()).At(7, 2).text == "YLOWX" ? "" : "the edit did not stay";
      });
}
BENCHMARK(BM_ModifyEdit)->Apply(Sizes);

// The combo box switches to the second filed fare.
void BM_ModifySwitch(benchmark::State& state) {
  RunAction(
      state, static_cast<int>(state.range(0)), OpenModify, [](Session& s) { s.Select("FrmFF", "CboFF", "FF2"); },
      [](Session& s) { return s.Control<kf::ComboBox>("FrmFF", "CboFF").Text() == "FF2" ? "" : "not on FF2"; });
}
BENCHMARK(BM_ModifySwitch)->Apply(Sizes);

// Save with one sheet changed: the fare update entries of that one filed fare. The window
// says "Changes saved" and the program ends, as it does for the agent.
void BM_ModifySave(benchmark::State& state) {
  RunAction(
      state, static_cast<int>(state.range(0)),
      [](Session& s) {
        OpenModify(s);
        s.Edit("FrmFF", "farFF", 7, 2, "YLOWX");
      },
      [](Session& s) { s.Click("FrmFF", "CmdSave"); },
      [](Session& s) -> std::string {
        const auto& boxes = s.desktop.boxes;
        return boxes.size() == 1 && boxes[0].rfind("Changes saved", 0) == 0 ? "" : "the save did not succeed";
      },
      {1, true});
}
BENCHMARK(BM_ModifySave)->Apply(Sizes);

// The plain quote of the whole booking, filed and handed over to the modify-fare window.
void BM_Quote(benchmark::State& state) {
  RunAction(
      state, static_cast<int>(state.range(0)), [](Session& s) { s.Open("cmdQuote"); },
      [](Session& s) {
        s.desktop.answers = {kf::vbYes, kf::vbYes, kf::vbYes};
        s.Click("frmquote", "CmdQuote");
      },
      [](Session& s) { return ExpectShown(s, "FrmFF"); }, {3, false});
}
BENCHMARK(BM_Quote)->Apply(Sizes);

// The fare checks of every sheet of the 99 filed fares, as the modify-fare window runs them
// before a save (each sheet gathered and checked with the agency's switches), against the
// window's open measured in the same iterations: check_ms, open_program_ms and
// check_to_open (goal: at most 0.1).
void BM_FareCheck(benchmark::State& state) {
  const int fares = static_cast<int>(state.range(0));
  double checkTime = 0, openTime = 0;
  size_t sheets = 0;
  std::string problem;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<Session>(fares);
    s->host->time = HostTime{};
    const auto opened = Clock::now();
    OpenModify(*s);
    openTime += std::chrono::duration<double>(Clock::now() - opened).count() - s->host->time.seconds;
    auto& w = s->Window<kf::FrmFF>("FrmFF");
    const int count = w.farFF.grid.SheetCount();
    size_t findings = 0;
    void* large = std::malloc(4096);  // as in RunAction: freed blocks merged before the timing
    benchmark::DoNotOptimize(large);
    std::free(large);
    state.ResumeTiming();
    const auto start = Clock::now();
    for (int k = 1; k <= count; ++k) {
      const kf::farecheck::FareCheckResult r = w.CheckSheetFare(k);
      findings += r.failures.size() + (r.notChecked.empty() ? 0 : 1);
    }
    checkTime += std::chrono::duration<double>(Clock::now() - start).count();
    state.PauseTiming();
    sheets = static_cast<size_t>(count);
    if (findings > 0) problem = "the group booking's fares do not pass the checks";
    if (count != fares) problem = "expected " + std::to_string(fares) + " sheets";
    s.reset();
    state.ResumeTiming();
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      break;
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["check_ms"] = 1000.0 * checkTime / n;
  state.counters["open_program_ms"] = 1000.0 * openTime / n;
  state.counters["check_to_open"] = openTime > 0 ? checkTime / openTime : 0;
  state.counters["sheets"] = static_cast<double>(sheets);
}
BENCHMARK(BM_FareCheck)->Arg(99)->Unit(benchmark::kMillisecond);

}  // namespace
