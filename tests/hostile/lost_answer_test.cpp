// Answers lost between the server and the client: a proxy on loopback passes the calls on and
// drops the answers it is told to. A call sent again under its request id is answered from
// the server's memory, never done twice; when the answer stays lost, the agent is told that
// the outcome is unknown. And a server that always has "more" pages does not hold the client.
#include <sstream>

#include "app/script_runner.h"
#include "common/errors.h"
#include "host/entry.h"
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

// Reads one HTTP message (head and Content-Length body) from fd; "" when the peer closed.
std::string ReadMessage(int fd, std::string& pending) {
  for (;;) {
    size_t head = pending.find("\r\n\r\n");
    if (head != std::string::npos) {
      std::smatch m;
      std::string h = pending.substr(0, head);
      size_t length = 0;
      if (std::regex_search(h, m, std::regex("Content-Length: (\\d+)", std::regex::icase))) length = std::stoul(m[1]);
      if (pending.size() >= head + 4 + length) {
        std::string message = pending.substr(0, head + 4 + length);
        pending.erase(0, head + 4 + length);
        return message;
      }
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) return std::string();
    char buf[16384];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return std::string();
    pending.append(buf, static_cast<size_t>(n));
  }
}

bool SendAll(int fd, const std::string& data) {
  for (size_t sent = 0; sent < data.size();) {
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Passes each connection's requests on to the server; a request whose text holds `marker`
// gets its answer dropped (the client's connection is closed instead), the first `drops`
// times (negative: always).
class DroppingProxy {
 public:
  DroppingProxy(int serverPort, std::string marker, int drops)
      : serverPort_(serverPort), marker_(std::move(marker)), drops_(drops) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 16);
    socklen_t len = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    accepter_ = std::thread([this] {
      for (;;) {
        int c = ::accept(listen_, nullptr, nullptr);
        if (c < 0) return;
        std::lock_guard lock(mutex_);
        relays_.emplace_back([this, c] { Relay(c); });
      }
    });
  }
  ~DroppingProxy() {
    ::shutdown(listen_, SHUT_RDWR);
    ::close(listen_);
    accepter_.join();
    std::lock_guard lock(mutex_);
    for (auto& t : relays_) t.join();
  }
  int Port() const { return port_; }
  int Dropped() const { return dropped_; }

 private:
  void Relay(int client) {
    RawSocket server(serverPort_);
    std::string fromClient, fromServer;
    for (;;) {
      std::string request = ReadMessage(client, fromClient);
      if (request.empty() || !SendAll(server.Fd(), request)) break;
      std::string answer = ReadMessage(server.Fd(), fromServer);
      if (answer.empty()) break;
      if (request.find(marker_) != std::string::npos && (drops_ < 0 || dropped_ < drops_)) {
        ++dropped_;
        break;  // the server has answered; the client never hears it
      }
      if (!SendAll(client, answer)) break;
    }
    ::close(client);
  }

  int serverPort_, listen_ = -1, port_ = 0;
  std::string marker_;
  int drops_;
  std::atomic<int> dropped_{0};
  std::thread accepter_;
  std::mutex mutex_;
  std::vector<std::thread> relays_;
};

class LostAnswers : public ServerFixture {
 protected:
  std::unique_ptr<RemoteHost> Through(const DroppingProxy& proxy) {
    RemoteOptions o;
    o.url = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/default";
    o.token = kAnnaToken;
    o.connectTimeoutSeconds = 2;
    o.readTimeoutSeconds = 5;
    return std::make_unique<RemoteHost>(o);
  }
  // What anna's booking holds, and how often the server was sent a text (the trainer's review).
  std::vector<std::string> Remarks() {
    std::vector<std::string> out;
    Reply r = Call(kAnnaToken, "POST", "/v1/sessions", "{}");
    std::string id = r.body.value("session", "");
    Reply b = Call(kAnnaToken, "GET", "/v1/sessions/" + id + "/booking");
    for (const auto& l : b.body["lines"])
      if (l.get<std::string>().rfind("REMARK ", 0) == 0) out.push_back(l.get<std::string>());
    return out;
  }
  int TimesSent(const std::string& text) {
    int n = 0;
    Reply r = Call(kTrainerToken, "GET", "/v1/admin/activity?trainee=anna");
    for (const auto& item : r.body["trainees"]["anna"])
      n += item["text"].get<std::string>().find(text) != std::string::npos;
    return n;
  }
};

