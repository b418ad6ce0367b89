#include "host/settings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/codepage.h"
#include "common/errors.h"
#include "common/text.h"

namespace kf {

namespace {

// The file's text as single-byte characters: UTF-16 with its byte order mark converted (what
// the code page lacks becomes "?"), a UTF-8 mark dropped. Text with NUL bytes and no UTF-16
// mark is not a settings file: false with the reason.
bool IniText(std::string bytes, std::string& text, std::string& reason) {
  const bool le = bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool be = bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if (le || be) {
    if (bytes.size() % 2 != 0) {
      reason = "it is UTF-16 with an odd number of bytes";
      return false;
    }
    std::string utf8;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      unsigned u = le ? static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8
                      : static_cast<unsigned char>(bytes[i]) << 8 | static_cast<unsigned char>(bytes[i + 1]);
      if (u == 0) {
        reason = "it holds binary content";
        return false;
      }
      // Surrogate pairs stand for characters beyond any code page: one "?" each.
      if (u >= 0xD800 && u <= 0xDFFF) {
        if (u <= 0xDBFF) utf8 += '?';
        continue;
      }
      if (u < 0x80) {
        utf8 += static_cast<char>(u);
      } else if (u < 0x800) {
        utf8 += static_cast<char>(0xC0 | (u >> 6));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      } else {
        utf8 += static_cast<char>(0xE0 | (u >> 12));
        utf8 += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (u & 0x3F));
      }
    }
    text = Utf8ToCp1252(utf8);
    return true;
  }
  if (bytes.find('\0') != std::string::npos) {
    reason = "it holds binary content";
    return false;
  }
  if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  text = std::move(bytes);
  return true;
}

}  // namespace

std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key,
                         std::string* unreadable) {
  auto fail = [&path](int e) {
    std::error_code ec;
    const std::string reason = std::filesystem::is_directory(path, ec) ? "it is a folder, not a file"
                               : e != 0                                ? std::strerror(e)
                                                                       : "it cannot be opened";
    throw RuntimeError(err::kFile, "Path/File access error: " + path + ": " + reason);
  };
  {
    // Opening for binary access creates the file when it is missing, as the host library expects.
    errno = 0;
    std::ofstream create(path, std::ios::binary | std::ios::app);
    if (!create) fail(errno);
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(errno);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::string text, reason;
  if (!IniText(bytes.str(), text, reason)) {
    if (unreadable) *unreadable = path + " cannot be read as a settings file: " + reason;
    return {};
  }
  const std::string wantedSection = "[" + LCase(section) + "]";
  const std::string wantedKey = LCase(key) + "=";
  bool inSection = false;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = LCase(Trim(line));
    if (Contains(t, "[")) inSection = false;
    if (t == wantedSection) inSection = true;
    if (Contains(t, "[") || !inSection) continue;
    if (StartsWith(t, wantedKey)) return Trim(Mid(Trim(line), static_cast<long>(wantedKey.size()) + 1));
  }
  return {};
}

std::string SeparatorCharacter(HostFactory& host, std::string* unreadable) {
  auto info = host.CreateSettingsInfo();
  std::string value =
      ReadIniValue(info->Folder() + "dat32com.ini", "DefaultConnection", "UsesSpecialCharacters", unreadable);
  if (unreadable && !unreadable->empty()) *unreadable += "; the entry separator is |";
  return value == "0" ? "+" : "|";
}

}  // namespace kf
