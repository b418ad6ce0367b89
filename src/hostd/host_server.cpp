#include "hostd/host_server.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "common/codepage.h"
#include "common/environment.h"
#include "host/transcript.h"
#include "training/training_host.h"

namespace kf::hostd {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr size_t kMaxSessionsPerTrainee = 32;
constexpr auto kSessionIdle = std::chrono::hours(12);  // an unused session is dropped after this
constexpr size_t kCallTimesKept = 100000;
constexpr size_t kActivityTextLimit = 8192;  // bytes of one entry or request kept for review
constexpr int kBacklog = 128;                // connections waiting to be accepted

const char* const kIdPattern = "([0-9a-f]{32})";

std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::string NowIso() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
  return buf;
}

// 128 random bits from OpenSSL's generator, as 32 hex digits.
std::string NewSessionId() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random numbers for a session id");
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    id.push_back(hex[b >> 4]);
    id.push_back(hex[b & 15]);
  }
  return id;
}

// "YYYY-MM-DD" -> a valid date, else none.
std::optional<Date> ParseDay(const std::string& s) {
  int y, m, d;
  char extra;
  if (s.size() != 10 || std::sscanf(s.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &extra) != 3) return std::nullopt;
  Date date{y, m, d};
  if (!date.Valid()) return std::nullopt;
  return date;
}

std::vector<std::string> LinesToUtf8(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (const auto& l : lines) out.push_back(Cp1252ToUtf8(l));
  return out;
}

using net::Refusal;

// One trainee's booking on one scenario. Its mutex is held for every call that reads or
// changes it, so no two requests ever work on it at once.
struct Booking {
  std::string trainee, scenario, scenarioPath, stateFile;
  std::timed_mutex mutex;
  std::optional<Date> today;  // the client's date for the call under way
  Environment env;
  std::unique_ptr<TrainingHost> host;
};

struct Session {
  std::string id, trainee;
  std::shared_ptr<Booking> booking;
  std::vector<std::vector<std::string>> pending;  // answer pages not yet fetched (guarded by booking)
  Clock::time_point lastUse;
};

struct Activity {
  std::string time, scenario, kind, text;
};

// The HTTP library listens with a backlog of 5 connections, too few for a class that starts
// at once; Linux takes a second listen() on the bound socket as a new backlog.
template <typename Base>
class WideBacklog : public Base {
 public:
  using Base::Base;
  void Widen(int backlog) { ::listen(this->svr_sock_, backlog); }
};
using PlainServer = WideBacklog<httplib::Server>;
using TlsServer = WideBacklog<httplib::SSLServer>;

}  // namespace

struct HostServer::Impl {
  ServerOptions options;
  std::unique_ptr<httplib::Server> server;
  std::thread thread;
  int port = 0;

  std::mutex mutex;  // sessions, bookings, activity
  std::map<std::string, std::shared_ptr<Session>> sessions;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Booking>> bookings;
  std::map<std::string, std::deque<Activity>> activity;

  mutable std::mutex timesMutex;
  std::deque<int64_t> callTimes;

  explicit Impl(ServerOptions o) : options(std::move(o)) {}

  // --- requests and answers ---

  static void Answer(httplib::Response& res, const json& j) { res.set_content(Dump(j), "application/json"); }
  static void Refuse(httplib::Response& res, const net::ErrorKind& kind, const std::string& text) {
    res.status = kind.status;
    res.set_content(net::ErrorBody(kind, text), "application/json");
  }
  // The token holder's name, if the request carries a known token.
  std::optional<std::string> Caller(const httplib::Request& req) const {
    return net::BearerCaller(req.get_header_value("Authorization"), options.tokens);
  }

