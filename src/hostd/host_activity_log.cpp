#include "hostd/host_activity_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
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

// A journal's file name: relative, below the folder, nothing but plain names.
bool PlainRelative(const std::string& file) {
  if (file.empty() || file.front() == '/' || file.find('\0') != std::string::npos) return false;
  for (const auto& part : fs::path(file))
    if (part == ".." || part == ".") return false;
  return true;
}

}  // namespace

struct ActivityLog::Item {
  Item(const std::string& f, const std::string& l) : file(f), line(l) {}
  const std::string& file;
  const std::string& line;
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

// The journal holds records "AT LENGTH FILE\n" followed by LENGTH bytes: a line appended to
// FILE at offset AT. Each file's lines are written again from its first record's offset; a
// torn record at the end was never confirmed and is left out.
bool ActivityLog::Recover(std::string& error) {
  std::string journalPath = PathOf(JournalName()), text, reason;
  std::error_code ec;
  if (fs::exists(journalPath, ec) && !TryReadFileText(journalPath, text, reason)) {
    error = "cannot read " + journalPath + ": " + reason;
    return false;
  }
  std::map<std::string, std::pair<uint64_t, std::string>> lines;  // file: first offset, its lines
  std::vector<std::string> order;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) break;
    std::string head = text.substr(pos, end - pos);
    size_t a = head.find(' '), b = a == std::string::npos ? a : head.find(' ', a + 1);
    if (b == std::string::npos) break;
    uint64_t at = 0, length = 0;
    try {
      at = std::stoull(head.substr(0, a));
      length = std::stoull(head.substr(a + 1, b - a - 1));
    } catch (const std::exception&) {
      break;
    }
    std::string file = head.substr(b + 1);
    if (!PlainRelative(file) || length > text.size() - end - 1) break;
    auto [it, added] = lines.try_emplace(file, at, std::string());
    if (added) order.push_back(file);
    it->second.second.append(text, end + 1, length);
    pos = end + 1 + length;
  }
  for (const std::string& file : order) {
    auto& [at, data] = lines[file];
    fs::path path = PathOf(file);
    fs::create_directories(path.parent_path(), ec);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
      off_t size = ::lseek(fd, 0, SEEK_END);
      ok = size >= 0;
      if (ok && static_cast<uint64_t>(size) > at) ok = ::ftruncate(fd, static_cast<off_t>(at)) == 0;
      if (ok) ok = ::lseek(fd, 0, SEEK_END) >= 0 && WriteAll(fd, data, reason);
      if (ok && ::fdatasync(fd) != 0) ok = false;
    }
    if (!ok && reason.empty()) reason = ErrnoText();
    if (fd >= 0) ::close(fd);
    if (!ok || !SyncFolder(path.parent_path())) {
      error = "cannot put back the activity kept in " + journalPath + " into " + path.string() + ": " +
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
  Item item(file, line);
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

// Appends the batch's lines to their files, then their records to the journal, and flushes
// the journal once for all. A line that cannot be kept is cut off again, so the next starts clean.
void ActivityLog::WriteBatch(std::deque<Item*>& batch) {
  std::string reason;
  if (!journalClean_ && !Checkpoint(reason)) {
    for (Item* item : batch) item->reason = reason;
    return;
  }
  struct Written {
    Item* item;
    File* file;
    off_t at;
  };
  std::vector<Written> written;
  std::string records;
  for (Item* item : batch) {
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
    records += std::to_string(at) + ' ' + std::to_string(item->line.size()) + ' ' + item->file + '\n' + item->line;
    written.push_back({item, f, at});
  }
  if (written.empty()) return;
  bool kept = WriteAll(journal_, records, reason);
  if (kept && ::fdatasync(journal_) != 0) {
    reason = ErrnoText();
    kept = false;
  }
  if (!kept) {
    // Not confirmed: the lines come off their files again, and the journal is cut back (a
    // journal that cannot be cut back is emptied by a checkpoint before the next batch).
    for (auto w = written.rbegin(); w != written.rend(); ++w) {
      (void)::ftruncate(w->file->fd, w->at);
      w->item->reason = reason;
    }
    journalClean_ = ::ftruncate(journal_, static_cast<off_t>(journalSize_)) == 0;
    return;
  }
  journalSize_ += records.size();
  for (Written& w : written) {
    w.file->dirty = true;
    w.item->ok = true;
  }
  if (journalSize_ >= journalLimit_) Checkpoint(reason);  // when it fails, the journal is simply kept
}

// Flushes every file with lines in the journal (and the folders of new ones), then empties it.
bool ActivityLog::Checkpoint(std::string& reason) {
  std::set<fs::path> folders;
  for (auto& [name, f] : files_) {
    if (f.dirty && ::fdatasync(f.fd) != 0) {
      reason = ErrnoText();
      return false;
    }
    if (f.fresh) folders.insert(fs::path(PathOf(name)).parent_path());
  }
  for (const fs::path& dir : folders)
    if (!SyncFolder(dir)) {
      reason = ErrnoText();
      return false;
    }
  if (!folders.empty()) SyncFolder(folder_);  // a trainee's new folder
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
  if (it != files_.end()) {
    // Its lines leave the journal first, or a crash would bring them back.
    if ((it->second.dirty || !journalClean_) && journal_ >= 0 && !Checkpoint(reason)) return false;
    ::close(it->second.fd);
    files_.erase(it);
  }
  fs::path path = PathOf(file);
  std::error_code ec;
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
