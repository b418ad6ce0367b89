// Answers of the fare quote: the quote entries, the fare construction and the filing of
// an option, from the scenario's "pricing" section. Called by the training host before its
// own answers.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "training/state.h"

namespace kf::training {

// The answer screens to a quote entry, or nullopt when the entry is not one of them.
std::optional<std::vector<std::vector<std::string>>> AnswerPricingEntry(TrainingState& state,
                                                                        const std::string& entry);

}  // namespace kf::training
