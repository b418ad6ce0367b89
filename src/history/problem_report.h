// The problem report: one new folder holding what a support person needs to see what the
// agent saw: the session's tape (when recording), the windows' logs, the fare history of the
// booking and the program's version.
#pragma once
#include <string>
#include <vector>

#include "common/dates.h"

namespace kf {

struct ProblemReport {
  std::string version;      // the program's version
  std::string host;         // the host in use ("training", "tape", "remote", ...)
  std::string time;         // when the report was made, as the agent reads it
  std::string locator;      // the booking last seen; empty when none
  std::string tapeFile;     // the session's recording; empty when not recording
  std::string historyFile;  // the booking's fare history file; empty when none
  // Log texts held by the windows, each saved as its own file (name, text).
  std::vector<std::pair<std::string, std::string>> logs;
  // Log files the windows saved earlier; copied when they exist.
  std::vector<std::string> logFiles;
};

// FOLDER/kelmfare-report-YYYYMMDD-HHMMSS: the proposed report folder for that time.
std::string ProposedReportFolder(const std::string& folder, const DateTime& when);

// The reports' folder: "reports" beside the fare history folder (the user's data folder).
std::string ReportsFolderBeside(const std::string& historyFolder);

// Creates the folder (its parents as needed) and writes the report into it, each file
// written atomically; returns the names of the files written. An existing folder is never
// written into. Any failure raises RuntimeError (err::kFile) naming the folder or file.
std::vector<std::string> SaveProblemReport(const std::string& folder, const ProblemReport& report);

}  // namespace kf
