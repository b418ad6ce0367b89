/*
 * Reads the [objects], [members] and [bridge] settings from an ini file and reports which required
 * object settings are absent. Value scans the file anew for each key. A key with an empty value,
 * an absent key and a missing file all read as empty. Because of that, member names keep their
 * built-in defaults, and empty object identifiers are left for MissingComObjects to list.
 */
#include "com/com_objects.h"

#include <fstream>
#include <utility>
#include <vector>

#include "common/text.h"

namespace kf::com {

namespace {

// A value of the ini file: sections and keys in any letter case, as ReadIniValue reads them,
// and blanks allowed around "=" as in the bridge's own file. A missing file names nothing
// (and is not made).
std::string Value(const std::string& iniFile, const char* section, const char* key) {
  std::ifstream in(iniFile, std::ios::binary);
  if (!in) return {};
  // Section and key names are compared in lower case, so "[OBJECTS]" with "terminal = X" matches
  // section "objects" and key "Terminal".
  const std::string wantedSection = "[" + LCase(section) + "]", wantedKey = LCase(key);
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    // Strips a CR left by CRLF line ends, since the file is read in binary mode.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = Trim(line);
    if (!t.empty() && t[0] == '[') {
      // Any section header switches the state, so keys are only found between the wanted header
      // and the next one.
      inSection = LCase(t) == wantedSection;
      continue;
    }
    size_t eq = t.find('=');
    // An empty line stops at the missing "=" before t[0] is read; lines starting with ";" are
    // comments.
    if (!inSection || eq == std::string::npos || t[0] == ';') continue;
    // The first matching key wins, and its value is trimmed: "  Terminal =  Host.Term " yields
    // "Host.Term".
    if (LCase(Trim(t.substr(0, eq))) == wantedKey) return Trim(t.substr(eq + 1));
  }
  return {};
}

}  // namespace

ComObjects ReadComObjects(const std::string& iniFile) {
  ComObjects o;
  o.terminal = Value(iniFile, "objects", "Terminal");
  o.xmlSession = Value(iniFile, "objects", "XmlSession");
  o.settings = Value(iniFile, "objects", "Settings");
  o.settingsFolderProperty = Value(iniFile, "objects", "SettingsFolderProperty");
  std::pair<const char*, std::string*> members[] = {
      {"MakeEntry", &o.members.makeEntry},       {"more", &o.members.more},
      {"GetMore", &o.members.getMore},           {"NumResponseLines", &o.members.numResponseLines},
      {"ResponseLine", &o.members.responseLine}, {"ExecuteXMLQuery", &o.members.executeXmlQuery}};
  for (auto& [key, field] : members) {
    std::string v = Value(iniFile, "members", key);
    // An empty value keeps the default member name.
    if (!v.empty()) *field = v;
  }
  return o;
}

BridgeUse ReadBridgeUse(const std::string& iniFile, std::string& error) {
  BridgeUse b;
  // Empty and "auto" both leave always false; for example "never" sets the error. Program is read
  // either way.
  std::string use = LCase(Value(iniFile, "bridge", "Use"));
  if (use == "always")
    b.always = true;
  else if (!use.empty() && use != "auto")
    error = "Use in [bridge] of " + iniFile + " must be auto or always, not " + use;
  b.program = Value(iniFile, "bridge", "Program");
  return b;
}

// Only the Terminal key decides; the other objects may still be missing.
bool NamesComObjects(const std::string& iniFile) { return !Value(iniFile, "objects", "Terminal").empty(); }

std::string MissingComObjects(const ComObjects& o, const std::string& iniFile) {
  std::vector<std::pair<const std::string*, const char*>> keys = {
      {&o.terminal, "Terminal (the terminal object's class identifier)"},
      {&o.xmlSession, "XmlSession (the structured-request object's class identifier)"},
      {&o.settings, "Settings (the settings object's class identifier)"},
      {&o.settingsFolderProperty, "SettingsFolderProperty (the settings object's folder property)"}};
  std::string missing;
  for (const auto& [value, what] : keys) {
    if (!value->empty()) continue;
    // Descriptions are joined with ", ", and this separator decides "is" or "are" below.
    missing += missing.empty() ? std::string(what) : std::string(", ") + what;
  }
  if (missing.empty()) return {};
  // For example, with Terminal and Settings both empty: "Terminal (...), Settings (...) are not
  // set in [objects] of FILE".
  return missing + (missing.find(", ") == std::string::npos ? " is" : " are") + " not set in [objects] of " + iniFile;
}

}  // namespace kf::com
