// The entry preview of a window: the entries its send button would send now, per sheet, in
// order, with the checks that would stop the send as warnings. Built by the same code that
// sends; nothing is sent by it.
#pragma once
#include <string>
#include <vector>

namespace kf {

struct PreviewBlock {
  std::string title;                  // the sheet ("FF1 TRAN/VAN HUNG MR"), or "" for none
  std::vector<std::string> entries;   // as they would go out
  std::vector<std::string> warnings;  // checks that would stop the send
};

// The preview's text: each block's title behind "-- ", its warnings behind "!! ", its entries
// as they are; then the later steps behind "-- then: ". Lines end in CR LF. "Nothing to send"
// when no block holds an entry or a warning.
std::string PreviewText(const std::vector<PreviewBlock>& blocks, const std::vector<std::string>& laterSteps = {});

// The preview's text when the send button would send nothing at all, and why:
// "Nothing to send: " & why.
std::string NothingToSendText(const std::string& why);

// The entries of a preview text, in order (titles, warnings and steps left out).
std::vector<std::string> PreviewEntries(const std::string& text);

}  // namespace kf
