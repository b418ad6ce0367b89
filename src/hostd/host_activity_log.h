// The trainees' activity files and their bookings' state files, written by one thread for
// every trainee at once. A line or a new content is on the disk before Append or Replace
// returns, yet whatever comes while a flush is under way shares the next one: each batch's
// lines are appended to their files (kept open), and the lines and new contents go to a
// journal in the state folder; only the journal is flushed. The files themselves are flushed
// (a new content written) now and then, at a checkpoint, after which the journal is emptied;
// after a crash, Open writes the journal's lines and contents into their files again, so
// nothing confirmed is lost.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace kf::hostd {

class ActivityLog {
 public:
  static constexpr uint64_t kJournalLimit = 64ull << 20;  // a checkpoint once the journal is this long

  // Files are named relative to `folder` ("TRAINEE/SCENARIO.activity.jsonl").
  explicit ActivityLog(std::string folder, uint64_t journalLimit = kJournalLimit);
  ~ActivityLog();  // Close()
  ActivityLog(const ActivityLog&) = delete;
  ActivityLog& operator=(const ActivityLog&) = delete;

  // Puts back what a crash left in the journal, then starts the writer; false with error set.
  bool Open(std::string& error);
  // Appends one line (with its '\n') to a file, its folder made when needed. True once the line
  // is on the disk; false with the reason when it cannot be kept (nothing of it is left then).
  bool Append(const std::string& file, const std::string& line, std::string& reason);
  // Replaces a file's whole content (its folder made when needed): true once the new content
  // is on the disk; false with the reason when it cannot be kept (the file is as it was then).
  bool Replace(const std::string& file, const std::string& content, std::string& reason);
  // Removes a file for good: lines of it still in the journal cannot come back after a crash.
  // A missing file is no error.
  bool Remove(const std::string& file, std::string& reason);
  // Writes what is waiting, flushes every file and empties the journal; Append refuses afterwards.
  void Close();

  static const char* JournalName() { return "activity.journal"; }

 private:
  struct Item;
  struct File {
    int fd = -1;
    bool dirty = false;  // lines in the journal not yet flushed in the file
    bool fresh = false;  // made since the last checkpoint: its folder is flushed too
  };

  bool Wait(const std::string& file, const std::string& text, bool replace, std::string& reason);
  void Run();
  void WriteBatch(std::deque<Item*>& batch);
  void WriteDirectly(Item& item);
  File* FileFor(const std::string& file, std::string& reason);
  bool Checkpoint(std::string& reason);
  bool Recover(std::string& error);
  std::string PathOf(const std::string& file) const;

  std::string folder_;
  uint64_t journalLimit_;

  std::mutex queueMutex_;  // queue_, open_, closing_, each item's done
  std::condition_variable wake_;
  std::deque<Item*> queue_;
  bool open_ = false, closing_ = false;
  std::thread writer_;

  std::mutex filesMutex_;  // files_ and the journal: held by the writer for a batch, and by Remove
  std::map<std::string, File> files_;
  std::map<std::string, std::string> contents_;  // new contents in the journal, not yet in their files
  std::set<std::string> onDisk_;                 // replaced files known to be on the disk
  std::set<std::string> newFolders_;             // of files made since the last checkpoint
  int journal_ = -1;
  uint64_t journalSize_ = 0;
  bool journalClean_ = true;  // false: a failed batch's record may be left in it
};

}  // namespace kf::hostd
