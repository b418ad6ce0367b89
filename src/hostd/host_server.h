// kelmfare-hostd's server: training hosts for a classroom over the host protocol
// (doc/host-protocol.md). Each trainee has one training booking per scenario, kept in the
// state folder across restarts; the trainer may reset bookings and review what was sent.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "net/protocol.h"

namespace kf::hostd {

struct ServerOptions {
  std::string address = "127.0.0.1";
  int port = net::kDefaultPort;  // 0: any free port (see HostServer::Port)
  std::string scenarioDir;       // NAME.json files; "default" is also the bundled scenario
  std::string stateDir;          // STATE/TRAINEE/SCENARIO.state.json
  std::vector<net::TokenEntry> tokens;
  std::string certFile, keyFile;  // both set: TLS
  int threads = 64;               // one per open keep-alive connection
  std::string settingsFolder;     // reported to clients; empty: each client uses its own
  int answerDelayMs = -1;         // -1: each scenario's own answer delay
  int busyWaitMs = 10000;         // a call waits this long for its booking, then gets busy
  size_t activityLimit = 10000;   // items kept per trainee for the activity review
};

class HostServer {
 public:
  explicit HostServer(ServerOptions options);
  ~HostServer();  // stops the server
  HostServer(const HostServer&) = delete;
  HostServer& operator=(const HostServer&) = delete;

  // Binds and starts serving on a thread of its own; false with error set when it cannot.
  bool Start(std::string& error);
  void Stop();
  int Port() const;  // the bound port once started

  // How long each session call took inside the server (microseconds), oldest first (the
  // last 100000 calls).
  std::vector<int64_t> CallTimes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kf::hostd
