// The terminal entry channel: sending entries and normalising their answers.
#pragma once
#include <string>
#include <vector>

#include "host/host.h"

namespace kf {

struct Environment;
struct TextBox;

// Replaces every occurrence of find (non-empty) left to right, without overlap.
std::string ReplaceText(const std::string& source, const std::string& find, const std::string& with);

// Sends one entry on a fresh terminal object, pages through the answer, joins it into one
// normalised text, appends CR LF, the time stamp, CR LF and the text to the log box, and
// returns the text.
std::string SendEntry(HostFactory& host, const Environment& env, const std::string& entry, TextBox& log);

// Sends one entry on the caller's terminal object and returns the normalised lines (no log).
std::vector<std::string> ReadResponseLines(HostTerminal& terminal, const std::string& entry);

// MakeEntry with the <FORMAT> wrapper, then pages while more > 0.
void MakeEntryPaged(HostTerminal& terminal, const std::string& entry);
// All response lines as the host gives them (no mark-up replaced).
std::vector<std::string> RawResponseLines(HostTerminal& terminal);
// One line as ReadResponseLines normalises it: <CARRIAGE_RETURN/> removed, <SOM/> to ">",
// <PILLOW/> to "@".
std::string NormaliseLine(const std::string& line);

}  // namespace kf
