// Connection settings: the one key read from dat32com.ini, and the entry separator.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"

namespace kf {

// The value of key in [section] of the file, or "" when not found. A missing file is
// created empty; its permissions are left alone. UTF-16 with a byte order mark is read too; a
// file that is no text (binary content) gives "", and *unreadable says why (naming the file).
std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         std::string* unreadable = nullptr);

// The value of key in [section] of a settings text, found by the rules of ReadIniValue (section
// and key without case, the first matching line wins, a line holding "[" ends the section);
// nullopt when the key is not there (an empty value is "").
std::optional<std::string> FindIniValue(std::string_view text, const std::string& section, const std::string& key);

// The settings text with key=value in [section]: the line ReadIniValue would find is replaced
// (its key as written, the rest of the file untouched, comments and other sections kept);
// without one, the key is added at the end of the section's first block, or a new section at
// the end of the text. Lines added end as the text's lines do (CR LF or LF). value holds no
// line break.
std::string SetIniValue(const std::string& text, const std::string& section, const std::string& key,
                        const std::string& value);

// "+" when DefaultConnection/UsesSpecialCharacters is "0", otherwise "|". Read afresh each call.
// When dat32com.ini cannot be read as text, *unreadable says so (for the window's log).
std::string SeparatorCharacter(HostFactory& host, std::string* unreadable = nullptr);

}  // namespace kf
