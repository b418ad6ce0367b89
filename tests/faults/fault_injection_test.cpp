// Every host call of a whole default exchange and of a modify-fare save is spoiled in turn
// (host object failure, empty, truncated, garbage and error answers). For every run: nothing
// escapes the window, no success message follows a spoiled answer the action relies on, a
// failed fare update is abandoned with "FBI", and the window's log is saved after a failed write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "common/text.h"
#include "exchange/frmexch.h"
#include "farefile/frmff.h"
#include "faulty_host.h"
#include "support/window_harness.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;

constexpr Fault kFaults[] = {Fault::HostObject, Fault::Empty, Fault::Truncated, Fault::Garbage, Fault::Error};

// What one run left behind.
struct Outcome {
  std::vector<HostCall> calls;
  std::vector<ShownBox> boxes;
  bool logSaved = false;
  std::string escaped;  // an exception that left the window ("" when none)
};

// Each run gets a fresh training host on the default scenario, spoiled by a faulty host, in
// one harness whose folder holds the settings file and the saved logs.
class Run {
 public:
  // Runs the action with call failAt spoiled (0: none).
  Outcome Go(int failAt, Fault fault, const std::function<void(Context&, const std::string&)>& action,
             const std::string& logFile) {
    HarnessOptions o;
    o.now = DateTime{Date{2026, 12, 12}, 10, 0, 0};
    o.dateOrder = DateOrder::MonthFirst;
    o.usesSpecialCharacters = "0";
    FaultyHost* host = nullptr;
    o.wrapHost = [&](HostFactory& recorded) {
      auto faulty = std::make_unique<FaultyHost>(recorded, failAt, fault);
      host = faulty.get();
      return faulty;
    };
    harness_.desktop = FakeDesktop();
    harness_.sent.lines.clear();
    Context& ctx = harness_.OpenTraining("", o);
    const std::string& dir = harness_.folder.path();
    Outcome out;
    try {
      action(ctx, dir);
    } catch (const ProgramEnded&) {
    } catch (const std::exception& e) {
      out.escaped = e.what();
    } catch (...) {
      out.escaped = "unknown exception";
    }
    out.calls = host->calls;
    out.boxes = harness_.desktop.boxes;
    harness_.Close();
    std::error_code ec;
    out.logSaved = fs::exists(dir + "/" + logFile, ec);
    fs::remove(dir + "/" + logFile, ec);
    return out;
  }

 private:
  WindowHarness harness_;
};

void Exchange(Context& ctx, const std::string&) {
  FrmExch w(ctx);
  w.Form_Load();
  w.Fire([&] { w.CmdRET_Click(); });
  if (w.CmdCalc.enabled && w.farTicket.visible) w.Fire([&] { w.CmdCalc_Click(); });
}

void ModifySave(Context& ctx, const std::string&) {
  FrmFF w(ctx);
  w.Fire([&] { w.Form_Load(); });
  int ff3 = -1;
  for (size_t i = 0; i < w.CboFF.items.size(); ++i)
    if (w.CboFF.items[i] == "FF3") ff3 = static_cast<int>(i);
  if (ff3 < 0) return;
  w.Fire([&] { w.CboFF.SetListIndex(ff3); });
  Grid& g = w.farFF.grid;
  if (g.S().MaxRows() < 2) return;
  w.Fire([&] { g.AgentEdit(7, 2, "YLOWAP"); });
  w.Fire([&] { w.CmdSave_Click(); });
}

bool HasBox(const Outcome& o, const std::string& textStart, const std::string& title = "") {
  for (const ShownBox& b : o.boxes)
    if (StartsWith(b.text, textStart) && (title.empty() || b.title == title)) return true;
  return false;
}
// The success message: by its text or by its title.
bool Succeeded(const Outcome& o, const std::string& success) {
  for (const ShownBox& b : o.boxes)
    if (StartsWith(b.text, success) || b.title == success) return true;
  return false;
}

bool IsWrite(const HostCall& c) { return c.terminal && (StartsWith(c.text, "FBU") || c.text == "FBF"); }