TEST_F(LostAnswers, ACallSentAgainIsAnsweredFromMemoryNotDoneTwice) {
  struct Case {
    const char* what;
    int drops;          // answers the proxy drops (-1: every one)
    bool outcomeKnown;  // the client gets the answer in the end
  };
  const Case cases[] = {{"the first answer lost", 1, true}, {"every answer lost", -1, false}};
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = "LOST ANSWER " + std::to_string(++n);
    DroppingProxy proxy(server->Port(), text, c.drops);
    auto h = Through(proxy);
    try {
      std::string answer = h->Xml(kRemark + text + kRemarkEnd, "<Application/>");
      EXPECT_TRUE(c.outcomeKnown) << "answered although every answer was lost";
      EXPECT_NE(answer.find("GENERAL REMARK ADDED"), std::string::npos) << answer;
    } catch (const RuntimeError& e) {
      EXPECT_FALSE(c.outcomeKnown) << e.description();
      EXPECT_EQ(e.number(), err::kOutcomeUnknown);
      EXPECT_NE(e.description().find("did not answer the request PNRBFManagement_11"), std::string::npos)
          << e.description();
      EXPECT_NE(e.description().find("whether the host did it is unknown. Check the booking before going on"),
                std::string::npos)
          << e.description();
    }
    EXPECT_EQ(proxy.Dropped(), c.drops < 0 ? 2 : c.drops);  // sent twice when the first answer was lost
    // Done once, and reviewed once, however often it was sent.
    std::vector<std::string> remarks = Remarks();
    EXPECT_EQ(std::count(remarks.begin(), remarks.end(), "REMARK " + text), 1);
    EXPECT_EQ(TimesSent(text), 1);
  }
}

TEST_F(LostAnswers, ARequestIdNamesOneCallOnly) {
  const std::string s = "/v1/sessions/" + OpenSession(kAnnaToken);
  const std::string body = R"({"text":"<FORMAT>QEM/SGN</FORMAT>","requestId":"abc-1"})";
  Reply first = Call(kAnnaToken, "POST", s + "/entry", body);
  Reply again = Call(kAnnaToken, "POST", s + "/entry", body);
  EXPECT_EQ(first.status, 200);
  EXPECT_EQ(again.body, first.body);
  EXPECT_EQ(TimesSent("QEM/SGN"), 1);
  struct Case {
    std::string body;
    const char* code;
  };
  const Case cases[] = {
      {R"({"text":"<FORMAT>QEM/XYZ</FORMAT>","requestId":"abc-1"})", "bad_request"},  // another call, same id
      {R"({"text":"<FORMAT>*HTI</FORMAT>","requestId":"a b"})", "bad_request"},
      {R"({"text":"<FORMAT>*HTI</FORMAT>","requestId":")" + std::string(65, 'a') + R"("})", "bad_request"},
      {R"({"text":"<FORMAT>*HTI</FORMAT>","requestId":7})", "bad_request"},
  };
  for (const Case& c : cases) EXPECT_EQ(Call(kAnnaToken, "POST", s + "/entry", c.body).ErrorCode(), c.code) << c.body;
  // A fresh id is a fresh call.
  EXPECT_EQ(Call(kAnnaToken, "POST", s + "/entry", R"({"text":"<FORMAT>QEM/SGN</FORMAT>","requestId":"abc-2"})").status,
            200);
  EXPECT_EQ(TimesSent("QEM/SGN"), 2);
}

