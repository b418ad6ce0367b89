// The stored fare detail on the modify-fare sheets: the request sent, the answer read
// (booking/stored_fare_detail.h) and its passenger groups placed on the sheets they name.
#pragma once
#include <vector>

#include "booking/stored_fare_detail.h"

namespace kf {

struct Context;
class Grid;
class Sheet;

// Whether sheet's passenger (the third character of its passenger line) is one the group names.
bool GroupAppliesToSheet(const StoredFarePassengerGroup& group, const Sheet& sheet);

// Writes one group onto one sheet of its fare: tax items from the FARE row on, segment dates by
// segment number, PFC and ZP texts on the first row of their departure city; every value also
// into its loaded copy. Rows the sheet does not have get nothing.
void PlaceStoredFareGroup(const StoredFarePassengerGroup& group, Sheet& sheet);

// Places every group on those of the given sheets whose passenger it names, in group order.
void PlaceStoredFareDetail(const StoredFareDetail& detail, const std::vector<Sheet*>& fareSheets);

// Sends the modify-fare window's stored fare request for fareNumber, reads the answer, places
// it on fareSheets (the sheets of that fare) and keeps it in `into`. An unusable answer stops
// the program with its message; a missing element raises its RuntimeError after what was read
// before it has been placed and kept.
void LoadStoredFareDetail(Context& ctx, const std::vector<Sheet*>& fareSheets, int fareNumber, StoredFareDetail& into);

// The same for every sheet of farFF tagged with fareNumber. The addressed sheet is left as it
// was.
void LoadStoredFareDetail(Context& ctx, Grid& farFF, int fareNumber);

}  // namespace kf
