// kelmfare-bridge.ini: which automation objects to drive and how to serve them. Plain C++,
// so the reader is tested on any system.
#pragma once
#include <optional>
#include <string>

#include "com/com_objects.h"

namespace kf::bridge {

using com::MemberNames;

// The objects to drive ([objects], [members]) and how to serve them ([server]).
struct BridgeConfig : com::ComObjects {
  std::string listen = "127.0.0.1:8471";
  std::string tokenFile;             // absolute, or relative to the ini file's folder
  std::string logFile;               // empty: no log
  bool allowNetwork = false;         // listen beyond loopback (plain HTTP: only behind a TLS proxy)
  bool reportSettingsFolder = true;  // false: clients use their own settings folder
};

inline constexpr const char* kDefaultTokenFile = "kelmfare-bridge.tokens";
inline constexpr const char* kDefaultLogFile = "kelmfare-bridge.log";

// Reads the ini text; relative paths are taken from baseDir (which ends in a separator).
// Empty result and error set (naming the file, and the line where there is one) when a
// line, key or value is unusable or a required key is missing.
std::optional<BridgeConfig> ParseConfig(const std::string& text, const std::string& fileName,
                                        const std::string& baseDir, std::string& error);

}  // namespace kf::bridge
