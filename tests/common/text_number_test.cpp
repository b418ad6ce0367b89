/*
 * Checks the shared text and number helpers: substring and search functions that count from 1 and
 * clip to the string, the lenient Val reader and half-to-even rounding to two places. It also
 * covers money and number formats, date conversions for host texts and general display, and the
 * Windows-1252 mapping to and from UTF-8.
 */
#include <gtest/gtest.h>

#include "common/codepage.h"
#include "common/dates.h"
#include "common/errors.h"
#include "common/number.h"
#include "common/text.h"

namespace kf {
namespace {

// Positions count from 1, and lengths are clipped to the string. InStr is case-sensitive and
// returns 0 when nothing matches. WriteAt overwrites from a position and lengthens the text when
// the new part runs past its end.
TEST(TextPositions, OneBasedAndClipped) {
  EXPECT_EQ(Mid("ABCDEF", 2, 3), "BCD");
  EXPECT_EQ(Mid("ABCDEF", 5, 10), "EF");
  EXPECT_EQ(Mid("ABC", 9), "");
  EXPECT_EQ(Left("ABC", 5), "ABC");
  EXPECT_EQ(Right("ABC", 2), "BC");
  EXPECT_EQ(InStr("XXABAB", "AB"), 3);
  EXPECT_EQ(InStr("XXABAB", "AB", 4), 5);
  EXPECT_EQ(InStr("XXABAB", "ab"), 0);
  EXPECT_EQ(InStrRev("A|B|C", "|", 3), 2);
  EXPECT_EQ(WriteAt("..........", 3, "AB"), "..AB......");
  EXPECT_EQ(WriteAt("....", 4, "XYZ"), "...XYZ");
}

struct ValCase {
  const char* text;
  const char* value;
};

class LenientNumber : public ::testing::TestWithParam<ValCase> {};

// Val skips leading spaces and ignores spaces between digits. It stops at the first other
// character or at a second point, and gives 0 when no number starts the text.
TEST_P(LenientNumber, ReadsTheLeadingNumber) {
  EXPECT_EQ(Val(GetParam().text).ToString(), GetParam().value) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, LenientNumber,
                         ::testing::Values(ValCase{"12.50", "12.5"}, ValCase{"  4.5ZP3.80", "4.5"},
                                           ValCase{"20K", "20"}, ValCase{"ABC", "0"}, ValCase{"", "0"},
                                           ValCase{"-3.25", "-3.25"}, ValCase{".5", "0.5"},
                                           ValCase{"1 2 0.00 USD", "120"}, ValCase{"1.2.3", "1.2"}));

struct RoundCase {
  const char* in;
  const char* out;
};

class HalfEven : public ::testing::TestWithParam<RoundCase> {};

// A 5 exactly at the third place goes to the even neighbour: 0.125 gives 0.12 and 0.135 gives
// 0.14, the same way for negatives. Any digit past it, as in 1.0051, rounds up, and 99.995 carries
// to 100.00.
TEST_P(HalfEven, RoundsDecimalCorrectly) {
  EXPECT_EQ(Val(GetParam().in).RoundHalfEven(2).ToFixed(2), GetParam().out) << GetParam().in;
}

INSTANTIATE_TEST_SUITE_P(Cases, HalfEven,
                         ::testing::Values(RoundCase{"2.675", "2.68"}, RoundCase{"0.125", "0.12"},
                                           RoundCase{"0.135", "0.14"}, RoundCase{"-0.125", "-0.12"},
                                           RoundCase{"-2.675", "-2.68"}, RoundCase{"1.005", "1.00"},
                                           RoundCase{"1.0051", "1.01"}, RoundCase{"99.995", "100.00"}));

// FormatDot00 drops the leading zero that Format0Dot00 keeps, and 12.345 rounds half to even to
// 12.34. NumText puts a space where a minus sign would go, and also drops the leading zero.
TEST(MoneyFormats, LeadingZeroAndBlank) {
  EXPECT_EQ(FormatDot00(Val("0.5")), ".50");
  EXPECT_EQ(Format0Dot00(Val("0.5")), "0.50");
  EXPECT_EQ(FormatDot00(Val("12")), "12.00");
  EXPECT_EQ(Format0Dot00(Val("12.345")), "12.34");
  EXPECT_EQ(Format0Dot00(Val("1234.5"), ','), "1234,50");
  EXPECT_EQ(NumText(Val("25")), " 25");
  EXPECT_EQ(NumText(Val("0.5")), " .5");
  EXPECT_EQ(NumText(Val("-3")), "-3");
  EXPECT_EQ(PlainNumText(Val("4.50")), "4.5");
  // Sums of amounts stay exact where binary doubles would drift.
  Decimal sum;
  for (int i = 0; i < 10; ++i) sum += Val("0.1");
  EXPECT_EQ(sum, Val("1"));
}

// The year must be at least 100 and is printed without padding. 200 is divisible by 100 but not by
// 400, so it has no 29 February. MonthFirst uses a 12-hour clock with AM/PM and DayFirst a 24-hour
// one. A time of exactly midnight prints the date alone.
TEST(Dates, HostDateTexts) {
  EXPECT_EQ(YmdToDmy("20240315"), "15/03/2024");
  EXPECT_EQ(YmdToDmy(""), "");
  EXPECT_THROW(YmdToDmy("20241345"), RuntimeError);
  EXPECT_THROW(YmdToDmy("00990101"), RuntimeError);  // no year before 100
  EXPECT_EQ(YmdToDmy("02000228"), "28/02/200");      // a year of three digits
  EXPECT_THROW(YmdToDmy("02000229"), RuntimeError);  // 200 is no leap year
  EXPECT_EQ(YmdToDmy("20240229"), "29/02/2024");
  EXPECT_EQ(DmyToHostDate("05/11/2024"), "05NOV24");
  EXPECT_THROW(DmyToHostDate("05/13/2024"), RuntimeError);
  DateTime t{{2026, 12, 12}, 21, 5, 9};
  EXPECT_EQ(GeneralDateTimeText(t, DateOrder::MonthFirst), "12/12/2026 9:05:09 PM");
  EXPECT_EQ(GeneralDateTimeText(t, DateOrder::DayFirst), "12/12/2026 21:05:09");
  EXPECT_EQ(GeneralDateTimeText(DateTime{{2027, 3, 5}, 0, 0, 0}, DateOrder::DayFirst), "05/03/2027");
}

// The tab stop character comes out as the middle dot and byte 0x80 as the euro sign. A character
// the code page lacks turns into "?".
TEST(CodePage, MiddleDotAndEuroRoundTrip) {
  std::string cp = std::string("A") + kTabStopChar + "\x80";
  std::string utf8 = Cp1252ToUtf8(cp);
  EXPECT_EQ(utf8, "A\xC2\xB7\xE2\x82\xAC");
  EXPECT_EQ(Utf8ToCp1252(utf8), cp);
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD"), "?");
}

}  // namespace
}  // namespace kf
