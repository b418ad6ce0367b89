// kelmfare-hostd, run as its own process, under attack: bodies and heads sent without a token
// (its memory is watched), hundreds of slow and idle sockets while a trainee works (every call
// timed), and SIGTERM with slow clients and a call waiting out a long answer delay. Each test
// prints its figures; the counts and waits are bounded so that the whole runs in seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "hostile.h"
#include "net/remote_host.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const std::string kAnna = "anna-0123456789abcdef";
const std::string kBen = "ben-0123456789abcdefgh";
const std::string kTrainer = "trainer-0123456789abcdef";

const std::string kRemark =
    "<PNRBFManagement_11><PNRBFSecondaryBldChgMods><ItemAry><Item><DataBlkInd>G</DataBlkInd><GenRmkQual>"
    "<EditTypeInd>A</EditTypeInd><AddQual><Qual1>A</Qual1><Qual2 /><Rmk>";
const std::string kRemarkEnd =
    "</Rmk></AddQual></GenRmkQual></Item><Item><DataBlkInd>E</DataBlkInd><EndQual><EndMark>E</EndMark></EndQual>"
    "</Item></ItemAry></PNRBFSecondaryBldChgMods></PNRBFManagement_11>";

class Attack : public ::testing::Test {
 protected:
  fs::path dir;
  std::unique_ptr<HostdProcess> hostd;

