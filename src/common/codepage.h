// Windows-1252 <-> UTF-8, used at the edges (XML text, files, Qt, transcripts).
#pragma once
#include <string>
#include <string_view>

namespace kf {
std::string Cp1252ToUtf8(std::string_view s);
// Characters without a Windows-1252 form become "?".
std::string Utf8ToCp1252(std::string_view s);
}  // namespace kf
