/*
 * Serves the host protocol over HTTP from automation objects. Bind builds an HttpServer whose
 * handler is Impl::Dispatch, which splits the path into a session id and a call, checks the bearer
 * token and routes to one of the session calls. Sessions sit in a map guarded by one mutex and are
 * held by shared_ptr, so a running call keeps its session alive even after another request erases
 * it. Each session's objects are made, used and released on its own Apartment, and a per-session
 * timed mutex lets only one call at a time reach them. Refusals and failures become the protocol's
 * error statuses and bodies, and Bind must come before Serve, Stop or a nonzero Port.
 */
#include "bridge_server.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "com/apartment.h"
#include "com/com_session.h"
#include "http_server.h"

namespace kf::bridge {

using com::Apartment;
using com::ComError;
using com::Page;

namespace {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// A token may hold this many live sessions; opening one more drops its least recently used one.
constexpr size_t kMaxSessionsPerToken = 32;
// Idle sessions are only swept when someone opens a session, not on a timer.
constexpr auto kSessionIdle = std::chrono::hours(12);
// How long a call waits for the session's previous call before it is refused as busy.
constexpr auto kBusyWait = std::chrono::seconds(10);

// Accepts exactly the shape NewSessionId makes; an upper-case or shorter id is cleared in
// Dispatch, so the request matches no route and gets "no such call".
bool IsSessionId(const std::string& s) {
  return s.size() == 32 && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Invalid UTF-8 from the host is replaced in the output instead of making dump throw.
std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

// 128 random bits from the system's generator, as 32 hex digits.
std::string NewSessionId() {
  unsigned char bytes[16];
  // The throw reaches Dispatch through OpenSession and becomes an internal error answer.
  if (BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    throw std::runtime_error("no random numbers for a session id");
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (unsigned char b : bytes) {
    // High nibble first, so a byte 0xA7 gives "a7".
    id.push_back(hex[b >> 4]);
    id.push_back(hex[b & 15]);
  }
  return id;
}

using net::Refusal;

// One protocol session: the host objects on their own apartment thread. Calls on it run
// one at a time.
struct Session {
  // owner is the caller name from the bearer token; id is set under the map mutex when the session
  // is stored.
  std::string id, owner;
  // Written in SessionFor and read by the idle sweep, both under Impl::mutex.
  Clock::time_point lastUse;
  // Timed so OnHost can give up after kBusyWait instead of blocking forever.
  std::timed_mutex calls;
  std::unique_ptr<Apartment> apartment;
  std::unique_ptr<com::ComSession> host;  // lives on the apartment's thread

  // Members are destroyed in reverse order, host before apartment, so without this the objects
  // would be released on whichever thread drops the last reference; errors are swallowed because a
  // destructor must not throw.
  ~Session() {
    if (apartment && host) {
      try {
        apartment->Run([this] { host.reset(); });
      } catch (...) {
      }
    }
  }
};

}  // namespace

struct BridgeServer::Impl {
  ServerSetup setup;
  std::unique_ptr<HttpServer> server;
  // Guards the map and each session's lastUse, not the host objects.
  std::mutex mutex;  // sessions
  std::map<std::string, std::shared_ptr<Session>> sessions;

  explicit Impl(ServerSetup s) : setup(std::move(s)) {}

  void Log(const std::string& line) const {
    if (setup.log) setup.log(line);
  }

  // Status stays at the response's default on success.
  static void Answer(HttpResponse& res, const json& j) { res.body = Dump(j); }
  static void Refuse(HttpResponse& res, const net::ErrorKind& kind, const std::string& text) {
    res.status = kind.status;
    res.body = net::ErrorBody(kind, text);
  }

  // An unknown id and another token's id give the same not found answer; the returned shared_ptr
  // keeps the session alive for the whole call even if it is closed or dropped meanwhile.
  std::shared_ptr<Session> SessionFor(const std::string& who, const std::string& id) {
    std::lock_guard lock(mutex);
    auto it = sessions.find(id);
    // A session belongs to the token that opened it; to anyone else it does not exist.
    if (it == sessions.end() || it->second->owner != who) throw Refusal{net::kNotFound, "no session " + id};
    it->second->lastUse = Clock::now();
    return it->second;
  }

  // Runs one call on the session's objects, waiting a while for the call before it.
  template <typename F>
  void OnHost(Session& s, F f) {
    std::unique_lock lock(s.calls, std::defer_lock);
    // The lock is held until Run returns, so a second call on the same session waits here, up to
    // ten seconds.
    if (!lock.try_lock_for(kBusyWait)) throw Refusal{net::kBusy, "the session is busy with another call; try again"};
    s.apartment->Run(f);
  }

  void OpenSession(const std::string& who, const HttpRequest& req, HttpResponse& res) {
    json body = net::BodyObject(req.body);
    std::string scenario = net::TextField(body, "scenario", false);  // a real host has no scenarios
    if (!scenario.empty() && !net::IsSafeName(scenario)) throw Refusal{net::kBadRequest, "not a scenario name"};
    // The objects are made on the new apartment before the map mutex is taken, so a slow host
    // start does not hold up calls on other sessions.
    auto s = std::make_shared<Session>();
    s->owner = who;
    s->lastUse = Clock::now();
    s->apartment = std::make_unique<Apartment>();
    std::string folder;
    s->apartment->Run([&] {
      s->host = std::make_unique<com::ComSession>(setup.config);
      folder = s->host->SettingsFolder();
    });
    if (!setup.config.reportSettingsFolder) folder.clear();
    // A reported folder gets a trailing separator: "C:\Kelm" becomes "C:\Kelm\".
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    // Their destructors release host objects on apartment threads, which could keep the map mutex
    // held a long time.
    std::vector<std::shared_ptr<Session>> dropped;  // released outside the lock
    {
      std::lock_guard lock(mutex);
      auto now = Clock::now();
      std::shared_ptr<Session> oldest;
      size_t mine = 0;
      for (auto it = sessions.begin(); it != sessions.end();) {
        if (now - it->second->lastUse > kSessionIdle) {
          dropped.push_back(it->second);
          it = sessions.erase(it);
          continue;
        }
        if (it->second->owner == who) {
          ++mine;
          if (!oldest || it->second->lastUse < oldest->lastUse) oldest = it->second;
        }
        ++it;
      }
      // A client that ended without closing its sessions loses its oldest one.
      if (mine >= kMaxSessionsPerToken && oldest) {
        dropped.push_back(oldest);
        sessions.erase(oldest->id);
      }
      // Regenerated until unused, so a new session never replaces a live one.
      do s->id = NewSessionId();
      while (sessions.count(s->id));
      sessions[s->id] = s;
    }
    Log("session opened for " + who);
    Answer(res, {{"session", s->id}, {"settingsFolder", folder}});
  }

  static json PageJson(const Page& p) { return {{"lines", p.lines}, {"more", p.more}}; }

  void Entry(const std::string& who, const std::string& id, const HttpRequest& req, HttpResponse& res) {
    auto s = SessionFor(who, id);
    json body = net::BodyObject(req.body);
    std::string text = net::TextField(body, "text", true);
    net::TextField(body, "today", false);  // checked for its type; a real host keeps its own date
    Page page;
    OnHost(*s, [&] { page = s->host->Entry(text); });
    Answer(res, PageJson(page));
  }

  void More(const std::string& who, const std::string& id, const HttpRequest& req, HttpResponse& res) {
    auto s = SessionFor(who, id);
    // More takes no fields; the parsed body is not used.
    net::BodyObject(req.body);
    Page page;
    OnHost(*s, [&] { page = s->host->More(); });
    Answer(res, PageJson(page));
  }

  void Xml(const std::string& who, const std::string& id, const HttpRequest& req, HttpResponse& res) {
    auto s = SessionFor(who, id);
    json body = net::BodyObject(req.body);
    std::string request = net::TextField(body, "request", true);
    std::string header = net::TextField(body, "header", false);
    net::TextField(body, "today", false);
    std::string answer;
    OnHost(*s, [&] { answer = s->host->Xml(request, header); });
    Answer(res, {{"answer", answer}});
  }

  void Booking(const std::string& who, const std::string& id, const HttpRequest&, HttpResponse&) {
    // Looked up first so an unknown session answers "no session", and only a known one gets the
    // booking refusal.
    SessionFor(who, id);
    throw Refusal{net::kNotFound, "a real host has no booking dump"};
  }

  void CloseSession(const std::string& who, const std::string& id, const HttpRequest&, HttpResponse& res) {
    // Ownership is checked before the erase; the local shared_ptr keeps the session until this
    // method returns, so its objects are released after the mutex is let go.
    auto s = SessionFor(who, id);
    {
      std::lock_guard lock(mutex);
      sessions.erase(s->id);
    }
    Log("session closed for " + who);
    Answer(res, json::object());
  }

  // Finds the call, checks the token (and the trainer's, for admin calls), runs the call, and
  // turns refusals and failures into the protocol's error answers.
  void Dispatch(const HttpRequest& req, HttpResponse& res) {
    const std::string& p = req.path;
    const std::string& m = req.method;
    std::string id, call;
    const std::string prefix = "/v1/sessions/";
    // "/v1/sessions/<id>/entry" gives the id and call "entry"; "/v1/sessions/<id>" gives an empty
    // call, which only DELETE (close) accepts.
    if (p.compare(0, prefix.size(), prefix) == 0) {
      std::string rest = p.substr(prefix.size());
      size_t slash = rest.find('/');
      id = rest.substr(0, slash);
      call = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
      if (!IsSessionId(id)) id.clear();
    }
    enum class Route { None, Open, Entry, More, Xml, Booking, Close, Admin };
    Route route = Route::None;
    if (p == "/v1/sessions" && m == "POST")
      route = Route::Open;
    else if (!id.empty() && call == "entry" && m == "POST")
      route = Route::Entry;
    else if (!id.empty() && call == "more" && m == "POST")
      route = Route::More;
    else if (!id.empty() && call == "xml" && m == "POST")
      route = Route::Xml;
    else if (!id.empty() && call == "booking" && m == "GET")
      route = Route::Booking;
    else if (!id.empty() && call.empty() && m == "DELETE")
      route = Route::Close;
    else if ((p == "/v1/admin/reset" && m == "POST") || (p == "/v1/admin/activity" && m == "GET"))
      route = Route::Admin;
    try {
      // The route was worked out above, but nothing is answered until the token checks out.
      auto who = net::BearerCaller(req.Header("authorization"), setup.tokens);
      // Without a valid token every path is unauthorized, so paths cannot be probed.
      if (!who) throw Refusal{net::kUnauthorized, "a valid bearer token is needed"};
      switch (route) {
        case Route::None:
          throw Refusal{net::kNotFound, "no such call: " + m + " " + p};
        case Route::Open:
          return OpenSession(*who, req, res);
        case Route::Entry:
          return Entry(*who, id, req, res);
        case Route::More:
          return More(*who, id, req, res);
        case Route::Xml:
          return Xml(*who, id, req, res);
        case Route::Booking:
          return Booking(*who, id, req, res);
        case Route::Close:
          return CloseSession(*who, id, req, res);
        case Route::Admin:
          if (*who != net::kTrainerName) throw Refusal{net::kForbidden, "only the trainer may do this"};
          // The trainer passes the name check yet still gets not found, as this bridge holds no
          // training bookings.
          throw Refusal{net::kNotFound, "a bridge to a real host has no training bookings"};
      }
    } catch (const Refusal& r) {
      Refuse(res, r.kind, r.text);
    } catch (const ComError& e) {
      Log(std::string("host error: ") + e.what());
      Refuse(res, net::kHostError, e.what());
    } catch (const std::exception& e) {
      Log(std::string("failure: ") + e.what());
      Refuse(res, net::kInternal, e.what());
    }
  }
};

BridgeServer::BridgeServer(ServerSetup setup) : impl_(std::make_unique<Impl>(std::move(setup))) {}

BridgeServer::~BridgeServer() {
  // Stop first so no new calls start; then the sessions are cleared, each releasing its objects on
  // its own apartment.
  Stop();
  impl_->server.reset();  // waits for the connections, whose calls use the sessions
  std::lock_guard lock(impl_->mutex);
  impl_->sessions.clear();
}

bool BridgeServer::Bind(std::string& error) {
  Impl& m = *impl_;
  HttpLimits limits;
  limits.maxBody = net::kMaxBodyBytes;
  limits.requestTimeoutSeconds = net::kServerTimeoutSeconds;
  limits.keepAliveSeconds = net::kKeepAliveSeconds;
  m.server = std::make_unique<HttpServer>(
      [&m](const HttpRequest& req, HttpResponse& res) { m.Dispatch(req, res); },
      [](int status, const std::string& text) { return net::ErrorBody(net::ErrorForStatus(status), text); }, limits);
  return m.server->Bind(m.setup.address, m.setup.port, error);
}

// 0 before Bind.
int BridgeServer::Port() const { return impl_->server ? impl_->server->Port() : 0; }

void BridgeServer::Serve() {
  if (impl_->server) impl_->server->Serve();
}

void BridgeServer::Stop() {
  if (impl_->server) impl_->server->Stop();
}

}  // namespace kf::bridge
