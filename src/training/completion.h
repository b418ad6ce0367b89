// Answers of the exchange's completion stage: ticket modifiers, end of transaction,
// work areas and general remarks. Called by the training host before its own answers.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "training/state.h"

namespace kf::training {

// The answer screens to a terminal entry of the completion stage, or nullopt when the entry
// is not one of them.
std::optional<std::vector<std::vector<std::string>>> AnswerCompletionEntry(TrainingState& state,
                                                                           const std::string& entry);
// The answer to an XML request of the completion stage (UTF-8), or nullopt when the request
// is not one of them.
std::optional<std::string> AnswerCompletionXml(TrainingState& state, const std::string& request);

}  // namespace kf::training
