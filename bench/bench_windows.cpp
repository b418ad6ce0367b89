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

#include "common/environment.h"
#include "common/errors.h"
#include "exchange/frmexch.h"
#include "farefile/frmff.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "training/training_host.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seconds spent inside the wrapped host's calls.
struct HostTime {
  double seconds = 0;
};

class TimedScope {
 public:
  explicit TimedScope(HostTime& t) : t_(t), start_(Clock::now()) {}
  ~TimedScope() { t_.seconds += std::chrono::duration<double>(Clock::now() - start_).count(); }
  TimedScope(const TimedScope&) = delete;
  TimedScope& operator=(const TimedScope&) = delete;

 private:
  HostTime& t_;
  Clock::time_point start_;
};

class TimedTerminal : public kf::HostTerminal {
 public:
  TimedTerminal(std::unique_ptr<kf::HostTerminal> inner, HostTime& t) : inner_(std::move(inner)), t_(t) {}
  ~TimedTerminal() override {
    TimedScope s(t_);
    inner_.reset();
  }
  void MakeEntry(const std::string& text) override {
    TimedScope s(t_);
    inner_->MakeEntry(text);
  }
  int more() override {
    TimedScope s(t_);
    return inner_->more();
  }
  void GetMore(int a, int b) override {
    TimedScope s(t_);
    inner_->GetMore(a, b);
  }
  int NumResponseLines() override {
    TimedScope s(t_);
    return inner_->NumResponseLines();
  }
  std::string ResponseLine(int i) override {
    TimedScope s(t_);
    return inner_->ResponseLine(i);
  }

 private:
  std::unique_ptr<kf::HostTerminal> inner_;
  HostTime& t_;
};

class TimedXmlSession : public kf::HostXmlSession {
 public:
  TimedXmlSession(std::unique_ptr<kf::HostXmlSession> inner, HostTime& t) : inner_(std::move(inner)), t_(t) {}
  ~TimedXmlSession() override {
    TimedScope s(t_);
    inner_.reset();
  }
  std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
    TimedScope s(t_);
    return inner_->ExecuteXMLQuery(request, header);
  }

 private:
  std::unique_ptr<kf::HostXmlSession> inner_;
  HostTime& t_;
};

class TimedSettingsInfo : public kf::HostSettingsInfo {
 public:
  TimedSettingsInfo(std::unique_ptr<kf::HostSettingsInfo> inner, HostTime& t) : inner_(std::move(inner)), t_(t) {}
  std::string Folder() override {
    TimedScope s(t_);
    return inner_->Folder();
  }

 private:
  std::unique_ptr<kf::HostSettingsInfo> inner_;
  HostTime& t_;
};

// A factory whose objects add the time spent in the inner host's calls to one counter.
class TimedHost : public kf::HostFactory {
 public:
  explicit TimedHost(kf::HostFactory& inner) : inner_(inner) {}
  std::unique_ptr<kf::HostTerminal> CreateTerminal() override {
    TimedScope s(time);
    return std::make_unique<TimedTerminal>(inner_.CreateTerminal(), time);
  }
  std::unique_ptr<kf::HostXmlSession> CreateXmlSession() override {
    TimedScope s(time);
    return std::make_unique<TimedXmlSession>(inner_.CreateXmlSession(), time);
  }
  std::unique_ptr<kf::HostSettingsInfo> CreateSettingsInfo() override {
    TimedScope s(time);
    return std::make_unique<TimedSettingsInfo>(inner_.CreateSettingsInfo(), time);
  }
  HostTime time;

 private:
  kf::HostFactory& inner_;
};

// Message boxes answered with their first button and kept; program end only unwinds.
class BenchDesktop : public kf::Desktop {
 public:
  std::vector<std::string> boxes;
  int MsgBox(const std::string& text, int code, const std::string& title) override {
    boxes.push_back(title + " | " + text);
    int n = 0;
    return kf::ButtonFromName(kf::ButtonsOf(code, n)[0]);
  }
  void FormShown(kf::Form&) override {}
  void FormHidden(kf::Form&) override {}
  bool OpenDocument(const std::string&) override { return false; }

 protected:
  void OnEndProgram() override {}
};

// A fresh temporary folder for logs and scenario files, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelm_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string path;
};

kf::Environment BenchEnvironment(const std::string& folder) {
  kf::Environment env;
  env.now = [] { return kf::DateTime{{2026, 12, 12}, 10, 0, 0}; };
  env.decimalSeparator = '.';
  env.dateOrder = kf::DateOrder::MonthFirst;
  env.programFolder = folder;
  env.workingDirectory = folder;
  env.logFolder = folder;
  return env;
}

