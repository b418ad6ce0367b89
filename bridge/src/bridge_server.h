// The host protocol (doc/host-protocol.md) served from the host's automation objects: each
// session drives its own objects on an apartment thread of its own.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config.h"
#include "net/protocol.h"

namespace kf::bridge {

struct ServerSetup {
  BridgeConfig config;
  std::string address = "127.0.0.1";
  int port = 8471;
  std::vector<net::TokenEntry> tokens;
  std::function<void(const std::string&)> log;  // one line a call; may be empty
};

class BridgeServer {
 public:
  explicit BridgeServer(ServerSetup setup);
  ~BridgeServer();
  BridgeServer(const BridgeServer&) = delete;
  BridgeServer& operator=(const BridgeServer&) = delete;

  bool Bind(std::string& error);  // false with error set when the address cannot be used
  int Port() const;               // the bound port (0 asked for any free one)
  void Serve();                   // until Stop
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kf::bridge
