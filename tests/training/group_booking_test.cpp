// The generated group booking the benchmarks load: a valid scenario at every size used, each
// filed fare for the next passengers in turn, and sizes out of range refused.
#include "training/group_booking.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "training/scenario.h"

namespace kf::training {
namespace {

TEST(GroupBooking, LoadsAtEverySizeWithFaresForThePassengersInTurn) {
  for (int fares : {0, 1, 10, 30, 99}) {
    SCOPED_TRACE(fares);
    GroupBooking b;
    b.filedFares = fares;
    Scenario s = ParseScenario(GroupBookingScenario(b), "group.json");
    EXPECT_EQ(s.PassengerCount(), 9);
    EXPECT_EQ(s.segments.size(), 16u);
    EXPECT_EQ(s.tickets.size(), 9u);
    ASSERT_EQ(s.fares.size(), static_cast<size_t>(fares));
    for (int k = 1; k <= fares; ++k) {
      const FiledFare* f = s.FindFare(k);
      ASSERT_NE(f, nullptr) << k;
      EXPECT_EQ(f->passengers, std::vector<int>{(k - 1) % 9 + 1}) << k;
    }
  }
}

TEST(GroupBooking, SharedFaresAndTheLimits) {
  Scenario s = ParseScenario(GroupBookingScenario({9, 8, 3, 3, false}), "shared.json");
  ASSERT_EQ(s.fares.size(), 3u);
  EXPECT_EQ(s.fares[2].passengers, (std::vector<int>{7, 8, 9}));
  EXPECT_TRUE(s.tickets.empty());
  EXPECT_EQ(s.segments.size(), 8u);

  const GroupBooking bad[] = {{0, 16, 9, 1, true}, {28, 16, 9, 1, true},  {9, 0, 9, 1, true},
                              {9, 17, 9, 1, true}, {9, 16, 100, 1, true}, {9, 16, 9, 10, true}};
  for (const GroupBooking& b : bad) EXPECT_THROW(GroupBookingScenario(b), std::invalid_argument);
}

}  // namespace
}  // namespace kf::training
