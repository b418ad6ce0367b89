// A classroom on kelmfare-hostd against a bare HTTP server, in the same run. Every trainee
// sends the whole default exchange (every entry, page and request of the exchange script)
// on one kept-alive connection, all trainees at once, while the trainer's dashboard polls the
// class every 2 s. kelmfare-hostd keeps each trainee's booking and activity on disk; every
// answer must equal the built-in training host's and every trainee's activity file must hold
// its calls. The bare server (the HTTP library's own, with a worker for every trainee's
// connection and the same keep-alive settings) answers every request with a fixed 618-byte
// body: the floor a server on this machine and loopback can reach with this client.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <latch>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "common/codepage.h"
#include "hostd/host_server.h"
#include "net/protocol.h"
#include "net/remote_host.h"
#include "training/training_host.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using json = nlohmann::json;

constexpr size_t kBareBodyBytes = 618;
constexpr auto kPollEvery = std::chrono::seconds(2);  // as the dashboard polls
constexpr int kRounds = 2;                            // bare and kelmfare-hostd in turn, pooled
const char kTrainerToken[] = "token-of-the-trainer-0123456789";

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

// Times each host call (one HTTP request on a remote host) into `us`, when given.
struct CallTimer {
  std::vector<int64_t>* us = nullptr;
  template <typename F>
  void operator()(F f) {
    auto start = Clock::now();
    f();
    if (us) us->push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
  }
};

// What each call answered: the lines of every page, or the XML answer. `pages`, when given,
// gets each entry's number of further pages fetched.
std::vector<std::string> Answers(kf::HostFactory& host, const std::vector<HostCall>& calls, CallTimer timed = {},
                                 std::vector<int>* pages = nullptr) {
  std::vector<std::string> out;
  auto terminal = host.CreateTerminal();
  auto xml = host.CreateXmlSession();
  for (const HostCall& c : calls) {
    if (c.xml) {
      timed([&] { out.push_back(xml->ExecuteXMLQuery(c.text, "<Application/>")); });
      continue;
    }
    timed([&] { terminal->MakeEntry("<FORMAT>" + c.text + "</FORMAT>"); });
    int more = 0;
    while (terminal->more() > 0) {
      timed([&] { terminal->GetMore(1, 0); });
      ++more;
    }
    if (pages) pages->push_back(more);
    std::string all;
    for (int i = 0; i < terminal->NumResponseLines(); ++i) all += terminal->ResponseLine(i) + "\n";
    out.push_back(all);
  }
  return out;
}

// One HTTP request of a trainee's session.
struct Request {
  std::string method, path, body;
};

// The requests a trainee's program sends kelmfare-hostd for the calls: the session opened,
// every entry and each of its further pages, every XML request, the booking read, the
// session closed (bodies as the remote host writes them).
std::vector<Request> SessionRequests(const std::vector<HostCall>& calls, const std::vector<int>& pages) {
  const std::string session = "/v1/sessions/0123456789abcdef0123456789abcdef";
  std::vector<Request> out;
  out.push_back({"POST", "/v1/sessions", json{{"scenario", "default"}}.dump()});
  size_t entry = 0, id = 0;
  auto requestId = [&] { return "5f0e2b7c9a1d3e48-" + std::to_string(++id); };
  for (const HostCall& c : calls) {
    if (c.xml) {
      out.push_back({"POST", session + "/xml",
                     json{{"request", kf::Cp1252ToUtf8(c.text)},
                          {"header", "<Application/>"},
                          {kf::net::kRequestIdField, requestId()},
                          {"today", "2026-12-12"}}
                         .dump()});
      continue;
    }
    out.push_back({"POST", session + "/entry",
                   json{{"text", kf::Cp1252ToUtf8("<FORMAT>" + c.text + "</FORMAT>")},
                        {kf::net::kRequestIdField, requestId()},
                        {"today", "2026-12-12"}}
                       .dump()});
    for (int p = 0; p < pages[entry]; ++p)
      out.push_back({"POST", session + "/more", json{{kf::net::kRequestIdField, requestId()}}.dump()});
    ++entry;
  }
  out.push_back({"GET", session + "/booking", ""});
  out.push_back({"DELETE", session, ""});
  return out;
}

