// Writing one key of a settings text: the reader finds the value written, and everything the
// writer does not own (other sections, comments, other keys, line ends) stays as it was.
#include <gtest/gtest.h>

#include "host/settings.h"

namespace kf {
namespace {

struct SetCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
};

class SetIniValueTest : public ::testing::TestWithParam<SetCase> {};

TEST_P(SetIniValueTest, WritesTheKeyAndKeepsTheRest) {
  const SetCase& c = GetParam();
  const std::string out = SetIniValue(c.before, c.section, c.key, c.value);
  EXPECT_EQ(out, c.after);
  EXPECT_EQ(FindIniValue(out, c.section, c.key), std::optional<std::string>(c.value));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SetIniValueTest,
    ::testing::Values(
        SetCase{"NewFile", "", "agency", "ReceivedFrom", "jones", "[agency]\nReceivedFrom=jones\n"},
        SetCase{
            "ReplacesTheValueOnly",
            "; Kelm Fare\n[objects]\nTerminal=Host.Terminal\n\n[agency]\nReceivedFrom=sordane\nQueueEntry=QEM/SGN\n",
            "agency", "ReceivedFrom", "jones",
            "; Kelm Fare\n[objects]\nTerminal=Host.Terminal\n\n[agency]\nReceivedFrom=jones\nQueueEntry=QEM/SGN\n"},
        SetCase{"KeyAndSectionWrittenInOtherCase", "[AGENCY]\n  receivedfrom=a\n", "agency", "ReceivedFrom", "b",
                "[AGENCY]\n  receivedfrom=b\n"},
        SetCase{"AddedAtTheEndOfItsSection", "[agency]\nQueueEntry=QEP/SGN\n\n[checks]\nCities=0\n", "agency",
                "Currency", "EUR", "[agency]\nQueueEntry=QEP/SGN\nCurrency=EUR\n\n[checks]\nCities=0\n"},
        SetCase{"LastLineWithoutLineEnd", "[agency]\nQueueEntry=QEP/SGN", "agency", "Currency", "EUR",
                "[agency]\nQueueEntry=QEP/SGN\nCurrency=EUR\n"},
        // A carriage return alone ends no line for the reader.
        SetCase{"LastLineEndingInACarriageReturn", "[agency]\r", "agency", "Currency", "EUR",
                "[agency]\r\nCurrency=EUR\n"},
        SetCase{"NewSectionAfterTheOthersWithTheirLineEnds", "[members]\r\nRun=Execute\r\n", "checks", "Cities", "0",
                "[members]\r\nRun=Execute\r\n\r\n[checks]\r\nCities=0\r\n"},
        // The section stands twice: the key is where the reader finds it.
        SetCase{"SectionTwice", "[agency]\nQueueEntry=Q1\n[other]\nX=1\n[agency]\nReceivedFrom=a\n", "agency",
                "ReceivedFrom", "b", "[agency]\nQueueEntry=Q1\n[other]\nX=1\n[agency]\nReceivedFrom=b\n"},
        // A line holding "[" ends the section for the reader: the key goes above it.
        SetCase{"BracketInAComment", "[agency]\n; see [doc]\nReceivedFrom=a\n", "agency", "ReceivedFrom", "b",
                "[agency]\nReceivedFrom=b\n; see [doc]\nReceivedFrom=a\n"},
        // "Key =" is no key line for the reader.
        SetCase{"BlankBeforeTheEqualsSign", "[agency]\nReceivedFrom =a\n", "agency", "ReceivedFrom", "b",
                "[agency]\nReceivedFrom =a\nReceivedFrom=b\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FindIniValueTest, MissingKeyAndEmptyValueDiffer) {
  EXPECT_EQ(FindIniValue("[agency]\nReceivedFrom=\n", "agency", "ReceivedFrom"), std::optional<std::string>(""));
  EXPECT_EQ(FindIniValue("[agency]\nQueueEntry=X\n", "agency", "ReceivedFrom"), std::nullopt);
  EXPECT_EQ(FindIniValue("[other]\nReceivedFrom=X\n", "agency", "ReceivedFrom"), std::nullopt);
  EXPECT_EQ(FindIniValue("[agency]\r\nReceivedFrom=  Jones  \r\n", "agency", "ReceivedFrom"),
            std::optional<std::string>("Jones"));
}

}  // namespace
}  // namespace kf
