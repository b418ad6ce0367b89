#include "booking/filed_fare_displays.h"

#include "common/text.h"
#include "host/entry.h"

namespace kf {

void ReadFiledFareDisplays(HostTerminal& terminal, const std::vector<std::string>& codes,
                           std::vector<std::string>& lines) {
  if (lines.empty()) lines.resize(1);
  for (size_t f = 1; f < codes.size(); ++f) {
    const std::string& text = codes[f];
    for (long k = 1; k <= static_cast<long>(text.size()); k += 2) {
      for (std::string& line : ReadResponseLines(terminal, "*FB" + std::to_string(f) + Mid(text, k, 2)))
        lines.push_back(std::move(line));
      terminal.MakeEntry("<FORMAT>FBI</FORMAT>");
    }
  }
}

}  // namespace kf