// What one run of the class gave.
struct Round {
  std::vector<int64_t> us;  // every call's round trip as its client saw it
  double seconds = 0;       // from the trainees' start to the last one's end
  int failed = 0, activityShort = 0, polls = 0, pollsFailed = 0;
};

// Runs `trainee(t, times)` for every trainee at once (false: the trainee's calls failed or
// answered wrongly), and `poll()` at the start and every 2 s until the last trainee ends.
template <typename Trainee, typename Poll>
Round Drive(int trainees, Trainee trainee, Poll poll) {
  Round r;
  std::mutex m;
  std::condition_variable done;
  bool finished = false;
  std::latch ready(trainees + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < trainees; ++t)
    threads.emplace_back([&, t] {
      std::vector<int64_t> times;
      times.reserve(64);
      ready.arrive_and_wait();
      bool ok = trainee(t, times);
      std::lock_guard lock(m);
      r.us.insert(r.us.end(), times.begin(), times.end());
      if (!ok) ++r.failed;
    });
  ready.arrive_and_wait();
  auto start = Clock::now();
  std::thread poller([&] {
    std::unique_lock lock(m);
    while (!finished) {
      lock.unlock();
      bool ok = poll();
      lock.lock();
      ++r.polls;
      if (!ok) ++r.pollsFailed;
      done.wait_for(lock, kPollEvery, [&] { return finished; });
    }
  });
  for (auto& th : threads) th.join();
  r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  {
    std::lock_guard lock(m);
    finished = true;
  }
  done.notify_all();
  poller.join();
  return r;
}

std::vector<kf::net::TokenEntry> Tokens(int trainees) {
  std::vector<kf::net::TokenEntry> tokens;
  for (int t = 0; t < trainees; ++t)
    tokens.push_back({"trainee" + std::to_string(t), "token-of-trainee-" + std::to_string(t) + "-0123456789"});
  return tokens;
}

// The HTTP library's server listens with a backlog of 5 connections, so a class connecting at
// once loses connections; its listening socket is given the system's backlog, as
// kelmfare-hostd's (listen again on a listening socket only changes its backlog).
void WidenBacklog(int port) {
  for (int fd = 0; fd < 4096; ++fd) {
    int listening = 0;
    socklen_t size = sizeof listening;
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening) continue;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET ||
        ntohs(addr.sin_port) != port)
      continue;
    ::listen(fd, SOMAXCONN);
    return;
  }
}

// A JSON answer of kBareBodyBytes bytes, shaped as an entry's answer.
std::string BareBody() {
  json j = {{"lines", json::array()}, {"more", 0}};
  while (j.dump().size() + 38 <= kBareBodyBytes) j["lines"].push_back("FARE 1 P1 ADT NUC850.00 END ROE1.00");
  std::string text = j.dump();
  text.insert(text.size() - 1, std::string(kBareBodyBytes - text.size(), ' '));
  return text;
}

