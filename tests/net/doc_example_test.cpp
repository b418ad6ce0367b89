// Replays the example session of doc/host-protocol.md against the server: every request as
// written there must get the answer written there (session ids and times aside).
#include <fstream>
#include <sstream>

#include "server_fixture.h"

namespace kf::test {
namespace {

using json = nlohmann::json;

// One ```http block: the first line, then header lines up to an empty line, then the body.
struct Block {
  std::string first;  // the request line or the status line
  httplib::Headers headers;
  std::string body;
};

// The ```http blocks of the document, in order.
std::vector<Block> HttpBlocks(const std::string& path) {
  std::ifstream in(path);
  std::vector<Block> blocks;
  bool inside = false, inBody = false;
  Block b;
  // Lines outside a fence are skipped; inside, the first line is the request or status line,
  // headers end at the first empty line and every later line is body with its newline kept; a
  // block never closed by ``` is not returned.
  for (std::string line; std::getline(in, line);) {
    if (!inside) {
      if (line == "```http") {
        inside = true;
        inBody = false;
        b = Block{};
      }
      continue;
    }
    if (line == "```") {
      inside = false;
      blocks.push_back(b);
    } else if (b.first.empty()) {
      b.first = line;
    } else if (!inBody && line.empty()) {
      inBody = true;
    } else if (!inBody) {
      size_t colon = line.find(": ");
      b.headers.emplace(line.substr(0, colon), line.substr(colon + 2));
    } else {
      b.body += line + "\n";
    }
  }
  return blocks;
}

// Equal JSON, except that a session id or a time may be any text.
void ExpectSameJson(const json& actual, const json& expected, const std::string& where) {
  // Objects need the same key count and every expected key, arrays the same length and leaves
  // equal values; at any depth a session or time field only has to be a string.
  if (expected.is_object()) {
    ASSERT_TRUE(actual.is_object()) << where << ": " << actual;
    EXPECT_EQ(actual.size(), expected.size()) << where << ": " << actual;
    for (const auto& [key, value] : expected.items()) {
      ASSERT_TRUE(actual.contains(key)) << where << ": no " << key << " in " << actual;
      if (key == "session" || key == "time")
        EXPECT_TRUE(actual[key].is_string()) << where;
      else
        ExpectSameJson(actual[key], value, where + "." + key);
    }
  } else if (expected.is_array()) {
    ASSERT_TRUE(actual.is_array()) << where;
    ASSERT_EQ(actual.size(), expected.size()) << where << ": " << actual;
    for (size_t i = 0; i < expected.size(); ++i)
      ExpectSameJson(actual[i], expected[i], where + "." + std::to_string(i));
  } else {
    EXPECT_EQ(actual, expected) << where;
  }
}

class DocExample : public ServerFixture {};

TEST_F(DocExample, TheDocumentedSessionReplays) {
  std::vector<Block> blocks = HttpBlocks(std::string(KF_TEST_DATA) + "/../doc/host-protocol.md");
  // Blocks alternate request and answer, so their count is even; at least ten means five exchanges
  // or more.
  ASSERT_GE(blocks.size(), 10u);
  ASSERT_EQ(blocks.size() % 2, 0u);
  std::string docSession, session;
  for (size_t i = 0; i < blocks.size(); i += 2) {
    const Block& req = blocks[i];
    const Block& ans = blocks[i + 1];
    SCOPED_TRACE(req.first);
    std::istringstream line(req.first);
    std::string method, path;
    line >> method >> path;
    // The document's session id differs from the live one; once an answer names a session, that id
    // in later paths is swapped for the id the server gave.
    if (!docSession.empty()) {
      size_t at = path.find(docSession);
      if (at != std::string::npos) path.replace(at, docSession.size(), session);
    }
    auto c = std::make_unique<httplib::Client>(Base());
    httplib::Headers headers;
    // Only the Authorization header is carried over from the document; POST bodies are sent as
    // JSON.
    auto auth = req.headers.find("Authorization");
    if (auth != req.headers.end()) headers.emplace("Authorization", auth->second);
    httplib::Result r = method == "GET"      ? c->Get(path.c_str(), headers)
                        : method == "DELETE" ? c->Delete(path.c_str(), headers)
                                             : c->Post(path.c_str(), headers, req.body, "application/json");
    ASSERT_TRUE(r);
    // A status line reads like "HTTP/1.1 200 OK", so the three characters from index 9 are the
    // code.
    int status = std::stoi(ans.first.substr(9, 3));
    EXPECT_EQ(r->status, status) << r->body;
    json expected = json::parse(ans.body);
    // Parsed without exceptions: a body that is not JSON becomes a discarded value and fails the
    // comparison instead of ending the test.
    json actual = json::parse(r->body, nullptr, false);
    ExpectSameJson(actual, expected, "answer");
    if (expected.contains("session")) {
      docSession = expected["session"];
      session = actual.value("session", "");
    }
  }
}

}  // namespace
}  // namespace kf::test