  // Runs a handler with the caller known, turning refusals and faults into error answers.
  template <typename F>
  httplib::Server::Handler Handle(F f, bool admin = false, bool timed = false) {
    return [this, f, admin, timed](const httplib::Request& req, httplib::Response& res) {
      auto start = Clock::now();
      try {
        auto who = Caller(req);
        if (!who) throw Refusal{net::kUnauthorized, "a valid bearer token is needed"};
        if (admin && *who != net::kTrainerName) throw Refusal{net::kForbidden, "only the trainer may do this"};
        f(*who, req, res);
      } catch (const Refusal& r) {
        Refuse(res, r.kind, r.text);
      } catch (const std::exception& e) {
        Refuse(res, net::kInternal, e.what());
      }
      if (timed) Record(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    };
  }

  void Record(int64_t us) {
    std::lock_guard lock(timesMutex);
    callTimes.push_back(us);
    if (callTimes.size() > kCallTimesKept) callTimes.pop_front();
  }

  // --- bookings and sessions ---

  std::string ScenarioPath(const std::string& scenario) const {
    if (!options.scenarioDir.empty()) {
      fs::path p = fs::path(options.scenarioDir) / (scenario + ".json");
      std::error_code ec;
      if (fs::is_regular_file(p, ec)) return p.string();
    }
    if (scenario == net::kDefaultScenario) return std::string();  // the bundled one
    throw Refusal{net::kNotFound, "no scenario " + scenario};
  }

  std::string StateFile(const std::string& trainee, const std::string& scenario) const {
    return (fs::path(options.stateDir) / trainee / (scenario + ".state.json")).string();
  }

  std::unique_ptr<TrainingHost> MakeHost(Booking& b) {
    TrainingOptions t;
    t.scenarioPath = b.scenarioPath;
    t.settingsFolder = options.settingsFolder;
    t.stateFile = b.stateFile;
    t.answerDelayMs = options.answerDelayMs;
    t.env = &b.env;
    try {
      return std::make_unique<TrainingHost>(std::move(t));
    } catch (const std::exception& e) {
      throw Refusal{net::kHostError, std::string("the training host cannot start: ") + e.what()};
    }
  }

  // Called with mutex held.
  std::shared_ptr<Booking> BookingFor(const std::string& trainee, const std::string& scenario) {
    auto key = std::make_pair(trainee, scenario);
    auto it = bookings.find(key);
    if (it != bookings.end()) return it->second;
    auto b = std::make_shared<Booking>();
    b->trainee = trainee;
    b->scenario = scenario;
    b->scenarioPath = ScenarioPath(scenario);
    b->stateFile = StateFile(trainee, scenario);
    Booking* raw = b.get();
    b->env = Environment::System();
    b->env.now = [raw] {
      DateTime now = Environment::System().now();
      if (raw->today) now.date = *raw->today;
      return now;
    };
    b->host = MakeHost(*b);
    bookings[key] = b;
    return b;
  }

  std::shared_ptr<Session> SessionFor(const std::string& trainee, const std::string& id) {
    std::lock_guard lock(mutex);
    auto it = sessions.find(id);
    // A session belongs to the token that opened it; to anyone else it does not exist.
    if (it == sessions.end() || it->second->trainee != trainee) throw Refusal{net::kNotFound, "no session " + id};
    it->second->lastUse = Clock::now();
    return it->second;
  }

  void DropIdleSessions() {  // mutex held
    auto now = Clock::now();
    for (auto it = sessions.begin(); it != sessions.end();)
      it = now - it->second->lastUse > kSessionIdle ? sessions.erase(it) : std::next(it);
  }

  void Note(const std::string& trainee, const std::string& scenario, const char* kind, const std::string& text) {
    std::lock_guard lock(mutex);
    auto& list = activity[trainee];
    // Long texts are kept in part, so a trainee cannot fill the server's memory.
    std::string kept = text.size() > kActivityTextLimit ? text.substr(0, kActivityTextLimit) + "..." : text;
    list.push_back(Activity{NowIso(), scenario, kind, std::move(kept)});
    while (list.size() > options.activityLimit) list.pop_front();
  }

  // Locks the session's booking for one call, with the client's date as the host's today.
  std::unique_lock<std::timed_mutex> LockBooking(Session& s, const json& body) {
    std::unique_lock lock(s.booking->mutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(options.busyWaitMs)))
      throw Refusal{net::kBusy, "the booking is busy with another call; try again"};
    s.booking->today = ParseDay(net::TextField(body, "today", false));
    return lock;
  }

  // --- the calls ---

  void OpenSession(const std::string& who, const httplib::Request& req, httplib::Response& res) {
    json body = net::BodyObject(req.body);
    std::string scenario = net::TextField(body, "scenario", false);
    if (scenario.empty()) scenario = net::kDefaultScenario;
    if (!net::IsSafeName(scenario)) throw Refusal{net::kBadRequest, "not a scenario name: " + scenario};
    auto s = std::make_shared<Session>();
    s->trainee = who;
    s->lastUse = Clock::now();
    {
      std::lock_guard lock(mutex);
      DropIdleSessions();
      // A trainee whose program ended without closing its sessions loses the oldest one.
      size_t mine = 0;
      auto oldest = sessions.end();
      for (auto it = sessions.begin(); it != sessions.end(); ++it)
        if (it->second->trainee == who) {
          ++mine;
          if (oldest == sessions.end() || it->second->lastUse < oldest->second->lastUse) oldest = it;
        }
      if (mine >= kMaxSessionsPerTrainee) sessions.erase(oldest);
      s->booking = BookingFor(who, scenario);
      do s->id = NewSessionId();
      while (sessions.count(s->id));
      sessions[s->id] = s;
    }
    Answer(res, {{"session", s->id}, {"settingsFolder", options.settingsFolder}});
  }

