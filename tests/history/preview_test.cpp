// The entry preview equals what is sent: every end-to-end script is run with the preview shown
// and dumped just before each send button is pressed, and the entries the transcript then
// shows must be the preview's, in order (up to the first message box, where a check or a
// rejection may stop the send).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/script_runner.h"
#include "common/text.h"
#include "forms/entry_preview.h"

namespace kf {
namespace {

namespace fs = std::filesystem;

struct Send {
  const char* open;     // the window's open command
  const char* show;     // the command that shows its preview
  const char* preview;  // the preview box
  const char* button;   // the click that sends
};
const Send kSends[] = {
    {"open modify", "tick chkPreview 1", "txtPreview", "click CmdSave"},
    {"open exchange", "tick chkPreview 1", "txtPreview", "click CmdCalc"},
    {"open quote", "tick chkPreview 1", "txtPreview", "click CmdQuote"},
};

// The script with the preview shown after each open and dumped before each send; host files
// made absolute so that the script runs from another folder.
std::string Instrument(const fs::path& script) {
  std::ifstream in(script);
  std::string out;
  for (std::string l; std::getline(in, l);) {
    std::string t = Trim(l);
    if (StartsWith(t, "host training ") || StartsWith(t, "host tape ")) {
      size_t space = t.rfind(' ');
      fs::path file = t.substr(space + 1);
      if (file.is_relative()) t = t.substr(0, space + 1) + (script.parent_path() / file).string();
    }
    // The script's own dumps of a preview are left out: only those before a send are compared.
    bool ownDump = false;
    for (const Send& s : kSends) ownDump = ownDump || t == std::string("dump ") + s.preview;
    if (ownDump) continue;
    for (const Send& s : kSends)
      if (t == s.button) out += std::string("dump ") + s.preview + "\n";
    out += t + "\n";
    for (const Send& s : kSends)
      if (t == s.open) out += std::string(s.show) + "\n";
  }
  return out;
}

struct Check {
  std::vector<std::string> preview, sent;
  bool stopped = false;  // a message box came before all of the preview was sent
};

std::vector<Check> Compare(const std::string& transcript) {
  std::vector<std::string> lines;
  std::istringstream in(transcript);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::vector<Check> checks;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "# TEXT txtPreview") continue;
    std::string text;
    size_t j = i + 1;
    for (; j < lines.size() && StartsWith(lines[j], "# ") && !StartsWith(lines[j], "# TEXT ") &&
           !StartsWith(lines[j], "# GRID ");
         ++j)
      text += lines[j].substr(2) + "\n";
    Check c;
    c.preview = PreviewEntries(text);
    for (; j < lines.size() && c.sent.size() < c.preview.size(); ++j) {
      if (StartsWith(lines[j], "> ") || StartsWith(lines[j], "X ")) c.sent.push_back(lines[j].substr(2));
      if (StartsWith(lines[j], "! ") || StartsWith(lines[j], "= END") || StartsWith(lines[j], "# TEXT ")) {
        c.stopped = c.sent.size() < c.preview.size();
        break;
      }
    }
    checks.push_back(std::move(c));
    i = j - 1;
  }
  return checks;
}

TEST(EntryPreview, EqualsWhatIsSentInEveryScript) {
  const fs::path root = fs::path(KF_TEST_DATA) / "scripts";
  const fs::path dir = fs::temp_directory_path() / ("kf_preview_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  int compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().extension() != ".kfs") continue;
    const std::string script = Instrument(e.path());
    if (script.find("dump txtPreview") == std::string::npos) continue;
    SCOPED_TRACE(e.path().string());
    std::ofstream(dir / "s.kfs") << script;
    std::ostringstream out, err;
    // Each script keeps a history of its own, as a run of its own does: an exchange in one
    // script is no earlier exchange for the next.
    fs::remove_all(dir / "history");
    ::setenv("KELMFARE_HISTORY_DIR", (dir / "history").c_str(), 1);
    ASSERT_EQ(RunScript((dir / "s.kfs").string(), out, err), 0) << err.str();
    for (const Check& c : Compare(out.str())) {
      ++compared;
      if (c.stopped) {
        ASSERT_LE(c.sent.size(), c.preview.size());
        EXPECT_EQ(c.sent, std::vector<std::string>(c.preview.begin(), c.preview.begin() + c.sent.size()));
      } else {
        EXPECT_EQ(c.sent, c.preview) << out.str();
      }
    }
  }
  ::unsetenv("KELMFARE_HISTORY_DIR");
  fs::remove_all(dir);
  EXPECT_GE(compared, 3);
}

TEST(EntryPreview, TextKeepsTitlesAndWarningsApartFromEntries) {
  std::string text =
      PreviewText({{"FF1 A", {"*FB1P1", "FBUTTL/", "FBF"}, {"INCOMPLETE PFC INFORMATION EXISTS"}}, {"FF2 B", {}, {}}},
                  {"ticket modifiers"});
  EXPECT_EQ(
      text,
      "-- FF1 A\r\n!! INCOMPLETE PFC INFORMATION EXISTS\r\n*FB1P1\r\nFBUTTL/\r\nFBF\r\n-- then: ticket modifiers\r\n");
  EXPECT_EQ(PreviewEntries(text), (std::vector<std::string>{"*FB1P1", "FBUTTL/", "FBF"}));
  EXPECT_EQ(PreviewText({{"FF2 B", {}, {}}}), "Nothing to send");
  EXPECT_TRUE(PreviewEntries("Nothing to send").empty());
}

}  // namespace
}  // namespace kf
