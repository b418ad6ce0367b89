/*
 * Tests when a booking answer counts as failed, the small XML DOM used to read answers, request
 * texts with their escaping, and the settings file reader. The reader tests cover case, repeated
 * sections and keys, line ends, encodings and binary content. The last test reads the entry
 * separator from dat32com.ini in the folder a host's settings info reports. File tests write into
 * a temporary path named by process id and remove it afterwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "host/settings.h"
#include "host/transcript.h"
#include "host/xmldom.h"
#include "host/xmlrequest.h"

namespace kf {
namespace {

struct AnswerCase {
  const char* name;
  const char* xml;
  // Passed to BookingAnswerFails: whether the request asked for the booking itself.
  bool retrieved;
  bool fails;
};

class BookingAnswer : public ::testing::TestWithParam<AnswerCase> {};

// LoadXML's result is not checked, so text that fails to load must still be judged a failure.
TEST_P(BookingAnswer, Usability) {
  XmlDocument doc;
  doc.LoadXML(GetParam().xml);
  EXPECT_EQ(BookingAnswerFails(doc, GetParam().retrieved), GetParam().fails) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BookingAnswer,
    ::testing::Values(
        AnswerCase{"good", "<R><GenPNRInfo><RecLoc>ABC123</RecLoc></GenPNRInfo></R>", true, false},
        AnswerCase{"error beside data",
                   "<R><GenPNRInfo><RecLoc>ABC123</RecLoc></GenPNRInfo><X><ErrorCode>1</ErrorCode></X></R>", true,
                   true},
        AnswerCase{"transaction error", "<R><GenPNRInfo><RecLoc>A</RecLoc></GenPNRInfo><TransactionErrorCode/></R>",
                   true, true},
        AnswerCase{"host application error", "<R><HostApplicationError/></R>", false, true},
        AnswerCase{"buffer error", "<R><BufferAtHostError/></R>", false, true},
        AnswerCase{"no GenPNRInfo", "<R><RecLoc>ABC</RecLoc></R>", true, true},
        AnswerCase{"no GenPNRInfo, detail only", "<R><DocProdDisplayStoredQuote/></R>", false, false},
        AnswerCase{"empty RecLoc", "<R><GenPNRInfo><RecLoc></RecLoc></GenPNRInfo></R>", true, true},
        AnswerCase{"not XML", "<R><GenPNRInfo><RecLoc>A</RecLoc>", true, true}));

TEST(XmlDom, WalkAndReads) {
  XmlDocument doc;
  ASSERT_TRUE(doc.LoadXML("<A><Q><F>1</F><S>x</S><!-- c --><T> 2 </T></Q><F>3</F></A>"));
  // Finds F at every depth in document order: the one inside Q and the one directly under A.
  auto fs = doc.getElementsByTagName("F");
  ASSERT_EQ(fs.length(), 2);
  EXPECT_EQ(fs.Item(1).Text(), "3");
  // nextSibling skips the comment, so S is followed by T; T's text keeps its blanks.
  XmlElement e = fs.Item(0).nextSibling();
  EXPECT_EQ(e.nodeName(), "S");
  EXPECT_EQ(e.nextSibling().Text(), " 2 ");
  EXPECT_TRUE(e.nextSibling().nextSibling().IsNull());
  EXPECT_EQ(doc.getElementsByTagName("Q").Item(0).SelectNodes("F").length(), 1);
  // An element's text joins its descendants' text, without the comment.
  EXPECT_EQ(doc.getElementsByTagName("Q").Item(0).Text(), "1x 2 ");
  // A missing element is reported as a run-time error, never a crash.
  EXPECT_THROW(fs.Item(5).Text(), RuntimeError);
  // An absent tag gives an empty text rather than an error.
  EXPECT_EQ(doc.FirstTextOrEmpty("Nope"), "");
}

TEST(XmlRequests, HeaderAndEscapedValues) {
  EXPECT_NE(kXmlRequestHeader.find("<User><UserId></UserId><Pseudo></Pseudo></User>"), std::string::npos);
  // The ticket number's angle brackets are escaped, so a value cannot close or open elements in
  // the request.
  EXPECT_EQ(req::ETicket("123</TktNum><X>"),
            "<ETicketRetrieval_1_0><EticketRetrievalMods><TicketNumber><TktNum>123&lt;/TktNum&gt;&lt;X&gt;</TktNum>"
            "</TicketNumber></EticketRetrievalMods></ETicketRetrieval_1_0>");
  EXPECT_NE(req::GeneralRemark("A&B").find("<Rmk>A&amp;B</Rmk>"), std::string::npos);
}

class IniFile : public ::testing::Test {
 protected:
  // A path unique to the process, so runs at the same time do not share the file.
  std::string path =
      (std::filesystem::temp_directory_path() / ("kf_ini_test_" + std::to_string(getpid()) + ".ini")).string();
  void Write(const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  std::string Read() { return ReadIniValue(path, "DefaultConnection", "UsesSpecialCharacters"); }
  void TearDown() override { std::filesystem::remove(path); }
};

// The cases show how the reader finds a value. Section and key names ignore case, and "Key = 0" is
// no key line. A line holding "[" ends the section, and the first of two equal keys wins. A later
// repeat of the section is also searched, so the second DefaultConnection gives "7". Blanks around
// a value are trimmed, but inner ones are kept.
TEST_F(IniFile, ReaderCases) {
  struct Case {
    const char* text;
    const char* value;
  } cases[] = {
      {"[DEFAULTCONNECTION]\nusesspecialcharacters=0\n", "0"},
      {"[DefaultConnection]\r\nUsesSpecialCharacters = 0\r\n", ""},
      {"[DefaultConnection]\nOther=x[1]\nUsesSpecialCharacters=0\n", ""},
      {"[DefaultConnection]\nUsesSpecialCharacters=1\nUsesSpecialCharacters=0\n", "1"},
      {"[A]\nx=1\n[DefaultConnection]\nY=2\n[B]\nUsesSpecialCharacters=5\n[DefaultConnection]\nUsesSpecialCharacters="
       "7\n",
       "7"},
      {"  [DefaultConnection]  \n   UsesSpecialCharacters=   0   \n", "0"},
      {"[DefaultConnection]\nUsesSpecialCharacters=Yes Please\n", "Yes Please"},
  };
  for (const auto& c : cases) {
    // The default open mode truncates, so each case replaces the whole file.
    Write(c.text);
    EXPECT_EQ(Read(), c.value) << c.text;
  }
}

// The file as another program may have saved it: UTF-16 with its byte order mark (either
// order), UTF-8 with one; binary content is refused with a reason instead of read as nothing.
TEST_F(IniFile, EncodingsAndBinaryContent) {
  const std::string text = "[DefaultConnection]\r\nUsesSpecialCharacters=0\r\n";
  // Pairs each byte with a zero byte, after it for little-endian and before it for big-endian,
  // behind the matching byte order mark.
  auto utf16 = [&](bool little) {
    std::string out = little ? std::string("\xFF\xFE") : std::string("\xFE\xFF");
    for (char c : text) {
      out += little ? std::string(1, c) + '\0' : std::string(1, '\0') + c;
    }
    return out;
  };
  struct Case {
    const char* what;
    std::string bytes;
    const char* value;
    const char* unreadable;  // the reason, when the file is refused
  };
  const Case cases[] = {
      {"UTF-16 little-endian", utf16(true), "0", nullptr},
      {"UTF-16 big-endian", utf16(false), "0", nullptr},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + text, "0", nullptr},
      {"UTF-16 cut short", utf16(true) + "x", "", "it is UTF-16 with an odd number of bytes"},
      {"binary content",
       std::string("\x7F"
                   "ELF") +
           std::string(2, '\0') + text,
       "", "it holds binary content"},
      {"plain text", text, "0", nullptr},
  };
  for (const Case& c : cases) {
    Write(c.bytes);
    std::string unreadable;
    EXPECT_EQ(ReadIniValue(path, "DefaultConnection", "UsesSpecialCharacters", &unreadable), c.value) << c.what;
    // A refusal names the path and then the reason; a readable file leaves the reason empty.
    std::string want = c.unreadable ? path + " cannot be read as a settings file: " + c.unreadable : "";
    EXPECT_EQ(unreadable, want) << c.what;
  }
}

TEST_F(IniFile, MissingFileIsCreatedEmpty) {
  // A missing file reads as an empty value and is created by the read.
  std::filesystem::remove(path);
  EXPECT_EQ(Read(), "");
  EXPECT_TRUE(std::filesystem::exists(path));
}

class FolderHost : public HostFactory {
 public:
  std::string folder;
  std::unique_ptr<HostTerminal> CreateTerminal() override { return nullptr; }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override { return nullptr; }
  // SeparatorCharacter reads dat32com.ini from the folder this settings info reports.
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override {
    return std::make_unique<FixedSettingsInfo>(folder);
  }
};

TEST(Separator, ZeroGivesPlusAnythingElseBar) {
  auto dir = std::filesystem::temp_directory_path() / ("kf_sep_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  FolderHost host;
  host.folder = dir.string() + "/";
  std::filesystem::remove(dir / "dat32com.ini");
  // No file gives "|"; only the exact text "0" gives "+", so "00" also gives "|".
  EXPECT_EQ(SeparatorCharacter(host), "|");
  std::ofstream(dir / "dat32com.ini") << "[DefaultConnection]\nUsesSpecialCharacters=0\n";
  EXPECT_EQ(SeparatorCharacter(host), "+");
  std::ofstream(dir / "dat32com.ini") << "[DefaultConnection]\nUsesSpecialCharacters=00\n";
  EXPECT_EQ(SeparatorCharacter(host), "|");
  // An unreadable file is said so for the window's log.
  std::ofstream(dir / "dat32com.ini", std::ios::binary) << std::string("\0\1\2", 3);
  std::string unreadable;
  EXPECT_EQ(SeparatorCharacter(host, &unreadable), "|");
  EXPECT_EQ(unreadable, host.folder +
                            "dat32com.ini cannot be read as a settings file: it holds binary content; the "
                            "entry separator is |");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kf
