// kelmfare-hostd: serves training hosts to a classroom over the host protocol.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "hostd/host_options.h"
#include "hostd/host_server.h"

namespace {
std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

// The bundled scenarios: PREFIX/share/kelmfare/scenarios when installed in PREFIX/bin, the
// copy beside the program in a build folder, else the source tree's.
std::string BundledScenarios() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (!ec)
    for (const fs::path& candidate : {bin.parent_path() / "share" / "kelmfare" / "scenarios", bin / "scenarios"})
      if (fs::is_directory(candidate, ec)) return candidate.lexically_normal().string();
  return KF_SCENARIO_DIR;
}

// The trainer's dashboard: PREFIX/share/kelmfare/trainer when installed, the copy beside the
// program in a build folder, else the source tree's.
std::string TrainerPages() {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path bin = fs::read_symlink("/proc/self/exe", ec).parent_path();
  if (!ec)
    for (const fs::path& candidate : {bin.parent_path() / "share" / "kelmfare" / "trainer", bin / "trainer"})
      if (fs::is_regular_file(candidate / "index.html", ec)) return candidate.lexically_normal().string();
  return KF_TRAINER_DIR;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string stateDir = EnvOr("XDG_DATA_HOME", EnvOr("HOME", "/tmp") + "/.local/share") + "/kelmfare/hostd";
  kf::hostd::Command c = kf::hostd::ParseCommand(args, BundledScenarios(), stateDir);
  c.server.trainerDir = TrainerPages();
  switch (c.mode) {
    case kf::hostd::Command::Mode::Help:
      std::cout << kf::hostd::HelpText();
      return 0;
    case kf::hostd::Command::Mode::Version:
      std::cout << "kelmfare-hostd " << KF_VERSION << "\n";
      return 0;
    case kf::hostd::Command::Mode::Error:
      std::cerr << "kelmfare-hostd: " << c.error << "\n";
      return 2;
    case kf::hostd::Command::Mode::Serve:
      break;
  }
  struct stat st {};
  if (stat(c.tokenFile.c_str(), &st) == 0 && (st.st_mode & 077))
    std::cerr << "kelmfare-hostd: warning: " << c.tokenFile << " can be read by others (chmod 600 it)\n";

  // SIGINT and SIGTERM end the server; the serving threads inherit the blocked mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  // Each open connection takes a file descriptor: allow as many as the system lets this user.
  struct rlimit files {};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY) {
    // Room for the state files, the listening socket and the rest.
    long usable = static_cast<long>(files.rlim_cur) - 64;
    if (usable < c.server.maxConnections) c.server.maxConnections = static_cast<int>(std::max(16L, usable));
  }

  const kf::hostd::ServerOptions& o = c.server;
  kf::hostd::HostServer server(o);
  std::string error;
  if (!server.Start(error)) {
    std::cerr << "kelmfare-hostd: " << error << "\n";
    return 1;
  }
  std::cerr << "kelmfare-hostd: serving " << (o.certFile.empty() ? "http://" : "https://") << o.address << ":"
            << server.Port() << " (" << o.tokens.size() << " tokens, state in " << o.stateDir << ")\n";
  int sig = 0;
  sigwait(&signals, &sig);
  // Stop at once: no new connections; calls under way get the grace to finish. Should a call
  // hang beyond it, the process ends anyway (every booking's state is written before its call
  // is answered, so nothing confirmed is lost).
  std::cerr << "kelmfare-hostd: stopping\n";
  std::thread watchdog([grace = o.shutdownGraceMs] {
    std::this_thread::sleep_for(std::chrono::milliseconds(grace + 2000));
    std::cerr << "kelmfare-hostd: calls still running after the grace; stopped without them\n";
    std::_Exit(1);
  });
  watchdog.detach();
  bool finished = server.Stop();
  std::cerr << "kelmfare-hostd: stopped" << (finished ? "" : " (calls under way were cut off)") << "\n";
  return 0;
}
