// The server's front against requests no well-behaved client sends: what each one is answered,
// which connections are refused, how slowly trickled requests end, and how repeated bad tokens
// are logged and slowed. The server runs in this process on a loopback port.
#include <set>

#include "hostd/http_front.h"
#include "hostile.h"
#include "net/server_fixture.h"

namespace kf::test {
namespace {

using json = nlohmann::json;

class Front : public ServerFixture {
 protected:
  std::mutex logMutex;
  std::vector<std::string> log;
  void Adjust(hostd::ServerOptions& o) override {
    o.requestSeconds = 1;
    o.maxConnectionsPerAddress = 20;
    o.maxConnections = 50;
    o.log = [this](const std::string& line) {
      std::lock_guard lock(logMutex);
      log.push_back(line);
    };
  }
  std::string Log() {
    std::lock_guard lock(logMutex);
    std::string all;
    for (const auto& l : log) all += l + "\n";
    return all;
  }
  // One raw request on a fresh connection: the answer.
  std::string Raw(const std::string& request, const std::string& from = "127.0.0.1") {
    RawSocket s(server->Port(), from);
    EXPECT_TRUE(s.Open());
    s.Send(request);
    return s.ReadAnswer();
  }
  static std::string ErrorCode(const std::string& answer) {
    json j = json::parse(BodyOf(answer), nullptr, false);
    return j.is_object() && j.contains("error") ? j["error"].value("code", "") : std::string();
  }
};

TEST_F(Front, RequestsAreReadStrictlyAndRefusedWithTheRightStatus) {
  const std::string s = "/v1/sessions/" + OpenSession(kAnnaToken);
  const std::string auth = "Authorization: Bearer " + kAnnaToken + "\r\n";
  std::string headers64;
  for (int i = 0; i < 64; ++i) headers64 += "X-H" + std::to_string(i) + ": 1\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
    const char* code;
  };
  const Case cases[] = {
      {"a hex Content-Length", "POST " + s + "/more HTTP/1.1\r\n" + auth + "Content-Length: 0x10\r\n\r\n{}", 400,
       "bad_request"},
      {"a signed Content-Length", "POST " + s + "/more HTTP/1.1\r\n" + auth + "Content-Length: +2\r\n\r\n{}", 400,
       "bad_request"},
      {"two different Content-Lengths",
       "POST " + s + "/more HTTP/1.1\r\n" + auth + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}", 400,
       "bad_request"},
      {"Content-Length beside chunked",
       "POST " + s + "/more HTTP/1.1\r\n" + auth + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n", 400,
       "bad_request"},
      {"another transfer coding", "POST " + s + "/more HTTP/1.1\r\n" + auth + "Transfer-Encoding: gzip\r\n\r\n", 501,
       "bad_request"},
      {"a folded header line", "POST " + s + "/more HTTP/1.1\r\n" + auth + "X-A: 1\r\n  2\r\n\r\n", 400, "bad_request"},
      {"a header without a name", "GET /v1/admin/activity HTTP/1.1\r\n: x\r\n\r\n", 400, "bad_request"},
      {"65 headers", "GET " + s + "/booking HTTP/1.1\r\n" + auth + headers64 + "\r\n", 431, "too_large"},
      {"a 17 KiB header",
       "GET " + s + "/booking HTTP/1.1\r\n" + auth + "X-Big: " + std::string(17 * 1024, 'a') + "\r\n\r\n", 431,
       "too_large"},
      {"HTTP/2.0", "GET " + s + "/booking HTTP/2.0\r\n" + auth + "\r\n", 505, "bad_request"},
      {"not HTTP", "HELLO\r\n\r\n", 400, "bad_request"},
      {"a target that is no path", "GET http://x/v1 HTTP/1.1\r\n" + auth + "\r\n", 400, "bad_request"},
      {"a body over 1 MiB, announced", "POST " + s + "/more HTTP/1.1\r\nContent-Length: 1048577\r\n\r\n", 413,
       "too_large"},
      {"a chunked body over 1 MiB",
       "POST " + s + "/more HTTP/1.1\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n100000\r\n" +
           std::string(0x100000, ' ') + "\r\n1\r\n \r\n0\r\n\r\n",
       413, "too_large"},
      {"a chunk size that is no number",
       "POST " + s + "/more HTTP/1.1\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", 400,
       "bad_request"},
      {"no token, chunked", "POST " + s + "/more HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       401, "unauthorized"},
      {"a chunked body",
       "POST " + s + "/more HTTP/1.1\r\n" + auth +
           "Transfer-Encoding: chunked\r\n\r\n1;ext=1\r\n{\r\n1\r\n}\r\n0\r\nX-Trailer: 1\r\n\r\n",
       200, ""},
      {"HTTP/1.0 with a body", "POST " + s + "/more HTTP/1.0\r\n" + auth + "Content-Length: 2\r\n\r\n{}", 200, ""},
  };
  for (const Case& c : cases) {
    std::string answer = Raw(c.request);
    EXPECT_EQ(StatusOf(answer), c.status) << c.what << ": " << answer.substr(0, 300);
    EXPECT_EQ(ErrorCode(answer), c.code) << c.what;
  }
  // The session lives on: nothing above broke the server.
  EXPECT_EQ(Call(kAnnaToken, "POST", s + "/entry", R"({"text":"*HTI"})").status, 200);
}

TEST_F(Front, KeptAliveConnectionsServeRequestsInTurn) {
  const std::string s = "/v1/sessions/" + OpenSession(kAnnaToken);
  RawSocket sock(server->Port());
  // Two requests sent at once are answered in order on the one connection; then one with
  // Expect: 100-continue gets the go-ahead only because its token is good.
  ASSERT_TRUE(sock.Send(Request("POST", s + "/entry", kAnnaToken, R"({"text":"*HTI"})") +
                        Request("GET", s + "/booking", kAnnaToken)));
  std::string first = sock.ReadAnswer(), second = sock.ReadAnswer();
  EXPECT_EQ(StatusOf(first), 200) << first;
  EXPECT_NE(BodyOf(first).find("ELECTRONIC TICKET LIST"), std::string::npos);
  EXPECT_EQ(StatusOf(second), 200);
  EXPECT_NE(BodyOf(second).find("BOOKING KQ7X2M"), std::string::npos);
  ASSERT_TRUE(sock.Send("POST " + s + "/more HTTP/1.1\r\nAuthorization: Bearer " + kAnnaToken +
                        "\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n"));
  EXPECT_EQ(StatusOf(sock.ReadAnswer()), 100);
  ASSERT_TRUE(sock.Send("{}"));
  EXPECT_EQ(StatusOf(sock.ReadAnswer()), 200);

  // Without a token there is no go-ahead: the refusal comes instead, and the connection ends.
  RawSocket other(server->Port());
  ASSERT_TRUE(other.Send("POST " + s + "/more HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n"));
  EXPECT_EQ(StatusOf(other.ReadAnswer()), 401);
  EXPECT_TRUE(other.PeerClosed());
}

TEST_F(Front, ARequestMustArriveWithinItsDeadlineHoweverItTrickles) {
  // One byte every 200 ms keeps a socket busy, but the request as a whole has 1 s here.
  RawSocket sock(server->Port());
  const std::string request = Request("GET", "/v1/admin/activity", kTrainerToken);
  auto start = Clock::now();
  std::string answer;
  for (char c : request) {
    if (!sock.Send(std::string(1, c))) break;
    pollfd p{sock.Fd(), POLLIN, 0};
    if (::poll(&p, 1, 200) > 0) break;  // the server has answered (or closed)
  }
  answer = sock.ReadAnswer(std::chrono::seconds(3));
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  EXPECT_EQ(StatusOf(answer), 408) << answer;
  EXPECT_EQ(ErrorCode(answer), "timeout");
  EXPECT_LT(seconds, 3.0);
  std::printf("[ figures ] a trickled request ended after %.2f s (deadline 1 s)\n", seconds);

  // A connection that sends nothing is closed quietly at the deadline.
  RawSocket idle(server->Port());
  EXPECT_TRUE(idle.PeerClosed(std::chrono::seconds(3)));
  EXPECT_NE(Log().find("did not arrive within 1 s"), std::string::npos) << Log();
}

TEST_F(Front, ConnectionsAreCappedPerAddressAndInAll) {
  // 20 from 127.0.0.2 fill its share; the 21st is refused at once.
  std::vector<RawSocket> held;
  for (int i = 0; i < 20; ++i) held.emplace_back(server->Port(), "127.0.0.2");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawSocket extra(server->Port(), "127.0.0.2");
  std::string refused = extra.ReadAnswer(std::chrono::seconds(3));
  EXPECT_EQ(StatusOf(refused), 503) << refused;
  EXPECT_EQ(ErrorCode(refused), "unavailable");
  // Another address is served meanwhile.
  EXPECT_EQ(StatusOf(Raw(Request("GET", "/v1/admin/activity", kTrainerToken), "127.0.0.3")), 200);
  // Up to 50 in all: two more addresses' worth of connections leave no room for a fourth.
  for (int i = 0; i < 20; ++i) held.emplace_back(server->Port(), "127.0.0.4");
  for (int i = 0; i < 10; ++i) held.emplace_back(server->Port(), "127.0.0.5");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  RawSocket over(server->Port(), "127.0.0.6");
  EXPECT_EQ(StatusOf(over.ReadAnswer(std::chrono::seconds(3))), 503);
  EXPECT_NE(Log().find("refused a connection from 127.0.0.2"), std::string::npos) << Log();
  // When they go, the server takes connections again (once it has seen them close).
  held.clear();
  int status = 0;
  for (auto end = Clock::now() + std::chrono::seconds(5); status != 200 && Clock::now() < end;) {
    status = StatusOf(Raw(Request("GET", "/v1/admin/activity", kTrainerToken), "127.0.0.2"));
    if (status != 200) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_EQ(status, 200);
}

// The reader itself: however the bytes are split, two requests behind each other read the same.
TEST(RequestReader, GivesTheSameRequestsForEverySplitOfTheBytes) {
  const std::string bytes =
      "\r\nPOST /v1/sessions?x=%41+b HTTP/1.1\r\nTransfer-Encoding: chunked\r\nExpect: 100-continue\r\n\r\n"
      "4;ext=1\r\n{\"sc\r\n3\r\nen\"\r\n0\r\nX-Trailer: 1\r\n\r\n"
      "GET /v1/admin/activity HTTP/1.0\nContent-Length: 2\n\n{}";
  for (size_t piece : {size_t{1}, size_t{2}, size_t{7}, bytes.size()}) {
    SCOPED_TRACE(piece);
    hostd::FrontLimits limits;
    hostd::RequestParser parser(limits);
    std::vector<hostd::HttpRequest> got;
    std::vector<bool> keepAlive;
    std::string in;
    bool head = true;
    for (size_t pos = 0; pos < bytes.size(); pos += piece) {
      in += bytes.substr(pos, piece);
      for (;;) {
        auto r = head ? parser.TakeHead(in) : parser.TakeBody(in);
        ASSERT_NE(r, hostd::RequestParser::Result::Refused) << parser.problem();
        if (r == hostd::RequestParser::Result::NeedMore) break;
        if (head) {
          head = false;
          continue;
        }
        got.push_back(parser.request());
        keepAlive.push_back(parser.keepAlive());
        parser.Reset();
        head = true;
      }
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].method, "POST");
    EXPECT_EQ(got[0].path, "/v1/sessions");
    EXPECT_EQ(got[0].Param("x"), "A b");
    EXPECT_EQ(got[0].body, "{\"scen\"");
    EXPECT_EQ(got[0].Header("expect"), "100-continue");
    EXPECT_EQ(got[1].method, "GET");
    EXPECT_EQ(got[1].body, "{}");
    EXPECT_EQ(keepAlive, (std::vector<bool>{true, false}));  // HTTP/1.0 closes unless asked
    EXPECT_EQ(in, "");
  }
}

class FailingTokens : public Front {
 protected:
  void Adjust(hostd::ServerOptions& o) override {
    Front::Adjust(o);
    o.failuresFree = 5;
    o.failureDelayMs = 200;
  }
};

TEST_F(FailingTokens, AreLoggedWithTheAddressAndSlowThatAddressDown) {
  const std::string wrong = "anna-0123456789abcdeX";
  // Five refusals from 127.0.0.7 come at once; after them each waits its turn.
  auto start = Clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(StatusOf(Raw(Request("GET", "/v1/admin/activity", wrong), "127.0.0.7")), 401);
  auto fast = Clock::now() - start;
  start = Clock::now();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(StatusOf(Raw(Request("GET", "/v1/admin/activity", wrong), "127.0.0.7")), 401);
  auto slowed = Clock::now() - start;
  // Guesses sent in parallel are slowed just the same: they queue for the address's turns.
  std::vector<std::thread> guesses;
  std::atomic<int> refused{0};
  start = Clock::now();
  for (int i = 0; i < 5; ++i)
    guesses.emplace_back([&] {
      if (StatusOf(Raw(Request("GET", "/v1/admin/activity", wrong), "127.0.0.7")) == 401) ++refused;
    });
  for (auto& t : guesses) t.join();
  auto parallel = Clock::now() - start;
  EXPECT_EQ(refused, 5);
  EXPECT_GE(slowed, std::chrono::milliseconds(5 * 200));
  EXPECT_GE(parallel, std::chrono::milliseconds(4 * 200));
  std::printf("[ figures ] 5 refused tokens took %.0f ms, the next 5 %.0f ms, 5 more in parallel %.0f ms\n",
              std::chrono::duration<double, std::milli>(fast).count(),
              std::chrono::duration<double, std::milli>(slowed).count(),
              std::chrono::duration<double, std::milli>(parallel).count());
  // Another address with a good token is not slowed, nor is a good token's answer wrong.
  EXPECT_EQ(StatusOf(Raw(Request("GET", "/v1/admin/activity", kTrainerToken), "127.0.0.8")), 200);
  // The log names the address, never the token.
  std::string text = Log();
  EXPECT_NE(text.find("from 127.0.0.7: an unknown token"), std::string::npos) << text;
  EXPECT_NE(text.find("its requests now wait 200 ms each"), std::string::npos) << text;
  EXPECT_EQ(text.find(wrong), std::string::npos) << text;
  EXPECT_EQ(text.find("0123456789abcde"), std::string::npos) << text;
}

}  // namespace
}  // namespace kf::test
