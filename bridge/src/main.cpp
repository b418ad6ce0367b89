// kelmfare-bridge: serves the host protocol on this PC from the host software's automation
// objects, so that Kelm Fare (`--host remote:URL`) can work on the real host.
#include <objbase.h>
#include <windows.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>

#include "bridge_server.h"
#include "com/apartment.h"
#include "com/com_session.h"
#include "com/win_text.h"
#include "config.h"
#include "net/protocol.h"

#ifndef KF_VERSION
// The version printed by --version and at start-up when the build defines no KF_VERSION.
#define KF_VERSION "0"
#endif

namespace {

using namespace kf::bridge;
using namespace kf::com;

const char* const kUsage =
    "usage: kelmfare-bridge [--config FILE] [--check]\n"
    "  --config FILE  the configuration (default: kelmfare-bridge.ini beside the program)\n"
    "  --check        create the host objects, show the settings folder, and end\n"
    "  --version, --help\n";

// g_server lets the console handler, which runs on a thread of its own, reach the server; it is
// set only after Bind and cleared after Serve returns. An empty g_logFile makes Log write nothing,
// and the mutex serializes appends from connection threads.
BridgeServer* g_server = nullptr;
std::string g_logFile;
std::mutex g_logMutex;

// Each line opens the file for append, writes a UTC time stamp, the text and CRLF, and closes it
// again, so the file is not held open between lines.
void Log(const std::string& line) {
  if (g_logFile.empty()) return;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_s(&tm, &t);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &tm);
  std::lock_guard lock(g_logMutex);
  std::ofstream(g_logFile, std::ios::app | std::ios::binary) << stamp << " " << line << "\r\n";
}

// A start-up failure: on standard error and in the log, and the exit status 1.
int Fail(const std::string& text) {
  std::cerr << "kelmfare-bridge: " << text << std::endl;
  Log("cannot start: " + text);
  return 1;
}

std::string ProgramFolder() {
  wchar_t path[MAX_PATH * 4];
  // The buffer is wider than MAX_PATH to allow long paths; n is the length written, and the folder
  // keeps its trailing separator so names can be appended.
  DWORD n = GetModuleFileNameW(nullptr, path, sizeof path / sizeof path[0]);
  std::string p = WideToUtf8(path, n);
  size_t slash = p.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

bool ReadFile(const std::string& path, std::string& text) {
  // Opens through the wide path so UTF-8 names with non-ASCII characters reach the file system,
  // and reads the whole file as bytes.
  std::ifstream in(Utf8ToWide(path).c_str(), std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  return true;
}

// Returning TRUE claims the console event after asking the server to stop, which makes Serve
// return in wmain.
BOOL WINAPI OnConsoleEvent(DWORD) {
  if (g_server) g_server->Stop();
  return TRUE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::string configFile = ProgramFolder() + "kelmfare-bridge.ini";
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = WideToUtf8(argv[i]);
    // --config with no value after it falls to the unknown-option branch and exit status 2.
    if (a == "--config" && i + 1 < argc) {
      configFile = WideToUtf8(argv[++i]);
    } else if (a == "--check") {
      check = true;
    } else if (a == "--version") {
      std::cout << "kelmfare-bridge " << KF_VERSION << "\n";
      return 0;
    } else if (a == "--help") {
      std::cout << kUsage;
      return 0;
    } else {
      std::cerr << "kelmfare-bridge: unknown option " << a << "\n" << kUsage;
      return 2;
    }
  }
  std::string text;
  if (!ReadFile(configFile, text)) return Fail("cannot read the configuration " + configFile);
  size_t slash = configFile.find_last_of("\\/");
  // baseDir keeps its separator, as ParseConfig expects; a bare file name gives an empty base, so
  // relative paths stay relative to the working folder.
  std::string baseDir = slash == std::string::npos ? std::string() : configFile.substr(0, slash + 1);
  std::string error;
  auto config = ParseConfig(text, configFile, baseDir, error);
  if (!config) return Fail(error);
  // From here start-up failures also go to the configured log.
  g_logFile = config->logFile;

  ServerSetup setup;
  setup.config = *config;
  if (!kf::net::SplitListen(config->listen, setup.address, setup.port))
    return Fail(configFile + ": [server] Listen must be ADDRESS:PORT, not " + config->listen);
  if (!kf::net::IsLoopbackAddress(setup.address) && !config->allowNetwork)
    return Fail("the bridge listens on this PC only (" + config->listen +
                " is not a loopback address); see AllowNetwork in the installation notes");
  std::string tokens;
  if (!ReadFile(config->tokenFile, tokens)) return Fail("cannot read the token file " + config->tokenFile);
  auto entries = kf::net::ParseTokenFile(tokens, config->tokenFile, error);
  if (!entries) return Fail(error);
  setup.tokens = std::move(*entries);
  setup.log = Log;

  // Every object must be there before any client relies on the bridge.
  std::string folder;
  try {
    Apartment apartment;
    // The host objects are created once in a COM apartment and released again, so a missing or
    // failing object stops start-up with its message before anything is served.
    apartment.Run([&] {
      ComSession session(*config);
      folder = session.SettingsFolder();
    });
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
  if (check) {
    std::cout << "The host objects answer; the settings folder is \"" << folder << "\"\n";
    return 0;
  }

  BridgeServer server(setup);
  if (!server.Bind(error)) return Fail(error);
  g_server = &server;
  // The console handler is installed only once g_server points at a bound server.
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  // An IPv6 address contains colons and is put in brackets in the printed URL.
  std::string where = setup.address.find(':') != std::string::npos ? "[" + setup.address + "]" : setup.address;
  std::cout << "kelmfare-bridge " << KF_VERSION << " serves the host on http://" << where << ":" << server.Port() << "/"
            << std::endl;
  Log("serving on " + config->listen);
  // Blocks until Stop; g_server is then cleared before the server is destroyed at the end of
  // wmain.
  server.Serve();
  Log("stopped");
  g_server = nullptr;
  return 0;
}
