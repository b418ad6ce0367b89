/*
 * Puts the Linux and Windows differences behind one set of calls. Each function has a Windows
 * branch that uses the Win32 and shell APIs and a POSIX branch that uses the C library and
 * environment variables. On Windows the user's folders come from the system's known folders,
 * falling back to environment variables and then to the temporary folder; elsewhere they come from
 * the XDG variables and HOME. Wide Windows paths are converted to UTF-8, so callers get the same
 * kind of string on both systems.
 */
#include "common/platform.h"

#include <cstdlib>
#include <filesystem>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <shlobj.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace kf {

namespace {

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // An unset variable and an empty one both count as missing, so an empty XDG_CONFIG_HOME falls
  // back to the path under HOME.
  return v && *v ? std::string(v) : fallback;
}

#ifdef _WIN32
std::string Utf8(const wchar_t* s) {
  if (!s || !*s) return {};
  // The first call only measures the size. With -1 as the length, the count includes the
  // terminating null, which is why the string holds n - 1 characters and n is passed to the second
  // call.
  int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n - 1 : 0), '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

std::string KnownFolder(REFKNOWNFOLDERID id, const char* envName) {
  wchar_t* path = nullptr;
  std::string folder;
  if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_CREATE, nullptr, &path))) folder = Utf8(path);
  // CoTaskMemFree runs whether or not the lookup succeeded, and it accepts a null pointer.
  CoTaskMemFree(path);
  if (folder.empty()) folder = EnvOr(envName, "");
  if (folder.empty()) {
    std::error_code ec;
    folder = std::filesystem::temp_directory_path(ec).string();
  }
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder;
}
#endif

}  // namespace

std::tm LocalTime(std::time_t t) {
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &t);
#else
  localtime_r(&t, &tm);
#endif
  return tm;
}

std::string ProgramFile() {
#ifdef _WIN32
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    // When n equals the buffer size the path was cut short, so the buffer doubles and the call
    // repeats.
    if (n < path.size()) {
      path.resize(n);
      return Utf8(path.c_str());
    }
    path.resize(path.size() * 2);
  }
#else
  std::error_code ec;
  // On Linux, /proc/self/exe is a link to the running program; without /proc the result is empty.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
#endif
}

std::string UserConfigBase() {
#ifdef _WIN32
  return KnownFolder(FOLDERID_RoamingAppData, "APPDATA");
#else
  // XDG_CONFIG_HOME is used only when it is set and non-empty. Otherwise the result is HOME plus
  // /.config, or /tmp/.config when HOME is missing too.
  return EnvOr("XDG_CONFIG_HOME", EnvOr("HOME", "/tmp") + "/.config");
#endif
}

std::string UserDataBase() {
#ifdef _WIN32
  return KnownFolder(FOLDERID_LocalAppData, "LOCALAPPDATA");
#else
  return EnvOr("XDG_DATA_HOME", EnvOr("HOME", "/tmp") + "/.local/share");
#endif
}

std::string MakeTempFolder(const std::string& prefix) {
#ifdef _WIN32
  std::error_code ec;
  std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (ec) return {};
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = prefix;
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int i = 0; i < 8; ++i) name.push_back(kChars[rd() % (sizeof kChars - 1)]);
    std::filesystem::path dir = base / name;
    // create_directory is false when the folder was there already: try another name.
    if (std::filesystem::create_directory(dir, ec)) return dir.string() + "\\";
    // Any other error ends the search at once. Only a name clash leads to another try, for up to
    // 100 names.
    if (ec) return {};
  }
  return {};
#else
  std::string tmpl = "/tmp/" + prefix + "XXXXXX";
  // mkdtemp replaces the six X's in place and creates the folder under that unique name; it
  // returns null when it cannot.
  const char* dir = mkdtemp(tmpl.data());
  return dir ? std::string(dir) + "/" : std::string();
#endif
}

void PrepareStandardStreams() {
#ifdef _WIN32
  // Started from a console with nothing redirected: write to that console.
  auto none = [](DWORD which) {
    HANDLE h = GetStdHandle(which);
    return h == nullptr || h == INVALID_HANDLE_VALUE;
  };
  // The console is attached only when neither output has a handle, so output that is redirected to
  // a file or pipe is left alone.
  if (none(STD_OUTPUT_HANDLE) && none(STD_ERROR_HANDLE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
  }
  // Binary mode stops the C runtime from turning \n into \r\n on standard output.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
}

bool FlushToDisk(std::FILE* f) {
  if (std::fflush(f) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(f)) == 0;
#else
  return ::fsync(::fileno(f)) == 0;
#endif
}

}  // namespace kf