  void Entry(const std::string& who, const httplib::Request& req, httplib::Response& res) {
    auto s = SessionFor(who, req.matches[1]);
    json body = net::BodyObject(req.body);
    std::string text = Utf8ToCp1252(net::TextField(body, "text", true));
    Note(who, s->booking->scenario, "entry", Cp1252ToUtf8(UnwrapEntry(text)));
    auto lock = LockBooking(*s, body);
    std::vector<std::vector<std::string>> pages = s->booking->host->AnswerEntry(UnwrapEntry(text));
    std::vector<std::string> first;
    if (!pages.empty()) {
      first = std::move(pages.front());
      pages.erase(pages.begin());
    }
    s->pending = std::move(pages);
    Answer(res, {{"lines", LinesToUtf8(first)}, {"more", s->pending.size()}});
  }

  void More(const std::string& who, const httplib::Request& req, httplib::Response& res) {
    auto s = SessionFor(who, req.matches[1]);
    json body = net::BodyObject(req.body);
    auto lock = LockBooking(*s, body);
    std::vector<std::string> page;
    if (!s->pending.empty()) {
      page = std::move(s->pending.front());
      s->pending.erase(s->pending.begin());
    }
    Answer(res, {{"lines", LinesToUtf8(page)}, {"more", s->pending.size()}});
  }

  void Xml(const std::string& who, const httplib::Request& req, httplib::Response& res) {
    auto s = SessionFor(who, req.matches[1]);
    json body = net::BodyObject(req.body);
    std::string request = net::TextField(body, "request", true);
    net::TextField(body, "header", false);  // checked for its type; the training host needs no header
    Note(who, s->booking->scenario, "xml", request);
    auto lock = LockBooking(*s, body);
    Answer(res, {{"answer", s->booking->host->AnswerXml(Utf8ToCp1252(request))}});
  }

  void Describe(const std::string& who, const httplib::Request& req, httplib::Response& res) {
    auto s = SessionFor(who, req.matches[1]);
    auto lock = LockBooking(*s, json::object());
    Answer(res, {{"lines", LinesToUtf8(s->booking->host->DescribeBooking())}});
  }

  void CloseSession(const std::string& who, const httplib::Request& req, httplib::Response& res) {
    auto s = SessionFor(who, req.matches[1]);
    std::lock_guard lock(mutex);
    sessions.erase(s->id);
    Answer(res, json::object());
  }

  void Reset(const std::string&, const httplib::Request& req, httplib::Response& res) {
    json body = net::BodyObject(req.body);
    std::string trainee = net::TextField(body, "trainee", false), scenario = net::TextField(body, "scenario", false);
    if (!trainee.empty() && !net::IsSafeName(trainee)) throw Refusal{net::kBadRequest, "not a trainee name"};
    if (!scenario.empty() && !net::IsSafeName(scenario)) throw Refusal{net::kBadRequest, "not a scenario name"};
    auto wanted = [&](const std::string& t, const std::string& s) {
      return (trainee.empty() || t == trainee) && (scenario.empty() || s == scenario);
    };
    // The bookings in use and those only kept on disk.
    std::set<std::pair<std::string, std::string>> keys;
    std::vector<std::shared_ptr<Booking>> loaded;
    {
      std::lock_guard lock(mutex);
      for (const auto& [key, b] : bookings)
        if (wanted(key.first, key.second)) {
          keys.insert(key);
          loaded.push_back(b);
        }
    }
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator(options.stateDir, ec)) {
      if (!dir.is_directory(ec)) continue;
      for (const auto& f : fs::directory_iterator(dir.path(), ec)) {
        std::string name = f.path().filename().string();
        const std::string suffix = ".state.json";
        if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
          continue;
        std::string t = dir.path().filename().string(), s = name.substr(0, name.size() - suffix.size());
        if (wanted(t, s)) keys.insert({t, s});
      }
    }
    std::vector<std::string> failed;
    for (const auto& [t, s] : keys)
      if (!ResetTrainingState(StateFile(t, s))) failed.push_back(t + "/" + s);
    for (const auto& b : loaded) {
      std::unique_lock lock(b->mutex, std::defer_lock);
      if (!lock.try_lock_for(std::chrono::milliseconds(options.busyWaitMs)))
        throw Refusal{net::kBusy, "the booking of " + b->trainee + " is busy; try again"};
      ResetTrainingState(b->stateFile);
      b->host = MakeHost(*b);
    }
    if (!failed.empty()) throw Refusal{net::kInternal, "cannot remove the state of " + failed.front()};
    Answer(res, {{"reset", keys.size()}});
  }

  void ActivityReview(const std::string&, const httplib::Request& req, httplib::Response& res) {
    std::string only = req.get_param_value("trainee");
    json out = json::object();
    std::lock_guard lock(mutex);
    for (const auto& [trainee, list] : activity) {
      if (!only.empty() && trainee != only) continue;
      json items = json::array();
      for (const auto& a : list)
        items.push_back({{"time", a.time}, {"scenario", a.scenario}, {"kind", a.kind}, {"text", a.text}});
      out[trainee] = std::move(items);
    }
    Answer(res, {{"trainees", out}});
  }

  void Routes() {
    auto& s = *server;
    std::string session = std::string("/v1/sessions/") + kIdPattern;
    using Self = Impl;
    auto bind = [this](void (Self::*m)(const std::string&, const httplib::Request&, httplib::Response&)) {
      return [this, m](const std::string& who, const httplib::Request& req, httplib::Response& res) {
        (this->*m)(who, req, res);
      };
    };
    s.Post("/v1/sessions", Handle(bind(&Self::OpenSession)));
    s.Post(session + "/entry", Handle(bind(&Self::Entry), false, true));
    s.Post(session + "/more", Handle(bind(&Self::More), false, true));
    s.Post(session + "/xml", Handle(bind(&Self::Xml), false, true));
    s.Get(session + "/booking", Handle(bind(&Self::Describe)));
    s.Delete(session, Handle(bind(&Self::CloseSession)));
    s.Post("/v1/admin/reset", Handle(bind(&Self::Reset), true));
    s.Get("/v1/admin/activity", Handle(bind(&Self::ActivityReview), true));

    // Refusals of the HTTP library itself (unknown path, body too large, ...) in our form;
    // an unknown path without a valid token is unauthorized, so paths cannot be probed.
    s.set_error_handler([this](const httplib::Request& req, httplib::Response& res) {
      if (!res.body.empty()) return;
      if (res.status == 404 && !Caller(req)) res.status = 401;
      net::ErrorKind kind = net::ErrorForStatus(res.status);
      std::string text = res.status == 413   ? "the request body is larger than 1 MiB"
                         : res.status == 404 ? "no such call: " + req.method + " " + req.path
                                             : std::string("the request was refused");
      res.status = kind.status;
      res.set_content(net::ErrorBody(kind, text), "application/json");
    });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
      Refuse(res, net::kInternal, "the server failed on this request");
    });
  }
};

