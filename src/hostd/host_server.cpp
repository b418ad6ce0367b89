#include "hostd/host_server.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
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
#include "common/files.h"
#include "common/text.h"
#include "host/transcript.h"
#include "hostd/host_activity_log.h"
#include "hostd/http_front.h"
#include "training/exercise.h"
#include "training/scenario.h"
#include "training/state.h"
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
const char kCookie[] = "kf_trainer";                   // the dashboard's session cookie
constexpr auto kTrainerIdle = std::chrono::hours(12);  // a dashboard session unused this long ends
constexpr size_t kTrainerSessions = 32;                // dashboard sessions at once; the oldest goes
constexpr size_t kTraineeItems = 500;                  // activity items shown for one trainee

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
  std::string time, scenario, kind, text, answer;
};

// A scenario's exercise and the booking it starts from (what the checks compare against).
struct ExerciseOf {
  training::Exercise exercise;
  training::Scenario start;
};

// One trainee's progress on one scenario, as the trainer's dashboard shows it.
struct Progress {
  size_t sent = 0;               // entries and requests
  std::string last;              // time of the last one
  json results = json::array();  // the checks' last verdicts: label, state, reason
};

const char kActivitySuffix[] = ".activity.jsonl";
const char kStateSuffix[] = ".state.json";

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
  std::map<std::pair<std::string, std::string>, Progress> progress;  // by trainee and scenario
  std::unique_ptr<ActivityLog> activityLog;                          // the activity files

  // The scenarios' exercises by scenario name, read at the start (not changed afterwards).
  std::map<std::string, std::shared_ptr<const ExerciseOf>> exercises;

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
    if (head.path == "/trainer" || StartsWith(head.path, "/trainer/")) return AdmitTrainer(head);
    if (Caller(head)) return Admission::Admit();
    bool given = !head.Header("authorization").empty();
    return Admission::Refuse(ErrorAnswer(net::kUnauthorized, "a valid bearer token is needed"), true,
                             given ? "an unknown token" : "no token");
  }

  // --- the trainer's dashboard ---
  //
  // Its pages are read without a token. The trainer signs in by sending the trainer token in
  // the Authorization header (so it is checked from the head, as every token); the answer sets
  // a session cookie (HttpOnly, SameSite=Strict) and gives a CSRF token that every changing
  // request carries in X-CSRF-Token. Cookie and CSRF token are checked from the head too.

  struct TrainerSession {
    std::string csrf;
    Clock::time_point lastUse;
  };
  mutable std::mutex trainerMutex;
  mutable std::map<std::string, TrainerSession> trainerSessions;
  std::map<std::string, std::pair<std::string, std::string>> pages;  // file name: content type, content
  bool tls = false;

  static bool SameSecret(const std::string& a, const std::string& b) {
    return a.size() == b.size() && !a.empty() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
  }

  static std::string CookieOf(const HttpRequest& req) {
    for (const std::string& part : Split(req.Header("cookie"), ";")) {
      std::string p = Trim(part);
      if (StartsWith(p, std::string(kCookie) + "=")) return p.substr(std::strlen(kCookie) + 1);
    }
    return {};
  }

  // The CSRF token of the request's dashboard session, if it has a live one.
  std::optional<std::string> TrainerCsrf(const HttpRequest& req) const {
    std::string id = CookieOf(req);
    if (id.empty()) return std::nullopt;
    std::lock_guard lock(trainerMutex);
    for (auto& [key, session] : trainerSessions)
      if (SameSecret(key, id)) {
        if (Clock::now() - session.lastUse > kTrainerIdle) return std::nullopt;
        session.lastUse = Clock::now();
        return session.csrf;
      }
    return std::nullopt;
  }

  Admission AdmitTrainer(const HttpRequest& head) const {
    std::string length = head.Header("content-length");
    bool body = !head.Header("transfer-encoding").empty() || (!length.empty() && length != "0");
    auto refuse = [](const net::ErrorKind& kind, const std::string& text, bool failure, const char* note) {
      HttpResponse r = ErrorAnswer(kind, text);
      PageHeaders(r);
      return Admission::Refuse(r, failure, note);
    };
    if (!StartsWith(head.path, "/trainer/api/")) {
      if (head.method != "GET" || body)
        return refuse(net::kBadRequest, "the dashboard's pages are only read", false, "a page request with a body");
      return Admission::Admit();
    }
    if (head.path == "/trainer/api/signin") {
      if (Caller(head)) return Admission::Admit();  // a trainee's token is told apart by the call
      return refuse(net::kUnauthorized, "the trainer token is needed", true,
                    "a dashboard sign-in without a valid token");
    }
    auto csrf = TrainerCsrf(head);
    if (!csrf)
      return refuse(net::kUnauthorized, "sign in to the dashboard first", !CookieOf(head).empty(),
                    "a dashboard call without a session");
    if (head.method != "GET" && !SameSecret(head.Header("x-csrf-token"), *csrf))
      return refuse(net::kForbidden, "the request lacks the dashboard's CSRF token", true,
                    "a dashboard call without its CSRF token");
    return Admission::Admit();
  }

  // What every answer of the dashboard carries: no script but its own files, no framing,
  // nothing cached.
  static void PageHeaders(HttpResponse& res) {
    res.headers.emplace_back("Content-Security-Policy",
                             "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                             "connect-src 'self'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'");
    res.headers.emplace_back("X-Content-Type-Options", "nosniff");
    res.headers.emplace_back("X-Frame-Options", "DENY");
    res.headers.emplace_back("Referrer-Policy", "no-referrer");
    res.headers.emplace_back("Cache-Control", "no-store");
  }

  using TrainerCall = void (Impl::*)(const HttpRequest&, HttpResponse&);
  HttpFront::Handler Trainer(TrainerCall call) {
    return [this, call](const HttpRequest& req, HttpResponse& res) {
      try {
        if (stopping) throw Refusal{net::kUnavailable, "the server is stopping; try again when it is back"};
        (this->*call)(req, res);
      } catch (const Refusal& r) {
        res = ErrorAnswer(r.kind, r.text);
      } catch (const std::exception& e) {
        Log("kelmfare-hostd: " + req.method + " " + req.path + " failed: " + e.what());
        res = ErrorAnswer(net::kInternal, "the server failed on this request");
      }
      PageHeaders(res);
    };
  }

  // Reads the dashboard's files (a missing folder leaves the dashboard out, said in the log).
  void LoadPages() {
    if (options.trainerDir.empty()) return;
    static const std::map<std::string, std::string> types = {{".html", "text/html; charset=utf-8"},
                                                             {".css", "text/css; charset=utf-8"},
                                                             {".js", "text/javascript; charset=utf-8"},
                                                             {".png", "image/png"},
                                                             {".svg", "image/svg+xml"}};
    std::error_code ec;
    for (const auto& f : fs::directory_iterator(options.trainerDir, ec)) {
      auto type = types.find(f.path().extension().string());
      std::string text, reason;
      if (type == types.end() || !f.is_regular_file(ec)) continue;
      if (TryReadFileText(f.path().string(), text, reason))
        pages[f.path().filename().string()] = {type->second, std::move(text)};
    }
    if (!pages.count("index.html"))
      Log("kelmfare-hostd: the trainer's dashboard is not in " + options.trainerDir + "; /trainer is not served");
  }

  void Page(const HttpRequest& req, HttpResponse& res) {
    if (req.path == "/trainer") {
      res.status = 303;
      res.contentType = "text/plain";
      res.headers.emplace_back("Location", "/trainer/");
      return;
    }
    std::string name = req.path.substr(std::strlen("/trainer/"));
    if (name.empty()) name = "index.html";
    auto it = pages.find(name);
    if (it == pages.end()) throw Refusal{net::kNotFound, "no page " + req.path};
    res.contentType = it->second.first;
    res.body = it->second.second;
  }

  void SignIn(const HttpRequest& req, HttpResponse& res) {
    auto who = Caller(req);
    if (!who) throw Refusal{net::kUnauthorized, "the trainer token is needed"};
    if (*who != net::kTrainerName) throw Refusal{net::kForbidden, "only the trainer may open the dashboard"};
    std::string id = NewSessionId(), csrf = NewSessionId();
    {
      std::lock_guard lock(trainerMutex);
      auto now = Clock::now();
      for (auto it = trainerSessions.begin(); it != trainerSessions.end();)
        it = now - it->second.lastUse > kTrainerIdle ? trainerSessions.erase(it) : std::next(it);
      if (trainerSessions.size() >= kTrainerSessions) {
        auto oldest = trainerSessions.begin();
        for (auto it = trainerSessions.begin(); it != trainerSessions.end(); ++it)
          if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        trainerSessions.erase(oldest);
      }
      trainerSessions[id] = {csrf, now};
    }
    res.headers.emplace_back("Set-Cookie", std::string(kCookie) + "=" + id +
                                               "; Path=/trainer; HttpOnly; SameSite=Strict" + (tls ? "; Secure" : ""));
    res.body = Dump({{"csrf", csrf}});
  }

  void Me(const HttpRequest& req, HttpResponse& res) {
    auto csrf = TrainerCsrf(req);
    if (!csrf) throw Refusal{net::kUnauthorized, "sign in to the dashboard first"};
    res.body = Dump({{"csrf", *csrf}});
  }

  void SignOut(const HttpRequest& req, HttpResponse& res) {
    std::string id = CookieOf(req);
    {
      std::lock_guard lock(trainerMutex);
      trainerSessions.erase(id);
    }
    res.headers.emplace_back("Set-Cookie",
                             std::string(kCookie) + "=; Path=/trainer; HttpOnly; SameSite=Strict; Max-Age=0");
    res.body = "{}";
  }

  // One row per trainee and scenario (a trainee who has opened nothing: one row without one).
  json ClassRows() {
    json rows = json::array();
    std::set<std::string> seen;
    std::lock_guard lock(mutex);
    for (const auto& [key, p] : progress) {
      const auto& [trainee, scenario] = key;
      seen.insert(trainee);
      const ExerciseOf* x = ExerciseFor(scenario);
      size_t passed = 0, failed = 0, unknown = 0;
      json open = json::array();
      for (const auto& r : p.results) {
        std::string state = r.value("state", std::string());
        if (state == "passed") {
          ++passed;
          continue;
        }
        if (state == "failed") ++failed;
        if (state == "cannot check") ++unknown;
        open.push_back(r);
      }
      size_t checks = x ? x->exercise.checks.size() : 0;
      std::string state = !x                           ? "no exercise"
                          : failed                     ? "failed"
                          : unknown                    ? "cannot check"
                          : checks && passed == checks ? "passed"
                          : p.sent == 0                ? "not started"
                                                       : "working";
      rows.push_back({{"trainee", trainee},
                      {"scenario", scenario},
                      {"exercise", x ? Cp1252ToUtf8(x->exercise.title) : std::string()},
                      {"passed", passed},
                      {"checks", checks},
                      {"state", state},
                      {"entries", p.sent},
                      {"last", p.last},
                      {"open", open}});
    }
    for (const auto& t : options.tokens)
      if (t.name != net::kTrainerName && seen.insert(t.name).second)
        rows.push_back({{"trainee", t.name},
                        {"scenario", ""},
                        {"exercise", ""},
                        {"passed", 0},
                        {"checks", 0},
                        {"state", "not started"},
                        {"entries", 0},
                        {"last", ""},
                        {"open", json::array()}});
    std::sort(rows.begin(), rows.end(), [](const json& a, const json& b) {
      return std::make_pair(a["trainee"].get<std::string>(), a["scenario"].get<std::string>()) <
             std::make_pair(b["trainee"].get<std::string>(), b["scenario"].get<std::string>());
    });
    return rows;
  }

  void ClassView(const HttpRequest&, HttpResponse& res) { res.body = Dump({{"rows", ClassRows()}, {"now", NowIso()}}); }

  // A trainee's results, activity and booking now on one scenario.
  void TraineeView(const HttpRequest& req, HttpResponse& res) {
    std::string trainee = req.Param("trainee"), scenario = req.Param("scenario");
    if (!net::IsSafeName(trainee) || !net::IsSafeName(scenario))
      throw Refusal{net::kBadRequest, "a trainee and a scenario are needed"};
    json items = json::array(), results = json::array();
    std::shared_ptr<Booking> b;
    {
      std::lock_guard lock(mutex);
      auto p = progress.find({trainee, scenario});
      if (p == progress.end()) throw Refusal{net::kNotFound, "no activity of " + trainee + " on " + scenario};
      results = p->second.results;
      auto list = activity.find(trainee);
      if (list != activity.end()) {
        std::vector<const Activity*> mine;
        for (const auto& a : list->second)
          if (a.scenario == scenario) mine.push_back(&a);
        size_t from = mine.size() > kTraineeItems ? mine.size() - kTraineeItems : 0;
        for (size_t i = from; i < mine.size(); ++i)
          items.push_back({{"seq", mine[i]->seq},
                           {"time", mine[i]->time},
                           {"kind", mine[i]->kind},
                           {"text", mine[i]->text},
                           {"answer", mine[i]->answer}});
      }
      b = BookingFor(trainee, scenario);
    }
    json booking = json::array();
    std::unique_lock lock(b->mutex, std::defer_lock);
    if (lock.try_lock_for(std::chrono::milliseconds(options.busyWaitMs)))
      booking = LinesToUtf8(b->host->DescribeBooking());
    const ExerciseOf* x = ExerciseFor(scenario);
    res.body = Dump({{"trainee", trainee},
                     {"scenario", scenario},
                     {"exercise", x ? Cp1252ToUtf8(x->exercise.title) : std::string()},
                     {"results", results},
                     {"activity", items},
                     {"booking", booking}});
  }

  void TrainerReset(const HttpRequest& req, HttpResponse& res) {
    json body = net::BodyObject(req.body);
    res.body =
        Dump({{"reset", ResetWhere(net::TextField(body, "trainee", false), net::TextField(body, "scenario", false))}});
  }

  // The class's results as CSV, one line per row of the dashboard.
  void Export(const HttpRequest&, HttpResponse& res) {
    auto cell = [](std::string v) {
      // A cell a spreadsheet would take for a formula starts with a quote.
      if (!v.empty() && std::string("=+-@\t\r").find(v[0]) != std::string::npos) v = "'" + v;
      if (v.find_first_of(",\"\r\n") == std::string::npos) return v;
      return "\"" + ReplaceAll(v, "\"", "\"\"") + "\"";
    };
    std::string csv = "trainee,scenario,exercise,passed,checks,state,entries,last activity,checks not passed\r\n";
    for (const auto& r : ClassRows()) {
      std::string open;
      for (const auto& c : r["open"])
        open +=
            (open.empty() ? "" : "; ") + c.value("label", std::string()) + " (" + c.value("state", std::string()) + ")";
      csv += cell(r["trainee"]) + "," + cell(r["scenario"]) + "," + cell(r["exercise"]) + "," +
             std::to_string(r["passed"].get<size_t>()) + "," + std::to_string(r["checks"].get<size_t>()) + "," +
             cell(r["state"]) + "," + std::to_string(r["entries"].get<size_t>()) + "," + cell(r["last"]) + "," +
             cell(open) + "\r\n";
    }
    res.contentType = "text/csv; charset=utf-8";
    res.headers.emplace_back("Content-Disposition", "attachment; filename=\"class.csv\"");
    res.body = csv;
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
    return (fs::path(options.stateDir) / trainee / (scenario + kStateSuffix)).string();
  }

  std::unique_ptr<TrainingHost> MakeHost(Booking& b) {
    TrainingOptions t;
    t.scenarioPath = b.scenarioPath;
    t.settingsFolder = options.settingsFolder;
    t.stateFile = b.stateFile;
    t.answerDelayMs = options.answerDelayMs;
    t.env = &b.env;
    t.refuseUnsavedChanges = true;
    // The booking's state goes through the same writer as the activity, so the saves of all
    // trainees share its flushes (tests may put a writer of their own in its place).
    t.writeState = options.writeState;
    if (!t.writeState)
      t.writeState = [this, file = b.trainee + "/" + b.scenario + kStateSuffix](
                         const std::string&, const std::string& text, std::string& reason) {
        return activityLog->Replace(file, text, reason);
      };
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

  // The activity file's name in the state folder.
  static std::string ActivityFile(const std::string& trainee, const std::string& scenario) {
    return trainee + "/" + scenario + kActivitySuffix;
  }

  const ExerciseOf* ExerciseFor(const std::string& scenario) const {
    auto it = exercises.find(scenario);
    return it == exercises.end() ? nullptr : it->second.get();
  }

  // Reads every scenario's exercise; false with error naming the file and the check when one
  // is unusable. The bundled default serves when the folder has no default.json.
  bool LoadExercises(std::string& error) {
    auto add = [&](const std::string& name, const std::string& path) {
      std::optional<training::Exercise> e;
      training::Scenario start;
      if (path.empty()) {
        e = training::ExerciseFromJson(json::parse(training::DefaultScenarioJson()), "default.json");
        if (e) start = training::ParseScenario(training::DefaultScenarioJson(), "default.json");
      } else {
        e = training::LoadExerciseFile(path);
        if (e) start = training::LoadScenarioFile(path);
      }
      if (e) exercises[name] = std::make_shared<const ExerciseOf>(ExerciseOf{std::move(*e), std::move(start)});
    };
    try {
      std::error_code ec;
      bool ownDefault = false;
      if (!options.scenarioDir.empty())
        for (const auto& f : fs::directory_iterator(options.scenarioDir, ec)) {
          if (f.path().extension() != ".json" || !f.is_regular_file(ec)) continue;
          std::string name = f.path().stem().string();
          if (!net::IsSafeName(name)) continue;
          ownDefault = ownDefault || name == net::kDefaultScenario;
          add(name, f.path().string());
        }
      if (!ownDefault) add(net::kDefaultScenario, std::string());
    } catch (const std::exception& e) {
      error = std::string("a scenario's exercise is unusable: ") + e.what();
      return false;
    }
    return true;
  }

  // Reads the activity files kept in the state folder: what each trainee sent, and each
  // exercise's last verdicts. A torn last line (a crash while it was written) is cut off.
  void LoadProgress() {
    std::error_code ec;
    std::vector<Activity> items;
    for (const auto& dir : fs::directory_iterator(options.stateDir, ec)) {
      if (!dir.is_directory(ec)) continue;
      std::string trainee = dir.path().filename().string();
      if (!net::IsSafeName(trainee)) continue;
      for (const auto& f : fs::directory_iterator(dir.path(), ec)) {
        std::string name = f.path().filename().string();
        if (name.size() <= std::strlen(kActivitySuffix) || !EndsWith(name, kActivitySuffix)) continue;
        std::string scenario = name.substr(0, name.size() - std::strlen(kActivitySuffix));
        std::string text, reason;
        if (!TryReadFileText(f.path().string(), text, reason)) {
          Log("kelmfare-hostd: cannot read " + f.path().string() + ": " + reason);
          continue;
        }
        size_t whole = text.rfind('\n');
        whole = whole == std::string::npos ? 0 : whole + 1;
        if (whole < text.size()) {
          std::error_code cut;
          fs::resize_file(f.path(), whole, cut);
          Log("kelmfare-hostd: " + f.path().string() + ": a torn last line was dropped");
        }
        Progress& p = progress[{trainee, scenario}];
        auto& list = activity[trainee];
        size_t pos = 0;
        while (pos < whole) {
          size_t end = text.find('\n', pos);
          json line =
              json::parse(text.begin() + static_cast<long>(pos), text.begin() + static_cast<long>(end), nullptr, false);
          pos = end + 1;
          if (!line.is_object()) continue;
          uint64_t seq = line.value("seq", uint64_t{0});
          activitySeq = std::max(activitySeq, seq);
          std::string kind = line.value("kind", std::string());
          if (kind == "results") {
            p.results = line.value("results", json::array());
            continue;
          }
          Activity a{seq,  line.value("time", std::string()), scenario,
                     kind, line.value("text", std::string()), line.value("answer", std::string())};
          ++p.sent;
          p.last = std::max(p.last, a.time);
          activityBytes += a.text.size() + a.answer.size();
          list.push_back(std::move(a));
        }
      }
    }
    for (auto& [trainee, list] : activity) {
      std::stable_sort(list.begin(), list.end(), [](const Activity& a, const Activity& b) { return a.seq < b.seq; });
      while (list.size() > options.activityLimit) DropOldest(list);
    }
    TrimActivity();
  }

  // Appends a line to the booking's activity file; it is on the disk when this returns.
  void Append(Booking& b, const json& line) {
    std::string reason;
    if (!activityLog->Append(ActivityFile(b.trainee, b.scenario), Dump(line) + "\n", reason))
      Log("kelmfare-hostd: cannot keep the activity of " + b.trainee + " on " + b.scenario + ": " + reason);
  }

  // Keeps what a trainee sent for the review as the call starts (a long text in part; at most
  // activityLimit items per trainee and activityBytes of text in all in memory, the oldest
  // going first). The item as kept.
  Activity NoteSent(Booking& b, const char* kind, const std::string& text) {
    Activity a{0, NowIso(), b.scenario, kind, Cut(text), std::string()};
    std::lock_guard lock(mutex);
    a.seq = ++activitySeq;
    Activity kept = a;
    Progress& p = progress[{b.trainee, b.scenario}];
    ++p.sent;
    p.last = a.time;
    auto& list = activity[b.trainee];
    activityBytes += a.text.size();
    list.push_back(std::move(a));
    while (list.size() > options.activityLimit) DropOldest(list);
    TrimActivity();
    return kept;
  }
  // ... and once it is answered, with its answer, in the trainee's activity file too. The
  // caller holds the booking, so the file's lines come in the order of the calls.
  void NoteAnswer(Booking& b, Activity a, const std::string& answer) {
    a.answer = Cut(answer);
    {
      std::lock_guard lock(mutex);
      auto& list = activity[b.trainee];
      auto it = std::find_if(list.rbegin(), list.rend(), [&](const Activity& x) { return x.seq == a.seq; });
      if (it != list.rend()) {  // (not when dropped meanwhile)
        it->answer = a.answer;
        activityBytes += a.answer.size();
        TrimActivity();
      }
    }
    Append(b, {{"seq", a.seq}, {"time", a.time}, {"kind", a.kind}, {"text", a.text}, {"answer", a.answer}});
  }
  static std::string Cut(const std::string& t) {
    return t.size() > kActivityTextLimit ? t.substr(0, kActivityTextLimit) + "..." : t;
  }
  void TrimActivity() {  // mutex held
    while (activityBytes > options.activityBytes) {
      std::deque<Activity>* oldest = nullptr;
      for (auto& [name, items] : activity)
        if (!items.empty() && (!oldest || items.front().seq < oldest->front().seq)) oldest = &items;
      if (!oldest) break;
      DropOldest(*oldest);
    }
  }

  // The exercise's checks on the booking as it stands; a change of verdict is kept in the
  // activity file. The caller holds the booking.
  void Judge(Booking& b, bool keep = true) {
    const ExerciseOf* x = ExerciseFor(b.scenario);
    if (!x) return;
    json results = json::array();
    auto verdicts = training::Evaluate(x->exercise, x->start, b.host->State());
    for (size_t i = 0; i < verdicts.size(); ++i)
      results.push_back({{"label", Cp1252ToUtf8(x->exercise.checks[i].label)},
                         {"state", training::StateName(verdicts[i].state)},
                         {"reason", Cp1252ToUtf8(verdicts[i].reason)}});
    {
      std::lock_guard lock(mutex);
      Progress& p = progress[{b.trainee, b.scenario}];
      if (p.results == results) return;
      p.results = results;
    }
    if (keep) Append(b, {{"time", NowIso()}, {"kind", "results"}, {"results", results}});
  }

  void DropOldest(std::deque<Activity>& list) {
    activityBytes -= list.front().text.size() + list.front().answer.size();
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

  // Runs a call that may write to the booking: keeps it with its answer (or its refusal) in
  // the activity, then judges the exercise's checks. f gives the answer and its text.
  template <typename F>
  auto Noted(Booking& b, const char* kind, const std::string& text, F f) -> decltype(f().first) {
    Activity sent = NoteSent(b, kind, text);
    try {
      auto [answer, shown] = f();
      NoteAnswer(b, sent, shown);
      Judge(b);
      return answer;
    } catch (const Refusal& r) {
      NoteAnswer(b, sent, "(refused: " + r.text + ")");
      throw;
    } catch (const std::exception&) {
      NoteAnswer(b, sent, "(the server failed on this request)");
      throw;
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
    json answer = {{"session", s->id}, {"settingsFolder", options.settingsFolder}, {"requestIds", true}};
    if (const ExerciseOf* x = ExerciseFor(scenario)) {
      answer["exercise"] = {{"title", Cp1252ToUtf8(x->exercise.title)},
                            {"instructions", Cp1252ToUtf8(x->exercise.instructions)}};
      // The dashboard shows the exercise's checks from the first session on.
      std::unique_lock lock(s->booking->mutex, std::defer_lock);
      if (lock.try_lock_for(std::chrono::milliseconds(options.busyWaitMs))) Judge(*s->booking);
    }
    res = JsonAnswer(answer);
  }

  void Entry(const std::string& who, const HttpRequest& req, HttpResponse& res) {
    auto s = SessionFor(who, req.matches[1]);
    json body = net::BodyObject(req.body);
    std::string text = Utf8ToCp1252(net::TextField(body, "text", true));
    std::string requestId = RequestId(body);
    auto lock = LockBooking(*s, body);
    if (Replay(*s, requestId, CallKey(req), res)) return;
    Booking& b = *s->booking;
    std::vector<std::vector<std::string>> pages = Noted(b, "entry", Cp1252ToUtf8(UnwrapEntry(text)), [&] {
      auto answer = Saved(b, [&] { return b.host->AnswerEntry(UnwrapEntry(text)); });
      std::string shown;
      for (const auto& page : answer)
        for (const auto& line : page) shown += Cp1252ToUtf8(line) + "\n";
      return std::make_pair(answer, shown);
    });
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
    Booking& b = *s->booking;
    std::string answer = Noted(b, "xml", request, [&] {
      std::string a = Saved(b, [&] { return b.host->AnswerXml(Utf8ToCp1252(request)); });
      return std::make_pair(a, a);
    });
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
    res = JsonAnswer({{"reset", ResetWhere(trainee, scenario)}});
  }

  // Forgets what one trainee on one scenario did: the activity and results kept. mutex held.
  void ForgetProgress(const std::string& trainee, const std::string& scenario) {
    progress.erase({trainee, scenario});
    auto it = activity.find(trainee);
    if (it == activity.end()) return;
    auto& list = it->second;
    for (auto a = list.begin(); a != list.end();) {
      if (a->scenario != scenario) {
        ++a;
        continue;
      }
      activityBytes -= a->text.size() + a->answer.size();
      a = list.erase(a);
    }
  }

  // Resets the bookings of a trainee, of a scenario or of the whole class (empty: any) to
  // their scenarios, with their activity and results; the number of bookings reset.
  size_t ResetWhere(const std::string& trainee, const std::string& scenario) {
    if (!trainee.empty() && !net::IsSafeName(trainee)) throw Refusal{net::kBadRequest, "not a trainee name"};
    if (!scenario.empty() && !net::IsSafeName(scenario)) throw Refusal{net::kBadRequest, "not a scenario name"};
    auto wanted = [&](const std::string& t, const std::string& s) {
      return (trainee.empty() || t == trainee) && (scenario.empty() || s == scenario);
    };
    auto removeFiles = [&](const std::string& t, const std::string& s) {
      std::string reason;
      bool removed = activityLog->Remove(ActivityFile(t, s), reason);
      return activityLog->Remove(t + "/" + s + kStateSuffix, reason) && removed;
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
          std::string s;
          for (const char* suffix : {kStateSuffix, kActivitySuffix})
            if (name.size() > std::strlen(suffix) && EndsWith(name, suffix))
              s = name.substr(0, name.size() - std::strlen(suffix));
          std::string t = dir.path().filename().string();
          if (s.empty() || !wanted(t, s) || bookings.count({t, s}) || !keys.insert({t, s}).second) continue;
          if (!removeFiles(t, s)) failed.push_back(t + "/" + s);
          ForgetProgress(t, s);
        }
      }
      for (auto it = progress.begin(); it != progress.end();) {
        bool drop = wanted(it->first.first, it->first.second) && !bookings.count(it->first);
        if (drop) keys.insert(it->first);
        it = drop ? progress.erase(it) : std::next(it);
      }
    }
    for (const auto& b : loaded) {
      std::unique_lock lock(b->mutex, std::defer_lock);
      if (!lock.try_lock_for(std::chrono::milliseconds(options.busyWaitMs)))
        throw Refusal{net::kBusy, "the booking of " + b->trainee + " is busy; try again"};
      if (!removeFiles(b->trainee, b->scenario)) failed.push_back(b->trainee + "/" + b->scenario);
      b->host = MakeHost(*b);
      {
        std::lock_guard state(mutex);
        ForgetProgress(b->trainee, b->scenario);
      }
      Judge(*b, false);
    }
    if (!failed.empty()) {
      Log("kelmfare-hostd: cannot remove the state of " + failed.front() + " in " + options.stateDir);
      throw Refusal{net::kInternal, "cannot remove the state of " + failed.front()};
    }
    return keys.size();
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
      out[*where.first].push_back({{"seq", a.seq},
                                   {"time", a.time},
                                   {"scenario", a.scenario},
                                   {"kind", a.kind},
                                   {"text", a.text},
                                   {"answer", a.answer}});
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
    f.Route("GET", "/trainer(/[A-Za-z0-9_-]*(\\.[a-z]+)?)?", Trainer(&Impl::Page));
    f.Route("POST", "/trainer/api/signin", Trainer(&Impl::SignIn));
    f.Route("GET", "/trainer/api/me", Trainer(&Impl::Me));
    f.Route("POST", "/trainer/api/signout", Trainer(&Impl::SignOut));
    f.Route("GET", "/trainer/api/class", Trainer(&Impl::ClassView));
    f.Route("GET", "/trainer/api/trainee", Trainer(&Impl::TraineeView));
    f.Route("POST", "/trainer/api/reset", Trainer(&Impl::TrainerReset));
    f.Route("GET", "/trainer/api/class.csv", Trainer(&Impl::Export));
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
  if (!m.LoadExercises(error)) return false;
  m.activityLog = std::make_unique<ActivityLog>(o.stateDir);
  if (!m.activityLog->Open(error)) return false;
  m.LoadProgress();
  m.LoadPages();
  m.tls = !o.certFile.empty();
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
  if (m.activityLog) m.activityLog->Close();
  return finished;
}

int HostServer::Port() const { return impl_->port; }

std::vector<int64_t> HostServer::CallTimes() const {
  std::lock_guard lock(impl_->timesMutex);
  return {impl_->callTimes.begin(), impl_->callTimes.end()};
}

}  // namespace kf::hostd
