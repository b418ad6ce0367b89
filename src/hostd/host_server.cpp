#include "hostd/host_server.h"

#include <openssl/rand.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <deque>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <queue>
#include <set>
#include <thread>

#include "common/codepage.h"
#include "common/environment.h"
#include "host/transcript.h"
#include "hostd/http_front.h"
#include "training/training_host.h"

namespace kf::hostd {

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr size_t kMaxSessionsPerTrainee = 32;
constexpr auto kSessionIdle = std::chrono::hours(12);  // an unused session is dropped after this
constexpr size_t kCallTimesKept = 100000;
constexpr size_t kActivityTextLimit = 8192;                 // bytes of one entry or request kept for review
constexpr size_t kActivityPage = 1000;                      // items in one answer of the activity review
constexpr auto kLockSlice = std::chrono::milliseconds(50);  // a wait for a booking looks at the stop this often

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

// The answer to a session's last call, for a client that sends the call again because the
// answer was lost on the way (guarded by the booking's mutex).
struct Remembered {
  std::string requestId;
  size_t call = 0;  // the call's path and body, hashed: a reused id on another call is refused
  std::string answer;
};

struct Session {
  std::string id, trainee;
  std::shared_ptr<Booking> booking;
  std::vector<std::vector<std::string>> pending;  // answer pages not yet fetched (guarded by booking)
  Remembered last;                                // (guarded by booking)
  Clock::time_point lastUse;
};

struct Activity {
  uint64_t seq;
  std::string time, scenario, kind, text;
};

HttpResponse JsonAnswer(const json& j) {
  HttpResponse r;
  r.body = Dump(j);
  return r;
}

HttpResponse ErrorAnswer(const net::ErrorKind& kind, const std::string& text) {
  HttpResponse r;
  r.status = kind.status;
  r.body = net::ErrorBody(kind, text);
  return r;
}

// The front's own refusals in the protocol's form.
HttpResponse FrontRefusal(int status, const std::string& text) {
  net::ErrorKind kind = net::ErrorForStatus(status);
  switch (status) {
    case 408:
      kind = net::kTimeout;
      break;
    case 431:
      kind = net::kHeadTooLarge;
      break;
    case 501:
    case 505:
      kind = net::ErrorKind{net::kBadRequest.code, status};
      break;
    case 503:
      kind = net::kUnavailable;
      break;
    default:
      kind.status = status;
      break;
  }
  return ErrorAnswer(kind, text);
}

}  // namespace

struct HostServer::Impl {
  ServerOptions options;
  std::unique_ptr<HttpFront> front;
  std::atomic<bool> stopping{false};
  int port = 0;

  std::mutex mutex;  // sessions, bookings, activity
  std::map<std::string, std::shared_ptr<Session>> sessions;
  std::map<std::pair<std::string, std::string>, std::shared_ptr<Booking>> bookings;
  std::map<std::string, std::deque<Activity>> activity;
  uint64_t activitySeq = 0;
  size_t activityBytes = 0;

  mutable std::mutex timesMutex;
  std::deque<int64_t> callTimes;

  explicit Impl(ServerOptions o) : options(std::move(o)) {
    if (!options.log) options.log = [](const std::string& text) { std::cerr << text << '\n'; };
  }

  std::mutex logMutex;  // lines from the front and from the workers, one at a time
  void Log(const std::string& text) {
    std::lock_guard lock(logMutex);
    options.log(text);
  }

  // The token holder's name, if the request carries a known token.
  std::optional<std::string> Caller(const HttpRequest& req) const {
    return net::BearerCaller(req.Header("authorization"), options.tokens);
  }

  // Every request needs a known token, whatever its path; it is refused from its head, before
  // a byte of its body is read. A refused token counts against its address (never logged).
  Admission Admit(const HttpRequest& head) const {
    if (Caller(head)) return Admission::Admit();
    bool given = !head.Header("authorization").empty();
    return Admission::Refuse(ErrorAnswer(net::kUnauthorized, "a valid bearer token is needed"), true,
                             given ? "an unknown token" : "no token");
  }

