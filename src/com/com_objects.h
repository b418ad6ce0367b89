// Which of the host software's automation objects to drive, and by which member names: the
// [objects] and [members] sections of kelmfare.ini (and of kelmfare-bridge.ini). Plain C++,
// so that it is read and tested on any system.
#pragma once
#include <string>

namespace kf::com {

// The member names called on the objects; a host whose objects name them otherwise says so
// in the [members] section.
struct MemberNames {
  std::string makeEntry = "MakeEntry";
  std::string more = "more";
  std::string getMore = "GetMore";
  std::string numResponseLines = "NumResponseLines";
  std::string responseLine = "ResponseLine";
  std::string executeXmlQuery = "ExecuteXMLQuery";
};

// Class identifiers (ProgIDs, or CLSIDs written {...}); there are no defaults.
struct ComObjects {
  std::string terminal, xmlSession, settings;
  std::string settingsFolderProperty;  // the settings object's string property
  MemberNames members;
};

// The [bridge] section: when kelmfare drives the objects through kelmfare-bridge.exe, a
// program of its own, instead of in its own process.
struct BridgeUse {
  bool always = false;  // Use = always (else auto: only for objects of the other bitness)
  std::string program;  // Program = the bridge to start; empty: kelmfare-bridge.exe beside kelmfare
};
// The [bridge] section of the ini file; error set when Use is neither auto nor always.
BridgeUse ReadBridgeUse(const std::string& iniFile, std::string& error);

// The objects named in the ini file (its [objects] and [members] sections, "Key = Value" or
// "Key=Value"; a missing file names none).
ComObjects ReadComObjects(const std::string& iniFile);

// True when the file names the terminal object: on Windows the program then drives the
// host's objects unless another host is chosen.
bool NamesComObjects(const std::string& iniFile);

// "" when every object and the folder property are named, else what is missing and where to
// set it, e.g. "Terminal (the terminal object's class identifier) is not set in [objects] of FILE".
std::string MissingComObjects(const ComObjects& objects, const std::string& iniFile);

}  // namespace kf::com
