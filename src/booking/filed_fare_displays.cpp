/*
 * Reads filed fare displays one passenger code at a time: each display entry is sent, its answer
 * read in full, and the display closed with an FBI entry before the next one. Answers stay
 * separate per fare and code, and ReadFiledFareDisplays flattens them into one list.
 */
#include "booking/filed_fare_displays.h"

#include "common/text.h"
#include "host/entry.h"

namespace kf {

std::vector<FiledFareDisplayAnswer> ReadFiledFareDisplayAnswers(HostTerminal& terminal,
                                                                const std::vector<std::string>& codes) {
  std::vector<FiledFareDisplayAnswer> answers;
  for (size_t f = 1; f < codes.size(); ++f) {
    const std::string& text = codes[f];
    // k walks 1-based positions in steps of two, so "P1P3" gives "P1" and then "P3".
    for (long k = 1; k <= static_cast<long>(text.size()); k += 2) {
      FiledFareDisplayAnswer a;
      a.fare = static_cast<int>(f);
      a.code = Mid(text, k, 2);
      a.entry = "*FB" + std::to_string(f) + a.code;
      a.lines = ReadResponseLines(terminal, a.entry);
      terminal.MakeEntry("<FORMAT>FBI</FORMAT>");
      answers.push_back(std::move(a));
    }
  }
  return answers;
}

void ReadFiledFareDisplays(HostTerminal& terminal, const std::vector<std::string>& codes,
                           std::vector<std::string>& lines) {
  // Only an empty list gets the placeholder line; lines already there are kept and the new ones
  // are appended.
  if (lines.empty()) lines.resize(1);
  for (FiledFareDisplayAnswer& a : ReadFiledFareDisplayAnswers(terminal, codes))
    for (std::string& line : a.lines) lines.push_back(std::move(line));
}

}  // namespace kf
