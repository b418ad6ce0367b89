// Connection settings: the one key read from dat32com.ini, and the entry separator.
#pragma once
#include <string>

#include "host/host.h"

namespace kf {

// The value of key in [section] of the file, or "" when not found. A missing file is
// created empty; its permissions are left alone.
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key);

// "+" when DefaultConnection/UsesSpecialCharacters is "0", otherwise "|". Read afresh each call.
std::string SeparatorCharacter(HostFactory& host);

}  // namespace kf
