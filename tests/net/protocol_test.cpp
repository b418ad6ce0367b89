/*
 * Unit tests of the protocol helpers: comparing secrets, parsing remote URLs, token files and
 * listen addresses, checking request ids, and building and reading request and error bodies. Most
 * tests are tables run case by case, each failure naming its input. The readers report a refusal
 * through an error string and an empty result, except the body readers, which throw Refusal with a
 * status and a code.
 */
#include "net/protocol.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

namespace kf::net {
namespace {

// Texts must match in every byte and in length: a changed last character, one extra character and
// a difference after an embedded NUL all count.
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
  // The server is scheme, host and optional port, and the scenario the last path segment, default
  // when the path is empty or "/"; other schemes, no scheme, a bad or out-of-range port, user
  // info, "..", a query and an empty host are refused.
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
    // A refusal needs both an empty result and a non-empty error.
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
  // Comment lines, blank lines, CR line ends and spaces around name and token are all accepted.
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
    // No message may echo a token, checked by the digits every token here holds.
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

// Up to 64 characters of letters, digits, '-' and '_' pass; empty, 65 characters, a space, a
// slash, non-ASCII bytes and a NUL are refused.
TEST(Protocol, RequestIdsAreShortPlainNames) {
  for (const char* id : {"a", "9c41d7e0a2b35f18-1", "A_b-C"}) EXPECT_TRUE(IsRequestId(id)) << id;
  for (std::string id : {std::string(), std::string(65, 'a'), std::string("a b"), std::string("a/b"),
                         std::string("\xc3\xa9"), std::string("a\0b", 3)})
    EXPECT_FALSE(IsRequestId(id)) << id;
  EXPECT_TRUE(IsRequestId(std::string(64, 'a')));
}

TEST(Protocol, AClientTokenFileMustBeAFile) {
  std::string error;
  // The system temp folder is a folder that exists, so the read fails for being a folder, not for
  // being absent.
  const std::string dir = std::filesystem::temp_directory_path().string();
  EXPECT_FALSE(ReadClientToken(dir, error));
  EXPECT_EQ(error, "cannot read the token file " + dir + ": it is a folder, not a file");
}

TEST(Protocol, ErrorBodiesCarryCodeAndText) {
  // The body is compact JSON with code before text; 413 maps to too_large, 405 to bad_request and
  // 503 to internal.
  EXPECT_EQ(ErrorBody(kBusy, "try again"), R"({"error":{"code":"busy","text":"try again"}})");
  EXPECT_STREQ(ErrorForStatus(413).code, "too_large");
  EXPECT_STREQ(ErrorForStatus(405).code, "bad_request");
  EXPECT_STREQ(ErrorForStatus(503).code, "internal");
}

// The servers' reading of a request: the caller from the Authorization header, the body as an
// object and its string fields, each refusal with the text the client is shown.
TEST(Protocol, BearerTokenNamesItsHolder) {
  // The third token extends the first by one character, so a prefix match would name the wrong
  // caller.
  const std::vector<TokenEntry> tokens = {{"anna", "anna-0123456789abcdef"},
                                          {"trainer", "trainer-0123456789abcdef"},
                                          {"bert", "anna-0123456789abcdef0"}};  // anna's token is its prefix
  struct Case {
    std::string header;
    const char* caller;  // nullptr: no caller
  };
  // Only "Bearer ", exactly one space and a whole known token name a caller; another case, scheme
  // or no prefix, a second space, a trailing space or NUL, and one character more or less give
  // none.
  const Case cases[] = {
      {"", nullptr},
      {"Bearer", nullptr},
      {"Bearer ", nullptr},  // an empty token
      {"bearer anna-0123456789abcdef", nullptr},
      {"Basic anna-0123456789abcdef", nullptr},
      {"anna-0123456789abcdef", nullptr},
      {"Bearer  anna-0123456789abcdef", nullptr},  // the token is all after "Bearer "
      {"Bearer anna-0123456789abcdeF", nullptr},
      {"Bearer anna-0123456789abcde", nullptr},
      {"Bearer anna-0123456789abcdef ", nullptr},
      {std::string("Bearer anna-0123456789abcdef\0", 29), nullptr},
      {"Bearer anna-0123456789abcdef", "anna"},
      {"Bearer anna-0123456789abcdef0", "bert"},
      {"Bearer trainer-0123456789abcdef", "trainer"},
  };
  for (const Case& c : cases) {
    auto who = BearerCaller(c.header, tokens);
    if (!c.caller) {
      EXPECT_FALSE(who) << "[" << c.header << "] gave " << who.value_or("");
      continue;
    }
    ASSERT_TRUE(who) << c.header;
    EXPECT_EQ(*who, c.caller) << c.header;
  }
  // With no tokens configured no header names a caller.
  EXPECT_FALSE(BearerCaller("Bearer anna-0123456789abcdef", {}));
}

TEST(Protocol, RequestBodiesAndTheirTextFields) {
  struct Case {
    const char* body;
    const char* key;
    bool required;
    const char* text;     // the field's text, when read
    const char* refusal;  // nullptr: read
  };
  // An empty body reads as {}; a missing or null field is empty text unless required; any other
  // non-string is refused even when optional; a body that is not exactly one JSON object, a lone
  // space and trailing text included, is refused.
  const Case cases[] = {
      {"", "today", false, "", nullptr},  // an empty body is an empty object
      {"", "text", true, "", R"("text" is missing)"},
      {"{}", "text", true, "", R"("text" is missing)"},
      {R"({"text":null})", "text", true, "", R"("text" is missing)"},
      {R"({"text":null})", "text", false, "", nullptr},
      {R"({"today":"2026-12-12"})", "text", false, "", nullptr},
      {R"({"text":"*HTI"})", "text", true, "*HTI", nullptr},
      {R"({"text":""})", "text", true, "", nullptr},
      {R"({"text":"caf\u00e9"})", "text", true, "caf\xc3\xa9", nullptr},
      {R"({"text":42})", "text", true, "", R"("text" must be a string)"},
      {R"({"text":42})", "text", false, "", R"("text" must be a string)"},
      {R"({"text":["*HTI"]})", "text", true, "", R"("text" must be a string)"},
      {R"({"text":false})", "text", false, "", R"("text" must be a string)"},
      {"[]", "text", false, "", "the body is not a JSON object"},
      {R"("*HTI")", "text", false, "", "the body is not a JSON object"},
      {"null", "text", false, "", "the body is not a JSON object"},
      {"42", "text", false, "", "the body is not a JSON object"},
      {R"({"text":"*HTI")", "text", false, "", "the body is not a JSON object"},
      {R"({"text":"*HTI"} {})", "text", false, "", "the body is not a JSON object"},
      {" ", "text", false, "", "the body is not a JSON object"},
  };
  for (const Case& c : cases) {
    std::string label = std::string(c.body) + " / " + c.key + (c.required ? " (required)" : "");
    // Read and refused cases are told apart by whether Refusal is thrown; every refusal here must
    // be 400 bad_request.
    try {
      nlohmann::json body = BodyObject(c.body);
      std::string text = TextField(body, c.key, c.required);
      EXPECT_EQ(c.refusal, nullptr) << label << " was read as [" << text << "]";
      EXPECT_EQ(text, c.text) << label;
    } catch (const Refusal& r) {
      ASSERT_NE(c.refusal, nullptr) << label << " was refused: " << r.text;
      EXPECT_EQ(r.text, c.refusal) << label;
      EXPECT_STREQ(r.kind.code, "bad_request") << label;
      EXPECT_EQ(r.kind.status, 400) << label;
    }
  }
}

}  // namespace
}  // namespace kf::net
