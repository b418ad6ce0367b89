#include "forms/host_calls.h"

#include "common/environment.h"
#include "common/text.h"
#include "forms/controls.h"
#include "forms/desktop.h"
#include "host/entry.h"
#include "host/settings.h"

namespace kf {

std::string SendEntry(HostFactory& host, const Environment& env, const std::string& entry, TextBox& log) {
  std::string result = SendEntryText(host, entry);
  log.Append(CRLF + env.NowText());
  // The log shows the answer as the terminal does: the pillow mark as "@" (the caller gets the
  // answer as the host gave it).
  log.Append(CRLF + ReplaceMarks(result, MarkUp().Pillow("@")));
  return result;
}

std::string SeparatorCharacter(HostFactory& host, TextBox& log) {
  std::string unreadable;
  std::string separator = SeparatorCharacter(host, &unreadable);
  if (!unreadable.empty()) log.Append(CRLF + unreadable);
  return separator;
}

void StopWithMessage(Desktop& desktop, const std::string& text) {
  desktop.MsgBox(text, 17, "Error found");
  desktop.EndProgram();
}

}  // namespace kf
