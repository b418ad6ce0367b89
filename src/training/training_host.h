// The training host: a stateful simulated reservation host that answers from a booking
// scenario (scenarios/*.json). It is the program's default host.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/environment.h"
#include "host/host.h"

namespace kf {

namespace training {
struct TrainingState;
}

struct TrainingOptions {
  std::string scenarioPath;    // empty: the bundled default scenario
  std::string settingsFolder;  // the folder reported for dat32com.ini
  std::string stateFile;       // empty: start from the scenario and keep nothing
  int answerDelayMs = -1;      // -1: the scenario's own setting
  std::function<void()> idle;  // called while an answer is delayed (it may throw to abandon the call)
  // Told once when the state file cannot be written (the GUI shows it to the agent).
  std::function<void(const std::string&)> problem;
  const Environment* env = nullptr;  // the program's clock is the host's "today"
  // The classroom server's rule: a call whose change cannot be saved is undone and raises
  // StateNotSaved, so nothing is confirmed that a restart would lose. Without it the change
  // stays in memory and `problem` is told once.
  bool refuseUnsavedChanges = false;
  // Writes the state file (the durable writer unless a test puts a failing disk in its place);
  // false with the reason (never the path) when it could not.
  std::function<bool(const std::string& path, const std::string& text, std::string& reason)> writeState;
};

// A call whose change could not be saved (refuseUnsavedChanges): the booking is as it was
// before the call. what() is the reason, without the file's path.
struct StateNotSaved : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The state file the GUI keeps for a scenario (empty path: the bundled default scenario).
std::string DefaultTrainingStateFile(const std::string& scenarioPath);
// Deletes the state file so the next start is afresh; false when it could not.
bool ResetTrainingState(const std::string& stateFile);

class TrainingHost : public HostFactory {
 public:
  // Throws std::runtime_error naming the file and the field when the scenario is unusable.
  explicit TrainingHost(TrainingOptions options);
  ~TrainingHost() override;
  std::unique_ptr<HostTerminal> CreateTerminal() override;
  std::unique_ptr<HostXmlSession> CreateXmlSession() override;
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override;

  // Used by the host objects: one entry's answer pages, one request's answer.
  std::vector<std::vector<std::string>> AnswerEntry(const std::string& entry);
  std::string AnswerXml(const std::string& request);

  // A readable dump of what the host's booking holds (for the script command "dump host").
  std::vector<std::string> DescribeBooking() const;

  // The live booking state (the scenario with the program's changes).
  training::TrainingState& State();

 private:
  TrainingOptions options_;
  std::unique_ptr<training::TrainingState> state_;
  std::string savedState_;                          // the state file's content as last written or read
  std::unique_ptr<training::TrainingState> saved_;  // ... and the state it was made from
  bool saveFailureReported_ = false;

  std::vector<std::vector<std::string>> EntryAnswer(const std::string& entry);
  std::string XmlAnswer(const std::string& request);
  void WaitBeforeAnswer();
  void RefreshToday();
  // Writes the state when it changed; false with the reason when it could not.
  bool SaveState(std::string& reason);
  // Runs one call: saves its change, or (refuseUnsavedChanges) undoes it and throws.
  template <typename Answer>
  auto Call(Answer answer) -> decltype(answer());
};

}  // namespace kf
