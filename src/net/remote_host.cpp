#include "net/remote_host.h"

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <nlohmann/json.hpp>
#include <random>

#include "common/codepage.h"
#include "common/errors.h"
#include "host/transcript.h"
#include "net/protocol.h"

namespace kf {

namespace {

using json = nlohmann::json;

const char* const kSource = "kelmfare.HostObject";

std::string Dump(const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); }

std::vector<std::string> LinesFrom(const json& j) {
  std::vector<std::string> out;
  auto it = j.find("lines");
  if (it == j.end() || !it->is_array()) return out;
  for (const auto& l : *it) out.push_back(l.is_string() ? Utf8ToCp1252(l.get<std::string>()) : std::string());
  return out;
}

int MoreFrom(const json& j) {
  auto it = j.find("more");
  return it != j.end() && it->is_number_integer() ? std::max(0, it->get<int>()) : 0;
}

// Whether a call may change the booking: every terminal entry but a display ("*..."), and
// the requests that add to the booking or move between work areas.
bool MayWrite(const std::string& path, const json& body) {
  if (path.size() >= 6 && path.compare(path.size() - 6, 6, "/entry") == 0) {
    std::string text = UnwrapEntry(Utf8ToCp1252(body.value("text", std::string())));
    return text.empty() || text[0] != '*';
  }
  if (path.size() >= 4 && path.compare(path.size() - 4, 4, "/xml") == 0) {
    std::string request = body.value("request", std::string());
    for (const char* change : {"BldChgMods", "SessionChangeWorkArea", "SessionEmulation"})
      if (request.find(change) != std::string::npos) return true;
  }
  return false;
}

// The call's name for messages (UTF-8): the entry without its wrapper, or the request's root
// element.
std::string CallName(const std::string& path, const json& body) {
  if (body.contains("text") && body["text"].is_string())
    return "the entry " + UnwrapEntry(body["text"].get<std::string>());
  if (body.contains("request") && body["request"].is_string()) {
    const std::string r = body["request"].get<std::string>();
    size_t open = r.find('<');
    size_t end = r.find_first_of(" />", open == std::string::npos ? 0 : open + 1);
    if (open != std::string::npos && end != std::string::npos)
      return "the request " + r.substr(open + 1, end - open - 1);
  }
  return "the call " + path;
}

// A folder the server names for dat32com.ini is used only when it is a folder of this
// computer (absolute, existing, ending in a separator): the client creates the file there, so a
// server must not steer it anywhere else.
bool UsableSettingsFolder(const std::string& folder) {
  if (folder.empty() || (folder.back() != '/' && folder.back() != '\\')) return false;
  std::error_code ec;
  std::filesystem::path p(folder);
  return p.is_absolute() && std::filesystem::is_directory(p, ec);
}

std::string TodayText(const Environment* env) {
  if (!env || !env->now) return std::string();
  Date d = env->now().date;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buf;
}

class RemoteTerminal : public HostTerminal {
 public:
  explicit RemoteTerminal(RemoteHost& host) : host_(host) {}
  void MakeEntry(const std::string& text) override {
    lines_.clear();
    more_ = 0;
    lines_ = host_.Entry(text, more_);
  }
  int more() override { return more_; }
  void GetMore(int, int) override {
    if (more_ <= 0) return;
    std::vector<std::string> page = host_.More(more_);
    lines_.insert(lines_.end(), page.begin(), page.end());
  }
  int NumResponseLines() override { return static_cast<int>(lines_.size()); }
  std::string ResponseLine(int i) override {
    return i >= 0 && i < NumResponseLines() ? lines_[static_cast<size_t>(i)] : std::string();
  }

 private:
  RemoteHost& host_;
  std::vector<std::string> lines_;
  int more_ = 0;
};

class RemoteXml : public HostXmlSession {
 public:
  explicit RemoteXml(RemoteHost& host) : host_(host) {}
  std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
    return host_.Xml(request, header);
  }

 private:
  RemoteHost& host_;
};

}  // namespace

struct RemoteHost::Impl {
  RemoteOptions options;
  std::string server, scenario, session, settingsFolder;
  std::string exerciseTitle, exerciseInstructions;  // Windows-1252; empty: the scenario has no exercise
  std::unique_ptr<httplib::Client> client;
  bool keepsRequestIds = false;  // the server answers a call sent again from its memory
  std::mt19937_64 random{std::random_device{}()};
  uint64_t calls = 0;

