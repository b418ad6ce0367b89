// The fare checks of the sheets a window is about to write, as the agent sees them: lines for
// the entry preview, and one box listing every failed check before anything is sent.
#pragma once
#include <string>
#include <vector>

#include "farecheck/fare_check.h"

namespace kf {

class Desktop;

struct SheetFareCheck {
  std::string sheet;  // the sheet as the preview titles it ("FF1 TRAN/VAN HUNG MR")
  farecheck::FareCheckResult result;
};

// The preview's lines for one sheet: "fare check: " & each failure, and the "fare calculation
// not checked" line when there is one.
std::vector<std::string> FareCheckPreviewLines(const farecheck::FareCheckResult& result);

// When a check failed on any sheet: one box (title "Fare check", OK and Cancel, OK the
// default) listing every failure under its sheet; writes says what OK does ("saves"). True
// when the window goes on (OK, or nothing failed); false when the agent chose Cancel.
bool ConfirmFareChecks(Desktop& desktop, const std::vector<SheetFareCheck>& sheets, const std::string& writes);

}  // namespace kf
