// kelmfare-hostd's command line.
#pragma once
#include <string>
#include <vector>

#include "hostd/host_server.h"

namespace kf::hostd {

struct Command {
  enum class Mode { Serve, Help, Version, Error };
  Mode mode = Mode::Serve;
  ServerOptions server;
  std::string tokenFile;
  std::string error;  // Mode::Error
};

// Reads the options and the token file. A non-loopback address is refused unless the
// server has a certificate or --insecure is said. scenarioDir and stateDir are the defaults.
Command ParseCommand(const std::vector<std::string>& args, const std::string& scenarioDir, const std::string& stateDir);
std::string HelpText();

}  // namespace kf::hostd