  // A fresh id for one call of the session.
  std::string NewRequestId() {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%016llx-%llu", static_cast<unsigned long long>(random()),
                  static_cast<unsigned long long>(++calls));
    return buf;
  }

  [[noreturn]] void Fail(int number, const std::string& text) const {
    throw RuntimeError(number, Utf8ToCp1252("The host server " + server + " " + text), kSource);
  }

  static std::string Describe(httplib::Error e) {
    switch (e) {
      case httplib::Error::Connection:
        return "cannot be reached";
      case httplib::Error::ConnectionTimeout:
        return "did not accept the connection in time";
      case httplib::Error::Read:
        return "closed the connection or did not answer in time";
      case httplib::Error::Write:
        return "closed the connection while the request was sent";
      case httplib::Error::SSLConnection:
      case httplib::Error::SSLLoadingCerts:
      case httplib::Error::SSLServerVerification:
        return "failed the secure connection (" + httplib::to_string(e) + ")";
      default:
        return "failed: " + httplib::to_string(e);
    }
  }

  // One call; the answer's JSON object, or RuntimeError naming the server and what failed.
  // A call whose body carries a request id is sent once more when its answer is lost (a server
  // that keeps request ids answers a repeat from its memory, so it is never done twice); when
  // that fails too, a call that may have changed the booking raises err::kOutcomeUnknown.
  json Call(const std::string& method, const std::string& path, const json* body, int errorNumber) {
    auto send = [&]() -> httplib::Result {
      std::string text = body ? Dump(*body) : std::string();
      if (method == "GET") return client->Get(path.c_str());
      if (method == "DELETE") return client->Delete(path.c_str());
      return client->Post(path.c_str(), text, "application/json");
    };
    auto waited = [&]() -> httplib::Result {
      if (!options.idle) return send();
      // The call runs aside so the window can show that it waits.
      auto pending = std::async(std::launch::async, send);
      while (pending.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) options.idle();
      return pending.get();
    };
    // A broken connection (or one the server had closed while idle) is tried once more at once;
    // after a whole time-out the call is not sent again (the server may still be working on it).
    // A call that may change the booking is sent again only to a server that keeps request ids.
    const bool repeatable = body && body->contains(net::kRequestIdField) && (keepsRequestIds || !MayWrite(path, *body));
    auto started = std::chrono::steady_clock::now();
    httplib::Result result = waited();
    // The request went out whole, but no answer came back: the host may have done it.
    const bool answerLost = !result && result.error() == httplib::Error::Read;
    const bool timedOut =
        answerLost && std::chrono::steady_clock::now() - started >=
                          std::chrono::seconds(options.readTimeoutSeconds) - std::chrono::milliseconds(500);
    if (!result && (answerLost || result.error() == httplib::Error::Write) && repeatable && !timedOut)
      result = waited();
    // Only an answer to the call sent again settles it; anything else leaves it open.
    if (answerLost && body && MayWrite(path, *body) && (!result || result->status != 200))
      throw RuntimeError(
          err::kOutcomeUnknown,
          Utf8ToCp1252("The host server " + server + " did not answer " + CallName(path, *body) +
                       (timedOut ? " in time" : " (the connection broke after it was sent)") +
                       ": whether the host did it is unknown. Check the booking before going on, and save the log."),
          kSource);
    if (!result) Fail(errorNumber, Describe(result.error()));
    json j = json::parse(result->body, nullptr, false);
    if (result->status != 200) {
      std::string code = net::ErrorForStatus(result->status).code, text;
      if (j.is_object() && j.contains("error") && j["error"].is_object()) {
        const json& e = j["error"];
        if (e.contains("code") && e["code"].is_string()) code = e["code"].get<std::string>();
        if (e.contains("text") && e["text"].is_string()) text = e["text"].get<std::string>();
      }
      Fail(errorNumber, "refused the call (" + code + (text.empty() ? std::string() : ": " + text) + ")");
    }
    if (!j.is_object()) Fail(errorNumber, "gave an answer that is not JSON");
    return j;
  }
};

RemoteHost::RemoteHost(RemoteOptions options) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.options = std::move(options);
  std::string error;
  auto url = net::ParseRemoteUrl(m.options.url, error);
  m.server = url ? url->server : m.options.url;
  if (!url) throw RuntimeError(err::kHostObject, error, kSource);
  m.scenario = url->scenario;
#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
  // The Windows build has no TLS library.
  if (url->tls)
    m.Fail(err::kHostObject,
           "needs https, which this build cannot speak: reach it by http:// on this PC or a trusted link");
