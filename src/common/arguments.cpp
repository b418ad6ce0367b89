/*
 * Walks an argument list by index, where pos_ is one past the current argument, so Value reads the
 * argument after Current and steps past it.
 */
#include "common/arguments.h"

namespace kf {

bool ArgumentReader::Next() {
  if (pos_ >= args_.size()) return false;
  ++pos_;
  return true;
}

bool ArgumentReader::Value(std::string& out) {
  if (pos_ >= args_.size()) return false;
  out = args_[pos_++];
  return true;
}

bool ArgumentReader::OptionalValue(std::string& out) {
  // rfind at position 0 tests for the "--" prefix, so "-h" still counts as a value here.
  if (pos_ >= args_.size() || args_[pos_].rfind("--", 0) == 0) return false;
  return Value(out);
}

}  // namespace kf
