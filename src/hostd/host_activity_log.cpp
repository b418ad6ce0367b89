#include "hostd/host_activity_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <vector>

#include "common/files.h"

namespace kf::hostd {

namespace {

namespace fs = std::filesystem;

std::string ErrnoText() { return std::strerror(errno); }

bool WriteAll(int fd, const std::string& text, std::string& reason) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      reason = std::strerror(n < 0 ? errno : ENOSPC);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SyncFolder(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Writes a file's whole content over the old one, flushed or not. Not safe on its own: only
// while the journal still holds the content, which puts it back after a crash. It needs no
// more room than the new content, which matters on a full disk.
bool Overwrite(const fs::path& path, const std::string& content, bool flush, std::string& reason) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, content, reason);
  if (ok && flush && ::fdatasync(fd) != 0) {
    reason = std::strerror(errno);
    ok = false;
  }
  ::close(fd);
  return ok;
}
bool Rewrite(const fs::path& path, const std::string& content, std::string& reason) {
  return Overwrite(path, content, true, reason);
}
bool WriteUnflushed(const fs::path& path, const std::string& content, std::string& reason) {
  return Overwrite(path, content, false, reason);
}

// Runs the flushes on a few threads at once: the disk takes flushes that come together in one
// go, where one after the other each waits for its own.
bool RunAtOnce(const std::vector<std::function<bool(std::string&)>>& flushes, std::string& reason) {
  std::atomic<size_t> next{0};
  std::mutex failedMutex;
  bool ok = true;
  auto work = [&] {
    std::string why;
    for (size_t i; (i = next++) < flushes.size();)
      if (!flushes[i](why)) {
        std::lock_guard lock(failedMutex);
        if (ok) reason = why;
        ok = false;
      }
  };
  std::vector<std::thread> threads;
  for (size_t t = 1; t < std::min<size_t>(16, flushes.size()); ++t) threads.emplace_back(work);
  work();
  for (auto& t : threads) t.join();
  return ok;
}

// A journal's file name: relative, below the folder, nothing but plain names.
bool PlainRelative(const std::string& file) {
  if (file.empty() || file.front() == '/' || file.find('\0') != std::string::npos) return false;
  for (const auto& part : fs::path(file))
    if (part == ".." || part == ".") return false;
  return true;
}

}  // namespace

struct ActivityLog::Item {
  Item(const std::string& f, const std::string& l, bool r) : file(f), line(l), replace(r) {}
  const std::string& file;
  const std::string& line;  // the line, or the file's whole new content
  bool replace;
  bool done = false, ok = false;
  std::string reason;
  std::condition_variable cv;
};

ActivityLog::ActivityLog(std::string folder, uint64_t journalLimit)
    : folder_(std::move(folder)), journalLimit_(journalLimit) {}

ActivityLog::~ActivityLog() { Close(); }

std::string ActivityLog::PathOf(const std::string& file) const { return (fs::path(folder_) / file).string(); }

bool ActivityLog::Open(std::string& error) {
  std::lock_guard files(filesMutex_);
  if (journal_ >= 0) return true;
  if (!Recover(error)) return false;
  {
    std::lock_guard lock(queueMutex_);
    open_ = true;
    closing_ = false;
  }
  writer_ = std::thread([this] { Run(); });
  return true;
}

// The journal holds records "KIND AT LENGTH FILE\n" followed by LENGTH bytes. KIND A: a line
// appended to FILE at offset AT; R: FILE's whole new content. An appended file's lines are
// written again from its first record's offset, a replaced file gets its last content; a torn
// record at the end was never confirmed and is left out.
bool ActivityLog::Recover(std::string& error) {
  std::string journalPath = PathOf(JournalName()), text, reason;
  std::error_code ec;
  if (fs::exists(journalPath, ec) && !TryReadFileText(journalPath, text, reason)) {
    error = "cannot read " + journalPath + ": " + reason;
    return false;
  }
  struct Pending {
    uint64_t at = 0;
    std::string lines;                   // appended from at
    std::optional<std::string> content;  // replaced: the last content
  };
  std::map<std::string, Pending> pending;
  std::vector<std::string> order;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;
    std::istringstream head(text.substr(pos, end - pos));
    char kind = 0;
    uint64_t at = 0, length = 0;
    std::string file;
    if (!(head >> kind >> at >> length) || head.get() != ' ' || !std::getline(head, file) || !PlainRelative(file) ||
        (kind != 'A' && kind != 'R') || length > text.size() - end - 1)
      break;
    auto [it, added] = pending.try_emplace(file);
    Pending& p = it->second;
    if (added) {
      order.push_back(file);
      p.at = at;
    }
    if (kind == 'A') p.lines.append(text, end + 1, length);
    if (kind == 'R') p.content = text.substr(end + 1, length);
    pos = end + 1 + length;
  }
  for (const std::string& file : order) {
    Pending& p = pending[file];
    fs::path path = PathOf(file);
    fs::create_directories(path.parent_path(), ec);
    bool ok = true;
    if (p.content) {
      ok = Rewrite(path, *p.content, reason);
    } else {
      int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
      ok = fd >= 0;
      if (ok) {
        off_t size = ::lseek(fd, 0, SEEK_END);
        ok = size >= 0;
        if (ok && static_cast<uint64_t>(size) > p.at) ok = ::ftruncate(fd, static_cast<off_t>(p.at)) == 0;
        if (ok) ok = ::lseek(fd, 0, SEEK_END) >= 0 && WriteAll(fd, p.lines, reason);
        if (ok && ::fdatasync(fd) != 0) ok = false;
      }
      if (!ok && reason.empty()) reason = ErrnoText();
      if (fd >= 0) ::close(fd);
    }
    if (!ok || !SyncFolder(path.parent_path())) {
      error = "cannot put back what " + journalPath + " keeps for " + path.string() + ": " +
              (reason.empty() ? ErrnoText() : reason);
      return false;
    }
  }
  fs::create_directories(folder_, ec);
  journal_ = ::open(journalPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (journal_ < 0 || ::ftruncate(journal_, 0) != 0 || ::fdatasync(journal_) != 0 || !SyncFolder(folder_)) {
    error = "cannot open " + journalPath + ": " + ErrnoText();
    if (journal_ >= 0) ::close(journal_);
    journal_ = -1;
    return false;
  }
  journalSize_ = 0;
  journalClean_ = true;
  return true;
}

