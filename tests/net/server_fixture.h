// A kelmfare-hostd server on an ephemeral loopback port, with a fresh state folder and
// three token holders: anna and ben (trainees) and the trainer.
#pragma once
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "hostd/host_server.h"

namespace kf::test {

// Each token is also written to a .token file with a trailing newline and registered under the
// names anna, ben and trainer; other tests make a wrong token by changing or appending one
// character, so its length and shape stay close to a valid one.
inline const std::string kAnnaToken = "anna-0123456789abcdef";
inline const std::string kBenToken = "ben-0123456789abcdefgh";
inline const std::string kTrainerToken = "trainer-0123456789abcdef";

class ServerFixture : public ::testing::Test {
 protected:
  std::filesystem::path dir;
  std::unique_ptr<hostd::HostServer> server;

  void SetUp() override {
    // The counter is shared by every fixture in the process, and together with the process id it
    // gives each test its own folder, so state never carries from one test to the next.
    static std::atomic<int> counter{0};
    dir = std::filesystem::temp_directory_path() /
          ("kf_hostd_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    // Clears anything left under the same name before the token files and state folder are made.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    WriteFile("anna.token", kAnnaToken + "\n");
    WriteFile("ben.token", kBenToken + "\n");
    WriteFile("trainer.token", kTrainerToken + "\n");
    StartServer();
  }
  void TearDown() override {
    // The server is destroyed before its state folder is removed, so it is no longer serving from
    // that folder when the folder goes.
    server.reset();
    std::filesystem::remove_all(dir);
  }

  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string PathOf(const std::string& name) const { return (dir / name).string(); }

  // Subclasses override this to change options after the defaults below are set and before the
  // server is built; since StartServer calls it, it also runs on each RestartServer.
  virtual void Adjust(hostd::ServerOptions&) {}

  void StartServer() {
    hostd::ServerOptions o;
    // Port 0 lets the system pick a free port, which Base reads back from server->Port().
    o.port = 0;
    o.scenarioDir = KF_SCENARIO_DIR;
    o.stateDir = (dir / "state").string();
    o.tokens = {{"anna", kAnnaToken}, {"ben", kBenToken}, {"trainer", kTrainerToken}};
    o.threads = 16;
    o.answerDelayMs = 0;
    Adjust(o);
    server = std::make_unique<hostd::HostServer>(o);
    std::string error;
    // A failed start is a fatal failure; when it happens inside SetUp, the test body is skipped.
    ASSERT_TRUE(server->Start(error)) << error;
  }
  void RestartServer() {
    // The state folder is kept, so saved bookings survive, but the new server may get another
    // port, so a URL taken from Base or Url before the restart may no longer reach it.
    server.reset();
    StartServer();
  }

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(server->Port()); }
  std::string Url(const std::string& scenario = "default") const { return Base() + "/" + scenario; }

  std::unique_ptr<httplib::Client> Client(const std::string& token) const {
    auto c = std::make_unique<httplib::Client>(Base());
    c->set_connection_timeout(5, 0);
    c->set_read_timeout(20, 0);
    // An empty token sends no authorization header, which is how tests call without any token.
    if (!token.empty()) c->set_bearer_token_auth(token);
    return c;
  }

  // One call's status and JSON answer (null when the body is not JSON).
  struct Reply {
    int status = 0;
    nlohmann::json body;
    std::string ErrorCode() const {
      return body.is_object() && body.contains("error") ? body["error"].value("code", "") : std::string();
    }
  };
  Reply Call(const std::string& token, const std::string& method, const std::string& path,
             const std::string& body = "{}") const {
    auto c = Client(token);
    // Any method other than GET and DELETE is sent as a POST with the JSON body; the body is not
    // sent for GET or DELETE.
    httplib::Result r = method == "GET"      ? c->Get(path.c_str())
                        : method == "DELETE" ? c->Delete(path.c_str())
                                             : c->Post(path.c_str(), body, "application/json");
    Reply reply;
    // With no answer at all, status stays 0 and body stays empty, so ErrorCode gives "".
    if (!r) return reply;
    reply.status = r->status;
    // Parsing with exceptions off gives a discarded value instead of throwing on a body that is
    // not JSON; ErrorCode then sees a non-object and returns "".
    reply.body = nlohmann::json::parse(r->body, nullptr, false);
    return reply;
  }
  // A refused open records a non-fatal failure and returns "", so later calls go to a path with an
  // empty session id.
  std::string OpenSession(const std::string& token, const std::string& scenario = "default") const {
    Reply r = Call(token, "POST", "/v1/sessions", nlohmann::json{{"scenario", scenario}}.dump());
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body.is_object() ? r.body.value("session", "") : std::string();
  }
};

}  // namespace kf::test