std::string WriteFile(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = kf::JoinPath(folder, name);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

// ---- Scenario building -------------------------------------------------------------------

std::string Q(const std::string& s) { return "\"" + s + "\""; }

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + items[i];
  return out;
}

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

// A booking itinerary: segment i flies cities[i-1] to cities[i], on future dates.
struct Leg {
  int number;
  std::string carrier, flight, date, board, off;
};

std::vector<Leg> Itinerary(int count) {
  static const char* const kCities[] = {"SFO", "DEN", "ORD", "JFK", "BOS", "MIA", "ATL", "DFW", "IAH",
                                        "PHX", "LAS", "SEA", "PDX", "SLC", "MSP", "DTW", "LAX"};
  std::vector<Leg> legs;
  for (int i = 1; i <= count; ++i) {
    Leg l;
    l.number = i;
    l.carrier = i % 2 ? "UA" : "AA";
    l.flight = std::to_string(100 + 17 * i);
    // Two segments a day from 10 January 2027.
    l.date = "202701" + Two(10 + (i - 1) / 2);
    l.board = kCities[i - 1];
    l.off = kCities[i];
    legs.push_back(l);
  }
  return legs;
}

std::string SegmentsJson(const std::vector<Leg>& legs) {
  std::vector<std::string> items;
  for (const Leg& l : legs)
    items.push_back("{ \"number\": " + std::to_string(l.number) + ", \"kind\": \"air\", \"carrier\": " + Q(l.carrier) +
                    ", \"flight\": " + Q(l.flight) + ", \"date\": " + Q(l.date) + ", \"board\": " + Q(l.board) +
                    ", \"off\": " + Q(l.off) + ", \"class\": \"Y\", \"time\": \"0830\" }");
  return "[" + Joined(items) + "]";
}

// The passenger connects at the arrival of every leg but each fourth one and the last.
bool Connects(size_t leg, size_t legCount) { return leg % 4 != 3 && leg + 1 != legCount; }

// Fare calculation: the legs (X/ at a connection), a fare component amount at each stopover,
// the total, then the ZP and XF summary of the first four boarding cities.
std::string FareCalc(const std::vector<Leg>& legs, int perLeg, const std::string& total) {
  std::string fc = legs.front().board;
  int legsInComponent = 0;
  for (size_t i = 0; i < legs.size(); ++i) {
    ++legsInComponent;
    const bool connects = Connects(i, legs.size());
    fc += " " + legs[i].carrier + " " + (connects ? "X/" : "") + legs[i].off;
    if (!connects) {
      fc += " " + std::to_string(perLeg * legsInComponent) + ".00";
      legsInComponent = 0;
    }
  }
  fc += " USD" + total + "END ZP ";
  for (size_t i = 0; i < 4 && i < legs.size(); ++i) fc += legs[i].board;
  fc += " XF ";
  for (size_t i = 0; i < 4 && i < legs.size(); ++i) fc += legs[i].board + "4.5";
  return fc;
}

std::string TaxesJson(const std::string& us, int charges) {
  const double zp = 5.20 * charges, xf = 4.50 * charges;
  char zpText[16], xfText[16];
  std::snprintf(zpText, sizeof zpText, "%.2f", zp);
  std::snprintf(xfText, sizeof xfText, "%.2f", xf);
  return "[{ \"code\": \"US\", \"amount\": " + Q(us) + " }, { \"code\": \"ZP\", \"amount\": " + Q(zpText) +
         " }, { \"code\": \"XF\", \"amount\": " + Q(xfText) + " }, { \"code\": \"AY\", \"amount\": \"11.20\" }]";
}

std::string FareJson(int number, const std::vector<int>& passengers, const std::vector<Leg>& legs) {
  std::vector<std::string> pax, segs, pfc, zp;
  for (int p : passengers) pax.push_back(std::to_string(p));
  for (size_t i = 0; i < legs.size(); ++i) {
    const bool connects = Connects(i, legs.size());
    segs.push_back("{ \"segment\": " + std::to_string(legs[i].number) + ", \"fareBasis\": \"YLOW\", \"connection\": " +
                   (connects ? "true" : "false") + ", \"notValidBefore\": " + Q(legs[i].date) +
                   ", \"notValidAfter\": " + Q(legs[i].date) + ", \"baggage\": \"2PC\" }");
  }
  for (size_t i = 0; i < 4 && i < legs.size(); ++i) {
    pfc.push_back("{ \"airport\": " + Q(legs[i].board) + ", \"amount\": \"4.50\" }");
    zp.push_back("{ \"city\": " + Q(legs[i].board) + ", \"amount\": \"5.20\" }");
  }
  const int perLeg = 100;
  const std::string total = std::to_string(perLeg * static_cast<int>(legs.size())) + ".00";
  return "{ \"number\": " + std::to_string(number) + ", \"passengers\": [" + Joined(pax) +
         "], \"commission\": \"5\", \"passengerType\": \"ADT\", \"filedDate\": \"20261210\", \"segments\": [" +
         Joined(segs) + "], \"base\": { \"currency\": \"USD\", \"amount\": " + Q(total) +
         " }, \"taxes\": " + TaxesJson("120.00", 4) + ", \"pfc\": [" + Joined(pfc) +
         "], \"zp\": { \"decPos\": 2, \"items\": [" + Joined(zp) +
         "] }, \"fareCalculation\": " + Q(FareCalc(legs, perLeg, total)) +
         ", \"endorsement\": \"NONREF/PENALTY APPLIES\" }";
}

