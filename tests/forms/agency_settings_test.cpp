// The agency's settings: values refused with a message naming the setting, the file read
// with defaults for what is missing or refused, and written keeping what others keep there.
#include "forms/agency_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "common/files.h"

namespace kf {
namespace {

// One row of the table below: the name becomes the test's suffix, problem is the check under test,
// and message is the exact text it must return for value.
struct RefusedCase {
  const char* name;
  // Takes the value and the setting's name to put at the start of the message; it returns an empty
  // string when the value is taken.
  std::string (*problem)(const std::string&, const std::string&);
  std::string value;
  std::string message;  // "" when the value is taken
};

class AgencyValueTest : public ::testing::TestWithParam<RefusedCase> {};

// Every case passes "Setting" as the name, so each expected refusal starts with "Setting: ", and
// an accepted value must give exactly "".
TEST_P(AgencyValueTest, RefusedWithTheSettingNamed) {
  const RefusedCase& c = GetParam();
  EXPECT_EQ(c.problem(c.value, "Setting"), c.message);
}

// The cases show lower case is taken by all three checks ("j.o'neil-smith/ag 2", "qep/sgn/50*c1",
// "eur"). Refusals quote the value, except for a line break, where the message says "the value"
// instead. Forty characters is the longest name taken, so 41 letters is the first refused length.
// The lambda names each case after its name field, so the names must stay unique and fit for a
// test name.
INSTANTIATE_TEST_SUITE_P(
    Values, AgencyValueTest,
    ::testing::Values(
        RefusedCase{"NameTaken", ReceivedFromProblem, "j.o'neil-smith/ag 2", ""},
        RefusedCase{"NameEmpty", ReceivedFromProblem, "  ",
                    "Setting: it is empty; the exchange ends each transaction in this name."},
        RefusedCase{"NameWithSeparator", ReceivedFromProblem, "smith+jones",
                    "Setting: \"smith+jones\" is refused: it holds \"+\", which separates the items of an entry."},
        RefusedCase{"NameWithBar", ReceivedFromProblem, "a|b",
                    "Setting: \"a|b\" is refused: it holds \"|\", which separates the items of an entry."},
        RefusedCase{"NameWithLineBreak", ReceivedFromProblem, "smith\r\nER",
                    "Setting: the value is refused: it holds a line break, which would end the entry."},
        RefusedCase{"NameWithMarkUp", ReceivedFromProblem, "<FORMAT>",
                    "Setting: \"<FORMAT>\" is refused: it holds \"<\"; only letters, digits, blanks and . - / ' are "
                    "taken."},
        RefusedCase{"NameTooLong", ReceivedFromProblem, std::string(41, 'a'),
                    "Setting: \"" + std::string(41, 'a') + "\" is refused: it is longer than 40 characters."},
        RefusedCase{"QueueTaken", QueueEntryProblem, "qep/sgn/50*c1", ""},
        RefusedCase{"QueueNotAQueueEntry", QueueEntryProblem, "ER",
                    "Setting: \"ER\" is refused: a queue entry begins with QE, a letter and \"/\" (for example "
                    "QEM/SGN)."},
        RefusedCase{"QueueWithoutQueue", QueueEntryProblem, "QEM/",
                    "Setting: \"QEM/\" is refused: a queue entry begins with QE, a letter and \"/\" (for example "
                    "QEM/SGN)."},
        RefusedCase{"QueueWithBlank", QueueEntryProblem, "QEM/SGN X",
                    "Setting: \"QEM/SGN X\" is refused: it holds \" \"; only letters, digits and / * . - are taken."},
        RefusedCase{"QueueWithSeparator", QueueEntryProblem, "QEM/SGN|ER",
                    "Setting: \"QEM/SGN|ER\" is refused: it holds \"|\", which separates the items of an entry."},
        RefusedCase{"CurrencyTaken", CurrencyProblem, "eur", ""},
        RefusedCase{"CurrencyShort", CurrencyProblem, "US",
                    "Setting: \"US\" is refused: a currency is three letters (for example USD)."},
        RefusedCase{"CurrencyDigits", CurrencyProblem, "U5D",
                    "Setting: \"U5D\" is refused: a currency is three letters (for example USD)."},
        RefusedCase{"CurrencyEmpty", CurrencyProblem, "",
                    "Setting: it is empty; the exchange mask and the net fare need a currency."}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty text has no sections, so every setting takes its default. The entry is the
// received-from name with "r." in front, as "sordane" gives "r.sordane".
TEST(AgencySettingsFileTest, DefaultsGiveTodaysEntries) {
  const AgencySettingsRead r = ReadAgencySettingsText("");
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.settings.ReceivedFromEntry(), "r.sordane");
  EXPECT_EQ(r.settings.queueEntry, "QEM/SGN");
  EXPECT_EQ(r.settings.currency, "USD");
  EXPECT_EQ(r.settings.checks, farecheck::CheckSwitches{});
}

TEST(AgencySettingsFileTest, ValuesAppliedAndRefusedOnesKeepTheirDefault) {
  // Section and key names are matched whatever their case. The name " jones " is trimmed to give
  // "r.jones", and the queue entry is upper-cased. The refused "E|R" leaves the currency at USD,
  // and the refused "maybe" leaves Components on.
  const AgencySettingsRead r = ReadAgencySettingsText(
      "[AGENCY]\r\nreceivedfrom= jones \r\nQueueEntry=qep/sgn/50\r\nCurrency=E|R\r\n"
      "[checks]\r\nCities=off\r\nTotal=NO\r\nComponents=maybe\r\n");
  EXPECT_EQ(r.settings.ReceivedFromEntry(), "r.jones");
  EXPECT_EQ(r.settings.queueEntry, "QEP/SGN/50");
  EXPECT_EQ(r.settings.currency, "USD");
  EXPECT_FALSE(r.settings.checks[farecheck::Check::Cities]);
  EXPECT_FALSE(r.settings.checks[farecheck::Check::Total]);
  EXPECT_TRUE(r.settings.checks[farecheck::Check::Components]);
  // Only two problems are reported, so "off" and "NO" are both taken as off. Each problem begins
  // with the section in lower case and the setting's name as the program spells it, not as the
  // file does.
  EXPECT_EQ(r.problems,
            (std::vector<std::string>{
                "[agency] Currency: \"E|R\" is refused: it holds \"|\", which separates the items of an entry.",
                "[checks] Components: \"maybe\" is refused: write 1 (on) or 0 (off)."}));
  // An empty received-from in the file is refused too, not taken as "r.".
  EXPECT_EQ(ReadAgencySettingsText("[agency]\nReceivedFrom=\n").settings.receivedFrom, "sordane");
}

// Each test gets a folder of its own, named from the run's random seed and the test's name. Any
// leftover folder of that name is removed first, so an earlier run's files cannot change the
// result.
class AgencySettingsWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("kf-agency-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string File(const char* name) { return (dir / name).string(); }
  std::filesystem::path dir;
};

TEST_F(AgencySettingsWriteTest, WrittenSettingsReadBackAndOthersAreKept) {
  const std::string path = File("kelmfare.ini");
  const std::string others = "; the host's objects\r\n[objects]\r\nTerminal=Host.Terminal\r\n[members]\r\nRun=Do\r\n";
  // Binary mode writes the "\r\n" pairs unchanged, so the byte comparison below holds.
  std::ofstream(path, std::ios::binary) << others;
  AgencySettings a;
  a.receivedFrom = "jones";
  a.currency = "EUR";
  a.checks[farecheck::Check::Cities] = false;
  WriteAgencySettings(path, a);
  const std::string text = ReadFileText(path);
  EXPECT_EQ(text.substr(0, others.size()), others);
  // The new sections follow the old text after a blank line. The checks are written in a fixed
  // order as 1 or 0, whatever order they were set in.
  EXPECT_EQ(
      text.substr(others.size()),
      "\r\n[agency]\r\nReceivedFrom=jones\r\nQueueEntry=QEM/SGN\r\nCurrency=EUR\r\n"
      "\r\n[checks]\r\nComponents=1\r\nRateOfExchange=1\r\nTaxBreakdowns=1\r\nTotal=1\r\nCities=0\r\nCurrency=1\r\n");
  const AgencySettingsRead back = ReadAgencySettings(path);
  EXPECT_TRUE(back.problems.empty());
  EXPECT_EQ(back.settings, a);
  // Written again with a change, the file changes in that line alone.
  a.receivedFrom = "smith";
  WriteAgencySettings(path, a);
  std::string expected = text;
  // 18 is the length of "ReceivedFrom=jones" (13 + 5), and the replacement has the same length.
  expected.replace(expected.find("ReceivedFrom=jones"), 18, "ReceivedFrom=smith");
  EXPECT_EQ(ReadFileText(path), expected);
}

// A missing file is not a problem: it reads as the defaults and is not created.
TEST_F(AgencySettingsWriteTest, MissingFileGivesDefaultsAndAFailedWriteChangesNothing) {
  const AgencySettingsRead r = ReadAgencySettings(File("none.ini"));
  EXPECT_TRUE(r.problems.empty());
  EXPECT_EQ(r.settings, AgencySettings{});
  EXPECT_FALSE(std::filesystem::exists(File("none.ini")));  // reading creates nothing
  // A folder where the file should be: the write fails with the reason and leaves it alone.
  std::filesystem::create_directories(File("folder.ini"));
  EXPECT_THROW(WriteAgencySettings(File("folder.ini"), AgencySettings{}), RuntimeError);
  EXPECT_TRUE(std::filesystem::is_directory(File("folder.ini")));
  // Reading a folder in place of a file reports exactly one problem rather than throwing.
  EXPECT_EQ(ReadAgencySettings(File("folder.ini")).problems.size(), 1u);
}

}  // namespace
}  // namespace kf
