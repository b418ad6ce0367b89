// The host protocol against a server on a loopback port: tokens, limits, session binding,
// admin rights, separate and kept bookings, and the client's errors.
#include <chrono>
#include <thread>

#include "common/errors.h"
#include "net/remote_host.h"
#include "server_fixture.h"

namespace kf::test {
namespace {

using json = nlohmann::json;

const std::string kRemark =
    "<PNRBFManagement_11><PNRBFSecondaryBldChgMods><ItemAry><Item><DataBlkInd>G</DataBlkInd><GenRmkQual>"
    "<EditTypeInd>A</EditTypeInd><AddQual><Qual1>A</Qual1><Qual2 /><Rmk>";
const std::string kRemarkEnd =
    "</Rmk></AddQual></GenRmkQual></Item><Item><DataBlkInd>E</DataBlkInd><EndQual><EndMark>E</EndMark></EndQual>"
    "</Item></ItemAry></PNRBFSecondaryBldChgMods></PNRBFManagement_11>";

class HostServerTest : public ServerFixture {
 protected:
  std::unique_ptr<RemoteHost> Remote(const std::string& token, const std::string& scenario = "default") {
    RemoteOptions o;
    o.url = Url(scenario);
    o.token = token;
    o.localSettingsFolder = "/local/settings/";
    o.connectTimeoutSeconds = 2;
    o.readTimeoutSeconds = 5;
    return std::make_unique<RemoteHost>(o);
  }
  static void AddRemark(RemoteHost& h, const std::string& text) {
    std::string answer = h.Xml(kRemark + text + kRemarkEnd, "<Application/>");
    ASSERT_NE(answer.find("GENERAL REMARK ADDED"), std::string::npos) << answer;
  }
  static std::vector<std::string> Remarks(RemoteHost& h) {
    std::vector<std::string> out;
    for (const auto& l : h.DescribeBooking())
      if (l.rfind("REMARK", 0) == 0) out.push_back(l);
    return out;
  }
};

TEST_F(HostServerTest, EveryCallNeedsAValidToken) {
  std::string session = OpenSession(kAnnaToken);
  struct Case {
    const char* method;
    std::string path;
  };
  const Case calls[] = {{"POST", "/v1/sessions"},
                        {"POST", "/v1/sessions/" + session + "/entry"},
                        {"POST", "/v1/sessions/" + session + "/more"},
                        {"POST", "/v1/sessions/" + session + "/xml"},
                        {"DELETE", "/v1/sessions/" + session},
                        {"POST", "/v1/admin/reset"},
                        {"GET", "/v1/admin/activity"},
                        {"GET", "/v1/no/such/call"}};
  for (const Case& c : calls)
    for (const std::string& token : {std::string(), std::string("anna-0123456789abcdeX"), kAnnaToken + "x"}) {
      Reply r = Call(token, c.method, c.path, R"({"text":"*HTI","request":"<x/>"})");
      EXPECT_EQ(r.status, 401) << c.method << " " << c.path;
      EXPECT_EQ(r.ErrorCode(), "unauthorized") << c.path;
    }
  // The session is still open: nothing above reached it.
  EXPECT_EQ(Call(kAnnaToken, "POST", "/v1/sessions/" + session + "/entry", R"({"text":"*HTI"})").status, 200);
  // With a token, an unknown call is not_found.
  EXPECT_EQ(Call(kAnnaToken, "GET", "/v1/no/such/call").ErrorCode(), "not_found");
}

TEST_F(HostServerTest, RequestsAreCheckedAndBodiesLimited) {
  std::string s = "/v1/sessions/" + OpenSession(kAnnaToken);
  struct Case {
    std::string path, body, code;
  };
  const Case cases[] = {
      {s + "/entry", "not json", "bad_request"},
      {s + "/entry", "[1,2]", "bad_request"},
      {s + "/entry", "{}", "bad_request"},
      {s + "/entry", R"({"text":12})", "bad_request"},
      {s + "/xml", R"({"header":"<h/>"})", "bad_request"},
      {"/v1/sessions", R"({"scenario":"nosuch"})", "not_found"},
      {"/v1/sessions", R"({"scenario":"../../etc/passwd"})", "bad_request"},
      {"/v1/sessions/0123456789abcdef0123456789abcdef/entry", R"({"text":"*HTI"})", "not_found"},
      {s + "/entry", R"({"text":")" + std::string(1024 * 1024, 'A') + R"("})", "too_large"},
  };
  for (const Case& c : cases) {
    Reply r = Call(kAnnaToken, "POST", c.path, c.body);
    EXPECT_EQ(r.ErrorCode(), c.code) << c.path << " " << c.body.substr(0, 40);
    EXPECT_NE(r.status, 200);
  }
  // Just under the limit is served.
  std::string entry = R"({"text":")" + std::string(1024 * 1024 - 20, 'A') + R"("})";
  EXPECT_EQ(Call(kAnnaToken, "POST", s + "/entry", entry).status, 200);
}

TEST_F(HostServerTest, SessionsBelongToTheTokenThatOpenedThem) {
  std::string anna = OpenSession(kAnnaToken);
  EXPECT_EQ(anna.size(), 32u);
  EXPECT_NE(OpenSession(kAnnaToken), anna);
  for (const std::string& token : {kBenToken, kTrainerToken}) {
    EXPECT_EQ(Call(token, "POST", "/v1/sessions/" + anna + "/entry", R"({"text":"*HTI"})").ErrorCode(), "not_found");
    EXPECT_EQ(Call(token, "DELETE", "/v1/sessions/" + anna).ErrorCode(), "not_found");
  }
  EXPECT_EQ(Call(kAnnaToken, "DELETE", "/v1/sessions/" + anna).status, 200);
  EXPECT_EQ(Call(kAnnaToken, "POST", "/v1/sessions/" + anna + "/more").ErrorCode(), "not_found");
}

TEST_F(HostServerTest, ForgottenSessionsAndLongTextsCannotFillTheServer) {
  // A token's 33rd session drops its least recently used one.
  std::vector<std::string> ids;
  for (int i = 0; i < 33; ++i) ids.push_back(OpenSession(kAnnaToken));
  EXPECT_EQ(Call(kAnnaToken, "POST", "/v1/sessions/" + ids[0] + "/more").ErrorCode(), "not_found");
  EXPECT_EQ(Call(kAnnaToken, "POST", "/v1/sessions/" + ids[1] + "/more").status, 200);
  EXPECT_EQ(Call(kAnnaToken, "POST", "/v1/sessions/" + ids[32] + "/more").status, 200);
  EXPECT_EQ(Call(kBenToken, "POST", "/v1/sessions").status, 200);  // others are not affected

  // The activity review keeps the start of a long entry.
  json entry = {{"text", std::string(20000, 'A')}};
  EXPECT_EQ(Call(kAnnaToken, "POST", "/v1/sessions/" + ids[32] + "/entry", entry.dump()).status, 200);
  Reply activity = Call(kTrainerToken, "GET", "/v1/admin/activity?trainee=anna");
  EXPECT_EQ(activity.body["trainees"]["anna"][0]["text"], std::string(8192, 'A') + "...");
}

TEST_F(HostServerTest, AnswersPageAsTheTrainingHostDoes) {
  auto h = Remote(kAnnaToken);
  // The settings folder: the server names none, so the client's own is used.
  EXPECT_EQ(h->CreateSettingsInfo()->Folder(), "/local/settings/");
  auto t = h->CreateTerminal();
  t->MakeEntry("<FORMAT>*HTI</FORMAT>");
  EXPECT_GT(t->NumResponseLines(), 0);
  EXPECT_EQ(t->more(), 0);
  t->MakeEntry("<FORMAT>NONSENSE</FORMAT>");
  EXPECT_EQ(t->NumResponseLines(), 1);
  EXPECT_EQ(t->ResponseLine(0), "INVALID FORMAT");
  EXPECT_EQ(t->ResponseLine(7), "");
}

TEST_F(HostServerTest, TraineesBookingsStayApartAndSurviveARestart) {
  auto anna = Remote(kAnnaToken), ben = Remote(kBenToken);
  AddRemark(*anna, "ANNA WAS HERE");
  EXPECT_EQ(Remarks(*anna), std::vector<std::string>{"REMARK ANNA WAS HERE"});
  EXPECT_EQ(Remarks(*ben), std::vector<std::string>{"REMARKS NONE"});
  // A second session of the same trainee works on the same booking.
  auto anna2 = Remote(kAnnaToken);
  EXPECT_EQ(Remarks(*anna2), std::vector<std::string>{"REMARK ANNA WAS HERE"});
  // Another scenario is another booking.
  auto annaSingle = Remote(kAnnaToken, "single");
  EXPECT_EQ(Remarks(*annaSingle), std::vector<std::string>{"REMARKS NONE"});

  anna.reset();
  anna2.reset();
  ben.reset();
  annaSingle.reset();
  RestartServer();
  anna = Remote(kAnnaToken);
  EXPECT_EQ(Remarks(*anna), std::vector<std::string>{"REMARK ANNA WAS HERE"});
  EXPECT_TRUE(std::filesystem::exists(dir / "state" / "anna" / "default.state.json"));
}

TEST_F(HostServerTest, OnlyTheTrainerResetsAndReviews) {
  for (const std::string& token : {kAnnaToken, kBenToken}) {
    EXPECT_EQ(Call(token, "POST", "/v1/admin/reset").ErrorCode(), "forbidden");
    EXPECT_EQ(Call(token, "GET", "/v1/admin/activity").ErrorCode(), "forbidden");
  }
  auto anna = Remote(kAnnaToken), ben = Remote(kBenToken);
  AddRemark(*anna, "ANNA");
  AddRemark(*ben, "BEN");
  auto t = anna->CreateTerminal();
  t->MakeEntry("<FORMAT>*HTI</FORMAT>");

  Reply activity = Call(kTrainerToken, "GET", "/v1/admin/activity");
  ASSERT_EQ(activity.status, 200) << activity.body;
  const json& a = activity.body["trainees"]["anna"];
  ASSERT_EQ(a.size(), 2u) << activity.body;
  EXPECT_EQ(a[0]["kind"], "xml");
  EXPECT_NE(a[0]["text"].get<std::string>().find("<Rmk>ANNA</Rmk>"), std::string::npos);
  EXPECT_EQ(a[1]["kind"], "entry");
  EXPECT_EQ(a[1]["text"], "*HTI");
  EXPECT_EQ(a[1]["scenario"], "default");
  EXPECT_EQ(a[1]["time"].get<std::string>().size(), 24u);  // 2026-12-13T01:02:03.456Z
  EXPECT_EQ(activity.body["trainees"]["ben"].size(), 1u);
  EXPECT_EQ(Call(kTrainerToken, "GET", "/v1/admin/activity?trainee=ben").body["trainees"].size(), 1u);

  // One trainee's booking, then everyone's; open sessions go on, on the fresh booking.
  Reply r = Call(kTrainerToken, "POST", "/v1/admin/reset", R"({"trainee":"anna"})");
  EXPECT_EQ(r.body, json({{"reset", 1}}));
  EXPECT_EQ(Remarks(*anna), std::vector<std::string>{"REMARKS NONE"});
  EXPECT_EQ(Remarks(*ben), std::vector<std::string>{"REMARK BEN"});
  AddRemark(*anna, "ANNA AGAIN");
  // A booking only on disk is reset too.
  anna.reset();
  ben.reset();
  RestartServer();
  EXPECT_EQ(Call(kTrainerToken, "POST", "/v1/admin/reset", R"({"scenario":"single"})").body, json({{"reset", 0}}));
  EXPECT_EQ(Call(kTrainerToken, "POST", "/v1/admin/reset", "{}").body, json({{"reset", 2}}));
  ben = Remote(kBenToken);
  EXPECT_EQ(Remarks(*ben), std::vector<std::string>{"REMARKS NONE"});
  EXPECT_EQ(Call(kTrainerToken, "POST", "/v1/admin/reset", R"({"trainee":"../x"})").ErrorCode(), "bad_request");
}

TEST_F(HostServerTest, OneBookingServesConcurrentCallsOneAtATime) {
  // Eight sessions of one trainee add remarks at once: every remark arrives, none twice.
  constexpr int kThreads = 8, kEach = 10;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      try {
        auto h = Remote(kAnnaToken);
        for (int k = 0; k < kEach; ++k) AddRemark(*h, "R" + std::to_string(i) + "-" + std::to_string(k));
      } catch (const std::exception&) {
        ++failures;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  auto h = Remote(kAnnaToken);
  auto remarks = Remarks(*h);
  EXPECT_EQ(remarks.size(), size_t{kThreads * kEach});
  std::sort(remarks.begin(), remarks.end());
  EXPECT_EQ(std::unique(remarks.begin(), remarks.end()), remarks.end());
}

TEST_F(HostServerTest, ClientErrorsNameTheServer) {
  // A refused token when the session opens.
  try {
    Remote("nobody-0123456789abcdef");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), err::kHostObject);
    EXPECT_NE(e.description().find(Base()), std::string::npos) << e.description();
    EXPECT_NE(e.description().find("unauthorized"), std::string::npos) << e.description();
  }
  // A server that stops mid-session: the next call fails at once with a clear error.
  auto h = Remote(kAnnaToken);
  auto t = h->CreateTerminal();
  t->MakeEntry("<FORMAT>*HTI</FORMAT>");
  server->Stop();
  auto start = std::chrono::steady_clock::now();
  try {
    t->MakeEntry("<FORMAT>*HTI</FORMAT>");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), err::kAutomation);
    EXPECT_EQ(e.source(), "kelmfare.HostObject");
    EXPECT_EQ(e.description(), "The host server " + Base() + " cannot be reached");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(HostServerTest, AServerThatDoesNotAnswerTimesOut) {
  // A listening socket that never answers: the client gives up after its read time-out.
  httplib::Server silent;
  silent.Post(".*", [](const httplib::Request&, httplib::Response& res) {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    res.set_content("{}", "application/json");
  });
  int port = silent.bind_to_any_port("127.0.0.1");
  std::thread th([&] { silent.listen_after_bind(); });
  RemoteOptions o;
  o.url = "http://127.0.0.1:" + std::to_string(port) + "/default";
  o.token = kAnnaToken;
  o.readTimeoutSeconds = 1;
  int idles = 0;
  o.idle = [&idles] { ++idles; };
  try {
    RemoteHost h(o);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_NE(e.description().find("did not answer in time"), std::string::npos) << e.description();
  }
  EXPECT_GT(idles, 10);  // the wait indicator ran while the call waited
  silent.stop();
  th.join();
}

}  // namespace
}  // namespace kf::test

