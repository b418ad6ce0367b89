#include "app/create_host.h"

#include <cstdlib>
#include <stdexcept>

#include "net/protocol.h"
#include "net/remote_host.h"
#include "training/tape_host.h"
#include "training/training_host.h"

namespace kf {

std::string ReadRemoteToken(const std::string& tokenFile) {
  std::string file = tokenFile;
  if (file.empty()) {
    const char* v = std::getenv("KELMFARE_TOKEN_FILE");
    if (v) file = v;
  }
  if (file.empty())
    throw std::runtime_error("the remote host needs a token: give --token-file FILE or set KELMFARE_TOKEN_FILE");
  std::string error;
  auto token = net::ReadClientToken(file, error);
  if (!token) throw std::runtime_error(error);
  return *token;
}

std::unique_ptr<HostFactory> CreateHost(const HostChoice& choice) {
  if (choice.kind == "tape")
    return std::make_unique<TapeHost>(LoadTape(choice.target), choice.settingsFolder, choice.transcript);
  if (choice.kind == "remote") {
    RemoteOptions r;
    r.url = choice.target;
    r.token = ReadRemoteToken(choice.tokenFile);
    if (const char* ca = std::getenv("KELMFARE_CA_FILE")) r.caFile = ca;
    r.localSettingsFolder = choice.settingsFolder;
    r.idle = choice.idle;
    r.env = choice.env;
    r.connectTimeoutSeconds = net::kConnectTimeoutSeconds;
    r.readTimeoutSeconds = net::kReadTimeoutSeconds;
    return std::make_unique<RemoteHost>(std::move(r));
  }
  if (choice.kind != "training") throw std::runtime_error("unknown host " + choice.kind);
  TrainingOptions t;
  t.scenarioPath = choice.target;
  t.settingsFolder = choice.settingsFolder;
  t.stateFile = choice.stateFile;
  t.answerDelayMs = choice.answerDelayMs;
  t.idle = choice.idle;
  t.problem = choice.problem;
  t.env = choice.env;
  return std::make_unique<TrainingHost>(std::move(t));
}

}  // namespace kf
