// The trainees' activity files and bookings as the classroom server's one writer keeps them:
// every line of every trainee once and in its trainee's order, whatever the number of threads;
// a write that fails is told to its caller and leaves nothing behind; after a crash the
// journal puts back what was confirmed; a reset file never comes back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hostd/host_activity_log.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;
using hostd::ActivityLog;

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Line(const std::string& who, int i) { return who + " " + std::to_string(i) + "\n"; }

class ActivityLogTest : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    static std::atomic<int> counter{0};
    dir = fs::temp_directory_path() / ("kf_activity_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The folder as a crash would leave it: a copy taken while the log is open.
  fs::path CrashCopy(const std::string& name) {
    fs::path copy = dir.parent_path() / (dir.filename().string() + "_" + name);
    fs::remove_all(copy);
    fs::copy(dir / "state", copy, fs::copy_options::recursive);
    return copy;
  }
};

TEST_F(ActivityLogTest, LinesAreInTheirFilesAndTheJournalIsEmptyAfterClose) {
  ActivityLog log((dir / "state").string());
  std::string error, reason;
  ASSERT_TRUE(log.Open(error)) << error;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(log.Append("anna/default.activity.jsonl", Line("anna", i), reason)) << reason;
    ASSERT_TRUE(log.Append("ben/single.activity.jsonl", Line("ben", i), reason)) << reason;
  }
  // Each line is in its file as soon as it is confirmed, the file kept open between lines.
  EXPECT_EQ(Read(dir / "state/anna/default.activity.jsonl"), Line("anna", 0) + Line("anna", 1) + Line("anna", 2));
  EXPECT_GT(fs::file_size(dir / "state" / ActivityLog::JournalName()), 0u);
  log.Close();
  EXPECT_EQ(Read(dir / "state/ben/single.activity.jsonl"), Line("ben", 0) + Line("ben", 1) + Line("ben", 2));
  EXPECT_EQ(fs::file_size(dir / "state" / ActivityLog::JournalName()), 0u);
  EXPECT_FALSE(log.Append("anna/default.activity.jsonl", Line("anna", 3), reason));
  EXPECT_EQ(reason, "the activity log is closed");
  // Opened again, it goes on at the end of each file.
  ASSERT_TRUE(log.Open(error)) << error;
  ASSERT_TRUE(log.Append("anna/default.activity.jsonl", Line("anna", 3), reason)) << reason;
  log.Close();
  EXPECT_EQ(Read(dir / "state/anna/default.activity.jsonl"),
            Line("anna", 0) + Line("anna", 1) + Line("anna", 2) + Line("anna", 3));
}

// Many trainees at once, each appending in turn as its calls come: every line once, in order,
// whether the journal is kept or emptied every few batches.
TEST_F(ActivityLogTest, ManyThreadsEveryLineOnceInEachTraineesOrder) {
  struct Case {
    const char* name;
    uint64_t journalLimit;
  };
  for (const Case& c : {Case{"journal kept", ActivityLog::kJournalLimit}, Case{"emptied every few batches", 4096}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir / "state");
    constexpr int kTrainees = 40, kLines = 30;
    ActivityLog log((dir / "state").string(), c.journalLimit);
    std::string error;
    ASSERT_TRUE(log.Open(error)) << error;
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kTrainees; ++t)
      threads.emplace_back([&, t] {
        std::string who = "t" + std::to_string(t), reason;
        for (int i = 0; i < kLines; ++i) {
          // Each trainee keeps two scenarios' files.
          std::string file = who + (i % 3 ? "/default" : "/single") + ".activity.jsonl";
          if (!log.Append(file, Line(who, i), reason)) ++failed;
        }
      });
    for (auto& t : threads) t.join();
    EXPECT_EQ(failed, 0);
    log.Close();
    for (int t = 0; t < kTrainees; ++t) {
      std::string who = "t" + std::to_string(t), def, single;
      for (int i = 0; i < kLines; ++i) (i % 3 ? def : single) += Line(who, i);
      EXPECT_EQ(Read(dir / "state" / who / "default.activity.jsonl"), def) << who;
      EXPECT_EQ(Read(dir / "state" / who / "single.activity.jsonl"), single) << who;
    }
  }
}