TEST_F(LostAnswers, TheAgentIsToldTheOutcomeOfFbfIsUnknown) {
  // The modify-fare save through a proxy that never passes on the answer to FBF.
  DroppingProxy proxy(server->Port(), "FBF", -1);
  WriteFile("save.kfs", "host remote http://127.0.0.1:" + std::to_string(proxy.Port()) +
                            "/default\nclock 2026-12-12T10:00:00\nini DefaultConnection UsesSpecialCharacters 0\n"
                            "open modify\ncell farFF 7 2 YLOWX\nclick CmdSave\n");
  std::ostringstream out, err;
  EXPECT_EQ(RunScript(PathOf("save.kfs"), out, err, PathOf("anna.token")), 0) << err.str();
  const std::string transcript = out.str();
  std::string message;
  std::istringstream lines(transcript);
  for (std::string l; std::getline(lines, l);)
    if (l.rfind("! Error found while updating fare", 0) == 0) message = l;
  EXPECT_NE(message.find("did not answer the entry FBF (the connection broke after it was sent): whether the host did "
                         "it is unknown. Check the booking before going on, and save the log."),
            std::string::npos)
      << transcript;
  EXPECT_EQ(message.find("could not take"), std::string::npos) << message;
  EXPECT_EQ(TimesSent("FBF"), 1);
}

// A server that does not keep request ids (the Windows bridge) would do a call twice: to it
// the client sends only displays again.
TEST(LostAnswersElsewhere, ToAServerWithoutRequestIdsOnlyDisplaysAreSentAgain) {
  httplib::Server fake;
  std::atomic<int> entries{0}, requests{0};
  fake.set_tcp_nodelay(true);
  fake.Post("/v1/sessions", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"session":"s1","settingsFolder":""})", "application/json");
  });
  fake.Post("/v1/sessions/s1/entry", [&](const httplib::Request&, httplib::Response& res) {
    ++entries;
    res.set_content(R"({"lines":["DONE"],"more":0})", "application/json");
  });
  fake.Post("/v1/sessions/s1/xml", [&](const httplib::Request&, httplib::Response& res) {
    ++requests;
    res.set_content(R"({"answer":"<Done/>"})", "application/json");
  });
  int port = fake.bind_to_any_port("127.0.0.1");
  std::thread th([&] { fake.listen_after_bind(); });
  auto through = [](const DroppingProxy& proxy) {
    RemoteOptions o;
    o.url = "http://127.0.0.1:" + std::to_string(proxy.Port()) + "/default";
    o.token = kAnnaToken;
    o.readTimeoutSeconds = 5;
    return std::make_unique<RemoteHost>(o);
  };
  {
    DroppingProxy proxy(port, "DROP", 1);  // the first answer to a call holding DROP is lost
    auto h = through(proxy);
    auto t = h->CreateTerminal();
    t->MakeEntry("<FORMAT>*DROP</FORMAT>");  // a display: sent again, answered
    EXPECT_EQ(t->ResponseLine(0), "DONE");
    EXPECT_EQ(entries, 2);
  }
  {
    DroppingProxy proxy(port, "DROP", -1);
    auto h = through(proxy);
    try {
      h->Xml(kRemark + "DROP" + kRemarkEnd, "<Application/>");
      ADD_FAILURE() << "answered although its answer was lost";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number(), err::kOutcomeUnknown) << e.description();
    }
    EXPECT_EQ(requests, 1);  // not sent again
  }
  fake.stop();
  th.join();
}

// A server that always says one more page waits.
TEST(EndlessPages, StopAfterThePageLimitWithAClearError) {
  httplib::Server fake;
  std::atomic<int> calls{0};
  fake.Post("/v1/sessions", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"session":"s1","settingsFolder":""})", "application/json");
  });
  fake.Post(R"(/v1/sessions/s1/(entry|more))", [&](const httplib::Request&, httplib::Response& res) {
    ++calls;
    res.set_content(R"({"lines":["ONE MORE PAGE"],"more":1})", "application/json");
  });
  fake.set_tcp_nodelay(true);
  int port = fake.bind_to_any_port("127.0.0.1");
  std::thread th([&] { fake.listen_after_bind(); });
  RemoteOptions o;
  o.url = "http://127.0.0.1:" + std::to_string(port) + "/default";
  o.token = kAnnaToken;
  o.readTimeoutSeconds = 5;
  {
    RemoteHost h(o);
    auto t = h.CreateTerminal();
    try {
      MakeEntryPaged(*t, "*HTI");
      ADD_FAILURE() << "no error after " << calls << " pages";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.description(),
                "The host gave more than 1000 pages of answer; the answer was not read to its end (entry *HTI)");
    }
  }
  EXPECT_EQ(calls, kMaxAnswerPages);
  fake.stop();
  th.join();
}

}  // namespace
}  // namespace kf::test