  // Runs a call with the caller known, turning refusals and faults into error answers.
  using Call = void (Impl::*)(const std::string&, const HttpRequest&, HttpResponse&);
  HttpFront::Handler Handle(Call call, bool admin = false, bool timed = false) {
    return [this, call, admin, timed](const HttpRequest& req, HttpResponse& res) {
      auto start = Clock::now();
      try {
        auto who = Caller(req);
        if (!who) throw Refusal{net::kUnauthorized, "a valid bearer token is needed"};
        if (admin && *who != net::kTrainerName) throw Refusal{net::kForbidden, "only the trainer may do this"};
        if (stopping) throw Refusal{net::kUnavailable, "the server is stopping; try again when it is back"};
        (this->*call)(*who, req, res);
      } catch (const Refusal& r) {
        res = ErrorAnswer(r.kind, r.text);
      } catch (const std::exception& e) {
        // The trainee is told that the server failed; what failed (which may name the
        // server's files) goes to the server's log only.
        Log("kelmfare-hostd: " + req.method + " " + req.path + " failed: " + e.what());
        res = ErrorAnswer(net::kInternal, "the server failed on this request");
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
    t.refuseUnsavedChanges = true;
    t.writeState = options.writeState;
    // A call waiting out its answer delay gives up when the server stops (nothing is
    // changed yet at that point).
    t.idle = [this] {
      if (stopping) throw Refusal{net::kUnavailable, "the server is stopping; try again when it is back"};
    };
    try {
      return std::make_unique<TrainingHost>(std::move(t));
    } catch (const std::exception& e) {
      Log("kelmfare-hostd: the booking of " + b.trainee + " on " + b.scenario + " cannot start: " + e.what());
      throw Refusal{net::kHostError, "the training booking of " + b.trainee + " on " + b.scenario +
                                         " cannot start: its scenario or its kept state is unreadable (the trainer "
                                         "can reset the booking)"};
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

  // Keeps what a trainee sent for the review: a long text in part, at most activityLimit
  // items per trainee and activityBytes of text in all (the oldest items go first).
  void Note(const std::string& trainee, const std::string& scenario, const char* kind, const std::string& text) {
    std::lock_guard lock(mutex);
    auto& list = activity[trainee];
    std::string kept = text.size() > kActivityTextLimit ? text.substr(0, kActivityTextLimit) + "..." : text;
    activityBytes += kept.size();
    list.push_back(Activity{++activitySeq, NowIso(), scenario, kind, std::move(kept)});
    while (list.size() > options.activityLimit) DropOldest(list);
    while (activityBytes > options.activityBytes) {
      std::deque<Activity>* oldest = nullptr;
      for (auto& [name, items] : activity)
        if (!items.empty() && (!oldest || items.front().seq < oldest->front().seq)) oldest = &items;
      if (!oldest) break;
      DropOldest(*oldest);
    }
  }
  void DropOldest(std::deque<Activity>& list) {
    activityBytes -= list.front().text.size();
    list.pop_front();
  }

  // Locks the session's booking for one call, with the client's date as the host's today.
  std::unique_lock<std::timed_mutex> LockBooking(Session& s, const json& body) {
    std::unique_lock lock(s.booking->mutex, std::defer_lock);
    auto until = Clock::now() + std::chrono::milliseconds(options.busyWaitMs);
    while (!lock.try_lock_for(std::min<Clock::duration>(kLockSlice, until - Clock::now()))) {
      if (stopping) throw Refusal{net::kUnavailable, "the server is stopping; try again when it is back"};
      if (Clock::now() >= until) throw Refusal{net::kBusy, "the booking is busy with another call; try again"};
    }
    s.booking->today = ParseDay(net::TextField(body, "today", false));
    return lock;
  }

  // The request id of a call, "" when it has none.
  static std::string RequestId(const json& body) {
    std::string id = net::TextField(body, net::kRequestIdField, false);
    if (!id.empty() && !net::IsRequestId(id))
      throw Refusal{net::kBadRequest, "a request id is 1 to 64 letters, digits, '-' and '_'"};
    return id;
  }

  // A call sent again under the id of the session's last call: true with its remembered
  // answer. The caller holds the booking.
  static bool Replay(Session& s, const std::string& requestId, size_t call, HttpResponse& res) {
    if (requestId.empty() || requestId != s.last.requestId) return false;
    if (call != s.last.call) throw Refusal{net::kBadRequest, "the request id " + requestId + " names another call"};
    res.body = s.last.answer;
    return true;
  }
  static void Remember(Session& s, const std::string& requestId, size_t call, const HttpResponse& res) {
    if (requestId.empty()) return;
    s.last = Remembered{requestId, call, res.body};
  }
  static size_t CallKey(const HttpRequest& req) { return std::hash<std::string>{}(req.path + '\n' + req.body); }

  // A change the training host could not save: it was undone, and the trainee is told.
  template <typename F>
  auto Saved(Booking& b, F f) -> decltype(f()) {
    try {
      return f();
    } catch (const StateNotSaved& e) {
      Log("kelmfare-hostd: cannot save the booking of " + b.trainee + " on " + b.scenario + " (" + b.stateFile +
          "): " + e.what() + "; the call was undone");
      throw Refusal{net::kCannotSave, std::string("the training server cannot save: ") + e.what()};
    }
  }

  // --- the calls ---

  void OpenSession(const std::string& who, const HttpRequest& req, HttpResponse& res) {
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
    res = JsonAnswer({{"session", s->id}, {"settingsFolder", options.settingsFolder}, {"requestIds", true}});
  }

  void Entry(const std::string& who, const HttpRequest& req, HttpResponse& res) {
    auto s = SessionFor(who, req.matches[1]);
    json body = net::BodyObject(req.body);
    std::string text = Utf8ToCp1252(net::TextField(body, "text", true));
    std::string requestId = RequestId(body);
    auto lock = LockBooking(*s, body);
    if (Replay(*s, requestId, CallKey(req), res)) return;
    Note(who, s->booking->scenario, "entry", Cp1252ToUtf8(UnwrapEntry(text)));
    std::vector<std::vector<std::string>> pages =
        Saved(*s->booking, [&] { return s->booking->host->AnswerEntry(UnwrapEntry(text)); });
    std::vector<std::string> first;
    if (!pages.empty()) {
      first = std::move(pages.front());
      pages.erase(pages.begin());
    }
    s->pending = std::move(pages);
    res = JsonAnswer({{"lines", LinesToUtf8(first)}, {"more", s->pending.size()}});
    Remember(*s, requestId, CallKey(req), res);
  }

  void More(const std::string& who, const HttpRequest& req, HttpResponse& res) {
    auto s = SessionFor(who, req.matches[1]);
    json body = net::BodyObject(req.body);
    std::string requestId = RequestId(body);
    auto lock = LockBooking(*s, body);
    if (Replay(*s, requestId, CallKey(req), res)) return;
    std::vector<std::string> page;
    if (!s->pending.empty()) {
      page = std::move(s->pending.front());
      s->pending.erase(s->pending.begin());
    }
    res = JsonAnswer({{"lines", LinesToUtf8(page)}, {"more", s->pending.size()}});
    Remember(*s, requestId, CallKey(req), res);
  }

  void Xml(const std::string& who, const HttpRequest& req, HttpResponse& res) {
    auto s = SessionFor(who, req.matches[1]);
    json body = net::BodyObject(req.body);
    std::string request = net::TextField(body, "request", true);
    net::TextField(body, "header", false);  // checked for its type; the training host needs no header
    std::string requestId = RequestId(body);
    auto lock = LockBooking(*s, body);
    if (Replay(*s, requestId, CallKey(req), res)) return;
    Note(who, s->booking->scenario, "xml", request);
    std::string answer = Saved(*s->booking, [&] { return s->booking->host->AnswerXml(Utf8ToCp1252(request)); });
    res = JsonAnswer({{"answer", answer}});
    Remember(*s, requestId, CallKey(req), res);
  }

  void Describe(const std::string& who, const HttpRequest& req, HttpResponse& res) {
    auto s = SessionFor(who, req.matches[1]);
    auto lock = LockBooking(*s, json::object());
    res = JsonAnswer({{"lines", LinesToUtf8(s->booking->host->DescribeBooking())}});
  }

  void CloseSession(const std::string& who, const HttpRequest& req, HttpResponse& res) {
    auto s = SessionFor(who, req.matches[1]);
    std::lock_guard lock(mutex);
    sessions.erase(s->id);
    res = JsonAnswer(json::object());
  }

  void Reset(const std::string&, const HttpRequest& req, HttpResponse& res) {
    json body = net::BodyObject(req.body);
    std::string trainee = net::TextField(body, "trainee", false), scenario = net::TextField(body, "scenario", false);
    if (!trainee.empty() && !net::IsSafeName(trainee)) throw Refusal{net::kBadRequest, "not a trainee name"};
    if (!scenario.empty() && !net::IsSafeName(scenario)) throw Refusal{net::kBadRequest, "not a scenario name"};
    auto wanted = [&](const std::string& t, const std::string& s) {
      return (trainee.empty() || t == trainee) && (scenario.empty() || s == scenario);
    };
    // The bookings only kept on disk are reset with the server's lock held, so none of them is
    // loaded meanwhile; a booking in use is reset under its own lock, between its calls, so a
    // trainee's write never races the removal of its file.
    std::set<std::pair<std::string, std::string>> keys;
    std::vector<std::shared_ptr<Booking>> loaded;
    std::vector<std::string> failed;
    {
      std::lock_guard lock(mutex);
      for (const auto& [key, b] : bookings)
        if (wanted(key.first, key.second)) {
          keys.insert(key);
          loaded.push_back(b);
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
          if (!wanted(t, s) || bookings.count({t, s})) continue;
          keys.insert({t, s});
          if (!ResetTrainingState(StateFile(t, s))) failed.push_back(t + "/" + s);
        }
      }
    }
    for (const auto& b : loaded) {
      std::unique_lock lock(b->mutex, std::defer_lock);
      if (!lock.try_lock_for(std::chrono::milliseconds(options.busyWaitMs)))
        throw Refusal{net::kBusy, "the booking of " + b->trainee + " is busy; try again"};
      if (!ResetTrainingState(b->stateFile)) failed.push_back(b->trainee + "/" + b->scenario);
      b->host = MakeHost(*b);
    }
    if (!failed.empty()) {
      Log("kelmfare-hostd: cannot remove the state of " + failed.front() + " in " + options.stateDir);
      throw Refusal{net::kInternal, "cannot remove the state of " + failed.front()};
    }
    res = JsonAnswer({{"reset", keys.size()}});
  }

  // One page of what the trainees sent, oldest first: the items after `after` (a seq), at most
  // `limit` (and kActivityPage); "next" is the seq to ask after for the next page, "more" says
  // whether there is one.
  void ActivityReview(const std::string&, const HttpRequest& req, HttpResponse& res) {
    std::string only = req.Param("trainee");
    auto number = [&](const char* name, uint64_t fallback) -> uint64_t {
      std::string v = req.Param(name);
      if (v.empty()) return fallback;
      if (v.size() > 18 || v.find_first_not_of("0123456789") != std::string::npos)
        throw Refusal{net::kBadRequest, std::string(name) + " must be a whole number"};
      return std::stoull(v);
    };
    uint64_t after = number("after", 0);
    size_t limit = static_cast<size_t>(std::clamp<uint64_t>(number("limit", kActivityPage), 1, kActivityPage));
    json out = json::object();
    uint64_t next = after;
    bool more = false;
    std::lock_guard lock(mutex);
    // The oldest items after `after` over every trainee's list, merged by their seq.
    using Cursor = std::pair<uint64_t, std::pair<const std::string*, size_t>>;  // seq, (trainee, index)
    std::priority_queue<Cursor, std::vector<Cursor>, std::greater<>> heads;
    for (const auto& [trainee, list] : activity) {
      if (!only.empty() && trainee != only) continue;
      auto it = std::upper_bound(list.begin(), list.end(), after,
                                 [](uint64_t seq, const Activity& a) { return seq < a.seq; });
      if (it != list.end()) heads.push({it->seq, {&trainee, static_cast<size_t>(it - list.begin())}});
      if (!only.empty()) out[trainee] = json::array();
    }
    for (size_t taken = 0; !heads.empty(); ++taken) {
      if (taken == limit) {
        more = true;
        break;
      }
      auto [seq, where] = heads.top();
      heads.pop();
      const std::deque<Activity>& list = activity[*where.first];
      const Activity& a = list[where.second];
      out[*where.first].push_back(
          {{"seq", a.seq}, {"time", a.time}, {"scenario", a.scenario}, {"kind", a.kind}, {"text", a.text}});
      next = a.seq;
      if (where.second + 1 < list.size()) heads.push({list[where.second + 1].seq, {where.first, where.second + 1}});
    }
    res = JsonAnswer({{"trainees", out}, {"next", next}, {"more", more}});
  }

  void NoSuchCall(const HttpRequest& req, HttpResponse& res) {
    res = ErrorAnswer(net::kNotFound, "no such call: " + req.method + " " + req.path);
  }

  void Routes() {
    HttpFront& f = *front;
    std::string session = std::string("/v1/sessions/") + kIdPattern;
    f.Route("POST", "/v1/sessions", Handle(&Impl::OpenSession));
    f.Route("POST", session + "/entry", Handle(&Impl::Entry, false, true));
    f.Route("POST", session + "/more", Handle(&Impl::More, false, true));
    f.Route("POST", session + "/xml", Handle(&Impl::Xml, false, true));
    f.Route("GET", session + "/booking", Handle(&Impl::Describe));
    f.Route("DELETE", session, Handle(&Impl::CloseSession));
    f.Route("POST", "/v1/admin/reset", Handle(&Impl::Reset, true));
    f.Route("GET", "/v1/admin/activity", Handle(&Impl::ActivityReview, true));
    f.Fallback([this](const HttpRequest& req, HttpResponse& res) { NoSuchCall(req, res); });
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
  FrontLimits limits;
  limits.maxHeadBytes = net::kMaxHeadBytes;
  limits.maxHeaders = net::kMaxHeaders;
  limits.maxBody = net::kMaxBodyBytes;
  limits.requestSeconds = o.requestSeconds;
  limits.idleSeconds = net::kIdleSeconds;
  limits.writeSeconds = net::kServerTimeoutSeconds;
  limits.maxConnections = std::max(1, o.maxConnections);
  limits.maxPerAddress = std::max(1, o.maxConnectionsPerAddress);
  limits.workers = std::max(1, o.threads);
  limits.failuresFree = std::max(0, o.failuresFree);
  limits.failureDelayMs = std::max(0, o.failureDelayMs);
  m.front = std::make_unique<HttpFront>(
      limits, [&m](const HttpRequest& head) { return m.Admit(head); }, FrontRefusal,
      [&m](const std::string& text) { m.Log(text); });
  if (!o.certFile.empty() || !o.keyFile.empty()) {
    if (!m.front->UseTls(o.certFile, o.keyFile, error)) return false;
  }
  m.Routes();
  if (!m.front->Bind(o.address, o.port, error)) return false;
  m.port = m.front->Port();
  m.front->Start();
  return true;
}

bool HostServer::Stop() {
  Impl& m = *impl_;
  if (!m.front) return true;
  // Waits for a booking and answer delays end at once; calls already working finish.
  m.stopping = true;
  bool finished = m.front->Stop(std::chrono::milliseconds(m.options.shutdownGraceMs));
  m.front.reset();
  return finished;
}

int HostServer::Port() const { return impl_->port; }

std::vector<int64_t> HostServer::CallTimes() const {
  std::lock_guard lock(impl_->timesMutex);
  return {impl_->callTimes.begin(), impl_->callTimes.end()};
}

}  // namespace kf::hostd