  void SetUp() override {
    static std::atomic<int> counter{0};
    dir = fs::temp_directory_path() / ("kf_attack_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir / "scenarios");
    std::ofstream(dir / "tokens") << "anna:" << kAnna << "\nben:" << kBen << "\ntrainer:" << kTrainer << "\n";
    fs::permissions(dir / "tokens", fs::perms::owner_read | fs::perms::owner_write);
    // A scenario whose host takes a minute to answer.
    std::ifstream in(std::string(KF_SCENARIO_DIR) + "/default.json");
    json slow = json::parse(in);
    slow["answerDelayMs"] = 60000;
    std::ofstream(dir / "scenarios" / "slow.json") << slow.dump();
  }
  void TearDown() override {
    hostd.reset();
    fs::remove_all(dir);
  }
  void Start() {
    hostd = std::make_unique<HostdProcess>(std::vector<std::string>{"--token-file", (dir / "tokens").string(),
                                                                    "--state", (dir / "state").string(), "--scenarios",
                                                                    (dir / "scenarios").string()});
    ASSERT_GT(hostd->Port(), 0) << hostd->Log();
  }
  std::unique_ptr<RemoteHost> Remote(const std::string& token, const std::string& scenario = "default") {
    RemoteOptions o;
    o.url = "http://127.0.0.1:" + std::to_string(hostd->Port()) + "/" + scenario;
    o.token = token;
    o.connectTimeoutSeconds = 2;
    o.readTimeoutSeconds = 10;
    return std::make_unique<RemoteHost>(o);
  }
};

// A chunked body of `bytes`, sent as fast as the server takes it; the answer, or "" when
// the server closed without one.
std::string SendChunked(int port, const std::string& from, const std::string& token, size_t bytes) {
  RawSocket s(port, from);
  std::string head = "POST /v1/sessions/0123456789abcdef0123456789abcdef/entry HTTP/1.1\r\nHost: x\r\n";
  if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
  head += "Transfer-Encoding: chunked\r\n\r\n";
  s.Send(head);
  const std::string chunk = "10000\r\n" + std::string(0x10000, 'A') + "\r\n";
  for (size_t sent = 0; sent < bytes; sent += 0x10000) {
    pollfd p{s.Fd(), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0) break;                     // answered before the body's end
    if (!s.Send(chunk, std::chrono::seconds(3))) break;  // the server stopped reading
  }
  return s.ReadAnswer(std::chrono::seconds(3));
}

TEST_F(Attack, BodiesAndHeadsWithoutATokenCostNoMemory) {
  Start();
  // A trainee's ordinary work first, so that the server's own memory is in use.
  {
    auto anna = Remote(kAnna);
    auto t = anna->CreateTerminal();
    for (int i = 0; i < 5; ++i) t->MakeEntry("<FORMAT>*HTI</FORMAT>");
  }
  const long before = hostd->Memory("VmRSS"), peakBefore = hostd->Memory("VmHWM");
  ASSERT_GT(before, 0);
  const int port = hostd->Port();
  std::string headers10k = "GET /v1/admin/activity HTTP/1.1\r\n";
  for (int i = 0; i < 10000; ++i) headers10k += "X-Line-" + std::to_string(i) + ": value\r\n";
  headers10k += "\r\n";
  struct Case {
    const char* what;
    std::function<std::string()> attack;
    int status;
  };
  const Case cases[] = {
      {"64 MiB chunked, no token", [&] { return SendChunked(port, "127.0.0.20", "", 64u << 20); }, 401},
      {"256 MiB chunked, no token", [&] { return SendChunked(port, "127.0.0.21", "", 256u << 20); }, 401},
      {"64 MiB chunked with a token", [&] { return SendChunked(port, "127.0.0.22", kAnna, 64u << 20); }, 413},
      {"64 MiB announced, no token",
       [&] {
         RawSocket s(port, "127.0.0.23");
         s.Send("POST /v1/sessions HTTP/1.1\r\nContent-Length: 67108864\r\n\r\n");
         return s.ReadAnswer();
       },
       413},
      {"10,000 header lines",
       [&] {
         RawSocket s(port, "127.0.0.24");
         s.Send(headers10k, std::chrono::seconds(3));
         return s.ReadAnswer();
       },
       431},
  };
  for (const Case& c : cases) {
    auto start = Clock::now();
    std::string answer = c.attack();
    EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer.substr(0, 200);
    std::printf("[ figures ] %-30s answered %d in %.2f s; server memory %ld kB (peak %ld kB)\n", c.what,
                StatusOf(answer), std::chrono::duration<double>(Clock::now() - start).count(), hostd->Memory("VmRSS"),
                hostd->Memory("VmHWM"));
  }
  // Eight at once, from eight addresses.
  std::vector<std::thread> many;
  std::atomic<int> refused{0};
  for (int i = 0; i < 8; ++i)
    many.emplace_back([&, i] {
      if (StatusOf(SendChunked(port, "127.0.0." + std::to_string(30 + i), "", 64u << 20)) == 401) ++refused;
    });
  for (auto& t : many) t.join();
  EXPECT_EQ(refused, 8);
  const long after = hostd->Memory("VmRSS"), peakAfter = hostd->Memory("VmHWM");
  std::printf("[ figures ] memory: %ld kB before the attacks, %ld kB after (+%ld kB); peak +%ld kB\n", before, after,
              after - before, peakAfter - peakBefore);
  EXPECT_LT(after - before, 8 * 1024) << "kB";
  EXPECT_LT(peakAfter - peakBefore, 16 * 1024) << "kB";
  // The refusals are in the log with their addresses.
  EXPECT_NE(hostd->Log().find("from 127.0.0.20: no token"), std::string::npos) << hostd->Log();
  // And the server still serves.
  auto anna = Remote(kAnna);
  EXPECT_FALSE(anna->DescribeBooking().empty());
}

TEST_F(Attack, ATraineeIsAnsweredWithin1sBeside300SlowAndIdleSockets) {
  Start();
  const int port = hostd->Port();
  // 100 trickle a header line every 0.9 s, 100 send nothing, 100 sit idle after a request,
  // from 30 addresses.
  std::vector<RawSocket> trickling, silent, idle;
  for (int i = 0; i < 100; ++i) {
    std::string from = "127.0.0." + std::to_string(40 + i % 30);
    trickling.emplace_back(port, from);
    trickling.back().Send("GET /v1/admin/activity HTTP/1.1\r\n");
    silent.emplace_back(port, from);
    idle.emplace_back(port, from);
    idle.back().Send(Request("GET", "/v1/admin/activity", kTrainer));
  }
  for (auto& s : idle) EXPECT_EQ(StatusOf(s.ReadAnswer()), 200);
  std::atomic<bool> done{false};
  std::thread trickler([&] {
    for (int n = 0; !done; ++n) {
      for (auto& s : trickling) s.Send("X-Slow-" + std::to_string(n) + ": 1\r\n", std::chrono::milliseconds(10));
      for (int i = 0; i < 9 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // The trainee works for 12 s: past the 10 s in which the slow requests end.
  std::vector<double> ms;
  std::string failure;
  try {
    auto anna = Remote(kAnna);
    auto terminal = anna->CreateTerminal();
    auto xml = anna->CreateXmlSession();
    for (auto end = Clock::now() + std::chrono::seconds(12); Clock::now() < end;) {
      auto start = Clock::now();
      if (ms.size() % 3 == 2)
        xml->ExecuteXMLQuery(kRemark + "R" + std::to_string(ms.size()) + kRemarkEnd, "<Application/>");
      else
        terminal->MakeEntry("<FORMAT>*HTI</FORMAT>");
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  } catch (const std::exception& e) {
    failure = e.what();
  }
  done = true;
  trickler.join();
  EXPECT_EQ(failure, "");
  ASSERT_FALSE(ms.empty());
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  double max = sorted.back(), p50 = sorted[sorted.size() / 2], p99 = sorted[(sorted.size() - 1) * 99 / 100];
  // The trickled requests ended with 408 at their deadline, the silent sockets were closed;
  // the idle kept-alive ones are still open.
  int timedOut = 0, closed = 0;
  for (auto& s : trickling) timedOut += StatusOf(s.ReadAnswer(std::chrono::milliseconds(200))) == 408;
  for (auto& s : silent) closed += s.PeerClosed(std::chrono::milliseconds(50));
  std::printf(
      "[ figures ] trainee beside 300 slow/idle sockets: %zu calls, p50 %.1f ms, p99 %.1f ms, max %.1f ms; "
      "%d trickled requests ended 408, %d silent sockets closed\n",
      ms.size(), p50, p99, max, timedOut, closed);
  EXPECT_LT(max, 1000.0);
  EXPECT_EQ(timedOut, 100);
  EXPECT_EQ(closed, 100);
  EXPECT_TRUE(idle.front().Send(Request("GET", "/v1/admin/activity", kTrainer)));
  EXPECT_EQ(StatusOf(idle.front().ReadAnswer()), 200);
}

TEST_F(Attack, SigtermEndsTheServerWithin6sWithSlowClientsAndALongCall) {
  Start();
  const int port = hostd->Port();
  {
    auto anna = Remote(kAnna);
    std::string answer = anna->Xml(kRemark + "BEFORE THE STOP" + kRemarkEnd, "<Application/>");
    ASSERT_NE(answer.find("GENERAL REMARK ADDED"), std::string::npos) << answer;
  }
  std::vector<RawSocket> slow;
  for (int i = 0; i < 50; ++i) {
    slow.emplace_back(port, "127.0.0." + std::to_string(80 + i % 10));
    slow.back().Send("GET /v1/admin/activity HTTP/1.1\r\nX-Slow: 1\r\n");
  }
  for (int i = 0; i < 50; ++i) {
    slow.emplace_back(port, "127.0.0." + std::to_string(90 + i % 10));
    slow.back().Send(Request("GET", "/v1/admin/activity", kTrainer));
    slow.back().ReadAnswer();
  }
  // Ben's call waits out a minute's answer delay when the stop comes.
  std::string benError = "none";
  std::thread ben([&] {
    try {
      auto h = Remote(kBen, "slow");
      auto t = h->CreateTerminal();
      t->MakeEntry("<FORMAT>*HTI</FORMAT>");
    } catch (const std::exception& e) {
      benError = e.what();
    }
  });
  // The stop comes once the server has Ben's entry (the review lists it as the call starts).
  for (auto end = Clock::now() + std::chrono::seconds(10); Clock::now() < end;) {
    RawSocket review(port);
    review.Send(Request("GET", "/v1/admin/activity?trainee=ben", kTrainer));
    if (BodyOf(review.ReadAnswer()).find("*HTI") != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto start = Clock::now();
  int code = hostd->Signal(SIGTERM, std::chrono::seconds(10));
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  ben.join();
  std::printf("[ figures ] SIGTERM with 100 slow or idle clients and a waiting call: exit %d after %.2f s\n", code,
              seconds);
  EXPECT_EQ(code, 0) << hostd->Log();
  EXPECT_LT(seconds, 6.0);
  EXPECT_NE(benError.find("unavailable"), std::string::npos) << benError;
  // What was confirmed before the stop is there after it.
  Start();
  auto anna = Remote(kAnna);
  auto lines = anna->DescribeBooking();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "REMARK BEFORE THE STOP"), lines.end());
}

}  // namespace
}  // namespace kf::test
