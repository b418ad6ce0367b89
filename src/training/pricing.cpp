#include "training/pricing.h"

namespace kf::training {

std::optional<std::vector<std::vector<std::string>>> AnswerPricingEntry(TrainingState&, const std::string&) {
  return std::nullopt;
}

}  // namespace kf::training
