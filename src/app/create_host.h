// The one place that makes the host the program runs on: the training host, a tape or a
// remote host server. Used by the GUI and by the script runner.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "common/environment.h"
#include "host/host.h"
#include "host/transcript.h"

namespace kf {

struct HostChoice {
  std::string kind = "training";  // "training", "tape" or "remote"
  std::string target;             // scenario file (empty: the bundled one), tape file, or URL
  std::string tokenFile;          // remote: the token file; empty: $KELMFARE_TOKEN_FILE
  std::string settingsFolder;     // the folder of dat32com.ini reported by local hosts
  std::string stateFile;          // training: where the booking is kept; empty: nowhere
  int answerDelayMs = -1;         // training: -1 for the scenario's own delay
  std::function<void()> idle;     // called while the host makes the program wait
  // training: told when the booking's state cannot be kept (for the GUI user to see)
  std::function<void(const std::string&)> problem;
  const Environment* env = nullptr;
  Transcript* transcript = nullptr;  // tape: where a strict tape reports
};

// Throws std::runtime_error (a RuntimeError for a remote host) with a message naming the
// file or the server and what is wrong.
std::unique_ptr<HostFactory> CreateHost(const HostChoice& choice);

// The remote host's token: the file named, else the one $KELMFARE_TOKEN_FILE names.
// Throws std::runtime_error when there is none.
std::string ReadRemoteToken(const std::string& tokenFile);

}  // namespace kf
