// The stored fare detail answer: the conversions both windows share, the modify-fare window's
// reader that turns one answer into plain data, and the placing of that data on the fare
// sheets of the stored fare.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/errors.h"
#include "common/number.h"

namespace kf {

struct Context;
class Grid;
class Sheet;
class XmlDocument;

// An amount in whole units of the smallest currency unit with `decimals` implied decimal
// places: "1500", 2 -> 15.00; "0350", 2 -> 3.50; "50", 2 -> 0.50; "5", 2 -> 0.05; d = 0 -> whole.
Decimal ImpliedDecimalAmount(const std::string& amount, int decimals);

// A yyyymmdd date of the answer as "dd/mm/yyyy"; "" stays "". RuntimeError 13 for a non-date.
std::string StoredFareDate(const std::string& ymd);

// Validity dates the answer gives for one booking segment ("dd/mm/yyyy", "" when not given).
struct StoredFareSegmentDates {
  std::string segment;  // segment number as the answer writes it
  std::string nvb;
  std::string nva;
};

// A PFC or ZP amount for a city, already in the form the XF/ZP cell shows ("XF4.5", "ZP3.80").
struct StoredFareCityAmount {
  std::string city;
  std::string text;
};

// What the answer says for one passenger description: the passengers it names, the tax items
// in force when it was read, and the segment dates, PFC and ZP amounts that follow it. Items
// that come before any passenger description apply to nobody and are not kept.
struct StoredFarePassengerGroup {
  std::string passengers;          // passenger numbers run together: "13"
  std::vector<std::string> taxes;  // code then amount ("US12.50"), in slot order
  std::vector<StoredFareSegmentDates> dates;
  std::vector<StoredFareCityAmount> pfcs;  // put in front of the XF/ZP cell, in this order
  std::vector<StoredFareCityAmount> zps;   // put behind it, in this order
};

struct StoredFareDetail {
  std::vector<StoredFarePassengerGroup> groups;
};

// A stored fare detail answer read, or why it cannot be used: `stop` is the message the window
// stops with (the answer carries an error, or holds no stored fare); `fault` a missing element
// the reader needed.
struct StoredFareDetailRead {
  StoredFareDetail detail;
  std::string stop;
  std::optional<RuntimeError> fault;
  bool ok() const { return stop.empty() && !fault; }
};

// Reads the modify-fare window's stored fare answer: the elements that follow the first
// FareNumInfo of the first stored quote, up to DocumentSelect (at most 100 of them).
StoredFareDetailRead ReadStoredFareDetail(const XmlDocument& doc);

// Whether sheet's passenger (the third character of its passenger line) is one the group names.
bool GroupAppliesToSheet(const StoredFarePassengerGroup& group, const Sheet& sheet);

// Writes one group onto one sheet of its fare: tax items from the FARE row on, segment dates by
// segment number, PFC and ZP texts on the first row of their departure city; every value also
// into its loaded copy. Rows the sheet does not have get nothing.
void PlaceStoredFareGroup(const StoredFarePassengerGroup& group, Sheet& sheet);

// Places every group on those of the given sheets whose passenger it names, in group order.
void PlaceStoredFareDetail(const StoredFareDetail& detail, const std::vector<Sheet*>& fareSheets);

// Sends the stored fare request for fareNumber, reads the answer and places it on every sheet
// of farFF tagged with that fare. An unusable answer stops the program with its message; a
// missing element raises its RuntimeError. The addressed sheet is left as it was.
void LoadStoredFareDetail(Context& ctx, Grid& farFF, int fareNumber);

}  // namespace kf
