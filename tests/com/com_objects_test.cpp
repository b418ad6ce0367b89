// kelmfare.ini's names of the host's automation objects: what is read, what is missing.
#include "com/com_objects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace kf::com {
namespace {

namespace fs = std::filesystem;

// Each test gets its own folder under the temp directory, named from the run's random seed and the
// test's name. TearDown deletes it with everything inside.
class ComObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("kf-com-objects-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& text) {
    std::string file = (dir_ / "kelmfare.ini").string();
    // Writes in binary mode so that CRLF line ends reach the reader unchanged.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }
  fs::path dir_;
};

// Keys are read only from their own section, so the Terminal under [agency] is ignored. CRLF line
// ends and spaces around "=" are trimmed away. A class identifier in braces is kept whole.
TEST_F(ComObjectsTest, ReadsObjectsAndMembersFromTheirSections) {
  std::string ini = Write(
      "[agency]\r\nTerminal = not this one\r\n"
      "[objects]\r\nTerminal = Vendor.Terminal\r\nXmlSession={5B0E6B1A-3C1D-4F60-9A51-6B2E0D7C4A03}\r\n"
      "Settings = Vendor.Settings\r\nSettingsFolderProperty = DataFolder\r\n"
      "[members]\r\nGetMore = FetchMore\r\n");
  ComObjects o = ReadComObjects(ini);
  EXPECT_EQ(o.terminal, "Vendor.Terminal");
  EXPECT_EQ(o.xmlSession, "{5B0E6B1A-3C1D-4F60-9A51-6B2E0D7C4A03}");
  EXPECT_EQ(o.settings, "Vendor.Settings");
  EXPECT_EQ(o.settingsFolderProperty, "DataFolder");
  EXPECT_EQ(o.members.getMore, "FetchMore");
  EXPECT_EQ(o.members.makeEntry, "MakeEntry");  // unnamed members keep their usual names
  EXPECT_EQ(o.members.executeXmlQuery, "ExecuteXMLQuery");
  EXPECT_TRUE(NamesComObjects(ini));
  EXPECT_EQ(MissingComObjects(o, ini), "");
}

// Unset names are listed in a fixed order, with "is" for one and "are" for several. A key with an
// empty value counts as unset, and a file without [objects] lists all four.
TEST_F(ComObjectsTest, MissingNamesAreListedWithTheFile) {
  struct Case {
    const char* text;
    const char* missing;  // what MissingComObjects says, before " of FILE"
  };
  const Case cases[] = {
      {"[objects]\nTerminal = T\nXmlSession = X\nSettings = S\n",
       "SettingsFolderProperty (the settings object's folder property) is not set in [objects]"},
      {"[objects]\nTerminal =\nXmlSession = X\nSettings = S\nSettingsFolderProperty = P\n",
       "Terminal (the terminal object's class identifier) is not set in [objects]"},
      {"[members]\nMakeEntry = M\n",
       "Terminal (the terminal object's class identifier), XmlSession (the structured-request object's class "
       "identifier), Settings (the settings object's class identifier), SettingsFolderProperty (the settings "
       "object's folder property) are not set in [objects]"},
  };
  for (const Case& c : cases) {
    std::string ini = Write(c.text);
    EXPECT_EQ(MissingComObjects(ReadComObjects(ini), ini), std::string(c.missing) + " of " + ini) << c.text;
  }
}

// A file that does not exist reads as empty and is not created by reading it. A file naming only
// XmlSession does not count as naming the objects either.
TEST_F(ComObjectsTest, AMissingFileNamesNothingAndIsNotMade) {
  std::string ini = (dir_ / "kelmfare.ini").string();
  EXPECT_FALSE(NamesComObjects(ini));
  EXPECT_EQ(ReadComObjects(ini).terminal, "");
  EXPECT_FALSE(fs::exists(ini));
  EXPECT_FALSE(NamesComObjects(Write("[objects]\nXmlSession = X\n")));
}

}  // namespace
}  // namespace kf::com
