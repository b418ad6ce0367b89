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

}  // namespace kf
