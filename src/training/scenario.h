// The booking a training host holds: one open booking as read from a scenario file
// (scenarios/*.json, format in doc/scenarios.md). Plain public structs; the host's
// answers are built from them and its update entries change them.
//
// Texts are kept in Windows-1252, one character per position, as the host speaks.
// Amounts are texts with "." as the decimal point ("850.00", "24500000"); the number of
// digits after the point is the amount's decimal count, sent to the program as the
// implied-decimal fields (BaseDecPos, EquivDecPos).
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "training/amounts.h"

namespace kf::training {

// One last-name group of the booking ("LNameInfo"); its passengers follow one another in
// the booking's absolute name numbers.
struct NameGroup {
  std::string lastName;                 // LName
  std::string nameType;                 // NameType: "I" infant group, else empty
  std::vector<std::string> firstNames;  // one FName per passenger of the group
  bool operator==(const NameGroup&) const = default;
};

// A name remark ("NameRmkInfo"), for example P-C05 for a child aged 5.
struct NameRemark {
  int nameNumber = 0;  // absolute name number, 1-based
  std::string text;
  bool operator==(const NameRemark&) const = default;
};

enum class SegmentKind { Air, Open, Arnk };

// A booking segment, by the host's own segment number.
struct Segment {
  int number = 0;  // SegNum, 1-based
  SegmentKind kind = SegmentKind::Air;
  std::string carrier;        // AirV (air and open)
  std::string flight;         // FltNum (air)
  std::string date;           // Dt, yyyymmdd; an open segment may have none
  std::string board, off;     // StartAirp, EndAirp; for an ARNK only used by the displays
  std::string bookingClass;   // BIC
  bool flown = false;         // FltFlownInd "Y"
  std::string departTime;     // "0815", shown on the filed fare display; optional
  std::string status = "HK";  // segment status, shown on the filed fare display
  bool operator==(const Segment&) const = default;
};

// One fare segment of a filed fare.
struct FareSegment {
  int segment = 0;               // booking segment number (an ARNK segment carries no fare data)
  std::string fareBasis;         // FIC
  std::string ticketDesignator;  // TkDesignator
  bool connection = false;       // the passenger connects at the arrival point (display "X")
  std::string notValidBefore;    // yyyymmdd or empty
  std::string notValidAfter;     // yyyymmdd or empty
  std::string baggage;           // "20K", "2PC"
  bool operator==(const FareSegment&) const = default;
};

// A filed (stored) fare of the booking.
struct FiledFare {
  int number = 0;                         // the host's stored fare number, 1..F in booking order
  std::vector<int> passengers;            // associated absolute name numbers; empty: no association
  std::string ticketNumber;               // set once the fare was ticketed
  std::optional<std::string> commission;  // CommissionMod/Percent, e.g. "5"
  std::string passengerType = "ADT";      // PTC shown on the displays
  std::string filedDate;                  // yyyymmdd shown on the fare list; optional
  std::vector<FareSegment> segments;
  Money base;
  Money equivalent;              // empty currency: none
  std::string roe;               // rate of exchange text, empty when none
  std::vector<TaxItem> taxes;    // in slot order
  std::vector<PlaceAmount> pfc;  // by airport
  int zpDecPos = 2;              // implied decimals of the ZP breakdown in the XML answer
  std::vector<PlaceAmount> zp;   // by city
  std::string fareCalculation;   // the full text, e.g. "... NUC850.00 END ROE1.00"
  std::string endorsement;       // one text ("NONREF/NO CHG")
  std::vector<std::string> infoMessages;
  bool Ticketed() const { return !ticketNumber.empty(); }
  bool operator==(const FiledFare&) const = default;
};

// A coupon of an issued ticket.
struct Coupon {
  int number = 0;
  std::string status;  // OPEN, ARPT, USED, EXCH, RFND, VOID, ...
  std::string date;    // yyyymmdd or empty
  std::string board, off;
  std::string carrier, flight, bookingClass;
  std::string fareBasis, ticketDesignator;
  std::string notValidBefore, notValidAfter;  // yyyymmdd or empty
  std::string allowCount;                     // AllowCnt, "20"
  std::string allowIndicator;                 // AllowInd, "K" or "P"
  bool operator==(const Coupon&) const = default;
};

// An issued electronic ticket.
struct Ticket {
  std::string number;  // 13 digits
  int passenger = 0;   // absolute name number
  bool voided = false;
  bool refunded = false;
  bool cancelled = false;  // listed with "XK " in front on the ticket list
  std::string issueDate;   // yyyymmdd
  std::string platingCarrier;
  std::vector<Coupon> coupons;
  Money base;
  Money equivalent;
  std::vector<TaxItem> taxes;
  std::string fareCalculation;
  std::vector<std::string> endorsements;  // FreeText lines of InfoType 0010
  bool operator==(const Ticket&) const = default;
};

// A work area of the agent's session.
struct WorkArea {
  std::string letter;  // A to E
  bool active = false;
  bool holdsBooking = false;
  std::string duty;       // "AG"
  std::string city;       // SONCity
  std::string agencyPcc;  // AgncyPCC, may be empty
  bool operator==(const WorkArea&) const = default;
};

// An entry the host refuses: every entry beginning with `entry` is answered with the one line
// `answer`, which holds one of the host's error words.
struct RefusedEntry {
  std::string entry, answer;
  bool operator==(const RefusedEntry&) const = default;
};

// Things the host refuses, to train the program's error paths.
struct RefuseFlags {
  std::vector<std::string> updateItems;  // FBU items that begin with one of these texts are refused
  bool filing = false;                   // FBF does not file
  int endTransactionWithoutLocator = 0;  // the first N "ER" answers lack the record locator
  bool noFreeWorkArea = false;           // every other work area is busy
  bool notAuthorisedArea = false;        // changing to a free area answers "AG-NOT AUTHORISED"
  bool unableToFile = false;             // filing a quoted option answers "UNABLE TO FILE"
  std::vector<RefusedEntry> entries;     // entries answered with a host error line
  bool operator==(const RefuseFlags&) const = default;
};

// The longest answer delay a scenario may ask for: a call that waits longer than the
// client's patience only ever times out.
inline constexpr int kMaxScenarioAnswerDelayMs = 60000;

struct Scenario {
  std::string name;         // the file's name without folder and ".json"
  std::string description;  // free text for the trainee
  bool bookingOpen = true;  // false: no booking in the work area, every booking request fails
  std::string recordLocator;
  std::string owningPcc;
  std::vector<NameGroup> nameGroups;
  std::vector<NameRemark> nameRemarks;
  std::vector<Segment> segments;
  std::vector<FiledFare> fares;
  std::vector<Ticket> tickets;
  std::vector<WorkArea> workAreas;
  nlohmann::json pricing = nlohmann::json::object();  // the quote's answers, kept as written
  RefuseFlags refuse;
  int answerDelayMs = 0;

  // Passengers by absolute name number (1-based).
  int PassengerCount() const;
  // "LAST/FIRST" of passenger n; empty when there is none.
  std::string PassengerName(int n) const;
  // The name type of passenger n's group ("I" for an infant).
  std::string PassengerNameType(int n) const;
  const Segment* FindSegment(int number) const;
  FiledFare* FindFare(int number);
  const FiledFare* FindFare(int number) const;
  const Ticket* FindTicket(const std::string& number) const;
  bool operator==(const Scenario&) const = default;
};

// Reads a scenario file; throws std::runtime_error naming the file and the field
// ("default.json: segments[2].board is missing") when it is missing, malformed or incomplete.
Scenario LoadScenarioFile(const std::string& path);
// Reads a scenario from JSON text; nameForMessages names it in error messages.
Scenario ParseScenario(const std::string& jsonText, const std::string& nameForMessages);
Scenario ScenarioFromJson(const nlohmann::json& j, const std::string& nameForMessages);
// The scenario as JSON in the file format (used for the state file).
nlohmann::json ScenarioToJson(const Scenario& s);
// The bundled default scenario (built into the program).
const std::string& DefaultScenarioJson();

}  // namespace kf::training