// The bare server: the HTTP library's server with a worker for every connection (it holds
// one per kept-alive connection), connections kept alive as long as kelmfare-hostd keeps them.
// Its trainees send the same requests and read each answer as JSON, as the remote host does.
Round BareRound(int trainees, const std::vector<Request>& requests) {
  const std::string body = BareBody();
  httplib::Server server;
  const size_t workers = static_cast<size_t>(trainees) + 8;
  server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  server.set_keep_alive_max_count(100000);
  server.set_keep_alive_timeout(kf::net::kIdleSeconds);
  server.set_tcp_nodelay(true);
  auto answer = [&body](const httplib::Request&, httplib::Response& res) { res.set_content(body, "application/json"); };
  server.Get(".*", answer);
  server.Post(".*", answer);
  server.Delete(".*", answer);
  int port = server.bind_to_any_port("127.0.0.1");
  WidenBacklog(port);
  std::thread listening([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  auto tokens = Tokens(trainees);
  httplib::Client dashboard("127.0.0.1", port);
  Round r = Drive(
      trainees,
      [&](int t, std::vector<int64_t>& times) {
        httplib::Client c("127.0.0.1", port);
        c.set_keep_alive(true);
        c.set_tcp_nodelay(true);
        c.set_bearer_token_auth(tokens[static_cast<size_t>(t)].token);
        for (const Request& q : requests) {
          auto start = Clock::now();
          httplib::Result res = q.method == "GET"      ? c.Get(q.path.c_str())
                                : q.method == "DELETE" ? c.Delete(q.path.c_str())
                                                       : c.Post(q.path.c_str(), q.body, "application/json");
          bool ok = res && res->status == 200 && json::parse(res->body, nullptr, false).is_object();
          times.push_back(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
          if (!ok) {
            std::fprintf(stderr, "bare: %s %s: %s %d\n", q.method.c_str(), q.path.c_str(),
                         res ? "answered" : httplib::to_string(res.error()).c_str(), res ? res->status : 0);
            return false;
          }
        }
        return true;
      },
      [&] {
        auto res = dashboard.Get("/trainer/api/class");
        return res && res->status == 200;
      });
  server.stop();
  listening.join();
  return r;
}

// Lines of one trainee's activity file that keep an entry or a request.
int ActivityCalls(const fs::path& file) {
  std::ifstream in(file);
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    json j = json::parse(line, nullptr, false);
    if (j.is_object() && (j.value("kind", "") == "entry" || j.value("kind", "") == "xml")) ++n;
  }
  return n;
}

struct Reference {
  std::vector<HostCall> calls;
  std::vector<std::string> answers, booking;
  std::vector<int> pages;
};

Round HostdRound(int trainees, const Reference& ref, kf::Environment& env, std::vector<int64_t>& serverUs) {
  Round r;
  fs::path dir = fs::temp_directory_path() / ("kf_classroom_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  kf::hostd::ServerOptions o;
  o.port = 0;
  o.scenarioDir = KF_SCENARIO_DIR;
  o.stateDir = (dir / "state").string();
  o.answerDelayMs = 0;
  o.threads = trainees + 8;
  o.tokens = Tokens(trainees);
  o.tokens.push_back({kf::net::kTrainerName, kTrainerToken});
  kf::hostd::HostServer server(o);
  std::string error;
  if (!server.Start(error)) {
    std::fprintf(stderr, "kelmfare-hostd did not start: %s\n", error.c_str());
    r.failed = trainees;
    return r;
  }
  const std::string where = "127.0.0.1";
  httplib::Client dashboard(where, server.Port());
  std::string cookie;
  std::atomic<int> reported{0};
  r = Drive(
      trainees,
      [&](int t, std::vector<int64_t>& times) {
        try {
          kf::RemoteOptions opts;
          opts.url = "http://" + where + ":" + std::to_string(server.Port()) + "/default";
          opts.token = o.tokens[static_cast<size_t>(t)].token;
          opts.env = &env;
          CallTimer timed{&times};
          std::unique_ptr<kf::RemoteHost> host;
          timed([&] { host = std::make_unique<kf::RemoteHost>(opts); });
          std::vector<std::string> got = Answers(*host, ref.calls, timed);
          std::vector<std::string> booking;
          timed([&] { booking = host->DescribeBooking(); });
          timed([&] { host.reset(); });
          return got == ref.answers && booking == ref.booking;
        } catch (const std::exception& e) {
          if (!reported++) std::fprintf(stderr, "trainee%d: %s\n", t, e.what());
          return false;
        }
      },
      [&] {
        if (cookie.empty()) {
          httplib::Headers h{{"Authorization", std::string("Bearer ") + kTrainerToken}};
          auto in = dashboard.Post("/trainer/api/signin", h, "", "application/json");
          if (!in || in->status != 200) return false;
          std::string set = in->get_header_value("Set-Cookie");
          cookie = set.substr(0, set.find(';'));
        }
        auto res = dashboard.Get("/trainer/api/class", {{"Cookie", cookie}});
        if (!res || res->status != 200) return false;
        json rows = json::parse(res->body, nullptr, false);
        return rows.is_object() && rows["rows"].size() == static_cast<size_t>(trainees);
      });
  serverUs = server.CallTimes();
  server.Stop();
  // Every call of every trainee is in its activity file.
  for (int t = 0; t < trainees; ++t)
    if (ActivityCalls(dir / "state" / ("trainee" + std::to_string(t)) / "default.activity.jsonl") !=
        static_cast<int>(ref.calls.size()))
      ++r.activityShort;
  fs::remove_all(dir);
  return r;
}

double At(std::vector<int64_t>& v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return static_cast<double>(v[static_cast<size_t>(q * static_cast<double>(v.size() - 1))]) / 1000.0;
}

void BM_ClassroomExchange(benchmark::State& state) {
  const int trainees = static_cast<int>(state.range(0));
  Reference ref;
  ref.calls = ExchangeCalls();
  if (ref.calls.size() < 20) {
    state.SkipWithError("the exchange script's transcript was not found");
    return;
  }
  kf::Environment env = FixedClock();
  kf::TrainingOptions local;
  local.env = &env;
  local.answerDelayMs = 0;
  kf::TrainingHost reference(local);
  ref.answers = Answers(reference, ref.calls, {}, &ref.pages);
  ref.booking = reference.DescribeBooking();
  const std::vector<Request> requests = SessionRequests(ref.calls, ref.pages);

  Round bare, hostd;
  std::vector<int64_t> serverUs;
  double bareSeconds = 0, hostdSeconds = 0;
  for (auto _ : state) {
    bare = hostd = Round{};
    bareSeconds = hostdSeconds = 0;
    serverUs.clear();
    for (int round = 0; round < kRounds; ++round) {
      Round b = BareRound(trainees, requests);
      std::vector<int64_t> s;
      Round h = HostdRound(trainees, ref, env, s);
      for (auto [into, from] : {std::pair{&bare, &b}, std::pair{&hostd, &h}}) {
        into->us.insert(into->us.end(), from->us.begin(), from->us.end());
        into->failed += from->failed;
        into->activityShort += from->activityShort;
        into->polls += from->polls;
        into->pollsFailed += from->pollsFailed;
      }
      bareSeconds += b.seconds;
      hostdSeconds += h.seconds;
      serverUs.insert(serverUs.end(), s.begin(), s.end());
    }
  }
  const double sent = static_cast<double>(kRounds) * trainees * static_cast<double>(requests.size());
  const double bareRate = bareSeconds > 0 ? static_cast<double>(bare.us.size()) / bareSeconds : 0;
  const double hostdRate = hostdSeconds > 0 ? static_cast<double>(hostd.us.size()) / hostdSeconds : 0;
  const double bareP50 = At(bare.us, 0.50), bareP99 = At(bare.us, 0.99);
  const double p50 = At(hostd.us, 0.50), p99 = At(hostd.us, 0.99);
  auto& c = state.counters;
  c["calls_per_trainee"] = static_cast<double>(requests.size());
  c["bare_p50_ms"] = bareP50;
  c["bare_p99_ms"] = bareP99;
  c["bare_calls_s"] = bareRate;
  c["p50_ms"] = p50;
  c["p99_ms"] = p99;
  c["max_ms"] = hostd.us.empty() ? 0 : static_cast<double>(hostd.us.back()) / 1000.0;
  c["calls_s"] = hostdRate;
  c["server_p50_ms"] = At(serverUs, 0.50);
  c["server_p99_ms"] = At(serverUs, 0.99);
  c["p50_x"] = bareP50 > 0 ? p50 / bareP50 : 0;           // goal: at most 2
  c["p99_x"] = bareP99 > 0 ? p99 / bareP99 : 0;           // goal: at most 3
  c["rate_x"] = bareRate > 0 ? hostdRate / bareRate : 0;  // goal: at least 1/3
  c["polls"] = hostd.polls;
  // Nothing lost: every call answered (and answered right), every activity file whole.
  c["lost"] = (sent - static_cast<double>(hostd.us.size())) + (sent - static_cast<double>(bare.us.size()));
  c["failed"] = hostd.failed + bare.failed;
  c["activity_short"] = hostd.activityShort;
  c["polls_failed"] = hostd.pollsFailed + bare.pollsFailed;
  if (hostd.failed || bare.failed || hostd.activityShort || hostd.pollsFailed || bare.pollsFailed) {
    std::string what = "trainees failed or answered wrongly: " + std::to_string(hostd.failed) + " (bare " +
                       std::to_string(bare.failed) + "); activity files short: " + std::to_string(hostd.activityShort) +
                       "; dashboard polls failed: " + std::to_string(hostd.pollsFailed) + " (bare " +
                       std::to_string(bare.pollsFailed) + ")";
    state.SkipWithError(what.c_str());
  }
}
BENCHMARK(BM_ClassroomExchange)->Arg(50)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
