// What the program takes from the machine: the clock, the locale and its folders.
// Injected so that scripts and tests fix them.
#pragma once
#include <functional>
#include <string>

#include "common/dates.h"

namespace kf {

struct Environment {
  std::function<DateTime()> now;  // the clock
  char decimalSeparator = '.';    // the system's decimal separator
  DateOrder dateOrder = DateOrder::MonthFirst;
  std::string programFolder;     // aircode.txt and the help file
  std::string workingDirectory;  // kelmfare.log
  std::string logFolder;         // exchange.log
  std::string historyFolder;     // the fare history (one file per booking); empty: none kept
  std::string helpFile;          // the user guide; empty: the help file in the program folder

  // The system's clock, "." and month-first unless told otherwise.
  static Environment System();
  Date Today() const { return now().date; }
  std::string NowText() const { return GeneralDateTimeText(now(), dateOrder); }
  // The decimal-separator test of the exchange: the number 1 formatted "#.00", second character.
  bool UsesDecimalComma() const { return decimalSeparator == ','; }
};

// Joins a folder and a file name with one "/" (on Windows "\\").
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace kf
