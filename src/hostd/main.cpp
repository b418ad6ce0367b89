// kelmfare-hostd: serves training hosts to a classroom over the host protocol.
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "hostd/host_server.h"

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : fallback;
}

const char* const kHelp =
    "Usage: kelmfare-hostd --token-file FILE [options]\n"
    "Serves training hosts to kelmfare clients (kelmfare --host remote:http://ADDR:PORT/SCENARIO).\n\n"
    "  --listen ADDR:PORT     where to listen (default 127.0.0.1:8470); an address other than\n"
    "                         loopback needs --tls or --insecure\n"
    "  --tls CERT KEY         serve HTTPS with this certificate and private key (PEM files)\n"
    "  --insecure             allow plain HTTP on an address other than loopback\n"
    "  --scenarios DIR        the scenarios served, DIR/NAME.json (default: the bundled ones)\n"
    "  --token-file FILE      one NAME:TOKEN line per person; the name trainer may reset\n"
    "                         bookings and review activity\n"
    "  --state DIR            where each trainee's bookings are kept\n"
    "                         (default: $XDG_DATA_HOME/kelmfare/hostd)\n"
    "  --threads N            connections served at once (default 64)\n"
    "  --help, --version\n";

int Fail(const std::string& message) {
  std::cerr << "kelmfare-hostd: " << message << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kf::hostd::ServerOptions o;
  o.scenarioDir = KF_SCENARIO_DIR;
  o.stateDir = EnvOr("XDG_DATA_HOME", EnvOr("HOME", "/tmp") + "/.local/share") + "/kelmfare/hostd";
  std::string listen = kf::net::kDefaultListen, tokenFile;
  bool insecure = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      std::cout << kHelp;
      return 0;
    } else if (a == "--version") {
      std::cout << "kelmfare-hostd " << KF_VERSION << "\n";
      return 0;
    } else if (a == "--listen") {
      if (!value(listen)) return Fail("--listen needs ADDR:PORT");
    } else if (a == "--tls") {
      if (!value(o.certFile) || !value(o.keyFile)) return Fail("--tls needs CERT and KEY");
    } else if (a == "--insecure") {
      insecure = true;
    } else if (a == "--scenarios") {
      if (!value(o.scenarioDir)) return Fail("--scenarios needs a folder");
    } else if (a == "--token-file") {
      if (!value(tokenFile)) return Fail("--token-file needs a file");
    } else if (a == "--state") {
      if (!value(o.stateDir)) return Fail("--state needs a folder");
    } else if (a == "--threads") {
      std::string n;
      if (!value(n) || n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos ||
          std::atoi(n.c_str()) < 1)
        return Fail("--threads needs a number from 1");
      o.threads = std::atoi(n.c_str());
    } else {
      return Fail("unknown option " + a + " (see --help)");
    }
  }
  if (!kf::net::SplitListen(listen, o.address, o.port)) return Fail("--listen needs ADDR:PORT, not " + listen);
  if (!kf::net::IsLoopbackAddress(o.address) && o.certFile.empty() && !insecure)
    return Fail(o.address + " is not a loopback address: give --tls CERT KEY, or --insecure for plain HTTP");
  if (tokenFile.empty()) return Fail("--token-file is needed: every request carries a token");
  std::ifstream in(tokenFile, std::ios::binary);
  if (!in) return Fail("cannot read the token file " + tokenFile);
  std::stringstream text;
  text << in.rdbuf();
  std::string error;
  auto tokens = kf::net::ParseTokenFile(text.str(), tokenFile, error);
  if (!tokens) return Fail(error);
  o.tokens = std::move(*tokens);
  struct stat st {};
  if (stat(tokenFile.c_str(), &st) == 0 && (st.st_mode & 077))
    std::cerr << "kelmfare-hostd: warning: " << tokenFile << " can be read by others (chmod 600 it)\n";

  // SIGINT and SIGTERM end the server; the serving threads inherit the blocked mask.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  signal(SIGPIPE, SIG_IGN);

  kf::hostd::HostServer server(o);
  if (!server.Start(error)) return Fail(error);
  std::cerr << "kelmfare-hostd: serving " << (o.certFile.empty() ? "http://" : "https://") << o.address << ":"
            << server.Port() << " (" << o.tokens.size() << " tokens, state in " << o.stateDir << ")\n";
  int sig = 0;
  sigwait(&signals, &sig);
  server.Stop();
  return 0;
}