#endif
  m.client = std::make_unique<httplib::Client>(url->server);
  if (!m.client->is_valid()) m.Fail(err::kHostObject, "is not a usable address");
  m.client->set_connection_timeout(m.options.connectTimeoutSeconds, 0);
  m.client->set_read_timeout(m.options.readTimeoutSeconds, 0);
  m.client->set_write_timeout(m.options.readTimeoutSeconds, 0);
  m.client->set_keep_alive(true);
  m.client->set_tcp_nodelay(true);
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
  if (url->tls) {
    m.client->enable_server_certificate_verification(true);
    if (!m.options.caFile.empty()) m.client->set_ca_cert_path(m.options.caFile);
  }
#endif
  m.client->set_bearer_token_auth(m.options.token);
  json body = {{"scenario", m.scenario}};
  json answer = m.Call("POST", "/v1/sessions", &body, err::kHostObject);
  if (!answer.contains("session") || !answer["session"].is_string() || answer["session"].get<std::string>().empty())
    m.Fail(err::kHostObject, "opened no session");
  m.session = answer["session"].get<std::string>();
  if (answer.contains("settingsFolder") && answer["settingsFolder"].is_string())
    m.settingsFolder = answer["settingsFolder"].get<std::string>();
  if (!UsableSettingsFolder(m.settingsFolder)) m.settingsFolder = m.options.localSettingsFolder;
  // A classroom scenario's exercise: its title and the trainee's instructions.
  auto exercise = answer.find("exercise");
  if (exercise != answer.end() && exercise->is_object()) {
    auto text = [&](const char* key) {
      auto v = exercise->find(key);
      return v != exercise->end() && v->is_string() ? Utf8ToCp1252(v->get<std::string>()) : std::string();
    };
    m.exerciseTitle = text("title");
    m.exerciseInstructions = text("instructions");
    if (m.exerciseInstructions.empty()) m.exerciseTitle.clear();
  }
  auto keeps = answer.find("requestIds");
  m.keepsRequestIds = keeps != answer.end() && keeps->is_boolean() && keeps->get<bool>();
}

RemoteHost::~RemoteHost() {
  Impl& m = *impl_;
  if (m.session.empty()) return;
  // A short, quiet goodbye: a server that has gone forgets the session by itself.
  m.options.idle = nullptr;
  m.client->set_connection_timeout(1, 0);
  m.client->set_read_timeout(2, 0);
  m.client->Delete(("/v1/sessions/" + m.session).c_str());
}

std::unique_ptr<HostTerminal> RemoteHost::CreateTerminal() { return std::make_unique<RemoteTerminal>(*this); }
std::unique_ptr<HostXmlSession> RemoteHost::CreateXmlSession() { return std::make_unique<RemoteXml>(*this); }
std::unique_ptr<HostSettingsInfo> RemoteHost::CreateSettingsInfo() {
  return std::make_unique<FixedSettingsInfo>(impl_->settingsFolder);
}

const std::string& RemoteHost::ExerciseTitle() const { return impl_->exerciseTitle; }
const std::string& RemoteHost::ExerciseInstructions() const { return impl_->exerciseInstructions; }

const std::string& RemoteHost::Server() const { return impl_->server; }

std::vector<std::string> RemoteHost::Entry(const std::string& text, int& more) {
  json body = {{"text", Cp1252ToUtf8(text)}, {net::kRequestIdField, impl_->NewRequestId()}};
  if (std::string today = TodayText(impl_->options.env); !today.empty()) body["today"] = today;
  json answer = impl_->Call("POST", "/v1/sessions/" + impl_->session + "/entry", &body, err::kAutomation);
  more = MoreFrom(answer);
  return LinesFrom(answer);
}

std::vector<std::string> RemoteHost::More(int& more) {
  json body = {{net::kRequestIdField, impl_->NewRequestId()}};
  json answer = impl_->Call("POST", "/v1/sessions/" + impl_->session + "/more", &body, err::kAutomation);
  more = MoreFrom(answer);
  return LinesFrom(answer);
}

std::string RemoteHost::Xml(const std::string& request, const std::string& header) {
  json body = {{"request", Cp1252ToUtf8(request)},
               {"header", Cp1252ToUtf8(header)},
               {net::kRequestIdField, impl_->NewRequestId()}};
  if (std::string today = TodayText(impl_->options.env); !today.empty()) body["today"] = today;
  json answer = impl_->Call("POST", "/v1/sessions/" + impl_->session + "/xml", &body, err::kAutomation);
  auto it = answer.find("answer");
  if (it == answer.end() || !it->is_string()) impl_->Fail(err::kAutomation, "gave no XML answer");
  return it->get<std::string>();
}

std::vector<std::string> RemoteHost::DescribeBooking() {
  json answer = impl_->Call("GET", "/v1/sessions/" + impl_->session + "/booking", nullptr, err::kAutomation);
  return LinesFrom(answer);
}

}  // namespace kf