namespace kf::test {
namespace {

// The same server with a certificate: the client trusts it through its CA file only.
class TlsServerTest : public ServerFixture {
 protected:
  bool haveCert = false;
  void Adjust(hostd::ServerOptions& o) override {
    std::string cmd =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost -addext "
        "subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
        PathOf("key.pem") + "' -out '" + PathOf("cert.pem") + "' >/dev/null 2>&1";
    haveCert = std::system(cmd.c_str()) == 0;
    if (!haveCert) return;
    o.certFile = PathOf("cert.pem");
    o.keyFile = PathOf("key.pem");
  }
  RemoteOptions Options(const std::string& ca) const {
    RemoteOptions r;
    r.url = "https://127.0.0.1:" + std::to_string(server->Port()) + "/default";
    r.token = kAnnaToken;
    r.caFile = ca;
    r.connectTimeoutSeconds = 2;
    r.readTimeoutSeconds = 5;
    return r;
  }
};

TEST_F(TlsServerTest, ServesHttpsToAClientThatTrustsItsCertificate) {
  if (!haveCert) GTEST_SKIP() << "no openssl command to make a certificate";
  RemoteHost h(Options(PathOf("cert.pem")));
  auto t = h.CreateTerminal();
  t->MakeEntry("<FORMAT>*HTI</FORMAT>");
  EXPECT_GT(t->NumResponseLines(), 1);
  // Without the certificate the client refuses the server.
  try {
    RemoteHost untrusted(Options(""));
    FAIL() << "an unknown certificate was accepted";
  } catch (const RuntimeError& e) {
    EXPECT_NE(e.description().find("secure connection"), std::string::npos) << e.description();
  }
  // Plain HTTP to the TLS port gets no answer.
  RemoteOptions plain = Options(PathOf("cert.pem"));
  plain.url = "http://127.0.0.1:" + std::to_string(server->Port()) + "/default";
  EXPECT_THROW(RemoteHost{plain}, RuntimeError);
}

}  // namespace
}  // namespace kf::test

