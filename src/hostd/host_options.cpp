/*
 * Turns kelmfare-hostd's arguments into a Command: ParseCommand walks them with an ArgumentReader,
 * filling ServerOptions that start from the given default folders, then checks the listen address,
 * the transport security and the token file. Help and version stop the walk at once. Every failure
 * returns a Command in Error mode with its message, and the first failure found is the one
 * reported.
 */
#include "hostd/host_options.h"

#include <cstdlib>

#include "common/arguments.h"
#include "common/files.h"
#include "common/text.h"

namespace kf::hostd {

std::string HelpText() {
  return "Usage: kelmfare-hostd --token-file FILE [options]\n"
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
         "  --threads N            calls served at once (default 64); idle connections hold no thread\n"
         "  --help, --version\n"
         "The trainer's dashboard: http://ADDR:PORT/trainer/ (sign in with the trainer's token).\n";
}

Command ParseCommand(const std::vector<std::string>& args, const std::string& scenarioDir,
                     const std::string& stateDir) {
  Command c;
  ServerOptions& o = c.server;
  o.scenarioDir = scenarioDir;
  o.stateDir = stateDir;
  // Each error path returns straight away, so no later check or file read runs.
  auto fail = [&c](const std::string& message) {
    c.mode = Command::Mode::Error;
    c.error = message;
    return c;
  };
  // Each --listen overwrites this, so the last one given wins; it is split only after the loop.
  std::string listen = net::kDefaultListen;
  bool insecure = false;
  ArgumentReader r(args);
  while (r.Next()) {
    const std::string& a = r.Current();
    // Help or version wins over anything after it: later options are never checked and the token
    // file is not read.
    if (r.IsHelp()) {
      c.mode = Command::Mode::Help;
      return c;
    } else if (a == "--version") {
      c.mode = Command::Mode::Version;
      return c;
    } else if (a == "--listen") {
      if (!r.Value(listen)) return fail("--listen needs ADDR:PORT");
    } else if (a == "--tls") {
      if (!r.Value(o.certFile) || !r.Value(o.keyFile)) return fail("--tls needs CERT and KEY");
    } else if (a == "--insecure") {
      insecure = true;
    } else if (a == "--scenarios") {
      if (!r.Value(o.scenarioDir)) return fail("--scenarios needs a folder");
    } else if (a == "--token-file") {
      if (!r.Value(c.tokenFile)) return fail("--token-file needs a file");
    } else if (a == "--state") {
      if (!r.Value(o.stateDir)) return fail("--state needs a folder");
    } else if (a == "--threads") {
      std::string n;
      // The four-digit limit keeps atoi in range, and "0" or "0000" fall under 1; for example "64"
      // passes, while "10000" is refused for its length.
      if (!r.Value(n) || n.size() > 4 || !AllDigits(n) || std::atoi(n.c_str()) < 1)
        return fail("--threads needs a number from 1 to 9999");
      o.threads = std::atoi(n.c_str());
    } else {
      return fail(r.UnknownOption());
    }
  }
  if (!net::SplitListen(listen, o.address, o.port)) return fail("--listen needs ADDR:PORT, not " + listen);
  // Only the certificate counts as TLS here; on a loopback address --insecure changes nothing.
  if (!net::IsLoopbackAddress(o.address) && o.certFile.empty() && !insecure)
    return fail(o.address + " is not a loopback address: give --tls CERT KEY, or --insecure for plain HTTP");
  if (c.tokenFile.empty()) return fail("--token-file is needed: every request carries a token");
  std::string text, reason;
  // The token file is read only once every option has passed, so a bad option is reported without
  // touching it.
  if (!TryReadFileText(c.tokenFile, text, reason))
    return fail("cannot read the token file " + c.tokenFile + ": " + reason);
  std::string error;
  auto tokens = net::ParseTokenFile(text, c.tokenFile, error);
  if (!tokens) return fail(error);
  o.tokens = std::move(*tokens);
  return c;
}

}  // namespace kf::hostd
