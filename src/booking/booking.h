// The open booking as plain data, read once from the host's booking answer, and the ticket
// list read from the "*HTI" display. Readers never talk to the agent: a missing element is
// kept as a ReadFault beside the part it spoiled, and the window decides when to report it.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "common/number.h"

namespace kf {

class XmlDocument;

// What went wrong while reading a part of an answer, in the terms of a run-time error.
struct ReadFault {
  int number = 0;  // 0: no fault
  std::string description;
  explicit operator bool() const { return number != 0; }
};
// Raises the fault as a RuntimeError when there is one.
void RaiseIf(const ReadFault& fault);
// The fault of an element the reader needed and did not find.
ReadFault MissingElement();

// Most filed fares a booking is read with; the host numbers its filed fares from 1.
inline constexpr int kMaxBookingFares = 100;

struct BookingPassenger {
  long number = 0;  // the host's absolute name number, from 1
  long group = 0;   // the last-name group it belongs to, from 1
  std::string lastName;
  std::string firstName;
  bool infant = false;
  std::string Name() const { return lastName + "/" + firstName; }
};

// A passenger remark of the form "P-Cnn": the passenger is a child.
struct ChildRemark {
  long passenger = 0;  // absolute name number as the remark gives it (may be out of range)
  std::string text;
};

struct BookingSegment {
  enum Kind { Air, Open, Arnk };
  Kind kind = Air;
  long number = 0;           // the host's segment number (0 when absent or not a number)
  bool hasNumber = true;     // an ARNK may come without its number
  std::string carrier;       // AirV
  std::string flight;        // FltNum; empty for open and ARNK segments
  std::string date;          // yyyymmdd as the host gives it
  bool hasDate = true;       // an open segment may come without a date
  std::string board, off;    // StartAirp, EndAirp
  std::string bookingClass;  // BIC
  bool hasClass = true;      // an open segment may come without a class
  bool flown = false;        // FltFlownInd "Y"
};

// One filed fare of the fare list.
struct BookingFiledFare {
  long passenger = 0;       // the one passenger it is for; -1 when it cannot be used here
  Decimal commission = -1;  // -1: the fare carries no commission
};

struct Booking {
  std::string recordLocator;                    // the answer's first RecLoc
  std::optional<std::string> pnrRecordLocator;  // RecLoc of the booking's own header
  std::string ownerPcc;                         // OwningAgncyPCC, "" when absent

  // Passenger counts the host states in its Klr records (absent: none stated).
  std::optional<long> statedGroups, statedPassengers;
  ReadFault statedCountsFault;

  long groupCount = 0;      // LNameInfo elements
  long firstNameCount = 0;  // FNameInfo elements
  // Passengers in name order, up to the first one that could not be read.
  std::vector<BookingPassenger> passengers;
  std::vector<ChildRemark> childRemarks;
  ReadFault passengersFault;

  // Air, then open, then ARNK segments, each in answer order, up to the first unreadable one.
  std::vector<BookingSegment> segments;
  ReadFault segmentsFault;

  // The filed fare list (only when the answer carries one).
  bool hasFareList = false;
  long fareCount = 0;                   // fares listed, possibly more than are read
  std::vector<BookingFiledFare> fares;  // fares 1.. up to kMaxBookingFares (index = number - 1)
  ReadFault faresFault;
};

// Reads a booking answer. The answer is expected to have passed the booking test already.
Booking ReadBooking(const XmlDocument& doc);

// One ticket of the "*HTI" display.
struct TicketListEntry {
  std::string name;    // the passenger name as the display shows it (at most 16 characters)
  std::string number;  // the 13-digit ticket number
  bool refundedOrVoid = false;
};
// The ticket lines of the display's raw lines (host mark-up still in place).
std::vector<TicketListEntry> ReadTicketList(const std::vector<std::string>& lines);

}  // namespace kf
