// The one place that makes the host the program runs on: the training host, a tape, a
// remote host server, or the host's own automation objects (Windows). Used by the GUI and by
// the script runner.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "common/environment.h"
#include "host/host.h"
#include "host/transcript.h"

namespace kf {

struct HostChoice {
  std::string kind = "training";  // "training", "tape", "remote" or "com"
  std::string target;             // scenario file (empty: the bundled one), tape file, URL, or
                                  // com: the kelmfare.ini that names the objects
  std::string tokenFile;          // remote: the token file; empty: $KELMFARE_TOKEN_FILE
  std::string settingsFolder;     // the folder of dat32com.ini reported by local hosts
  std::string stateFile;          // training: where the booking is kept; empty: nowhere
  int answerDelayMs = -1;         // training: -1 for the scenario's own delay
  std::function<void()> idle;     // called while the host makes the program wait
  // training: told when the booking's state cannot be kept (for the GUI user to see)
  std::function<void(const std::string&)> problem;
  const Environment* env = nullptr;
  Transcript* transcript = nullptr;  // tape: where a strict tape reports
  // com: the 32-bit bridge started for objects of the other bitness (empty: the one beside
  // the program), its log file (empty: none), and where the program notes that it did so.
  std::string bridgeProgram;
  std::string bridgeLog;
  std::function<void(const std::string&)> note;
};

// Throws std::runtime_error (a RuntimeError for a remote host) with a message naming the
// file or the server and what is wrong.
std::unique_ptr<HostFactory> CreateHost(const HostChoice& choice);

// The remote host's token: the file named, else the one $KELMFARE_TOKEN_FILE names.
// Throws std::runtime_error when there is none.
std::string ReadRemoteToken(const std::string& tokenFile);

}  // namespace kf
