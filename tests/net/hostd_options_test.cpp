/*
 * Tests how the daemon's command line becomes a Command: serve mode with filled server options, or
 * error mode with a message. Each test gets a temporary folder named by the process id holding a
 * token file with two valid lines, removed after the test. Parse passes fixed bundled-scenario and
 * state folders, so the defaults can be compared.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "hostd/host_options.h"

namespace kf::hostd {
namespace {

namespace fs = std::filesystem;

class HostdOptions : public ::testing::Test {
 protected:
  fs::path dir = fs::temp_directory_path() / ("kf_hostd_opts_" + std::to_string(::getpid()));
  std::string tokens;
  void SetUp() override {
    fs::create_directories(dir);
    tokens = (dir / "tokens").string();
    // Both tokens are long enough; the last case of BadCommandLinesAreRefused rewrites this file
    // with a short one.
    std::ofstream(tokens) << "anna:anna-0123456789abcdef\ntrainer:trainer-0123456789abcdef\n";
  }
  void TearDown() override { fs::remove_all(dir); }
  Command Parse(std::vector<std::string> args) { return ParseCommand(args, "/bundled", "/state"); }
};

// Without --listen the server binds the loopback address on port 8470; tokens keep file order, so
// index 1 is the trainer's line.
TEST_F(HostdOptions, DefaultsServeLoopbackWithTheTokens) {
  Command c = Parse({"--token-file", tokens});
  ASSERT_EQ(c.mode, Command::Mode::Serve) << c.error;
  EXPECT_EQ(c.server.address, "127.0.0.1");
  EXPECT_EQ(c.server.port, 8470);
  EXPECT_EQ(c.server.scenarioDir, "/bundled");
  EXPECT_EQ(c.server.stateDir, "/state");
  ASSERT_EQ(c.server.tokens.size(), 2u);
  EXPECT_EQ(c.server.tokens[1].name, "trainer");

  c = Parse(
      {"--listen", "[::1]:9000", "--scenarios", "/s", "--state", "/st", "--threads", "12", "--token-file", tokens});
  ASSERT_EQ(c.mode, Command::Mode::Serve) << c.error;
  // An IPv6 listen address comes back without its brackets.
  EXPECT_EQ(c.server.address, "::1");
  EXPECT_EQ(c.server.port, 9000);
  EXPECT_EQ(c.server.threads, 12);
  EXPECT_EQ(c.server.scenarioDir, "/s");
}

// A non-loopback address is refused unless --insecure or --tls with both a certificate and a key
// is given.
TEST_F(HostdOptions, AnOpenAddressNeedsTlsOrInsecure) {
  Command c = Parse({"--listen", "0.0.0.0:8470", "--token-file", tokens});
  ASSERT_EQ(c.mode, Command::Mode::Error);
  EXPECT_NE(c.error.find("not a loopback address"), std::string::npos) << c.error;
  EXPECT_EQ(Parse({"--listen", "192.168.1.5:8470", "--token-file", tokens}).mode, Command::Mode::Error);

  c = Parse({"--listen", "0.0.0.0:8470", "--insecure", "--token-file", tokens});
  EXPECT_EQ(c.mode, Command::Mode::Serve) << c.error;
  c = Parse({"--listen", "0.0.0.0:8470", "--tls", "cert.pem", "key.pem", "--token-file", tokens});
  ASSERT_EQ(c.mode, Command::Mode::Serve) << c.error;
  EXPECT_EQ(c.server.certFile, "cert.pem");
  EXPECT_EQ(c.server.keyFile, "key.pem");
}

TEST_F(HostdOptions, BadCommandLinesAreRefused) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{}, "--token-file is needed"},
      {{"--token-file", "/no/such/file"}, "cannot read the token file"},
      {{"--listen", "127.0.0.1", "--token-file", tokens}, "--listen needs ADDR:PORT"},
      {{"--threads", "0", "--token-file", tokens}, "--threads needs"},
      {{"--tls", "cert.pem"}, "--tls needs CERT and KEY"},
      {{"--token", "x"}, "unknown option --token"},
  };
  for (const Case& c : cases) {
    Command r = Parse(c.args);
    EXPECT_EQ(r.mode, Command::Mode::Error);
    // rfind at position 0 checks that the error begins with the message.
    EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << r.error;
  }
  // A folder given as the token file says so.
  Command folder = Parse({"--token-file", dir.string()});
  EXPECT_EQ(folder.error, "cannot read the token file " + dir.string() + ": it is a folder, not a file");
  std::ofstream(tokens) << "anna:short\n";
  EXPECT_NE(Parse({"--token-file", tokens}).error.find(":1: the token is shorter"), std::string::npos);
}

}  // namespace
}  // namespace kf::hostd
