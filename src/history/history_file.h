// Reading the fare history back: the records of one booking or of all, newest first, and
// their readable form for `kelmfare --history` and the History window.
#pragma once
#include <string>
#include <vector>

#include "forms/action_log.h"

namespace kf {

struct HistoryEntry {
  bool request = false;  // an XML request, else a terminal entry
  std::string text;      // the entry or request (UTF-8)
  std::string answer;    // the host's answer
  bool failed = false;   // the host object failed; answer holds its text
};

struct HistoryRecord {
  std::string id, time, version, host, locator, window, action;
  std::vector<SheetChanges> sheets;
  std::vector<HistoryEntry> entries;
  // "done", "stopped", "ended", or "incomplete" when the record was never completed (the
  // program ended or the machine stopped in the middle).
  std::string outcome = "incomplete";
  std::string outcomeText;
  int at = 0;  // the entry the record ends at
};

// The records in one history file, in file order. A line that is no record line is skipped
// and a warning naming the file and line is added to warnings.
std::vector<HistoryRecord> ReadHistoryFile(const std::string& path, std::vector<std::string>& warnings);

// The records of the booking (all bookings when locator is empty), newest first.
std::vector<HistoryRecord> ReadHistory(const std::string& folder, const std::string& locator,
                                       std::vector<std::string>& warnings);

// "Modify fare: save", "Exchange: fare building", ...
std::string ActionTitle(const HistoryRecord& r);
// The outcome in words: "done", "stopped at entry 3: <text>", "ended by the agent after entry 2",
// "not completed: the program ended after entry 4".
std::string OutcomeText(const HistoryRecord& r);
// A host answer on one line (line breaks as " / "), at most 120 characters.
std::string AnswerLine(const std::string& text);
// One line for a list of actions: time, locator, action, outcome.
std::string RecordSummary(const HistoryRecord& r);
// The whole record readably: its heading, every sheet's fields before and after, the entries
// with their answers, the outcome.
std::string RecordDetail(const HistoryRecord& r);

// The text `kelmfare --history [LOCATOR]` prints.
std::string HistoryReport(const std::vector<HistoryRecord>& records);

// The sheets of a modify-fare save that reached the host whole: all of a save done or ended
// by the agent; of a stopped or incomplete save all but the last (the one under way).
std::vector<SheetChanges> RestorableSheets(const HistoryRecord& r);
// Whether the record is a modify-fare save with a restorable changed field.
bool CanRestore(const HistoryRecord& r);

// The tickets whose new fare an exchange wrote, from one booking's records in file order, made on
// the host kind given: the sheets of a fare building that went out whole (of a stopped or
// unfinished one all but the last), and the tickets of ticket modifier entries ("TMU1FEX...")
// no fare building names. Oldest first.
std::vector<EarlierExchange> ExchangedTicketsOf(const std::vector<HistoryRecord>& records, const std::string& hostKind);

}  // namespace kf
