// Fetches the host's filed fare displays for the modify-fare window: one display per filed
// fare and passenger code, each closed again before the next one is asked for.
#pragma once
#include <string>
#include <vector>

#include "host/host.h"

namespace kf {

// One display as read: the fare and passenger code asked for, the entry sent and its lines.
struct FiledFareDisplayAnswer {
  int fare = 0;
  std::string code;   // "P1"
  std::string entry;  // "*FB1P1"
  std::vector<std::string> lines;
};

// codes[f] holds fare f's passenger codes run together ("P1P3"; an odd last character is
// asked for alone); codes[0] and empty texts are skipped. For every code, in fare order, the
// display is read in full on the caller's terminal and then closed with "FBI", whose answer
// is not read. Each answer is kept apart, so that it can be checked against the fare and
// passenger it was asked for.
std::vector<FiledFareDisplayAnswer> ReadFiledFareDisplayAnswers(HostTerminal& terminal,
                                                                const std::vector<std::string>& codes);

// The same displays with all their lines run together into one list, which starts with one
// empty line (callers count lines from 1).
void ReadFiledFareDisplays(HostTerminal& terminal, const std::vector<std::string>& codes,
                           std::vector<std::string>& lines);

}  // namespace kf