HostServer::HostServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

HostServer::~HostServer() { Stop(); }

bool HostServer::Start(std::string& error) {
  Impl& m = *impl_;
  const ServerOptions& o = m.options;
  if (o.tokens.empty()) {
    error = "no tokens: every request needs one";
    return false;
  }
  if (o.stateDir.empty()) {
    error = "no state folder";
    return false;
  }
  std::error_code ec;
  fs::create_directories(o.stateDir, ec);
  if (!fs::is_directory(o.stateDir, ec)) {
    error = "cannot create the state folder " + o.stateDir;
    return false;
  }
  if (!o.certFile.empty() || !o.keyFile.empty()) {
    auto tls = std::make_unique<TlsServer>(o.certFile.c_str(), o.keyFile.c_str());
    if (!tls->is_valid()) {
      error = "cannot use the certificate " + o.certFile + " with the key " + o.keyFile;
      return false;
    }
    m.server = std::move(tls);
  } else {
    m.server = std::make_unique<PlainServer>();
  }
  httplib::Server& s = *m.server;
  int threads = std::max(1, o.threads);
  s.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
  s.set_payload_max_length(net::kMaxBodyBytes);
  s.set_tcp_nodelay(true);
  s.set_read_timeout(net::kServerTimeoutSeconds, 0);
  s.set_write_timeout(net::kServerTimeoutSeconds, 0);
  // An idle connection closes soon: each one holds a thread, and stopping waits for them.
  s.set_keep_alive_timeout(net::kKeepAliveSeconds);
  s.set_keep_alive_max_count(100000);
  m.Routes();
  if (o.port == 0) {
    m.port = s.bind_to_any_port(o.address);
    if (m.port <= 0) {
      error = "cannot listen on " + o.address;
      return false;
    }
  } else {
    if (!s.bind_to_port(o.address, o.port)) {
      error = "cannot listen on " + o.address + ":" + std::to_string(o.port);
      return false;
    }
    m.port = o.port;
  }
  if (auto* tls = dynamic_cast<TlsServer*>(&s))
    tls->Widen(kBacklog);
  else if (auto* plain = dynamic_cast<PlainServer*>(&s))
    plain->Widen(kBacklog);
  m.thread = std::thread([&s] { s.listen_after_bind(); });
  return true;
}

void HostServer::Stop() {
  Impl& m = *impl_;
  if (m.server) m.server->stop();
  if (m.thread.joinable()) m.thread.join();
}

int HostServer::Port() const { return impl_->port; }

std::vector<int64_t> HostServer::CallTimes() const {
  std::lock_guard lock(impl_->timesMutex);
  return {impl_->callTimes.begin(), impl_->callTimes.end()};
}

}  // namespace kf::hostd
