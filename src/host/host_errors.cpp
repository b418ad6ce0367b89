#include "host/host_errors.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace kf {

bool HasHostErrorWord(std::string_view text) {
  auto same = [](char a, char b) {
    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
  };
  // A word written with a blank after it ("NEED ") ends at the end of the line too.
  const std::string padded = std::string(text) + ' ';
  for (std::string_view word : kHostErrorWords)
    if (std::search(padded.begin(), padded.end(), word.begin(), word.end(), same) != padded.end()) return true;
  return false;
}

}  // namespace kf
