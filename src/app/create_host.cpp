#include "app/create_host.h"

#include <cstdlib>
#include <stdexcept>

#include "app/command_line.h"
#include "com/com_objects.h"
#include "net/protocol.h"
#include "net/remote_host.h"
#include "training/tape_host.h"
#include "training/training_host.h"

#ifdef _WIN32
#include "com/bridge_process.h"
#include "com/com_host.h"
#endif

namespace kf {

// A named file wins over $KELMFARE_TOKEN_FILE. The variable set to an empty string counts as no
// token file.
std::string ReadRemoteToken(const std::string& tokenFile) {
  std::string file = tokenFile;
  if (file.empty()) {
    const char* v = std::getenv("KELMFARE_TOKEN_FILE");
    if (v) file = v;
  }
  if (file.empty())
    throw std::runtime_error("the remote host needs a token: give --token-file FILE or set KELMFARE_TOKEN_FILE");
  std::string error;
  // ReadClientToken reports failure as an empty result with error filled in, and that text becomes
  // the exception's message.
  auto token = net::ReadClientToken(file, error);
  if (!token) throw std::runtime_error(error);
  return *token;
}

namespace {

#ifdef _WIN32
// The remote host served by a bridge this program started; the bridge ends after the
// session is closed.
class BridgedHost : public HostFactory {
 public:
  // bridge_ is declared before remote_, so remote_ is destroyed first and its session closes
  // before the bridge process ends.
  BridgedHost(std::unique_ptr<com::BridgeProcess> bridge, std::unique_ptr<HostFactory> remote)
      : bridge_(std::move(bridge)), remote_(std::move(remote)) {}
  // All three parts of the session come from the remote host. The bridge only serves it.
  std::unique_ptr<HostTerminal> CreateTerminal() override { return remote_->CreateTerminal(); }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override { return remote_->CreateXmlSession(); }
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return remote_->CreateSettingsInfo(); }

 private:
  std::unique_ptr<com::BridgeProcess> bridge_;
  std::unique_ptr<HostFactory> remote_;
};
#endif

#ifdef _WIN32
// The objects driven through kelmfare-bridge.exe, started for this run.
std::unique_ptr<HostFactory> BridgedComHost(const HostChoice& choice, const com::ComObjects& objects,
                                            const std::string& program, const std::string& why) {
  std::unique_ptr<com::BridgeProcess> bridge;
  try {
    bridge = std::make_unique<com::BridgeProcess>(program, objects, choice.bridgeLog);
  } catch (const std::exception& e) {
    // The message joins why the bridge was needed with why it could not start.
    throw std::runtime_error(why + ", and " + e.what());
  }
  if (choice.note)
    choice.note(why + "; they are driven through " + program + " on 127.0.0.1:" + std::to_string(bridge->Port()));
  // Uses the bridge's own URL and token, so no token file or CA file is read.
  RemoteOptions r;
  r.url = bridge->Url();
  r.token = bridge->Token();
  r.localSettingsFolder = choice.settingsFolder;
  r.idle = choice.idle;
  r.env = choice.env;
  r.connectTimeoutSeconds = net::kConnectTimeoutSeconds;
  r.readTimeoutSeconds = net::kReadTimeoutSeconds;
  auto remote = std::make_unique<RemoteHost>(std::move(r));
  return std::make_unique<BridgedHost>(std::move(bridge), std::move(remote));
}
#endif

// Outside Windows it throws before reading anything. On Windows, missing object names or a bad
// [bridge] section throw before any object is created.
std::unique_ptr<HostFactory> CreateComHost(const HostChoice& choice) {
#ifndef _WIN32
  throw std::runtime_error("--host com drives the host's automation objects, which only the Windows build can");
#endif
  const std::string& ini = choice.target;
  com::ComObjects objects = com::ReadComObjects(ini);
  std::string missing = com::MissingComObjects(objects, ini);
  if (!missing.empty()) throw std::runtime_error("The host's objects are not named: " + missing);
  std::string error;
  com::BridgeUse use = com::ReadBridgeUse(ini, error);
  if (!error.empty()) throw std::runtime_error(error);
#ifdef _WIN32
  // The bridge program is the one the ini names, else the one the choice names, else
  // kelmfare-bridge.exe beside this program.
  std::string program = !use.program.empty()            ? use.program
                        : !choice.bridgeProgram.empty() ? choice.bridgeProgram
                                                        : JoinPath(ExecutableFolder(), "kelmfare-bridge.exe");
  if (use.always) return BridgedComHost(choice, objects, program, "Use = always in [bridge] of " + ini + " says so");
  try {
    // Objects registered for the other bitness throw OtherBitness, and the bridge is then used
    // instead.
    return com::CreateComHost(objects, choice.settingsFolder);
  } catch (const com::OtherBitness& e) {
    return BridgedComHost(choice, objects, program,
                          "The host's objects are registered for 32-bit programs only (" + std::string(e.what()) + ")");
  }
#else
  (void)use;
  return nullptr;
#endif
}

}  // namespace

// Kinds are compared exactly, so "Training" is an unknown host.
std::unique_ptr<HostFactory> CreateHost(const HostChoice& choice) {
  if (choice.kind == "com") return CreateComHost(choice);
  if (choice.kind == "tape")
    return std::make_unique<TapeHost>(LoadTape(choice.target), choice.settingsFolder, choice.transcript);
  if (choice.kind == "remote") {
    RemoteOptions r;
    r.url = choice.target;
    r.token = ReadRemoteToken(choice.tokenFile);
    // The CA file is taken only when KELMFARE_CA_FILE is set.
    if (const char* ca = std::getenv("KELMFARE_CA_FILE")) r.caFile = ca;
    r.localSettingsFolder = choice.settingsFolder;
    r.idle = choice.idle;
    r.env = choice.env;
    r.connectTimeoutSeconds = net::kConnectTimeoutSeconds;
    r.readTimeoutSeconds = net::kReadTimeoutSeconds;
    return std::make_unique<RemoteHost>(std::move(r));
  }
  if (choice.kind != "training") throw std::runtime_error("unknown host " + choice.kind);
  // The training host gets the scenario, settings folder, state file, delay and callbacks exactly
  // as chosen, with no defaults applied here.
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
