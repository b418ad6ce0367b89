#include "host/settings.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "common/text.h"

namespace kf {

std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key) {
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
  const std::string wantedSection = "[" + LCase(section) + "]";
  const std::string wantedKey = LCase(key) + "=";
  bool inSection = false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string t = LCase(Trim(line));
    if (Contains(t, "[")) inSection = false;
    if (t == wantedSection) inSection = true;
    if (Contains(t, "[") || !inSection) continue;
    if (StartsWith(t, wantedKey)) return Trim(Mid(Trim(line), static_cast<long>(wantedKey.size()) + 1));
  }
  return {};
}

std::string SeparatorCharacter(HostFactory& host) {
  auto info = host.CreateSettingsInfo();
  std::string value = ReadIniValue(info->Folder() + "dat32com.ini", "DefaultConnection", "UsesSpecialCharacters");
  return value == "0" ? "+" : "|";
}

}  // namespace kf
