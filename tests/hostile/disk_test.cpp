// A training server whose disk fills up: a change that cannot be kept is answered with an error
// and undone, what was confirmed survives a restart, and a trainer's reset during trainee
// writes answers as it did. The full disk is a small tmpfs where this machine lets the test
// mount one (in a mount namespace of its own), and a failing writer in the server otherwise.
#include <cstdlib>

#include "common/errors.h"
#include "common/files.h"
#include "hostile.h"
#include "net/remote_host.h"
#include "net/server_fixture.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string kRemark =
    "<PNRBFManagement_11><PNRBFSecondaryBldChgMods><ItemAry><Item><DataBlkInd>G</DataBlkInd><GenRmkQual>"
    "<EditTypeInd>A</EditTypeInd><AddQual><Qual1>A</Qual1><Qual2 /><Rmk>";
const std::string kRemarkEnd =
    "</Rmk></AddQual></GenRmkQual></Item><Item><DataBlkInd>E</DataBlkInd><EndQual><EndMark>E</EndMark></EndQual>"
    "</Item></ItemAry></PNRBFSecondaryBldChgMods></PNRBFManagement_11>";

std::unique_ptr<RemoteHost> RemoteAt(int port, const std::string& token) {
  RemoteOptions o;
  o.url = "http://127.0.0.1:" + std::to_string(port) + "/default";
  o.token = token;
  o.connectTimeoutSeconds = 2;
  o.readTimeoutSeconds = 10;
  return std::make_unique<RemoteHost>(o);
}

std::vector<std::string> Remarks(RemoteHost& h) {
  std::vector<std::string> out;
  for (const auto& l : h.DescribeBooking())
    if (l.rfind("REMARK ", 0) == 0) out.push_back(l.substr(7));
  return out;
}

// Adds a remark: "" when it was confirmed, else the client's error text.
std::string AddRemark(RemoteHost& h, const std::string& text) {
  try {
    std::string answer = h.Xml(kRemark + text + kRemarkEnd, "<Application/>");
    return answer.find("GENERAL REMARK ADDED") != std::string::npos ? "" : "no remark: " + answer;
  } catch (const RuntimeError& e) {
    return e.description();
  }
}

class FullDisk : public ServerFixture {
 protected:
  std::atomic<bool> full{false};
  std::mutex logMutex;
  std::string log;
  void Adjust(hostd::ServerOptions& o) override {
    o.writeState = [this](const std::string& path, const std::string& text, std::string& reason) {
      if (full) {
        reason = "No space left on device";
        return false;
      }
      return WriteFileDurably(path, text, reason);
    };
    o.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex);
      log += line + "\n";
    };
  }
};

TEST_F(FullDisk, AChangeThatCannotBeKeptIsRefusedAndUndone) {
  auto anna = RemoteAt(server->Port(), kAnnaToken);
  EXPECT_EQ(AddRemark(*anna, "ONE"), "");
  full = true;
  // A change is refused with the reason, as a host error, and without the server's paths.
  std::string error = AddRemark(*anna, "TWO");
  EXPECT_NE(error.find("cannot_save: the training server cannot save: No space left on device"), std::string::npos)
      << error;
  EXPECT_EQ(error.find(dir.string()), std::string::npos) << error;
  // A terminal entry that changes the booking too; one that only reads is answered.
  auto t = anna->CreateTerminal();
  EXPECT_THROW(t->MakeEntry("<FORMAT>R.ANNA</FORMAT>"), RuntimeError);
  t->MakeEntry("<FORMAT>*HTI</FORMAT>");
  EXPECT_GT(t->NumResponseLines(), 1);
  // The booking is as it was before the refused calls.
  EXPECT_EQ(Remarks(*anna), std::vector<std::string>{"ONE"});
  full = false;
  EXPECT_EQ(AddRemark(*anna, "THREE"), "");
  anna.reset();
  RestartServer();
  anna = RemoteAt(server->Port(), kAnnaToken);
  EXPECT_EQ(Remarks(*anna), (std::vector<std::string>{"ONE", "THREE"}));
  // The server's log names the booking and its file.
  std::lock_guard lock(logMutex);
  EXPECT_NE(log.find("cannot save the booking of anna on default"), std::string::npos) << log;
  EXPECT_NE(log.find("No space left on device; the call was undone"), std::string::npos) << log;
}

