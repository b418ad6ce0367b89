// Reading the filed fare list and displays: dates, fare calculation tails, taxes, segments.
#include "booking/filed_fare_list.h"

#include <gtest/gtest.h>

#include "ff_booking.h"

namespace kf::test {
namespace {

TEST(DisplayDates, YearFromTheTravelDateOrToday) {
  const Date today{2024, 11, 20};
  struct Case {
    const char* date;
    const char* travel;
    const char* want;
  } cases[] = {
      {"15MAR", "15MAR", "15/03/2025"},  // travel in March: next year's
      {"25NOV", "", "25/11/2024"},       // no travel date: next occurrence from today
      {"10NOV", "", "10/11/2025"},
      {"30DEC", "05JAN", "30/12/2024"},  // before a January journey: the year before
                                         // it
      {"05JAN", "30DEC", "05/01/2025"},  // after a December journey: the year after it
      {"29FEB", "01MAR", "29/02/2024"},  // the only real date near 01/03/2025
      {".....", "15MAR", ""},
      {"15XYZ", "15MAR", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.date) + " / " + c.travel);
    EXPECT_EQ(DisplayDateToDmy(c.date, c.travel, today), c.want);
  }
}

TEST(FareCalcTail, Removal) {
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      {"DEN UA SFO 100.00 USD100.00 END", "DEN UA SFO 100.00 USD100.00"},
      {"DEN UA SFO 100.00 USD100.00END", "DEN UA SFO 100.00 USD100.00"},
      {"DEN UA SFO 100.00 USD100.00 END ROE1.00 XF DEN4.5", "DEN UA SFO 100.00 USD100.00"},
      {"DEN UA SFO 100.00 USD100.00 END XF DEN4.5", "DEN UA SFO 100.00 USD100.00"},
      {"DEN UA SFO 100.00 USD100.00 END ZP DEN", "DEN UA SFO 100.00 USD100.00"},
      {"DEN UA SFO 100.00 USD100.00", "DEN UA SFO 100.00 USD100.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(TrimFareCalc(c.text), c.want) << c.text;
}

TEST(FiledFareListReading, CodesNamesAndCount) {
  FiledFareList l = ReadFiledFareList(FfDisplay());
  EXPECT_FALSE(l.noFiledFares);
  ASSERT_EQ(l.codes.size(), 3u);
  EXPECT_EQ(l.codes[1], "P1P2");
  EXPECT_EQ(l.codes[2], "P3");
  EXPECT_EQ(l.names[1], "SMITH/JOHN MR");
  EXPECT_EQ(l.names[3], "DOE/ALEX MR");
  EXPECT_EQ(l.passengerLines, 3);
  EXPECT_EQ(FaresWithPassengers(l), (std::vector<int>{1, 2}));
  EXPECT_TRUE(ReadFiledFareList({"filed fares do not exist"}).noFiledFares);
  // A fare number that the list skips still has its place; a passenger line with no fare has none.
  FiledFareList gap = ReadFiledFareList(
      {FfPassengerLine(5, "EARLY/BIRD"), FfFareLine(3, "S1", "10.00"), FfPassengerLine(1, "SMITH/JOHN MR")});
  EXPECT_EQ(gap.codes.size(), 4u);
  EXPECT_EQ(gap.codes[3], "P1");
  EXPECT_EQ(gap.passengerLines, 1);
  EXPECT_EQ(FaresWithPassengers(gap), (std::vector<int>{3}));
}

TEST(FiledFareDisplayReading, TaxesStopAtDotsOrTheLineEnd) {
  std::vector<std::string> lines = {"*FB1P1",
                                    PassengerHeader(1, "A/B"),
                                    TaxLine("TAXS", {{"US", "63.75"}, {"AY", "11.20"}, {"XF", "9.00"}, {"ZP", "7.60"}}),
                                    TaxLine("", {{"YQ", "120.00"}}),
                                    "FC DEN UA SFO",
                                    "1.00 END",
                                    ">"};
  lines[3] = Left(lines[3], 21);  // the continuation ends after its first tax
  auto d = ReadFiledFareDisplayLines(lines, Date{2024, 2, 20});
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].taxes, (std::vector<std::string>{"US63.75", "AY11.20", "XF9.00", "ZP7.60", "YQ120.00"}));
  EXPECT_EQ(d[0].fareCalc, "DEN UA SFO1.00");
}

TEST(FiledFareDisplayReading, PassengersWithoutAFareLineAndExtraLines) {
  auto d = ReadFiledFareDisplayLines({"", "junk before", PassengerHeader(1, "A/B"), "ENDORSEMENTS> EB - A//B", " C",
                                      ">", "*FB2P2", PassengerHeader(2, "C/D")},
                                     Date{2024, 2, 20});
  ASSERT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0].fareNumber, 0);
  EXPECT_EQ(d[0].endorsement, "A/B C");
  EXPECT_EQ(d[1].fareNumber, 2);
  EXPECT_EQ(d[1].PassengerDigit(), "2");
}

}  // namespace
}  // namespace kf::test