// An e-ticket on the same journey, every coupon open.
std::string TicketJson(int passenger, const std::vector<Leg>& legs) {
  std::vector<std::string> coupons;
  for (size_t i = 0; i < legs.size(); ++i) {
    const Leg& l = legs[i];
    coupons.push_back("{ \"number\": " + std::to_string(i + 1) + ", \"status\": \"OPEN\", \"date\": " + Q(l.date) +
                      ", \"board\": " + Q(l.board) + ", \"off\": " + Q(l.off) + ", \"carrier\": " + Q(l.carrier) +
                      ", \"flight\": " + Q(l.flight) + ", \"class\": \"Y\", \"fareBasis\": \"YSAVE\", " +
                      "\"notValidBefore\": " + Q(l.date) + ", \"notValidAfter\": " + Q(l.date) +
                      ", \"allowCount\": \"1\", \"allowIndicator\": \"P\" }");
  }
  const int perLeg = 90;
  const std::string total = std::to_string(perLeg * static_cast<int>(legs.size())) + ".00";
  return "{ \"number\": \"01673824510" + Two(passenger) + "\", \"passenger\": " + std::to_string(passenger) +
         ", \"issueDate\": \"20261120\", \"platingCarrier\": \"UA\", \"coupons\": [" + Joined(coupons) +
         "], \"base\": { \"currency\": \"USD\", \"amount\": " + Q(total) + " }, \"taxes\": " + TaxesJson("108.00", 3) +
         ", \"fareCalculation\": " + Q(FareCalc(legs, perLeg, total)) +
         ", \"endorsements\": [\"NONREF\", \"/VALID UA AA ONLY\"] }";
}

// Nine passengers in three name groups.
std::string NamesJson() {
  return "[{ \"lastName\": \"PHAM\", \"firstNames\": [\"VAN AN MR\", \"THI BICH MRS\", \"VAN CUONG MR\"] }, "
         "{ \"lastName\": \"VO\", \"firstNames\": [\"MINH DUC MR\", \"THI HOA MRS\", \"QUOC HUY MR\"] }, "
         "{ \"lastName\": \"DANG\", \"firstNames\": [\"VAN KHANH MR\", \"THI LAN MRS\", \"HUU MINH MR\"] }]";
}

std::string ScenarioJson(const std::string& description, const std::vector<Leg>& legs,
                         const std::vector<std::string>& fares, const std::vector<std::string>& tickets) {
  return "{ \"description\": " + Q(description) +
         ", \"bookingOpen\": true, \"recordLocator\": \"BN9X4P\", \"owningPcc\": \"7SG1\", \"answerDelayMs\": 0, "
         "\"names\": " +
         NamesJson() + ", \"segments\": " + SegmentsJson(legs) + ", \"fares\": [" + Joined(fares) +
         "], \"tickets\": [" + Joined(tickets) + "] }";
}

// Nine passengers, each with an open e-ticket and an own filed fare, on sixteen segments.
std::string ExchangeScenario() {
  const std::vector<Leg> legs = Itinerary(16);
  std::vector<std::string> fares, tickets;
  for (int p = 1; p <= 9; ++p) {
    fares.push_back(FareJson(p, {p}, legs));
    tickets.push_back(TicketJson(p, legs));
  }
  return ScenarioJson("Nine passengers exchanging sixteen open coupons each", legs, fares, tickets);
}

// Nine passengers on three filed fares of three passengers each, on eight segments.
std::string ModifyScenario() {
  const std::vector<Leg> legs = Itinerary(8);
  std::vector<std::string> fares;
  for (int f = 1; f <= 3; ++f) fares.push_back(FareJson(f, {3 * f - 2, 3 * f - 1, 3 * f}, legs));
  return ScenarioJson("Nine passengers on three shared filed fares", legs, fares, {});
}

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