bool ActivityLog::Append(const std::string& file, const std::string& line, std::string& reason) {
  return Wait(file, line, false, reason);
}

bool ActivityLog::Replace(const std::string& file, const std::string& content, std::string& reason) {
  return Wait(file, content, true, reason);
}

bool ActivityLog::Wait(const std::string& file, const std::string& text, bool replace, std::string& reason) {
  Item item(file, text, replace);
  std::unique_lock lock(queueMutex_);
  if (!open_ || closing_) {
    reason = "the activity log is closed";
    return false;
  }
  queue_.push_back(&item);
  wake_.notify_one();
  item.cv.wait(lock, [&] { return item.done; });
  if (!item.ok) reason = item.reason;
  return item.ok;
}

void ActivityLog::Run() {
  for (;;) {
    std::deque<Item*> batch;
    {
      std::unique_lock lock(queueMutex_);
      wake_.wait(lock, [&] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      batch.swap(queue_);
    }
    {
      std::lock_guard files(filesMutex_);
      WriteBatch(batch);
      // On a full disk the journal's own room is given back (a checkpoint), and what failed is
      // tried once more without it, each file written and flushed on its own: it then needs no
      // more room than the file itself.
      std::string reason;
      bool retry = journalSize_ > 0;
      for (Item* item : batch)
        if (!item->ok && retry && (journalSize_ == 0 || Checkpoint(reason))) WriteDirectly(*item);
    }
    std::lock_guard lock(queueMutex_);
    for (Item* item : batch) {  // each waiter goes on once the lock is given back
      item->done = true;
      item->cv.notify_one();
    }
  }
}

ActivityLog::File* ActivityLog::FileFor(const std::string& file, std::string& reason) {
  auto it = files_.find(file);
  if (it != files_.end()) return &it->second;
  fs::path path = PathOf(file);
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  bool existed = fs::exists(path, ec);
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    reason = ErrnoText();
    return nullptr;
  }
  File& f = files_[file];
  f.fd = fd;
  f.fresh = !existed;
  return &f;
}

// Appends the batch's lines to their files, then puts the lines and the new contents in the
// journal and flushes it once for all. A new content reaches its own file at the next
// checkpoint. What cannot be kept is taken off again, so the next line starts clean.
void ActivityLog::WriteBatch(std::deque<Item*>& batch) {
  std::string reason;
  if (!journalClean_ && !Checkpoint(reason)) {
    for (Item* item : batch) item->reason = reason;
    return;
  }
  struct Written {
    Item* item;
    File* file;  // appended to; none when replaced
    off_t at;
  };
  std::vector<Written> written;
  std::string records;
  for (Item* item : batch) {
    if (item->replace) {
      records += "R 0 " + std::to_string(item->line.size()) + ' ' + item->file + '\n' + item->line;
      written.push_back({item, nullptr, 0});
      continue;
    }
    File* f = FileFor(item->file, item->reason);
    if (!f) continue;
    off_t at = ::lseek(f->fd, 0, SEEK_END);
    if (at < 0) {
      item->reason = ErrnoText();
      continue;
    }
    if (!WriteAll(f->fd, item->line, item->reason)) {
      (void)::ftruncate(f->fd, at);
      continue;
    }
    records +=
        "A " + std::to_string(at) + ' ' + std::to_string(item->line.size()) + ' ' + item->file + '\n' + item->line;
    written.push_back({item, f, at});
  }
  if (written.empty()) return;
  bool kept = WriteAll(journal_, records, reason);
  if (kept && ::fdatasync(journal_) != 0) {
    reason = ErrnoText();
    kept = false;
  }
  if (!kept) {
    // Not confirmed: the lines come off their files again and the journal is cut back (a
    // journal that cannot be cut back is emptied by a checkpoint before the next batch).
    for (auto w = written.rbegin(); w != written.rend(); ++w) {
      if (w->file) (void)::ftruncate(w->file->fd, w->at);
      w->item->reason = reason;
    }
    journalClean_ = ::ftruncate(journal_, static_cast<off_t>(journalSize_)) == 0;
    return;
  }
  journalSize_ += records.size();
  for (Written& w : written) {
    if (w.file) {
      w.file->dirty = true;
    } else {
      contents_[w.item->file] = w.item->line;
      // A file not on the disk yet gets its first content now (flushed at the checkpoint), so
      // that a full disk later finds its room taken already and a checkpoint needs little more.
      if (!onDisk_.count(w.item->file)) {
        std::error_code ec;
        if (!fs::exists(PathOf(w.item->file), ec)) {
          std::string ignored;
          WriteUnflushed(PathOf(w.item->file), w.item->line, ignored);
          newFolders_.insert(fs::path(PathOf(w.item->file)).parent_path().string());
        }
        onDisk_.insert(w.item->file);
      }
    }
    w.item->ok = true;
  }
  if (journalSize_ >= journalLimit_) Checkpoint(reason);  // when it fails, the journal is simply kept
}

