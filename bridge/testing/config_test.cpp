// The configuration reader, built natively (it is plain C++): prints one line per failed
// case and "config: N passed, N failed".
#include "config.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using kf::bridge::BridgeConfig;
using kf::bridge::ParseConfig;

namespace {

// Counts shared by every case; the exit status is 1 when any case failed.
int passed = 0, failed = 0;

void Check(bool ok, const std::string& what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    std::printf("FAILED config: %s\n", what.c_str());
  }
}

const std::string kObjects =
    "[objects]\nTerminal = Fake.Term\nXmlSession = Fake.Xml\nSettings = {5B0E6B1A-3C1D-4F60-9A51-6B2E0D7C4A03}\n"
    "SettingsFolderProperty = DataFolder\n";

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  // The sample shipped beside the program: refused until the agency names the objects, and
  // read once it has.
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string sample = ss.str();
    auto c = ParseConfig(sample, "kelmfare-bridge.ini", "C:\\kf\\", error);
    Check(!c && error.find("Terminal") != std::string::npos, "the sample names no objects: " + error);
    // The search includes the newline before the key so only a line start matches, and the +1
    // leaves that newline in place; only "Key =" is replaced, so any text after it on the line
    // stays.
    for (auto [key, value] : {std::pair{"Terminal =", "Terminal = A.T"},
                              {"XmlSession =", "XmlSession = A.X"},
                              {"Settings =", "Settings = A.S"},
                              {"SettingsFolderProperty =", "SettingsFolderProperty = P"}})
      sample.replace(sample.find(std::string("\n") + key) + 1, std::string(key).size(), value);
    c = ParseConfig(sample, "kelmfare-bridge.ini", "C:\\kf\\", error);
    Check(c && c->listen == "127.0.0.1:8471" && c->tokenFile == "C:\\kf\\kelmfare-bridge.tokens" &&
              c->logFile == "C:\\kf\\kelmfare-bridge.log" && c->members.getMore == "GetMore",
          "the sample, filled in, is read: " + error);
  }
  // A complete file: defaults for what it leaves out, relative paths from the ini's folder.
  {
    // Starts with a UTF-8 byte order mark and a ; comment line, both of which the reader must
    // accept before the first section.
    auto c = ParseConfig("\xEF\xBB\xBF; comment\n" + kObjects + "[server]\nLogFile = logs\\bridge.log\n", "k.ini",
                         "C:\\kf\\", error);
    Check(c.has_value(), "a complete file is read: " + error);
    if (c) {
      Check(c->terminal == "Fake.Term" && c->settings == "{5B0E6B1A-3C1D-4F60-9A51-6B2E0D7C4A03}", "class ids kept");
      Check(c->listen == "127.0.0.1:8471", "default listen address");
      Check(c->tokenFile == "C:\\kf\\kelmfare-bridge.tokens", "default token file beside the ini: " + c->tokenFile);
      Check(c->logFile == "C:\\kf\\logs\\bridge.log", "relative log file: " + c->logFile);
      Check(c->members.makeEntry == "MakeEntry" && c->members.more == "more", "default member names");
      Check(!c->allowNetwork && c->reportSettingsFolder, "default switches");
    }
  }
  // Sections, keys and switches in any letter case; members renamed; absolute paths kept.
  {
    // Section names, key names and yes/no values in mixed case; an empty LogFile is accepted and
    // means no log, unlike an empty TokenFile below.
    auto c = ParseConfig(kObjects +
                             "[MEMBERS]\nmakeentry = SendCommand\n[Server]\nTOKENFILE = D:\\t.txt\nLogFile =\n"
                             "AllowNetwork = Yes\nReportSettingsFolder = no\nListen = 0.0.0.0:9000\n",
                         "k.ini", "C:\\kf\\", error);
    Check(c.has_value(), "letter case is free: " + error);
    if (c) {
      Check(c->members.makeEntry == "SendCommand", "a member renamed");
      Check(c->tokenFile == "D:\\t.txt" && c->logFile.empty(), "absolute token file, no log");
      Check(c->allowNetwork && !c->reportSettingsFolder && c->listen == "0.0.0.0:9000", "switches read");
    }
  }
  // Refusals, each naming what is wrong.
  struct Bad {
    std::string text, message;
  };
  // Each case pairs a text with a piece its error must contain; a piece starting with k.ini:N also
  // checks the reported line number.
  std::vector<Bad> bad = {
      {"[objects]\nXmlSession = a\nSettings = b\nSettingsFolderProperty = c\n", "Terminal"},
      {"[objects]\nTerminal = a\nXmlSession = \nSettings = b\nSettingsFolderProperty = c\n", "XmlSession"},
      {"[objects]\nTerminal = a\nXmlSession = x\nSettings = b\n", "SettingsFolderProperty"},
      {kObjects + "Termnal = x\n", "k.ini:6: unknown key Termnal"},
      {kObjects + "[network]\n", "unknown section [network]"},
      {"Terminal = x\n" + kObjects, "k.ini:1: Terminal stands before any section"},
      {kObjects + "[server]\nListen\n", "k.ini:7: expected KEY = VALUE"},
      {kObjects + "[server]\nAllowNetwork = maybe\n", "AllowNetwork must be yes or no"},
      {kObjects + "[server]\nTokenFile =\n", "TokenFile is empty"},
      {kObjects + "[members]\nGetMore =\n", "member name GetMore is empty"},
      {kObjects + "[objects\n", "k.ini:6: a section line"},
  };
  for (const Bad& b : bad) {
    // Cleared so a message left from an earlier case cannot satisfy this one.
    error.clear();
    auto c = ParseConfig(b.text, "k.ini", "C:\\kf\\", error);
    Check(!c && error.find(b.message) != std::string::npos, "refused with \"" + b.message + "\", got: " + error);
  }
  std::printf("config: %d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
