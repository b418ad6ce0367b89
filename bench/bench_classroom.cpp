// A classroom on kelmfare-hostd: 50 trainees at once, each sending the whole default exchange
// (every entry and request of the exchange script) through a remote host on loopback. Every
// answer must equal the built-in training host's; the server's call times are reported.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/codepage.h"
#include "hostd/host_server.h"
#include "net/remote_host.h"
#include "training/training_host.h"

namespace {

namespace fs = std::filesystem;

struct HostCall {
  bool xml = false;
  std::string text;  // Windows-1252: the entry without its wrapper, or the request
};

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'r' || s[i + 1] == 'n')) {
      out.push_back(s[++i] == 'r' ? '\r' : '\n');
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// The host calls of the default exchange, from its expected transcript.
std::vector<HostCall> ExchangeCalls() {
  std::ifstream in(std::string(KF_SOURCE_DIR) + "/tests/scripts/exchange/full_default.expected");
  std::vector<HostCall> calls;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("> ", 0) == 0) calls.push_back({false, kf::Utf8ToCp1252(Unescape(line.substr(2)))});
    if (line.rfind("X ", 0) == 0) calls.push_back({true, kf::Utf8ToCp1252(Unescape(line.substr(2)))});
  }
  return calls;
}

kf::Environment FixedClock() {
  kf::Environment env = kf::Environment::System();
  env.now = [] { return kf::DateTime{kf::Date{2026, 12, 12}, 10, 0, 0}; };
  return env;
}

// What one call answered: the lines of every page, or the XML answer.
std::vector<std::string> Answers(kf::HostFactory& host, const std::vector<HostCall>& calls) {
  std::vector<std::string> out;
  auto terminal = host.CreateTerminal();
  auto xml = host.CreateXmlSession();
  for (const HostCall& c : calls) {
    if (c.xml) {
      out.push_back(xml->ExecuteXMLQuery(c.text, "<Application/>"));
      continue;
    }
    terminal->MakeEntry("<FORMAT>" + c.text + "</FORMAT>");
    while (terminal->more() > 0) terminal->GetMore(1, 0);
    std::string all;
    for (int i = 0; i < terminal->NumResponseLines(); ++i) all += terminal->ResponseLine(i) + "\n";
    out.push_back(all);
  }
  return out;
}

void BM_ClassroomExchange(benchmark::State& state) {
  const int trainees = static_cast<int>(state.range(0));
  std::vector<HostCall> calls = ExchangeCalls();
  if (calls.size() < 20) {
    state.SkipWithError("the exchange script's transcript was not found");
    return;
  }
  kf::Environment env = FixedClock();
  kf::TrainingOptions local;
  local.env = &env;
  local.answerDelayMs = 0;
  kf::TrainingHost reference(local);
  std::vector<std::string> expected = Answers(reference, calls);
  std::vector<std::string> expectedBooking = reference.DescribeBooking();

  std::atomic<int> mixedUp{0}, failed{0};
  std::vector<int64_t> times;
  for (auto _ : state) {
    fs::path dir = fs::temp_directory_path() / ("kf_classroom_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    kf::hostd::ServerOptions o;
    o.port = 0;
    o.scenarioDir = KF_SCENARIO_DIR;
    o.stateDir = (dir / "state").string();
    o.answerDelayMs = 0;
    o.threads = trainees + 8;
    for (int t = 0; t < trainees; ++t)
      o.tokens.push_back({"trainee" + std::to_string(t), "token-of-trainee-" + std::to_string(t) + "-0123456789"});
    kf::hostd::HostServer server(o);
    std::string error;
    if (!server.Start(error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < trainees; ++t)
      threads.emplace_back([&, t] {
        try {
          kf::RemoteOptions r;
          r.url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/default";
          r.token = o.tokens[static_cast<size_t>(t)].token;
          r.env = &env;
          kf::RemoteHost host(r);
          std::vector<std::string> got = Answers(host, calls);
          if (got != expected || host.DescribeBooking() != expectedBooking) ++mixedUp;
        } catch (const std::exception& e) {
          if (!failed++) std::fprintf(stderr, "trainee%d: %s\n", t, e.what());
        }
      });
    for (auto& th : threads) th.join();
    times = server.CallTimes();
    server.Stop();
    fs::remove_all(dir);
  }
  if (mixedUp || failed) state.SkipWithError("answers were lost or mixed up between trainees");
  std::sort(times.begin(), times.end());
  auto at = [&](double q) {
    return times.empty() ? 0.0 : static_cast<double>(times[static_cast<size_t>(q * (times.size() - 1))]);
  };
  state.counters["calls"] = static_cast<double>(times.size());
  state.counters["server_p50_us"] = at(0.50);
  state.counters["server_p99_us"] = at(0.99);
  state.counters["mixed_up"] = mixedUp.load();
  state.counters["failed"] = failed.load();
}
BENCHMARK(BM_ClassroomExchange)->Arg(50)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
