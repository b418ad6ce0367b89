// The terminal entry channel: sending entries and normalising their answers.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"

namespace kf {

// Replaces every occurrence of find (non-empty) left to right, without overlap.
std::string ReplaceText(const std::string& source, const std::string& find, const std::string& with);

// Sends one entry on a fresh terminal object, pages through the answer and joins it into one
// text: each line ends in CR LF (a <CARRIAGE_RETURN/> mark becomes it), <SOM/> becomes ">"
// and <TABSTOP/> the tab-stop character. SendEntry (forms/host_calls.h) adds the window's log.
std::string SendEntryText(HostFactory& host, const std::string& entry);

// Sends one entry on the caller's terminal object and returns the normalised lines (no log).
std::vector<std::string> ReadResponseLines(HostTerminal& terminal, const std::string& entry);

// The most answer pages read for one entry: the host's largest displays run to a few hundred
// pages; a host that still says "more" after this many is not believed.
inline constexpr int kMaxAnswerPages = 1000;

// MakeEntry with the <FORMAT> wrapper, then pages while more > 0, up to kMaxAnswerPages
// (beyond that RuntimeError, err::kAutomation).
void MakeEntryPaged(HostTerminal& terminal, const std::string& entry);
// All response lines as the host gives them (no mark-up replaced).
std::vector<std::string> RawResponseLines(HostTerminal& terminal);
// Whether a terminal answer is empty, has no readable word, or says on its first line that the
// host refused the entry (one of the host's error words, host/host_errors.h).
bool AnswerRefused(const std::string& answer);
// The answer in one line for a message: mark-up removed, lines joined by " / ", at most
// 200 characters; "no answer" when it is empty.
std::string AnswerForMessage(const std::string& answer);

// One line as ReadResponseLines normalises it: <CARRIAGE_RETURN/> removed, <SOM/> to ">",
// <PILLOW/> to "@".
std::string NormaliseLine(const std::string& line);

// What each host mark becomes; a mark not given stays as it is.
struct MarkUp {
  std::optional<std::string_view> carriageReturn;  // <CARRIAGE_RETURN/>
  std::optional<std::string_view> som;             // <SOM/>
  std::optional<std::string_view> pillow;          // <PILLOW/>
  std::optional<std::string_view> tabStop;         // <TABSTOP/>
  MarkUp& CarriageReturn(std::string_view with) { return carriageReturn = with, *this; }
  MarkUp& Som(std::string_view with) { return som = with, *this; }
  MarkUp& Pillow(std::string_view with) { return pillow = with, *this; }
  MarkUp& TabStop(std::string_view with) { return tabStop = with, *this; }
};
// The marks of a line replaced in one pass, with the same result as replacing each kind over
// the whole line in turn (carriage return, start of message, pillow, tab stop). A line
// without "<" is copied as it is.
std::string ReplaceMarks(std::string_view line, const MarkUp& how);

}  // namespace kf
