#include "host/entry.h"

#include <cctype>

#include "common/errors.h"
#include "common/text.h"

namespace kf {

std::string ReplaceText(const std::string& source, const std::string& find, const std::string& with) {
  return ReplaceAll(source, find, with);
}

void MakeEntryPaged(HostTerminal& terminal, const std::string& entry) {
  try {
    terminal.MakeEntry("<FORMAT>" + entry + "</FORMAT>");
    while (terminal.more() > 0) terminal.GetMore(1, 0);
  } catch (const RuntimeError& e) {
    // The host object's failure, with the entry it failed on.
    throw RuntimeError(e.number(), e.description() + " (entry " + entry + ")", e.source());
  }
}

std::vector<std::string> RawResponseLines(HostTerminal& terminal) {
  std::vector<std::string> lines;
  int n = terminal.NumResponseLines();
  for (int i = 0; i < n; ++i) lines.push_back(terminal.ResponseLine(i));
  return lines;
}

std::string NormaliseLine(const std::string& line) {
  std::string s = ReplaceText(line, "<CARRIAGE_RETURN/>", "");
  s = ReplaceText(s, "<SOM/>", ">");
  return ReplaceText(s, "<PILLOW/>", "@");
}

std::string SendEntryText(HostFactory& host, const std::string& entry) {
  auto terminal = host.CreateTerminal();
  MakeEntryPaged(*terminal, entry);
  std::string result;
  for (const std::string& raw : RawResponseLines(*terminal)) {
    std::string line = raw;
    if (Contains(line, "<CARRIAGE_RETURN/>"))
      line = ReplaceText(line, "<CARRIAGE_RETURN/>", CRLF);
    else
      line += CRLF;
    line = ReplaceText(line, "<SOM/>", ">");
    line = ReplaceText(line, "<TABSTOP/>", std::string(1, kTabStopChar));
    result += line;
  }
  return result;
}

std::vector<std::string> ReadResponseLines(HostTerminal& terminal, const std::string& entry) {
  MakeEntryPaged(terminal, entry);
  std::vector<std::string> lines = RawResponseLines(terminal);
  for (std::string& l : lines) l = NormaliseLine(l);
  return lines;
}

std::string AnswerForMessage(const std::string& answer) {
  std::string out;
  for (const std::string& raw : SplitLines(answer)) {
    std::string line = Trim(NormaliseLine(raw));
    if (line.empty() || line == ">") continue;
    out += (out.empty() ? "" : " / ") + line;
  }
  if (out.empty()) return "no answer";
  return out.size() > 200 ? out.substr(0, 200) + "..." : out;
}

bool AnswerRefused(const std::string& answer) {
  std::vector<std::string> lines;
  for (const std::string& raw : SplitLines(answer)) {
    std::string line = Trim(NormaliseLine(raw));
    if (!line.empty() && line != ">") lines.push_back(line);
  }
  if (lines.empty()) return true;
  // Text a person can read has words: an answer without two letters in a row is noise.
  bool words = false;
  for (const std::string& line : lines)
    for (size_t i = 1; i < line.size() && !words; ++i)
      words =
          std::isalpha(static_cast<unsigned char>(line[i - 1])) && std::isalpha(static_cast<unsigned char>(line[i]));
  if (!words) return true;
  // The host says what went wrong on its first line; later lines are the display itself.
  for (const char* word : {"INVALID", "ERROR", "UNABLE", "NOT FOUND", "NO PNR", "RESTRICTED", "NOT AUTHORISED"})
    if (InStrNoCase(lines.front(), word) > 0) return true;
  return false;
}

}  // namespace kf
