#include "host/entry.h"

#include "common/environment.h"
#include "common/text.h"
#include "forms/controls.h"

namespace kf {

std::string ReplaceText(const std::string& source, const std::string& find, const std::string& with) {
  return ReplaceAll(source, find, with);
}

void MakeEntryPaged(HostTerminal& terminal, const std::string& entry) {
  terminal.MakeEntry("<FORMAT>" + entry + "</FORMAT>");
  while (terminal.more() > 0) terminal.GetMore(1, 0);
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

std::string SendEntry(HostFactory& host, const Environment& env, const std::string& entry, TextBox& log) {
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
  log.SetText(log.Text() + CRLF + env.NowText());
  log.SetText(log.Text() + CRLF + result);
  return result;
}

std::vector<std::string> ReadResponseLines(HostTerminal& terminal, const std::string& entry) {
  MakeEntryPaged(terminal, entry);
  std::vector<std::string> lines = RawResponseLines(terminal);
  for (std::string& l : lines) l = NormaliseLine(l);
  return lines;
}

}  // namespace kf
