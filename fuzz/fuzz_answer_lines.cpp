// Feeds arbitrary host answer lines through the normalisation of the terminal channel.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text.h"
#include "host/entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (const std::string& line : kf::SplitLines(text)) {
    std::string n = kf::NormaliseLine(line);
    (void)kf::ReplaceText(n, "<TABSTOP/>", std::string(1, kf::kTabStopChar));
  }
  return 0;
}
