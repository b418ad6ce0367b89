/*
 * Fills the model's passenger displays from the host: each answer is checked with
 * ReadOwnFiledFareDisplay and kept either as a sheet or as an unread entry with its reason, then
 * the shown fares are rebuilt.
 */
#include "booking/filed_fare_model.h"

#include <set>

#include "booking/filed_fare_displays.h"

namespace kf {

void ReadPassengerDisplays(FiledFareModel& model, HostTerminal& terminal, const Date& today) {
  model.displays.clear();
  model.unreadDisplays.clear();
  std::set<int> withSheets;
  for (const FiledFareDisplayAnswer& a : ReadFiledFareDisplayAnswers(terminal, model.list.codes)) {
    OwnFiledFareDisplay own = ReadOwnFiledFareDisplay(a.lines, a.fare, a.code, today);
    if (own.sheet.empty()) {
      model.unreadDisplays.push_back(a.entry + ": " + own.problem);
      continue;
    }
    withSheets.insert(own.sheet.front().fareNumber);
    model.displays.push_back(std::move(own.sheet.front()));
  }
  // Ordered as FaresWithPassengers lists them, not by reading order; a fare whose displays all
  // failed drops out.
  model.shownFares.clear();
  for (int n : FaresWithPassengers(model.list))
    if (withSheets.count(n) > 0) model.shownFares.push_back(n);
}

}  // namespace kf