// A crash after lines were confirmed but before their files were flushed: the files may have
// lost their ends (here: cut in the middle of a line). Opening the folder puts the confirmed
// lines back from the journal; a record torn at the journal's end was never confirmed.
TEST_F(ActivityLogTest, AfterACrashTheJournalPutsConfirmedLinesBack) {
  ActivityLog log((dir / "state").string());
  std::string error, reason;
  ASSERT_TRUE(log.Open(error)) << error;
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(log.Append("anna/default.activity.jsonl", Line("anna", i), reason));
  ASSERT_TRUE(log.Append("ben/default.activity.jsonl", Line("ben", 0), reason));
  const std::string anna = Line("anna", 0) + Line("anna", 1) + Line("anna", 2) + Line("anna", 3);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> crash;
  };
  const Case cases[] = {
      {"files cut in a line", [&](const fs::path& p) { fs::resize_file(p / "anna/default.activity.jsonl", 9); }},
      {"a file lost", [&](const fs::path& p) { fs::remove_all(p / "ben"); }},
      {"an unconfirmed line after them",
       [&](const fs::path& p) { std::ofstream(p / "anna/default.activity.jsonl", std::ios::app) << "anna 4\nan"; }},
      {"a torn record at the journal's end",
       [&](const fs::path& p) {
         std::ofstream(p / ActivityLog::JournalName(), std::ios::app) << "99 7 anna/default.activity.jsonl\nann";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path copy = CrashCopy("crash");
    c.crash(copy);
    ActivityLog again(copy.string());
    ASSERT_TRUE(again.Open(error)) << error;
    EXPECT_EQ(fs::file_size(copy / ActivityLog::JournalName()), 0u);
    again.Close();
    EXPECT_EQ(Read(copy / "anna/default.activity.jsonl"), anna);
    EXPECT_EQ(Read(copy / "ben/default.activity.jsonl"), Line("ben", 0));
    fs::remove_all(copy);
  }
}

// A booking's state is replaced whole: the file holds the last confirmed content, after a
// crash that lost or tore the file too.
TEST_F(ActivityLogTest, AReplacedFileHoldsItsLastConfirmedContent) {
  ActivityLog log((dir / "state").string());
  std::string error, reason;
  ASSERT_TRUE(log.Open(error)) << error;
  const std::string file = "anna/default.state.json";
  ASSERT_TRUE(log.Replace(file, "{\"v\": 1}\n", reason)) << reason;
  ASSERT_TRUE(log.Replace(file, "{\"v\": 2}\n", reason)) << reason;
  for (const char* crash : {"lost", "torn"}) {
    SCOPED_TRACE(crash);
    fs::path copy = CrashCopy("replace");
    fs::remove(copy / file);
    if (std::string(crash) == "torn") {
      fs::create_directories(copy / "anna");
      std::ofstream(copy / file) << "{\"v";
    }
    ActivityLog again(copy.string());
    ASSERT_TRUE(again.Open(error)) << error;
    again.Close();
    EXPECT_EQ(Read(copy / file), "{\"v\": 2}\n");
    fs::remove_all(copy);
  }
  // Removed (a reset), it does not come back from the journal; closed, the file holds the last.
  const std::string other = "ben/default.state.json";
  ASSERT_TRUE(log.Replace(other, "{\"v\": 5}\n", reason)) << reason;
  ASSERT_TRUE(log.Replace(file, "{\"v\": 4}\n", reason)) << reason;
  ASSERT_TRUE(log.Remove(file, reason)) << reason;
  fs::path copy = CrashCopy("replace");
  ActivityLog again(copy.string());
  ASSERT_TRUE(again.Open(error)) << error;
  again.Close();
  EXPECT_FALSE(fs::exists(copy / file));
  EXPECT_EQ(Read(copy / other), "{\"v\": 5}\n");
  fs::remove_all(copy);
  log.Close();
  EXPECT_FALSE(fs::exists(dir / "state" / file));
  EXPECT_EQ(Read(dir / "state" / other), "{\"v\": 5}\n");
}

// A reset removes a file while lines of it are in the journal and trainees go on writing:
// the file is gone at once and stays gone after a crash; later lines start a new file.
TEST_F(ActivityLogTest, ARemovedFileNeverComesBack) {
  ActivityLog log((dir / "state").string());
  std::string error, reason;
  ASSERT_TRUE(log.Open(error)) << error;
  ASSERT_TRUE(log.Append("anna/default.activity.jsonl", Line("anna", 0), reason));
  ASSERT_TRUE(log.Append("ben/default.activity.jsonl", Line("ben", 0), reason));
  ASSERT_TRUE(log.Remove("anna/default.activity.jsonl", reason)) << reason;
  EXPECT_FALSE(fs::exists(dir / "state/anna/default.activity.jsonl"));
  EXPECT_TRUE(log.Remove("anna/none.activity.jsonl", reason)) << "a missing file is no error";
  {
    fs::path copy = CrashCopy("reset");
    ActivityLog again(copy.string());
    ASSERT_TRUE(again.Open(error)) << error;
    again.Close();
    EXPECT_FALSE(fs::exists(copy / "anna/default.activity.jsonl"));
    EXPECT_EQ(Read(copy / "ben/default.activity.jsonl"), Line("ben", 0));
    fs::remove_all(copy);
  }
  ASSERT_TRUE(log.Append("anna/default.activity.jsonl", Line("anna", 1), reason));
  EXPECT_EQ(Read(dir / "state/anna/default.activity.jsonl"), Line("anna", 1));

  // Resets while trainees write: a file holds, after its last reset, the lines that came
  // afterwards, whole and in order; the other trainees' files hold all of theirs.
  std::atomic<bool> done{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t)
    writers.emplace_back([&, t] {
      std::string who = "w" + std::to_string(t), why;
      for (int i = 0; i < 100; ++i) EXPECT_TRUE(log.Append(who + "/default.activity.jsonl", Line(who, i), why)) << why;
    });
  std::thread resets([&] {
    std::string why;
    while (!done) EXPECT_TRUE(log.Remove("w0/default.activity.jsonl", why)) << why;
  });
  for (auto& w : writers) w.join();
  done = true;
  resets.join();
  log.Close();
  std::string w0 = Read(dir / "state/w0/default.activity.jsonl");
  std::istringstream lines(w0);
  std::string who;
  int i = 0, previous = -1;
  while (lines >> who >> i) {
    EXPECT_EQ(who, "w0");
    if (previous >= 0) {
      EXPECT_EQ(i, previous + 1) << w0;
    }
    previous = i;
  }
  if (previous >= 0) {
    EXPECT_EQ(previous, 99) << w0;
  }
  for (int t = 1; t < 8; ++t) {
    std::string all;
    for (int k = 0; k < 100; ++k) all += Line("w" + std::to_string(t), k);
    EXPECT_EQ(Read(dir / "state" / ("w" + std::to_string(t)) / "default.activity.jsonl"), all);
  }
}

// A file that cannot take its line (a full device) fails that call with the reason and leaves
// nothing of it; the other lines of the same moment are kept, and so is the next line.
TEST_F(ActivityLogTest, AFailedWriteReachesItsCallerAlone) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  fs::create_directories(dir / "state/anna");
  fs::create_symlink("/dev/full", dir / "state/anna/full.activity.jsonl");
  ActivityLog log((dir / "state").string());
  std::string error;
  ASSERT_TRUE(log.Open(error)) << error;
  std::string fullReason, goodReason;
  bool fullOk = true, goodOk = false;
  std::thread a([&] { fullOk = log.Append("anna/full.activity.jsonl", Line("anna", 0), fullReason); });
  std::thread b([&] { goodOk = log.Append("anna/default.activity.jsonl", Line("anna", 1), goodReason); });
  a.join();
  b.join();
  EXPECT_FALSE(fullOk);
  EXPECT_EQ(fullReason, "No space left on device");
  EXPECT_TRUE(goodOk) << goodReason;
  // A file that cannot be made: its folder's place is taken by a file.
  std::ofstream(dir / "state/ben") << "not a folder";
  EXPECT_FALSE(log.Append("ben/default.activity.jsonl", Line("ben", 0), error));
  EXPECT_EQ(error, "Not a directory");
  EXPECT_TRUE(log.Append("anna/default.activity.jsonl", Line("anna", 2), error)) << error;
  log.Close();
  EXPECT_EQ(Read(dir / "state/anna/default.activity.jsonl"), Line("anna", 1) + Line("anna", 2));
  // Nothing of the failed lines is in the journal to come back.
  ActivityLog again((dir / "state").string());
  ASSERT_TRUE(again.Open(error)) << error;
  again.Close();
  EXPECT_EQ(Read(dir / "state/anna/default.activity.jsonl"), Line("anna", 1) + Line("anna", 2));
}

}  // namespace
}  // namespace kf::test
