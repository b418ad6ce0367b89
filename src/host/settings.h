// Connection settings: the one key read from dat32com.ini, and the entry separator.
#pragma once
#include <string>

#include "host/host.h"

namespace kf {

// The value of key in [section] of the file, or "" when not found. A missing file is
// created empty; its permissions are left alone. UTF-16 with a byte order mark is read too; a
// file that is no text (binary content) gives "", and *unreadable says why (naming the file).
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         std::string* unreadable = nullptr);

// "+" when DefaultConnection/UsesSpecialCharacters is "0", otherwise "|". Read afresh each call.
// When dat32com.ini cannot be read as text, *unreadable says so (for the window's log).
std::string SeparatorCharacter(HostFactory& host, std::string* unreadable = nullptr);

}  // namespace kf
