// Every end-to-end script, run through a remote host serving its scenario, gives the same
// transcript as through the built-in training host (its .expected file).
#include <fstream>
#include <regex>
#include <sstream>

#include "app/script_runner.h"
#include "common/files.h"
#include "server_fixture.h"

namespace kf::test {
namespace {

namespace fs = std::filesystem;

// The script with its host line pointing at the server: "host training [FILE]" becomes
// "host remote URL/STEM" (STEM of FILE, or default). The host line writes nothing to the
// transcript, so the expected transcript stays the same.
std::string ToRemote(const std::string& script, const std::string& base) {
  std::istringstream in(script);
  std::ostringstream out;
  bool hostSeen = false;
  static const std::regex host(R"(^\s*host\s+training(\s+(\S+))?\s*$)");
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (!hostSeen && std::regex_match(line, m, host)) {
      std::string scenario = m[2].matched ? fs::path(m[2].str()).stem().string() : "default";
      line = "host remote " + base + "/" + scenario;
      hostSeen = true;
    }
    out << line << "\n";
  }
  if (!hostSeen) return "host remote " + base + "/default\n" + out.str();
  return out.str();
}

class RemoteScripts : public ServerFixture {};

TEST_F(RemoteScripts, EveryScriptGivesTheTrainingHostsTranscript) {
  fs::path root = fs::path(KF_TEST_DATA) / "scripts";
  std::vector<fs::path> scripts;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.path().extension() == ".kfs") scripts.push_back(e.path());
  std::sort(scripts.begin(), scripts.end());
  ASSERT_GE(scripts.size(), 10u);
  for (const fs::path& script : scripts) {
    SCOPED_TRACE(script.string());
    // Each script starts on a fresh booking, as it does on the built-in host.
    ASSERT_EQ(Call(kTrainerToken, "POST", "/v1/admin/reset", "{}").status, 200);
    std::string text = ReadFileText(script);
    ASSERT_NE(text.find("host training"), std::string::npos) << "a script for the training host";
    fs::path copy = script;
    copy.replace_extension(".remote.kfs");
    copy = dir / copy.filename();
    { std::ofstream(copy, std::ios::binary) << ToRemote(text, Base()); }
    std::ostringstream out, err;
    // The script's agency settings, as the end-to-end tests pass them.
    fs::path settings = script;
    settings.replace_extension(".ini");
    int rc = RunScript(copy.string(), out, err, PathOf("anna.token"), "",
                       fs::exists(settings) ? settings.string() : std::string());
    EXPECT_EQ(rc, 0) << err.str();
    fs::path expected = script;
    expected.replace_extension(".expected");
    EXPECT_EQ(out.str(), ReadFileText(expected));
  }
}

TEST_F(RemoteScripts, TokenComesFromTheFileOrTheEnvironment) {
  WriteFile("s.kfs", "host remote " + Url() + "\nopen exchange\ndump Label1\n");
  std::ostringstream out, err;
  ::unsetenv("KELMFARE_TOKEN_FILE");
  EXPECT_EQ(RunScript(PathOf("s.kfs"), out, err), 2);
  EXPECT_NE(err.str().find("KELMFARE_TOKEN_FILE"), std::string::npos) << err.str();

  ::setenv("KELMFARE_TOKEN_FILE", PathOf("ben.token").c_str(), 1);
  out.str("");
  err.str("");
  EXPECT_EQ(RunScript(PathOf("s.kfs"), out, err), 0) << err.str();
  EXPECT_NE(out.str().find("# LABEL Label1\n# KQ7X2M\n"), std::string::npos) << out.str();
  ::unsetenv("KELMFARE_TOKEN_FILE");

  // A wrong token: a clear message naming the server, never the token.
  WriteFile("wrong.token", "wrong-0123456789abcdef\n");
  err.str("");
  EXPECT_EQ(RunScript(PathOf("s.kfs"), out, err, PathOf("wrong.token")), 2);
  EXPECT_NE(err.str().find(Base()), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("wrong-0123456789abcdef"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace kf::test
