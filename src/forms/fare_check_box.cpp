/*
 * Turns fare-check results into preview lines and a single confirmation box shown before writing.
 */
#include "forms/fare_check_box.h"

#include "common/text.h"
#include "forms/desktop.h"

namespace kf {

std::vector<std::string> FareCheckPreviewLines(const farecheck::FareCheckResult& result) {
  std::vector<std::string> lines;
  for (const std::string& f : result.failures) lines.push_back("fare check: " + f);
  if (!result.notChecked.empty()) lines.push_back(result.notChecked);
  return lines;
}

bool ConfirmFareChecks(Desktop& desktop, const std::vector<SheetFareCheck>& sheets, const std::string& writes) {
  std::string text;
  for (const SheetFareCheck& s : sheets) {
    // Sheets without failures add nothing, so when every sheet passes, the text stays empty and no
    // box is shown.
    if (s.result.failures.empty()) continue;
    text += CR + s.sheet;
    for (const std::string& f : s.result.failures) text += CR + "- " + f;
    text += CR;
  }
  if (text.empty()) return true;
  text = "The fare checks found these faults:" + CR + text + CR + "OK " + writes +
         " the fares as they are; Cancel goes back to correct them.";
  // Code 49 gives OK and Cancel; any answer other than Cancel lets the window go on.
  return desktop.MsgBox(text, mb::kOkCancelExclamation, "Fare check") != vbCancel;
}

}  // namespace kf
