// The filed fare display reader: the "*FB" display of every filed fare and passenger code,
// collected into one list of lines for the modify-fare window.
#pragma once
#include <string>
#include <vector>

#include "host/host.h"

namespace kf {

// For each filed fare f = 1 .. codes.size() - 1 whose code text is not empty, and for each
// two-character code in it (an odd last character is sent alone), reads "*FB" & f & code with
// ReadResponseLines on the caller's terminal, appends its lines to `lines`, then sends "FBI"
// (unread). codes[0] is not used. Lines are stored from index 1 up; index 0 stays empty.
void ReadFiledFareDisplays(HostTerminal& terminal, const std::vector<std::string>& codes,
                           std::vector<std::string>& lines);

// One display as read: the fare and passenger code asked for, the entry and its lines.
struct FiledFareDisplayAnswer {
  int fare = 0;
  std::string code;   // "P1"
  std::string entry;  // "*FB1P1"
  std::vector<std::string> lines;
};

// The same displays, in the same order and with the same "FBI" after each, kept apart so
// that each answer can be checked against the fare and passenger it was asked for.
std::vector<FiledFareDisplayAnswer> ReadFiledFareDisplayAnswers(HostTerminal& terminal,
                                                                const std::vector<std::string>& codes);

}  // namespace kf
