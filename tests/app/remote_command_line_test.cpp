/*
 * Checks how the command line takes a remote host and what happens when one cannot be opened. The
 * URL after "remote:" becomes the host file and keeps its own colons, and the token file can come
 * from an option or from the environment. A bare kind, an empty URL, a token option without a
 * path, or a training reset on a remote host each stop the start with an error. Building the GUI
 * host then fails with a message naming what is missing: the token file, the environment variable,
 * or the server.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "app/command_line.h"

namespace kf {
namespace {

TEST(RemoteCommandLine, RemoteHostTakesAUrlAndATokenFile) {
  Options o = ParseCommandLine({"--host", "remote:http://127.0.0.1:8470/shared", "--token-file", "/home/a/token"});
  // ASSERT stops the test here, because the field checks after it mean nothing if parsing failed;
  // the streamed error shows why it failed.
  ASSERT_EQ(o.mode, Options::Mode::Gui) << o.error;
  EXPECT_EQ(o.hostKind, "remote");
  EXPECT_EQ(o.hostFile, "http://127.0.0.1:8470/shared");
  EXPECT_EQ(o.tokenFile, "/home/a/token");
  EXPECT_EQ(HostDescription(o), "remote host http://127.0.0.1:8470/shared");

  // The joined --host=value form works as well, and adding --script turns the start into a Script
  // run while keeping the remote URL.
  o = ParseCommandLine({"--host=remote:https://class.example/default", "--script", "s.kfs"});
  ASSERT_EQ(o.mode, Options::Mode::Script) << o.error;
  EXPECT_EQ(o.hostFile, "https://class.example/default");

  for (std::vector<std::string> bad :
       std::vector<std::vector<std::string>>{{"--host", "remote"}, {"--host", "remote:"}, {"--token-file"}}) {
    o = ParseCommandLine(bad);
    EXPECT_EQ(o.mode, Options::Mode::Error) << bad[0];
  }
  // Remote bookings are put back by the trainer, not by this computer.
  o = ParseCommandLine({"--host", "remote:http://127.0.0.1:8470/default", "--reset-training"});
  EXPECT_EQ(o.mode, Options::Mode::Error);
  EXPECT_NE(o.error.find("trainer"), std::string::npos);
}

TEST(RemoteCommandLine, AMissingTokenOrServerIsAClearStartError) {
  Options o = ParseCommandLine({"--host", "remote:http://127.0.0.1:1/default"});
  Environment env = Environment::System();
  std::string error;
  ::setenv("KELMFARE_TOKEN_FILE", "/no/such/token", 1);
  EXPECT_EQ(CreateGuiHost(o, env, nullptr, error), nullptr);
  EXPECT_EQ(error, "cannot read the token file /no/such/token");
  ::unsetenv("KELMFARE_TOKEN_FILE");
  error.clear();
  // With neither the option nor the variable set, the message names the variable, so the user
  // knows where to give the token.
  EXPECT_EQ(CreateGuiHost(o, env, nullptr, error), nullptr);
  EXPECT_NE(error.find("KELMFARE_TOKEN_FILE"), std::string::npos) << error;

  // With a token, a server that is not there is named in the message.
  std::string token = ::testing::TempDir() + "kf_remote_token";
  // Once the token file can be read, the failure moves on to the server. The message names the
  // server by scheme, host and port, without the URL's path.
  std::ofstream(token) << "anna-0123456789abcdef\n";
  o.tokenFile = token;
  error.clear();
  EXPECT_EQ(CreateGuiHost(o, env, nullptr, error), nullptr);
  EXPECT_EQ(error, "The host server http://127.0.0.1:1 cannot be reached");
  std::remove(token.c_str());
}

}  // namespace
}  // namespace kf
