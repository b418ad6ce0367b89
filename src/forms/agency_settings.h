// The agency's own settings, kept in kelmfare.ini in the settings folder: the texts the
// exchange writes into its entries (received-from name, queue entry, currency of the exchange
// mask and the net-fare modifier) and which fare checks run. The defaults give the entries the
// program has always sent.
//
//   [agency]
//   ReceivedFrom=sordane      ends each exchange transaction as "r.sordane"
//   QueueEntry=QEM/SGN
//   Currency=USD
//   [checks]
//   Components=1              one key per check (farecheck::Checks()), 1 on, 0 off
//
// Other sections of the file (and its comments) belong to others and are kept when the
// Settings window writes it.
#pragma once
#include <string>
#include <vector>

#include "farecheck/fare_check.h"

namespace kf {

inline constexpr char kAgencySettingsFileName[] = "kelmfare.ini";
inline constexpr char kAgencySection[] = "agency";
inline constexpr char kChecksSection[] = "checks";

struct AgencySettings {
  std::string receivedFrom = "sordane";
  std::string queueEntry = "QEM/SGN";
  std::string currency = "USD";
  farecheck::CheckSwitches checks;

  // The entry that ends a transaction as the agency: "r." & the name.
  std::string ReceivedFromEntry() const { return "r." + receivedFrom; }
  bool operator==(const AgencySettings&) const = default;
};

// Why a value cannot be taken, naming the setting ("" when it can): a value that would change
// what an entry does (a separator character, a line break, mark-up) or is not of its kind.
// name: how the message names the setting (the Settings window's caption by default).
std::string ReceivedFromProblem(const std::string& value, const std::string& name = "Received from");
std::string QueueEntryProblem(const std::string& value, const std::string& name = "Queue entry");
std::string CurrencyProblem(const std::string& value, const std::string& name = "Currency");
// A check's switch as written in the file: 1/0, on/off, yes/no, true/false (any case).
bool ReadSwitch(const std::string& text, bool& on);

struct AgencySettingsRead {
  AgencySettings settings;            // what was read; a refused value keeps its default
  std::vector<std::string> problems;  // one per refused value or unreadable file, naming it
};
// Reads the settings from the file's text; "" (or no file) gives the defaults.
AgencySettingsRead ReadAgencySettingsText(const std::string& text);
// Reads the settings file; a missing file gives the defaults, an unreadable one the defaults
// and a problem naming the file.
AgencySettingsRead ReadAgencySettings(const std::string& path);

// The file's text with the settings written into their sections, everything else kept.
std::string AgencySettingsText(const std::string& oldText, const AgencySettings& s);
// Writes the settings into the file (created when missing) atomically: a failure leaves the
// file as it was and raises RuntimeError naming the file and the reason.
void WriteAgencySettings(const std::string& path, const AgencySettings& s);

}  // namespace kf
