/*
 * Builds and writes the problem report folder. SaveProblemReport creates a new folder, refusing
 * one that already exists, then writes into it version.txt, the tape copy, the windows' log texts
 * and log files, and the booking's history file. Each file is written atomically, and the names
 * come back in the order written. Any failure ends the save with a file error naming the path.
 */
#include "history/problem_report.h"

#include <filesystem>
#include <system_error>

#include "common/environment.h"
#include "common/errors.h"
#include "common/files.h"

namespace kf {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void FileFailure(const std::string& what, const std::string& path, const std::string& reason) {
  throw RuntimeError(err::kFile, FileErrorText(what, path, reason));
}

// Left-pads with zeros to the width: Digits(7, 2) is "07", while a value already wider, such as
// year 12345 at width 4, is kept whole.
std::string Digits(int v, int width) {
  std::string s = std::to_string(v);
  return std::string(s.size() < static_cast<size_t>(width) ? static_cast<size_t>(width) - s.size() : 0, '0') + s;
}

}  // namespace

std::string ProposedReportFolder(const std::string& folder, const DateTime& when) {
  return JoinPath(folder, "kelmfare-report-" + Digits(when.date.year, 4) + Digits(when.date.month, 2) +
                              Digits(when.date.day, 2) + "-" + Digits(when.hour, 2) + Digits(when.minute, 2) +
                              Digits(when.second, 2));
}

std::string ReportsFolderBeside(const std::string& historyFolder) {
  // A trailing separator leaves an empty filename, so stepping up once makes "data/history/" and
  // "data/history" both give "data/reports".
  fs::path h = fs::path(historyFolder).lexically_normal();
  if (!h.has_filename()) h = h.parent_path();
  return (h.parent_path() / "reports").string();
}

std::vector<std::string> SaveProblemReport(const std::string& folder, const ProblemReport& report) {
  if (folder.empty()) FileFailure("create", folder, "no folder was given");
  const fs::path dir(folder);
  std::error_code ec;
  // The parents may already exist; only the final folder must be new.
  if (dir.has_parent_path()) {
    fs::create_directories(dir.parent_path(), ec);
    if (ec) FileFailure("create", dir.parent_path().string(), ec.message());
  }
  // create_directory says whether it made the folder: an existing one (even one made a
  // moment ago by someone else) is refused, so nothing of it is ever replaced.
  if (!fs::create_directory(dir, ec)) {
    FileFailure("create", folder, ec ? ec.message() : "it already exists");
  }

  std::vector<std::string> written;
  auto write = [&](const std::string& name, const std::string& text) {
    WriteFileAtomic(JoinPath(folder, name), text);
    written.push_back(name);
  };
  // A file to copy is read whole first; a missing one is passed over, an unreadable one
  // stops the report naming it.
  auto copy = [&](const std::string& source, const std::string& name) {
    // The existence check uses ec, so a path that cannot be checked counts as missing and is
    // passed over.
    if (source.empty() || !fs::exists(fs::path(source), ec)) return;
    write(name, ReadFileText(source));
  };

  // version.txt uses CRLF line ends throughout; a blank host or locator is written as "unknown" or
  // "none seen" rather than left empty.
  std::string about = "kelmfare " + report.version + "\r\n";
  about += "Saved: " + report.time + "\r\n";
  about += "Host: " + (report.host.empty() ? std::string("unknown") : report.host) + "\r\n";
  about += "Booking: " + (report.locator.empty() ? std::string("none seen") : report.locator) + "\r\n";
  about += "Session recording: " + (report.tapeFile.empty() ? std::string("off") : report.tapeFile) + "\r\n";
  write("version.txt", about);

  if (!report.tapeFile.empty()) {
    // Unlike the other copies, a session recording that was on but is now missing stops the
    // report.
    if (!fs::exists(fs::path(report.tapeFile), ec))
      FileFailure("read", report.tapeFile, "the session recording is missing");
    copy(report.tapeFile, "session.tape.json");
  }
  // Empty log texts are left out, so only windows that logged something get a file.
  for (const auto& [name, text] : report.logs)
    if (!text.empty()) write(name, text);
  for (const std::string& file : report.logFiles) copy(file, fs::path(file).filename().string());
  // The history copy is named "history-" plus the file's own name; for example, "ABC12.jsonl"
  // becomes "history-ABC12.jsonl".
  if (!report.historyFile.empty())
    copy(report.historyFile, "history-" + fs::path(report.historyFile).filename().string());
  return written;
}

}  // namespace kf
