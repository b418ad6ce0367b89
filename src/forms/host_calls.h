// Host calls made on behalf of a window: the entry that is written to the window's log box,
// and the stop with a message when a host answer makes further work impossible.
#pragma once
#include <string>

#include "host/host.h"

namespace kf {

struct Environment;
struct TextBox;
class Desktop;

// SendEntryText, then CR LF, the time stamp, CR LF and the answer text appended to the log
// box (a pillow mark shown as "@", as the terminal shows it); returns the answer text.
std::string SendEntry(HostFactory& host, const Environment& env, const std::string& entry, TextBox& log);

// SeparatorCharacter, with a line in the log box when dat32com.ini cannot be read as text.
std::string SeparatorCharacter(HostFactory& host, TextBox& log);

// Shows the message under "Error found" with OK and Cancel (critical) and ends the program.
[[noreturn]] void StopWithMessage(Desktop& desktop, const std::string& text);

}  // namespace kf
