#include "training/completion.h"

namespace kf::training {

std::optional<std::vector<std::vector<std::string>>> AnswerCompletionEntry(TrainingState&, const std::string&) {
  return std::nullopt;
}

std::optional<std::string> AnswerCompletionXml(TrainingState&, const std::string&) { return std::nullopt; }

}  // namespace kf::training
