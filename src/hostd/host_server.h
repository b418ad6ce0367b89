// kelmfare-hostd's server: training hosts for a classroom over the host protocol
// (doc/host-protocol.md). Each trainee has one training booking per scenario, kept in the
// state folder across restarts; the trainer may reset bookings and review what was sent.
// Requests come through the HTTP front (hostd/http_front.h): idle and slow connections hold
// no thread, and a request without a valid token is refused from its head.
#pragma once
#include <cstdint>
#include <functional>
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
  int threads = 64;               // calls served at once (idle connections hold no thread)
  int maxConnections = 4096;      // open connections in all
  int maxConnectionsPerAddress = 256;
  std::string settingsFolder;       // reported to clients; empty: each client uses its own
  std::string trainerDir;           // the trainer's dashboard (index.html, ...); empty: none
  int answerDelayMs = -1;           // -1: each scenario's own answer delay
  int busyWaitMs = 10000;           // a call waits this long for its booking, then gets busy
  size_t activityLimit = 10000;     // items kept per trainee for the activity review
  size_t activityBytes = 64 << 20;  // text kept for the review in all; the oldest goes first
  int requestSeconds = net::kRequestSeconds;
  // After failuresFree refused tokens from one address within a minute, its requests wait
  // their turn, failureDelayMs apart.
  int failuresFree = 10;
  int failureDelayMs = 250;
  int shutdownGraceMs = net::kShutdownGraceSeconds * 1000;
  // Where the server says what it refused or could not do (default: standard error).
  std::function<void(const std::string&)> log;
  // Writes a booking's state file (default: durably); tests put a full disk in its place.
  std::function<bool(const std::string& path, const std::string& text, std::string& reason)> writeState;
};

class HostServer {
 public:
  explicit HostServer(ServerOptions options);
  ~HostServer();  // stops the server
  HostServer(const HostServer&) = delete;
  HostServer& operator=(const HostServer&) = delete;

  // Binds and starts serving on threads of its own; false with error set when it cannot.
  bool Start(std::string& error);
  // Stops accepting at once; calls under way finish (or give up their waits) within the
  // grace; every booking is then on disk. False when calls were cut off at the end of the grace.
  bool Stop();
  int Port() const;  // the bound port once started

  // How long each session call took inside the server (microseconds), oldest first (the
  // last 100000 calls).
  std::vector<int64_t> CallTimes() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kf::hostd
