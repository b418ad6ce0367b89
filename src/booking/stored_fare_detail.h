// The stored fare detail answer (one stored fare of the booking, in detail), read once into
// plain data for both windows that ask for it: the exchange sheet takes the fare segment by
// segment, the modify-fare sheets take it passenger group by passenger group
// (fareops/stored_fare_sheet.h). Also the conversions both share.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "booking/old_ticket.h"
#include "common/errors.h"
#include "common/number.h"

namespace kf {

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

// One fare segment of the stored fare, as the exchange sheet takes it.
struct StoredFareSegment {
  long segment = 0;                           // the booking segment it prices
  long position = 0;                          // its place among the stored fare's segments, from 1
  std::string fareBasis;                      // fare basis and ticket designator together
  std::string notValidBefore, notValidAfter;  // yyyymmdd
  std::string baggage;
};

// A charge bound to a city: a passenger facility charge (XF) or a segment tax (ZP). The
// amount is read only for a city the itinerary holds, so it may be missing.
struct CityCharge {
  std::string city;
  std::optional<std::string> amount;
};

// The stored fare segment by segment, with the fare's own taxes, charges and amounts: every
// element found by name anywhere in the stored quote, values as the answer writes them. Each
// part keeps what was read up to its first missing element and that fault, so that the sheet
// can place what it has before raising it.
struct StoredFareBySegment {
  std::vector<StoredFareSegment> segments;  // up to the first unreadable one
  ReadFault segmentsFault;
  std::string fareConstruct;       // "" when absent
  std::vector<std::string> taxes;  // code then trimmed amount, XT totals left out
  ReadFault taxesFault;
  std::vector<CityCharge> pfcs;  // up to the first one without its city
  ReadFault pfcsFault;
  bool hasSegmentTaxes = false;    // the answer has a tax breakdown
  std::string segmentTaxDecimals;  // decimals implied in the breakdown's amounts
  std::vector<CityCharge> segmentTaxes;
  ReadFault segmentTaxesFault;
  FareAmounts amounts;
  std::vector<std::string> infoMessages;  // texts of the fare's information messages
};

struct StoredFareDetail {
  StoredFareBySegment bySegment;
  // The elements that follow the first FareNumInfo of the stored quote, up to DocumentSelect
  // (at most 100 of them), gathered per passenger description.
  std::vector<StoredFarePassengerGroup> groups;
};

// Which request the answer came from: the stored fare alone, or the stored fare with the
// booking retrieved in the same request (the answer must then carry the booking too).
enum class StoredFareRequest { FareOnly, WithBooking };

enum class StoredFareStatus {
  kUsable,
  kAnswerFails,   // an error element, or the booking the request retrieved is missing
  kNoStoredFare,  // no DocProdDisplayStoredQuote
};

// A stored fare detail answer read, or why it cannot be used (the window chooses the message);
// `fault` is the missing element that ended the passenger group walk, the groups read before
// it kept.
struct StoredFareDetailRead {
  StoredFareStatus status = StoredFareStatus::kUsable;
  StoredFareDetail detail;
  std::optional<RuntimeError> fault;
  bool ok() const { return status == StoredFareStatus::kUsable && !fault; }
};

// Reads one stored fare detail answer: the booking tests of the request's form, then, when the
// answer holds a stored quote, both shapes of the fare. Nothing is read from an unusable answer.
StoredFareDetailRead ReadStoredFareDetail(const XmlDocument& doc,
                                          StoredFareRequest request = StoredFareRequest::FareOnly);

// The modify-fare window's message for an unusable answer to its request.
std::string FareOnlyStopMessage(StoredFareStatus status);

}  // namespace kf
