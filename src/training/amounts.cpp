/*
 * Tests amount texts for the training host: digits with at most one decimal point.
 */
#include "training/amounts.h"

#include "common/text.h"

namespace kf::training {

bool IsAmountText(const std::string& text) {
  int points = 0, digits = 0;
  for (char c : text) {
    if (c == '.')
      ++points;
    else if (IsDigit(c))
      ++digits;
    else
      return false;
  }
  // ".5" and "12." pass; "" and "." fail because they hold no digit.
  return points <= 1 && digits > 0;
}

}  // namespace kf::training
