/*
 * Builds the preview text from blocks and reads the entries back out of it; the two functions
 * agree only through the line prefixes defined here.
 */
#include "forms/entry_preview.h"

#include "common/text.h"

namespace kf {

namespace {
const std::string kTitle = "-- ";
const std::string kWarning = "!! ";
const std::string kNothing = "Nothing to send";
}  // namespace

std::string PreviewText(const std::vector<PreviewBlock>& blocks, const std::vector<std::string>& laterSteps) {
  std::string out;
  for (const PreviewBlock& b : blocks) {
    if (b.entries.empty() && b.warnings.empty()) continue;
    if (!b.title.empty()) out += kTitle + b.title + CRLF;
    for (const std::string& w : b.warnings) out += kWarning + w + CRLF;
    for (const std::string& e : b.entries) out += e + CRLF;
  }
  // Later steps are added only after something was written, so an empty preview is just "Nothing
  // to send".
  if (out.empty()) return kNothing;
  for (const std::string& s : laterSteps) out += kTitle + "then: " + s + CRLF;
  return out;
}

std::string NothingToSendText(const std::string& why) { return kNothing + ": " + why; }

std::vector<std::string> PreviewEntries(const std::string& text) {
  std::vector<std::string> entries;
  for (const std::string& l : SplitLines(text)) {
    // Any line with a title, warning or nothing-to-send prefix is dropped, including "Nothing to
    // send: why".
    if (l.empty() || StartsWith(l, kNothing) || StartsWith(l, kTitle) || StartsWith(l, kWarning)) continue;
    entries.push_back(l);
  }
  return entries;
}

}  // namespace kf
