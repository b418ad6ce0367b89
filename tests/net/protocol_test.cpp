#include "net/protocol.h"

#include <gtest/gtest.h>

namespace kf::net {
namespace {

TEST(Protocol, ConstantTimeEqualsComparesWholeTexts) {
  EXPECT_TRUE(ConstantTimeEquals("secret-token", "secret-token"));
  EXPECT_FALSE(ConstantTimeEquals("secret-token", "secret-tokeN"));
  EXPECT_FALSE(ConstantTimeEquals("secret-token", "secret-token2"));  // a prefix is not enough
  EXPECT_FALSE(ConstantTimeEquals("", "x"));
  EXPECT_FALSE(ConstantTimeEquals(std::string_view("a\0b", 3), std::string_view("a\0c", 3)));
}

TEST(Protocol, RemoteUrlNamesServerAndScenario) {
  struct Case {
    const char* url;
    const char* server;  // nullptr: refused
    const char* scenario;
    bool tls;
  };
  const Case cases[] = {
      {"http://127.0.0.1:8470/default", "http://127.0.0.1:8470", "default", false},
      {"http://127.0.0.1:8470", "http://127.0.0.1:8470", "default", false},
      {"http://127.0.0.1:8470/", "http://127.0.0.1:8470", "default", false},
      {"https://class.example:443/course/shared/", "https://class.example:443", "shared", true},
      {"http://[::1]:8470/single", "http://[::1]:8470", "single", false},
      {"http://host/quoteoptions", "http://host", "quoteoptions", false},
      {"ftp://127.0.0.1/default", nullptr, "", false},
      {"127.0.0.1:8470/default", nullptr, "", false},
      {"http://127.0.0.1:port/default", nullptr, "", false},
      {"http://127.0.0.1:99999/default", nullptr, "", false},
      {"http://user:pw@127.0.0.1/default", nullptr, "", false},
      {"http://127.0.0.1/course/..", nullptr, "", false},
      {"http://127.0.0.1/default?x=1", nullptr, "", false},
      {"http:///default", nullptr, "", false},
  };
  for (const Case& c : cases) {
    std::string error;
    auto r = ParseRemoteUrl(c.url, error);
    if (!c.server) {
      EXPECT_FALSE(r) << c.url;
      EXPECT_NE(error, "") << c.url;
      continue;
    }
    ASSERT_TRUE(r) << c.url << ": " << error;
    EXPECT_EQ(r->server, c.server) << c.url;
    EXPECT_EQ(r->scenario, c.scenario) << c.url;
    EXPECT_EQ(r->tls, c.tls) << c.url;
  }
}

TEST(Protocol, TokenFileLinesAreCheckedAndNamed) {
  std::string error;
  auto ok = ParseTokenFile("# class of May\n\nanna:anna-0123456789abcdef\r\n trainer : trainer-0123456789abcdef\n",
                           "tokens", error);
  ASSERT_TRUE(ok) << error;
  ASSERT_EQ(ok->size(), 2u);
  EXPECT_EQ((*ok)[1].name, "trainer");
  EXPECT_EQ((*ok)[1].token, "trainer-0123456789abcdef");

  struct Case {
    const char* text;
    const char* message;
  };
  const Case bad[] = {
      {"anna anna-0123456789abcdef\n", "tokens:1: expected NAME:TOKEN"},
      {"\nan/na:anna-0123456789abcdef\n", "tokens:2: the name"},
      {"anna:short\n", "tokens:1: the token is shorter"},
      {"anna:anna-0123456789abcdef\nanna:anna-0123456789abcdeg\n", "tokens:2: the name anna stands twice"},
      {"anna:same-0123456789abcdef\nben:same-0123456789abcdef\n", "tokens:2: two names share one token"},
      {"# nobody\n", "tokens: no NAME:TOKEN line"},
  };
  for (const Case& c : bad) {
    error.clear();
    EXPECT_FALSE(ParseTokenFile(c.text, "tokens", error)) << c.text;
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
    EXPECT_EQ(error.find("0123456789"), std::string::npos) << "a message shows no token: " << error;
  }
}

TEST(Protocol, ListenAddressesAndLoopback) {
  std::string address;
  int port = 0;
  ASSERT_TRUE(SplitListen("127.0.0.1:8470", address, port));
  EXPECT_EQ(address, "127.0.0.1");
  EXPECT_EQ(port, 8470);
  ASSERT_TRUE(SplitListen("[::1]:0", address, port));
  EXPECT_EQ(address, "::1");
  EXPECT_FALSE(SplitListen("127.0.0.1", address, port));
  EXPECT_FALSE(SplitListen(":8470", address, port));
  EXPECT_FALSE(SplitListen("127.0.0.1:70000", address, port));

  for (const char* a : {"127.0.0.1", "127.1.2.3", "::1", "localhost"}) EXPECT_TRUE(IsLoopbackAddress(a)) << a;
  for (const char* a : {"0.0.0.0", "10.0.0.1", "127.0.0.1.example", "127.0.0.256", "::", "128.0.0.1"})
    EXPECT_FALSE(IsLoopbackAddress(a)) << a;
}

TEST(Protocol, ErrorBodiesCarryCodeAndText) {
  EXPECT_EQ(ErrorBody(kBusy, "try again"), R"({"error":{"code":"busy","text":"try again"}})");
  EXPECT_STREQ(ErrorForStatus(413).code, "too_large");
  EXPECT_STREQ(ErrorForStatus(405).code, "bad_request");
  EXPECT_STREQ(ErrorForStatus(503).code, "internal");
}

}  // namespace
}  // namespace kf::net