namespace kf::test {
namespace {

// A slow host and a short wait for a booking: a second call on a busy booking is refused.
class BusyServerTest : public ServerFixture {
 protected:
  void Adjust(hostd::ServerOptions& o) override {
    o.answerDelayMs = 600;
    o.busyWaitMs = 50;
  }
};

TEST_F(BusyServerTest, ACallOnABusyBookingIsRefusedNotInterleaved) {
  std::string first = OpenSession(kAnnaToken), second = OpenSession(kAnnaToken), ben = OpenSession(kBenToken);
  Reply slow;
  std::thread t([&] { slow = Call(kAnnaToken, "POST", "/v1/sessions/" + first + "/entry", R"({"text":"*HTI"})"); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  Reply refused = Call(kAnnaToken, "POST", "/v1/sessions/" + second + "/entry", R"({"text":"*HTI"})");
  Reply other = Call(kBenToken, "POST", "/v1/sessions/" + ben + "/entry", R"({"text":"*HTI"})");
  t.join();
  EXPECT_EQ(slow.status, 200);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.ErrorCode(), "busy");
  EXPECT_EQ(other.status, 200);  // another trainee's booking is not held up
}

}  // namespace
}  // namespace kf::test

namespace kf::test {
namespace {

// The folder the server names for dat32com.ini is used only when it is one of this computer.
class SettingsFolderServer : public ServerFixture {
 protected:
  std::string named;
  void Adjust(hostd::ServerOptions& o) override { o.settingsFolder = named; }
};

TEST_F(SettingsFolderServer, OnlyAnExistingFolderOfThisComputerIsTaken) {
  std::filesystem::create_directories(dir / "settings");
  const std::string here = (dir / "settings").string() + "/";
  struct Case {
    std::string named;
    std::string used;
  };
  const Case cases[] = {
      {here, here},
      {"", "/local/settings/"},
      {"/no/such/folder/", "/local/settings/"},
      {(dir / "settings").string(), "/local/settings/"},  // no separator: a path prefix, not a folder
      {(dir / "settings" / "..").string() + "/../../../etc/passwd_", "/local/settings/"},
      {"settings/", "/local/settings/"},  // not absolute
  };
  for (const Case& c : cases) {
    named = c.named;
    RestartServer();
    RemoteOptions o;
    o.url = Url();
    o.token = kAnnaToken;
    o.localSettingsFolder = "/local/settings/";
    RemoteHost h(o);
    EXPECT_EQ(h.CreateSettingsInfo()->Folder(), c.used) << c.named;
  }
}

// The activity review keeps a bounded amount of text and hands it out in pages.
class SmallActivity : public ServerFixture {
 protected:
  void Adjust(hostd::ServerOptions& o) override { o.activityBytes = 10 * 1024; }
};

TEST_F(SmallActivity, KeepsTheNewestWithinItsBytesAndPagesThem) {
  std::string anna = "/v1/sessions/" + OpenSession(kAnnaToken), ben = "/v1/sessions/" + OpenSession(kBenToken);
  for (int i = 0; i < 30; ++i) {
    json entry = {{"text", "E" + std::to_string(i) + " " + std::string(1000, 'x')}};
    ASSERT_EQ(Call(i % 3 ? kAnnaToken : kBenToken, "POST", (i % 3 ? anna : ben) + "/entry", entry.dump()).status, 200);
  }
  // Pages of 4 from the start, over both trainees, in the order sent.
  std::vector<std::string> seen;
  uint64_t after = 0;
  int pages = 0;
  for (bool more = true; more && pages < 20; ++pages) {
    Reply r = Call(kTrainerToken, "GET", "/v1/admin/activity?limit=4&after=" + std::to_string(after));
    ASSERT_EQ(r.status, 200) << r.body;
    std::vector<std::pair<uint64_t, std::string>> page;
    for (const auto& [trainee, items] : r.body["trainees"].items())
      for (const auto& item : items) page.push_back({item["seq"].get<uint64_t>(), item["text"].get<std::string>()});
    std::sort(page.begin(), page.end());
    EXPECT_LE(page.size(), 4u);
    for (const auto& [seq, text] : page) {
      EXPECT_GT(seq, after);
      seen.push_back(text.substr(0, text.find(' ')));
    }
    after = r.body["next"].get<uint64_t>();
    more = r.body["more"].get<bool>();
  }
  // The newest entries within 10 KiB are kept: E20 to E29 (1004 bytes each).
  std::vector<std::string> want;
  for (int i = 20; i < 30; ++i) want.push_back("E" + std::to_string(i));
  EXPECT_EQ(seen, want);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(Call(kTrainerToken, "GET", "/v1/admin/activity?after=x").ErrorCode(), "bad_request");
  // One trainee's page holds only that trainee.
  Reply only = Call(kTrainerToken, "GET", "/v1/admin/activity?trainee=ben");
  EXPECT_EQ(only.body["trainees"].size(), 1u);
  EXPECT_EQ(only.body["trainees"]["ben"].size(), 3u);  // E21, E24, E27
}

}  // namespace
}  // namespace kf::test
