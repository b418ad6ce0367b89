// The few POSIX calls the tests use, for the Windows build of the tests (run under Wine):
// force-included there by tests/CMakeLists.txt, so the tests read the same on both systems.
#pragma once
#ifdef _WIN32
#include <direct.h>
#include <stdlib.h>

#include <random>
#include <string>

inline int setenv(const char* name, const char* value, int) { return _putenv_s(name, value); }
inline int setenv(const char* name, const wchar_t* value, int) {  // a std::filesystem::path's c_str()
  std::string n(name);
  return _wputenv_s(std::wstring(n.begin(), n.end()).c_str(), value);
}
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
// A folder cannot be made read-only for its owner on Windows: the tests that need one skip,
// as they do for root.
inline int geteuid() { return 0; }
// A new folder named by the template with its trailing XXXXXX replaced.
inline char* mkdtemp(char* pattern) {
  std::string p(pattern);
  if (p.size() < 6 || p.compare(p.size() - 6, 6, "XXXXXX") != 0) return nullptr;
  std::random_device rd;
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (size_t i = p.size() - 6; i < p.size(); ++i) p[i] = kChars[rd() % (sizeof kChars - 1)];
    if (_mkdir(p.c_str()) == 0) {
      p.copy(pattern, p.size());
      return pattern;
    }
  }
  return nullptr;
}
#endif