// An activity file on a full device: the call is still answered (its booking is kept), and
// the log names the trainee and the reason; the next trainee's activity is kept as before.
TEST_F(FullDisk, AnActivityLineThatCannotBeKeptIsLogged) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  fs::create_directories(dir / "state" / "anna");
  fs::create_symlink("/dev/full", dir / "state" / "anna" / "default.activity.jsonl");
  auto anna = RemoteAt(server->Port(), kAnnaToken);
  auto ben = RemoteAt(server->Port(), kBenToken);
  EXPECT_EQ(AddRemark(*anna, "ONE"), "");
  EXPECT_EQ(AddRemark(*ben, "TWO"), "");
  EXPECT_EQ(Remarks(*anna), std::vector<std::string>{"ONE"});
  std::string kept, reason;
  ASSERT_TRUE(TryReadFileText((dir / "state" / "ben" / "default.activity.jsonl").string(), kept, reason));
  EXPECT_NE(kept.find("GENERAL REMARK ADDED"), std::string::npos) << kept;
  std::lock_guard lock(logMutex);
  EXPECT_NE(log.find("cannot keep the activity of anna on default: No space left on device"), std::string::npos) << log;
  EXPECT_EQ(log.find("activity of ben"), std::string::npos) << log;
}

// The trainer resets bookings while trainees write: every reset is answered as it worked.
TEST_F(FullDisk, ResetsDuringTraineeWritesAnswerAsTheyWorked) {
  std::atomic<bool> done{false};
  std::atomic<int> written{0};
  std::vector<std::thread> writers;
  for (const std::string& token : {kAnnaToken, kBenToken})
    writers.emplace_back([&, token] {
      auto h = RemoteAt(server->Port(), token);
      for (int i = 0; !done; ++i)
        if (AddRemark(*h, "R" + std::to_string(i)).empty()) ++written;
    });
  std::map<int, int> statuses;
  for (int i = 0; i < 60; ++i)
    ++statuses[Call(kTrainerToken, "POST", "/v1/admin/reset", i % 2 ? "{}" : R"({"trainee":"anna"})").status];
  done = true;
  for (auto& w : writers) w.join();
  std::printf("[ figures ] 60 resets beside %d remarks written: %d answered 200\n", written.load(), statuses[200]);
  EXPECT_EQ(statuses, (std::map<int, int>{{200, 60}}));
  EXPECT_GT(written, 0);
}

// The real thing: the state folder on a 96 KiB tmpfs that fills up as remarks are added.
TEST(FullTmpfs, ConfirmedRemarksSurviveAndRefusedOnesLeaveNoTrace) {
  if (std::system("unshare -rm /bin/sh -c 'mount -t tmpfs -o size=4k tmpfs /tmp' >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no tmpfs can be mounted here; FullDisk covers the failing writes";
  fs::path dir = fs::temp_directory_path() / ("kf_tmpfs_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "state");
  fs::create_directories(dir / "copy");
  std::ofstream(dir / "tokens") << "anna:" << kAnnaToken << "\n";
  fs::permissions(dir / "tokens", fs::perms::owner_read | fs::perms::owner_write);
  const std::string state = (dir / "state").string(), copy = (dir / "copy").string();
  // The server runs in a mount namespace with the tmpfs on its state folder; when it has
  // stopped, the state is copied out for a second server to read.
  const std::string wrapper =
      "exec unshare -rm /bin/sh -c 'mount -t tmpfs -o size=96k tmpfs \"$0\" || exit 3; "
      "\"$@\"; cp -a \"$0/.\" \"" +
      copy + "/\"' \"" + state + "\" \"$@\"";
  std::vector<std::string> confirmed, refused;
  {
    HostdProcess hostd({"--token-file", (dir / "tokens").string(), "--state", state}, wrapper);
    ASSERT_GT(hostd.Port(), 0) << hostd.Log();
    auto anna = RemoteAt(hostd.Port(), kAnnaToken);
    const std::string filler(150, 'X');
    for (int i = 0; i < 2000 && refused.size() < 3; ++i) {
      std::string text = "R" + std::to_string(i) + " " + filler;
      std::string error = AddRemark(*anna, text);
      if (error.empty()) {
        confirmed.push_back(text);
      } else {
        EXPECT_NE(error.find("the training server cannot save: No space left on device"), std::string::npos) << error;
        refused.push_back(text);
      }
    }
    ASSERT_EQ(refused.size(), 3u) << "the tmpfs never filled up";
    EXPECT_EQ(Remarks(*anna), confirmed);
    anna.reset();
    std::printf("[ figures ] 96 KiB tmpfs: %zu remarks confirmed, then every change refused\n", confirmed.size());
    EXPECT_EQ(hostd.Signal(SIGTERM, std::chrono::seconds(10)), 0) << hostd.Log();
  }
  // Another server on the copy of the full disk's state has every confirmed remark, no other.
  hostd::ServerOptions o;
  o.port = 0;
  o.scenarioDir = KF_SCENARIO_DIR;
  o.stateDir = copy;
  o.tokens = {{"anna", kAnnaToken}};
  o.log = [](const std::string&) {};
  hostd::HostServer server(o);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  auto anna = RemoteAt(server.Port(), kAnnaToken);
  EXPECT_EQ(Remarks(*anna), confirmed);
  anna.reset();
  server.Stop();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kf::test
