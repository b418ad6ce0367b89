/*
 * Writes a file by putting the whole content into a temporary file beside the target and then
 * renaming it over the target, so the target holds either its old content or its new content.
 * WriteFileAtomic and AppendFileAtomic raise a file error on failure. WriteFileDurably also forces
 * the data to the disk, and outside Windows the folder too, and reports failure through its reason
 * argument. The read functions take the whole file as bytes. AppendFileAtomic reads the old
 * content first and then rewrites the file through WriteFileAtomic.
 */
#include "common/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "common/errors.h"

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kf {

namespace fs = std::filesystem;

std::string FileErrorText(const std::string& what, const std::string& path, const std::string& reason) {
  return "Cannot " + what + " " + path + ": " + reason;
}

namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path, const std::string& reason) {
  throw RuntimeError(err::kFile, FileErrorText(what, path, reason));
}

// errno is 0 when a short write gave no system reason, so a fixed text is used instead.
std::string Reason(int e) { return e != 0 ? std::strerror(e) : "write failed"; }

// A name beside the target that no other writer uses.
fs::path TempPathFor(const fs::path& target) {
  // The generator is seeded once per process, and the random hex suffix makes a clash between two
  // writers of the same target unlikely.
  static std::mt19937_64 gen{std::random_device{}()};
  std::ostringstream name;
  name << "." << target.filename().string() << ".tmp" << std::hex << gen();
  return target.parent_path() / name.str();
}

}  // namespace

void WriteFileAtomic(const std::string& path, const std::string& content) {
  const fs::path target(path);
  std::error_code ec;
  if (fs::is_directory(target, ec)) Fail("write", path, "it is a folder");
  const fs::path temp = TempPathFor(target);
  // errno is cleared first, so a failed fopen that sets no code is reported as "write failed"
  // rather than with an old code.
  errno = 0;
  std::FILE* f = std::fopen(temp.string().c_str(), "wb");
  if (!f) Fail("write", path, Reason(errno));
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
  // Only the first failure's errno is kept. The flush and close below still run to release the
  // file, but they set e only while ok is still true.
  int e = ok ? 0 : errno;
  if (std::fflush(f) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (std::fclose(f) != 0 && ok) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    fs::remove(temp, ec);
    Fail("write", path, Reason(e));
  }
  // The target changes only here, in one rename. If the rename fails, the temporary file is
  // removed and the target is untouched.
  fs::rename(temp, target, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    Fail("write", path, ec.message());
  }
}

bool WriteFileDurably(const std::string& path, const std::string& content, std::string& reason) {
  const fs::path target(path);
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    reason = "it is a folder";
    return false;
  }
  fs::path temp = target;
  // The name is fixed rather than random, so a leftover from an interrupted run is truncated and
  // reused by the next write.
  temp += ".tmp";
  auto failed = [&](int e) {
    reason = Reason(e);
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  };
  errno = 0;
  std::FILE* f = std::fopen(temp.string().c_str(), "wb");
  if (!f) return failed(errno);
  bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size() && std::fflush(f) == 0;
  int e = ok ? 0 : errno;
#ifdef _WIN32
  // _commit and fsync ask the system to put the data on the disk before the rename makes it the
  // target.
  if (ok && _commit(_fileno(f)) != 0) ok = false, e = errno;
#else
  if (ok && ::fsync(fileno(f)) != 0) ok = false, e = errno;
#endif
  if (std::fclose(f) != 0 && ok) ok = false, e = errno;
  if (!ok) return failed(e);
  fs::rename(temp, target, ec);
  if (ec) {
    reason = ec.message();
    std::error_code ignored;
    fs::remove(temp, ignored);
    return false;
  }
#ifndef _WIN32
  // The rename itself is kept only once the folder is on the disk too.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  // (A file system that cannot flush a folder says EINVAL; its renames are as safe as it makes them.)
  int dir = ::open(folder.string().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // If the folder cannot be opened, or its flush fails with anything other than EINVAL, the result
  // is false even though the new content is already in place.
  if (dir < 0 || (::fsync(dir) != 0 && errno != EINVAL)) {
    reason = Reason(errno);
    if (dir >= 0) ::close(dir);
    return false;
  }
  ::close(dir);
#endif
  return true;
}

bool TryReadFileText(const std::string& path, std::string& out, std::string& reason) {
  std::error_code ec;
  // A folder is refused up front with its own reason, rather than with whatever opening or reading
  // it would give.
  if (fs::is_directory(path, ec)) {
    reason = "it is a folder, not a file";
    return false;
  }
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    reason = errno != 0 ? std::strerror(errno) : "it cannot be opened";
    return false;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  // in.bad() marks a read error. An empty file inserts nothing, which sets failbit on ss rather
  // than on in, so an empty file still succeeds.
  if (in.bad()) {
    reason = errno != 0 ? std::strerror(errno) : "read failed";
    return false;
  }
  out = ss.str();
  return true;
}

std::string ReadFileText(const std::string& path) {
  std::string text, reason;
  if (!TryReadFileText(path, text, reason)) Fail("read", path, reason);
  return text;
}

void AppendFileAtomic(const std::string& path, const std::string& content) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) Fail("write", path, "it is a folder");
  std::string old;
  // A missing file starts from empty content, so the append creates it.
  if (fs::exists(path, ec)) {
    errno = 0;
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail("read", path, Reason(errno));
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) Fail("read", path, Reason(errno));
    old = ss.str();
  }
  // The whole file is rewritten, so an append costs the old size plus the new text, and the old
  // content survives any failure of WriteFileAtomic.
  WriteFileAtomic(path, old + content);
}

}  // namespace kf
