// kelmfare-bridge.exe started by kelmfare itself, for host objects of the other bitness: it
// listens on a loopback port the system picks, accepts one token made for this run only,
// and is ended with this program (a job object ends it even when this program crashes).
#pragma once
#include <memory>
#include <string>

#include "com/com_objects.h"

namespace kf::com {

class BridgeProcess {
 public:
  // Starts the bridge and waits until it serves (it first creates the objects). Throws
  // std::runtime_error naming what failed: the program missing, the bridge's own start-up
  // message, or no answer within timeoutMs.
  BridgeProcess(const std::string& program, const ComObjects& objects, const std::string& logFile,
                int timeoutMs = 30000);
  ~BridgeProcess();  // ends the bridge
  BridgeProcess(const BridgeProcess&) = delete;
  BridgeProcess& operator=(const BridgeProcess&) = delete;

  const std::string& Url() const { return url_; }  // http://127.0.0.1:PORT/default
  const std::string& Token() const { return token_; }
  int Port() const { return port_; }

 private:
  struct Handles;
  std::unique_ptr<Handles> h_;
  std::string url_, token_;
  int port_ = 0;
};

}  // namespace kf::com
