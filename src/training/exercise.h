// A classroom exercise carried by a scenario file ("exercise": title, instructions, checks)
// and the checks' verdicts on a trainee's booking. Format in doc/scenarios.md.
//
// A check says what the finished booking must hold. Each is "pending" while the part of the
// booking it looks at is still as the scenario had it, "passed" or "failed" once the trainee
// changed it, and "cannot check" (never passed) when the booking lacks what it names.
// Texts are kept in Windows-1252, as the host speaks.
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "training/scenario.h"
#include "training/state.h"

namespace kf::training {

struct ExerciseCheck {
  enum class Kind { Fare, Exchange, Remark, Queued, NoHalfUpdate };
  Kind kind = Kind::Fare;
  std::string label;  // shown to the trainer
  int passenger = 0;  // fare: absolute name number
  // fare: what the filed fare must hold (empty: not asked)
  std::string fareBasis, currency, amount, taxCode, taxAmount, endorsement;
  std::string ticket, addCollect;  // exchange
  std::string text;                // remark: a text the remark contains (any letter case)
  std::string queue;               // queued: the queue named (empty: any)
};

struct Exercise {
  std::string title, instructions;
  std::vector<ExerciseCheck> checks;
};

struct CheckResult {
  enum class State { Pending, Passed, Failed, CannotCheck };
  State state = State::Pending;
  std::string reason;  // why not passed
};

const char* StateName(CheckResult::State s);  // "pending", "passed", "failed", "cannot check"

// The scenario's exercise, or none. Throws std::runtime_error naming the file and the check
// ("default.json: exercise.checks[1] (Fare filed): unknown field \"amout\"") when it has an
// unknown kind or field, or misses what its kind needs.
std::optional<Exercise> ExerciseFromJson(const nlohmann::json& scenario, const std::string& file);
std::optional<Exercise> LoadExerciseFile(const std::string& path);

// The verdict of every check on the booking as it stands; `start` is the booking as the
// scenario gives it (what the trainee has not yet changed).
std::vector<CheckResult> Evaluate(const Exercise& e, const Scenario& start, const TrainingState& now);

}  // namespace kf::training
