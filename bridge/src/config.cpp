/*
 * Turns the bridge's INI-style configuration text into a BridgeConfig. One pass over the lines
 * tracks the current section and writes each value through a "section.key" to field map, stopping
 * at the first bad line with "file:line: " in the error. Afterwards the four object names are
 * required, the yes/no flags are parsed, defaults are filled and relative token and log paths are
 * joined to baseDir. Any failure returns nullopt with error set.
 */
#include "config.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

namespace kf::bridge {

namespace {

std::string Trim(const std::string& s) {
  // A line of only blanks gives an empty string.
  size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return std::string();
  size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool IsAbsolute(const std::string& p) {
  // A drive letter ("C:...") or a leading slash or backslash counts as absolute; anything else
  // gets baseDir prepended as is, so "C:\Bridge\" with "tokens.txt" gives "C:\Bridge\tokens.txt".
  return (p.size() >= 2 && p[1] == ':') || (!p.empty() && (p[0] == '\\' || p[0] == '/'));
}

std::optional<bool> YesNo(const std::string& v) {
  // Case-insensitive: "Yes" gives true, "maybe" gives nullopt, which the caller turns into an
  // error.
  std::string l = Lower(v);
  if (l == "yes" || l == "true" || l == "1" || l == "on") return true;
  if (l == "no" || l == "false" || l == "0" || l == "off") return false;
  return std::nullopt;
}

}  // namespace

std::optional<BridgeConfig> ParseConfig(const std::string& text, const std::string& fileName,
                                        const std::string& baseDir, std::string& error) {
  BridgeConfig c;
  c.tokenFile = kDefaultTokenFile;
  c.logFile = kDefaultLogFile;
  // Path keys are read into locals so an emptied value can be detected and relative paths resolved
  // after the loop.
  std::string tokenFile = c.tokenFile, logFile = c.logFile;
  // Kept as text until the end; empty means not given, so the config's defaults stay.
  std::string allowNetwork, reportFolder;
  // Every key the file may hold, by "section.key" in lower case.
  std::map<std::string, std::string*> keys = {
      {"objects.terminal", &c.terminal},
      {"objects.xmlsession", &c.xmlSession},
      {"objects.settings", &c.settings},
      {"objects.settingsfolderproperty", &c.settingsFolderProperty},
      {"members.makeentry", &c.members.makeEntry},
      {"members.more", &c.members.more},
      {"members.getmore", &c.members.getMore},
      {"members.numresponselines", &c.members.numResponseLines},
      {"members.responseline", &c.members.responseLine},
      {"members.executexmlquery", &c.members.executeXmlQuery},
      {"server.listen", &c.listen},
      {"server.tokenfile", &tokenFile},
      {"server.logfile", &logFile},
      {"server.allownetwork", &allowNetwork},
      {"server.reportsettingsfolder", &reportFolder},
  };
  std::istringstream in(text);
  std::string section;
  int lineNo = 0;
  for (std::string line; std::getline(in, line);) {
    ++lineNo;
    if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line = line.substr(3);  // a UTF-8 mark from Notepad
    std::string t = Trim(line);
    std::string where = fileName + ":" + std::to_string(lineNo) + ": ";
    if (t.empty() || t[0] == ';' || t[0] == '#') continue;
    if (t[0] == '[') {
      if (t.back() != ']') {
        error = where + "a section line is written [NAME]";
        return std::nullopt;
      }
      // Section and key names are case-insensitive: "[Server]" is "server".
      section = Lower(Trim(t.substr(1, t.size() - 2)));
      if (section != "objects" && section != "members" && section != "server") {
        error = where + "unknown section [" + t.substr(1, t.size() - 2) + "] (known: objects, members, server)";
        return std::nullopt;
      }
      continue;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
      error = where + "expected KEY = VALUE";
      return std::nullopt;
    }
    // Only the first '=' splits, so "A = b=c" gives key "A" and value "b=c"; other keys may be
    // empty.
    std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1));
    if (section.empty()) {
      error = where + key + " stands before any section";
      return std::nullopt;
    }
    // A key given twice keeps its last value.
    auto it = keys.find(section + "." + Lower(key));
    if (it == keys.end()) {
      error = where + "unknown key " + key + " in [" + section + "]";
      return std::nullopt;
    }
    if (section == "members" && value.empty()) {
      error = where + "the member name " + key + " is empty";
      return std::nullopt;
    }
    *it->second = value;
  }
  struct Required {
    // A reference, so the check sees the values the loop wrote.
    const std::string& value;
    const char* what;
  };
  for (const Required& r :
       {Required{c.terminal, "Terminal (the terminal object's class identifier)"},
        Required{c.xmlSession, "XmlSession (the XML request object's class identifier)"},
        Required{c.settings, "Settings (the settings object's class identifier)"},
        Required{c.settingsFolderProperty, "SettingsFolderProperty (the settings object's folder property)"}}) {
    if (r.value.empty()) {
      error = fileName + ": [objects] " + r.what + " is not set; the host software's documentation names it";
      return std::nullopt;
    }
  }
  // An empty or missing Listen falls back to the local default address.
  if (c.listen.empty()) c.listen = "127.0.0.1:8471";
  if (!allowNetwork.empty()) {
    auto v = YesNo(allowNetwork);
    if (!v) {
      error = fileName + ": [server] AllowNetwork must be yes or no";
      return std::nullopt;
    }
    c.allowNetwork = *v;
  }
  if (!reportFolder.empty()) {
    auto v = YesNo(reportFolder);
    if (!v) {
      error = fileName + ": [server] ReportSettingsFolder must be yes or no";
      return std::nullopt;
    }
    c.reportSettingsFolder = *v;
  }
  if (tokenFile.empty()) {
    error = fileName + ": [server] TokenFile is empty; every request needs a token";
    return std::nullopt;
  }
  c.tokenFile = IsAbsolute(tokenFile) ? tokenFile : baseDir + tokenFile;
  // An empty LogFile stays empty rather than being joined to baseDir.
  c.logFile = logFile.empty() ? std::string() : IsAbsolute(logFile) ? logFile : baseDir + logFile;
  return c;
}

}  // namespace kf::bridge
