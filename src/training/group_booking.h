// A generated group booking for the training host, for benchmarks and load tests: a group
// of passengers on a long itinerary, with as many filed fares as asked (each fare for the
// next passengers in turn) and an open e-ticket per passenger.
#pragma once
#include <string>

namespace kf::training {

struct GroupBooking {
  int passengers = 9;         // 1 to 27
  int segments = 16;          // 1 to 16
  int filedFares = 9;         // 0 to 99, numbered from 1
  int passengersPerFare = 1;  // fare k holds the passengersPerFare passengers after fare k-1's
  bool tickets = true;        // one open e-ticket per passenger
};

// The booking as scenario JSON (the format of scenarios/*.json). Throws std::invalid_argument
// when a count is out of its range.
std::string GroupBookingScenario(const GroupBooking& booking);

}  // namespace kf::training
