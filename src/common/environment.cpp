/*
 * Builds the environment of a real run: a clock that reads the local time at each call, and the
 * current folder as both working and log folder. JoinPath puts one separator between a folder and
 * a name.
 */
#include "common/environment.h"

#include <ctime>
#include <filesystem>

#include "common/platform.h"

namespace kf {

Environment Environment::System() {
  Environment e;
  e.now = [] {
    std::tm tm = LocalTime(std::time(nullptr));
    return DateTime{Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec};
  };
  std::error_code ec;
  // When the current folder cannot be read, ec is set and both folders stay empty.
  e.workingDirectory = std::filesystem::current_path(ec).string();
  e.logFolder = e.workingDirectory;
  return e;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
#ifdef _WIN32
  if (folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
#else
  return folder + "/" + name;
#endif
}

}  // namespace kf