void ActivityLog::WriteDirectly(Item& item) {
  item.reason.clear();
  if (item.replace) {
    item.ok = WriteFileDurably(PathOf(item.file), item.line, item.reason);
    return;
  }
  File* f = FileFor(item.file, item.reason);
  if (!f) return;
  off_t at = ::lseek(f->fd, 0, SEEK_END);
  if (at < 0) {
    item.reason = ErrnoText();
    return;
  }
  item.ok = WriteAll(f->fd, item.line, item.reason);
  if (item.ok && ::fdatasync(f->fd) != 0) {
    item.reason = ErrnoText();
    item.ok = false;
  }
  if (!item.ok) (void)::ftruncate(f->fd, at);
  if (item.ok && f->fresh) SyncFolder(fs::path(PathOf(item.file)).parent_path());
}

// Flushes every file with lines in the journal (and the folders of new ones), writes each
// new content to its file, then empties the journal.
bool ActivityLog::Checkpoint(std::string& reason) {
  std::set<fs::path> folders;
  std::vector<std::function<bool(std::string&)>> flushes;
  for (auto& [name, f] : files_) {
    int fd = f.fd;
    if (f.dirty)
      flushes.push_back([fd](std::string& why) {
        if (::fdatasync(fd) == 0) return true;
        why = ErrnoText();
        return false;
      });
    if (f.fresh) folders.insert(fs::path(PathOf(name)).parent_path());
  }
  for (const auto& [name, content] : contents_) {
    fs::path path = PathOf(name);
    flushes.push_back([path, &content = content](std::string& why) { return Rewrite(path, content, why); });
  }
  if (!RunAtOnce(flushes, reason)) return false;
  contents_.clear();
  // The folders of new files, then the state folder (a trainee's new folder).
  folders.insert(newFolders_.begin(), newFolders_.end());
  flushes.clear();
  for (const fs::path& dir : folders)
    flushes.push_back([dir](std::string& why) {
      if (SyncFolder(dir)) return true;
      why = ErrnoText();
      return false;
    });
  if (!RunAtOnce(flushes, reason)) return false;
  if (!folders.empty()) SyncFolder(folder_);
  newFolders_.clear();
  for (auto& [name, f] : files_) f.dirty = f.fresh = false;
  if (journalSize_ > 0 || !journalClean_) {
    if (::ftruncate(journal_, 0) != 0 || ::fdatasync(journal_) != 0) {
      reason = ErrnoText();
      journalClean_ = false;
      return false;
    }
    journalSize_ = 0;
    journalClean_ = true;
  }
  return true;
}

bool ActivityLog::Remove(const std::string& file, std::string& reason) {
  std::lock_guard files(filesMutex_);
  auto it = files_.find(file);
  // Its records leave the journal first, or a crash would bring them back; a new content not
  // yet in the file is dropped.
  bool journaled = (it != files_.end() && it->second.dirty) || contents_.erase(file) || !journalClean_;
  onDisk_.erase(file);
  if (journaled && journal_ >= 0 && !Checkpoint(reason)) return false;
  if (it != files_.end()) {
    ::close(it->second.fd);
    files_.erase(it);
  }
  fs::path path = PathOf(file);
  std::error_code ec;
  fs::remove(PathOf(file) + ".tmp", ec);
  bool removed = fs::remove(path, ec);
  if (ec) {
    reason = ec.message();
    return false;
  }
  if (removed) SyncFolder(path.parent_path());
  return true;
}

void ActivityLog::Close() {
  {
    std::lock_guard lock(queueMutex_);
    closing_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();
  std::lock_guard files(filesMutex_);
  std::string reason;
  if (journal_ >= 0) Checkpoint(reason);  // when it fails, the next Open puts the lines back
  for (auto& [name, f] : files_) ::close(f.fd);
  files_.clear();
  if (journal_ >= 0) ::close(journal_);
  journal_ = -1;
  std::lock_guard lock(queueMutex_);
  open_ = false;
}

}  // namespace kf::hostd