std::string Describe(const Outcome& o, int n, Fault f) {
  std::ostringstream s;
  s << "call " << n << " (" << (o.calls[static_cast<size_t>(n - 1)].terminal ? "entry " : "request ")
    << Left(o.calls[static_cast<size_t>(n - 1)].text, 70) << ") " << FaultName(f) << ":";
  for (const ShownBox& b : o.boxes) s << "\n    [" << b.title << "] " << Left(ReplaceAll(b.text, "\r", " | "), 160);
  return s.str();
}

// Answers the program does not rely on: their content is never read (the receive line, the
// "FBI" after a display), or their failure has a warning of its own (the return to the
// agent's work area).
bool NotReliedOn(const HostCall& c, Fault f) {
  if (!c.terminal) return Contains(c.text, "<NewArea>") && Contains(c.text, "<Duty>AG</Duty>");
  if (f == Fault::HostObject) return false;
  return StartsWith(UCase(c.text), "R.") || c.text == "FBI";
}

// The failed step was shown to the agent by name (a display that got no sheet) or was done
// again after the agent's Retry, before the action went on.
bool ReportedOrRedone(const Outcome& o, int n) {
  const HostCall& spoiled = o.calls[static_cast<size_t>(n - 1)];
  if (static_cast<size_t>(n) < o.calls.size() && o.calls[static_cast<size_t>(n)].text == spoiled.text) return true;
  if (!spoiled.terminal) return false;
  for (const ShownBox& b : o.boxes)
    if (Contains(b.text, spoiled.text + ":")) return true;
  return false;
}

void CheckEveryCall(const std::function<void(Context&, const std::string&)>& action, const std::string& success,
                    const std::string& logFile) {
  Run run;
  const Outcome clean = run.Go(0, Fault::Empty, action, logFile);
  ASSERT_EQ(clean.escaped, "");
  ASSERT_TRUE(Succeeded(clean, success)) << Describe(clean, 1, Fault::Empty);
  const int total = static_cast<int>(clean.calls.size());
  int firstWrite = 0;
  for (int i = 0; i < total && firstWrite == 0; ++i)
    if (IsWrite(clean.calls[static_cast<size_t>(i)])) firstWrite = i + 1;
  ASSERT_GT(firstWrite, 0);

  std::vector<std::string> faults;
  int runs = 0;
  for (int n = 1; n <= total; ++n) {
    for (Fault f : kFaults) {
      ++runs;
      const Outcome o = run.Go(n, f, action, logFile);
      if (!o.escaped.empty()) {
        faults.push_back("escaped (" + o.escaped + ") at call " + std::to_string(n) + " " + FaultName(f));
        continue;
      }
      if (static_cast<int>(o.calls.size()) < n) continue;  // the run took another way before n
      const HostCall& spoiled = o.calls[static_cast<size_t>(n - 1)];
      const bool succeeded = Succeeded(o, success);
      const bool updateFailed = HasBox(o, "", "Error found while updating fare");
      // A fare update that failed is abandoned at once.
      if (updateFailed) {
        bool fbi = false;
        for (size_t k = static_cast<size_t>(n); k < o.calls.size() && !fbi; ++k)
          fbi = o.calls[k].terminal && o.calls[k].text == "FBI";
        if (!fbi) faults.push_back("no FBI after the failed update: " + Describe(o, n, f));
      }
      if (succeeded) {
        // Success only when the spoiled answer was not needed, or (a terminal answer cut short)
        // its first part still said what was needed.
        const bool harmless =
            NotReliedOn(spoiled, f) || ReportedOrRedone(o, n) || (f == Fault::Truncated && spoiled.terminal);
        if (!harmless) faults.push_back("success after a spoiled answer: " + Describe(o, n, f));
      } else if (n >= firstWrite && !o.logSaved && !NotReliedOn(spoiled, f)) {
        faults.push_back("no log after a failed write stage: " + Describe(o, n, f));
      }
    }
  }
  std::string all;
  for (const std::string& s : faults) all += s + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " of " << runs << " runs went wrong:\n" << all;
}

TEST(FaultInjection, WholeDefaultExchange) { CheckEveryCall(Exchange, "Fare updated successfully", "exchange.log"); }

TEST(FaultInjection, ModifyFareSave) { CheckEveryCall(ModifySave, "Changes saved", "kelmfare.log"); }

}  // namespace
}  // namespace kf::test
