// The live state of a training host: the scenario's booking with every change the
// program's entries made to it, the filed fare being updated, remarks and ticket
// modifiers. Answer builders (the host's own, the quote's pricing, the completion stage)
// read and change it.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/dates.h"
#include "training/scenario.h"

namespace kf::training {

// Lines per screen of a terminal answer; longer answers are paged (more / GetMore).
inline constexpr size_t kScreenLines = 20;

// A ticket modifier accepted for a filed fare ("TMU1FEX0167382451001" gives fare 1, text
// "FEX0167382451001").
struct TicketModifier {
  int fare = 0;
  std::string text;
  bool operator==(const TicketModifier&) const = default;
};

// The filed fare made current by a "*FB" display, until "FBF" files it or "FBI" abandons it.
struct FareInUpdate {
  int fareNumber = 0;
  int passenger = 0;              // the passenger named in the display entry (0: none named)
  FiledFare fare;                 // the working copy the update items change
  std::vector<TaxItem> taxSlots;  // slot k-1 is TAX slot k; an emptied slot has an empty code
  bool changed = false;           // an update item was accepted
  bool fareCalculationChanged = false;
  bool operator==(const FareInUpdate&) const = default;
};

struct TrainingState {
  Scenario scenario;  // the booking as it stands now
  Date today;         // the host's date (the program's clock when it has one)

  std::optional<FareInUpdate> current;  // transient: not kept in the state file

  // Kept in the state file.
  std::vector<std::string> remarks;  // general remarks added to the booking
  std::vector<TicketModifier> ticketModifiers;
  std::string receivedFrom;                         // the last "R." entry's name
  std::string activeArea;                           // letter of the work area in use; empty: the scenario's active one
  int endTransactionsRefused = 0;                   // "ER" answers given without the locator so far
  nlohmann::json extra = nlohmann::json::object();  // room for further answer builders' own state
};

// Splits answer lines into screens of at most kScreenLines lines (an empty answer is one
// empty screen).
std::vector<std::vector<std::string>> Screens(const std::vector<std::string>& lines);
// One answer screen holding a single line.
std::vector<std::vector<std::string>> OneLine(const std::string& line);

// The kept part of the state as JSON (the state file's content) and back. FromJson throws
// std::runtime_error naming nameForMessages and the field when the text is unusable.
nlohmann::json StateToJson(const TrainingState& state);
// Whether two states hold the same kept part (what StateToJson writes may differ only when
// this is false).
bool SameKeptState(const TrainingState& a, const TrainingState& b);
TrainingState StateFromJson(const nlohmann::json& j, const std::string& nameForMessages);

}  // namespace kf::training
