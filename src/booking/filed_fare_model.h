// What the modify-fare window knows of the booking's filed fares: each host answer it reads
// (the filed fare list, one display per fare and passenger, one stored fare detail per fare)
// is turned into plain data once and kept here; the window builds and fills its sheets from
// this model and decides itself what to tell the agent about answers that could not be used.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "booking/filed_fare_list.h"
#include "booking/stored_fare_detail.h"
#include "host/host.h"

namespace kf {

struct FiledFareModel {
  FiledFareList list;  // the "*FF" display
  // The passenger displays that belong to the fare and passenger they were asked for, in the
  // order they were read: one fare sheet each.
  std::vector<PassengerFareDisplay> displays;
  // The displays that gave no sheet, as "entry: why".
  std::vector<std::string> unreadDisplays;
  // The fares that have at least one sheet, in list order.
  std::vector<int> shownFares;
  // Stored fare details by fare number, as far as they have been read.
  std::map<int, StoredFareDetail> storedFares;
};

// Reads the display of every fare and passenger code of model.list (see
// ReadFiledFareDisplayAnswers) and keeps, for each, its sheet or why it has none; then lists
// the fares that have sheets. today dates the displays' validity dates.
void ReadPassengerDisplays(FiledFareModel& model, HostTerminal& terminal, const Date& today);

}  // namespace kf
