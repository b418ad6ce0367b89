/*
 * Reads fare history files back and turns their records into text. Each file holds one JSON object
 * per line: a "start" line opens a record under its id, and later "sheet", "entry"/"request" and
 * "end" lines with that id fill it in. ReadHistoryFile folds those lines into HistoryRecord
 * values, and ReadHistory merges files newest first. ActionTitle, OutcomeText and AnswerLine build
 * the pieces that RecordSummary, RecordDetail and HistoryReport join into text. RestorableSheets
 * and ExchangedTicketsOf pick out the sheets that reached the host, for restoring a modify-fare
 * save and for finding the tickets an exchange wrote.
 */
#include "history/history_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "common/codepage.h"
#include "common/text.h"
#include "history/recording_host.h"
#include "host/entry.h"

namespace kf {

using nlohmann::json;

namespace {

// A text member in the program's code page; "" when missing or not a text.
std::string Str(const json& j, const char* key) {
  // Text is stored as UTF-8 and converted here, so every string in a record is in the program's
  // code page; a number or null under the key gives "" just like a missing key.
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? Utf8ToCp1252(it->get<std::string>()) : std::string();
}
int Int(const json& j, const char* key) {
  auto it = j.find(key);
  // Only a JSON integer counts; a float, a text such as "3" or a missing key all give 0.
  return it != j.end() && it->is_number_integer() ? it->get<int>() : 0;
}

SheetChanges SheetOf(const json& j) {
  SheetChanges s;
  s.sheet = Str(j, "sheet");
  s.fare = Str(j, "fare");
  s.passenger = Str(j, "passenger");
  s.ticket = Str(j, "ticket");
  s.newFare = Str(j, "newFare");
  // A missing or non-array "fields" leaves the sheet with no field changes, and non-object items
  // in it are passed over rather than failing the line.
  auto f = j.find("fields");
  if (f != j.end() && f->is_array())
    for (const json& x : *f)
      if (x.is_object())
        s.fields.push_back({Str(x, "row"), Int(x, "col"), Str(x, "field"), Str(x, "before"), Str(x, "after")});
  return s;
}

// A terminal answer as the terminal shows it: its mark-up turned into what the agent sees
// (start of message ">", pillow "@", tab stop the middle dot), line ends kept.
std::string AsTerminalShows(const std::string& answer) {
  // Built once: the carriage-return mark vanishes and the other marks become the characters the
  // agent sees.
  static const std::string tabStop(1, kTabStopChar);
  static const MarkUp shown = MarkUp().CarriageReturn("").Som(">").Pillow("@").TabStop(tabStop);
  std::string out;
  // CRLF is first made LF so each line is split once; the lines are rejoined with LF only, and no
  // newline follows the last one.
  for (const std::string& l : SplitLines(ReplaceAll(answer, "\r\n", "\n")))
    out += (out.empty() ? "" : "\n") + ReplaceMarks(l, shown);
  return out;
}

// Newlines and blanks of a host answer shown indented under its entry.
std::string Indented(const std::string& text, const std::string& indent) {
  std::string out;
  // Every line, the last included, ends with a newline, so answers printed one after another never
  // run together.
  for (const std::string& l : SplitLines(ReplaceAll(text, "\r\n", "\n"))) out += indent + l + "\n";
  return out;
}

}  // namespace

std::vector<HistoryRecord> ReadHistoryFile(const std::string& path, std::vector<std::string>& warnings) {
  std::vector<HistoryRecord> records;
  // byId holds indexes, not references, since push_back into records can move the records already
  // read.
  std::map<std::string, size_t> byId;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    warnings.push_back(path + ": cannot be read");
    return records;
  }
  int lineNo = 0;
  for (std::string l; std::getline(in, l);) {
    ++lineNo;
    // A CR left by a CRLF line end is removed before the blank test and the parse.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (Trim(l).empty()) continue;
    auto skip = [&](const std::string& why) {
      warnings.push_back(path + ":" + std::to_string(lineNo) + ": " + why + "; the line is skipped");
    };
    // Parsing without exceptions yields a discarded value for bad JSON, so a line cut short by a
    // crash only adds a warning and reading goes on.
    json j = json::parse(l, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
      skip("damaged line");
      continue;
    }
    std::string id = Str(j, "record"), kind = Str(j, "kind");
    // The id, not the line's position, ties a line to its record.
    if (id.empty()) {
      skip("line without a record");
      continue;
    }
    if (kind == "start") {
      // The first start of an id is kept; a later one is skipped so it cannot replace that
      // record's heading.
      if (byId.count(id)) {
        skip("second start of record " + id);
        continue;
      }
      HistoryRecord r;
      r.id = id;
      r.time = Str(j, "time");
      r.version = Str(j, "version");
      r.host = Str(j, "host");
      r.locator = Str(j, "locator");
      r.window = Str(j, "window");
      r.action = Str(j, "action");
      byId[id] = records.size();
      records.push_back(std::move(r));
      continue;
    }
    auto it = byId.find(id);
    // A record's lines must follow its start in the same file; a line whose start is not among the
    // lines read so far gets a warning.
    if (it == byId.end()) {
      skip("line of a record whose start is missing");
      continue;
    }
    HistoryRecord& r = records[it->second];
    if (kind == "sheet") {
      r.sheets.push_back(SheetOf(j));
    } else if (kind == "entry" || kind == "request") {
      HistoryEntry e;
      // Request lines carry their text under "request" and terminal lines under "entry"; a
      // "failed" member, whatever its value, marks a host object failure, and its text takes the
      // answer's place.
      e.request = kind == "request";
      e.text = Str(j, e.request ? "request" : "entry");
      e.failed = j.contains("failed");
      e.answer = Str(j, e.failed ? "failed" : "answer");
      r.entries.push_back(std::move(e));
      // at follows the entry count, so a record with no end line (outcome left "incomplete") still
      // tells how far it got; an end line overrides it.
      r.at = static_cast<int>(r.entries.size());
    } else if (kind == "end") {
      r.outcome = Str(j, "outcome");
      // Any other outcome text is read as "ended", so OutcomeText shows "not completed" only for
      // records that never got an end line.
      if (r.outcome != "done" && r.outcome != "stopped" && r.outcome != "ended") r.outcome = "ended";
      r.outcomeText = Str(j, "text");
      // The end line's "at" is taken as written; without it, at becomes 0.
      r.at = Int(j, "at");
    } else {
      skip("unknown kind of line \"" + kind + "\"");
    }
  }
  return records;
}

std::vector<HistoryRecord> ReadHistory(const std::string& folder, const std::string& locator,
                                       std::vector<std::string>& warnings) {
  std::vector<HistoryRecord> all;
  std::vector<std::string> files;
  std::error_code ec;
  // With a locator, only that booking's file is read; otherwise every .jsonl file in the folder is
  // read, in name order. The error_code overloads keep a missing or unreadable folder from
  // throwing: it simply yields no records.
  if (!locator.empty()) {
    std::string f = HistoryFileFor(folder, locator);
    if (std::filesystem::is_regular_file(f, ec)) files.push_back(f);
  } else if (std::filesystem::is_directory(folder, ec)) {
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
      if (e.is_regular_file(ec) && e.path().extension() == ".jsonl") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
  }
  for (const std::string& f : files) {
    auto records = ReadHistoryFile(f, warnings);
    // Within a file, a later record is newer even when the clock says otherwise.
    for (size_t i = 0; i < records.size(); ++i) all.push_back(std::move(records[i]));
  }
  // The times are fixed-width ISO texts, so comparing them as strings orders them by time;
  // stable_sort keeps file order among equal times.
  std::stable_sort(all.begin(), all.end(),
                   [](const HistoryRecord& a, const HistoryRecord& b) { return a.time > b.time; });
  // Equal times keep file order, which is oldest first: turn those runs round.
  for (size_t i = 0; i < all.size();) {
    // Example: records A then B of one file share a time; after the sort they stand A, B, and this
    // loop turns them into B, A.
    size_t j = i;
    while (j < all.size() && all[j].time == all[i].time) ++j;
    std::reverse(all.begin() + static_cast<long>(i), all.begin() + static_cast<long>(j));
    i = j;
  }
  return all;
}

std::string ActionTitle(const HistoryRecord& r) {
  static const std::map<std::string, std::string> windows = {
      {"FrmFF", "Modify fare"}, {"frmexch", "Exchange"}, {"frmquote", "Quote fare"}};
  // A window missing from the map shows under its own name; for example, window "frmx" with action
  // "a" gives "frmx: a".
  auto it = windows.find(r.window);
  return (it == windows.end() ? r.window : it->second) + ": " + r.action;
}

std::string OutcomeText(const HistoryRecord& r) {
  // Entries count from 1, as in RecordDetail, so "after entry 0" means no entry was sent.
  const std::string n = std::to_string(r.at);
  if (r.outcome == "done") return "done";
  if (r.outcome == "stopped") return "stopped at entry " + n + ": " + AnswerLine(r.outcomeText);
  if (r.outcome == "ended") return (r.outcomeText.empty() ? "ended by the agent" : r.outcomeText) + " after entry " + n;
  // Reached for "incomplete" and for any outcome not matched above.
  return "not completed: the program ended after entry " + n;
}

std::string AnswerLine(const std::string& text) {
  // Line ends of every kind become " / ", including a lone CR that AsTerminalShows left in place.
  std::string s = ReplaceAll(ReplaceAll(AsTerminalShows(text), "\r\n", " / "), "\n", " / ");
  s = ReplaceAll(s, "\r", " / ");
  // Example: a 200-character line becomes its first 117 characters followed by "...", 120 in all;
  // the count is in bytes, one per character in the single-byte code page.
  if (s.size() > 120) s = s.substr(0, 117) + "...";
  return s;
}

std::string RecordSummary(const HistoryRecord& r) {
  // The ISO "T" becomes a blank for reading.
  std::string time = ReplaceAll(r.time, "T", " ");
  return time + "  " + (r.locator.empty() ? std::string("?") : r.locator) + "  " + ActionTitle(r) + "  (" +
         OutcomeText(r) + ")";
}

std::string RecordDetail(const HistoryRecord& r) {
  std::string out = ActionTitle(r) + "\n";
  out += "Time: " + ReplaceAll(r.time, "T", " ") + "   Booking: " + (r.locator.empty() ? "?" : r.locator) +
         "   Host: " + r.host + "   Version: " + r.version + "\n";
  out += "Outcome: " + OutcomeText(r) + "\n";
  for (const SheetChanges& s : r.sheets) {
    // A sheet's heading gives the fare first, then the sheet's name, then its passenger when
    // known.
    out += "\nSheet " + s.fare + " " + s.sheet + (s.passenger.empty() ? "" : " (passenger " + s.passenger + ")") + "\n";
    if (!s.ticket.empty()) out += "  ticket " + s.ticket + (s.newFare.empty() ? "" : ", new fare " + s.newFare) + "\n";
    if (s.fields.empty()) out += "  no field changed\n";
    for (const FieldChange& f : s.fields) out += "  " + f.field + ": \"" + f.before + "\" -> \"" + f.after + "\"\n";
  }
  if (!r.entries.empty()) out += "\nEntries sent, with the host's answers:\n";
  int n = 0;
  for (const HistoryEntry& e : r.entries) {
    // Entries are numbered from 1, matching the "at" that OutcomeText names; "X" marks an XML
    // request and ">" a terminal entry.
    out += std::to_string(++n) + (e.request ? ". X " : ". > ") + e.text + "\n";
    // A failed entry shows the host object's failure in place of an answer; otherwise an XML
    // answer is indented as received, and a terminal answer is indented after AsTerminalShows.
    if (e.failed)
      out += "     host object failed: " + e.answer + "\n";
    else
      out += Indented(e.request ? e.answer : AsTerminalShows(e.answer), "     ");
  }
  return out;
}

std::string HistoryReport(const std::vector<HistoryRecord>& records) {
  // An empty list prints one line rather than nothing.
  if (records.empty()) return "No fare history.\n";
  std::string out;
  for (const HistoryRecord& r : records) {
    out += "=== " + RecordSummary(r) + "\n";
    out += RecordDetail(r) + "\n";
  }
  return out;
}

std::vector<SheetChanges> RestorableSheets(const HistoryRecord& r) {
  // Only a modify-fare save can be restored; any other record yields no sheets.
  if (r.window != "FrmFF" || r.action != "save") return {};
  std::vector<SheetChanges> sheets = r.sheets;
  // Example: a stopped save of three sheets yields the first two, since the third was under way
  // when it stopped; a done save yields all three.
  if (r.outcome != "done" && r.outcome != "ended" && !sheets.empty()) sheets.pop_back();
  return sheets;
}

bool CanRestore(const HistoryRecord& r) {
  // A sheet with no changed field has nothing to put back, so on its own it does not make a record
  // restorable.
  for (const SheetChanges& s : RestorableSheets(r))
    if (!s.fields.empty()) return true;
  return false;
}

std::vector<EarlierExchange> ExchangedTicketsOf(const std::vector<HistoryRecord>& records,
                                                const std::string& hostKind) {
  std::vector<EarlierExchange> out;
  // Tells whether a ticket is already in out, so a ticket found both ways is listed once, as its
  // fare-building sheet.
  auto named = [&out](const std::string& ticket) {
    return std::any_of(out.begin(), out.end(), [&](const EarlierExchange& e) { return e.sheet.ticket == ticket; });
  };
  for (const HistoryRecord& r : records) {
    if (r.window != "frmexch" || r.host != hostKind || r.action != "fare building") continue;
    std::vector<SheetChanges> sheets = r.sheets;
    // This is the same trimming as in RestorableSheets: the last sheet of a stopped or incomplete
    // fare building is dropped.
    if (r.outcome != "done" && r.outcome != "ended" && !sheets.empty()) sheets.pop_back();
    for (const SheetChanges& s : sheets)
      if (!s.ticket.empty()) out.push_back({r.time, s});
  }
  // Records written before sheets named their ticket: the ticket modifier entries name it.
  for (const HistoryRecord& r : records) {
    if (r.window != "frmexch" || r.host != hostKind || r.action != "ticket modifiers") continue;
    for (const HistoryEntry& e : r.entries) {
      // Only terminal entries that start with "TMU" and contain "FEX" count. The ticket is the 13
      // characters after "FEX" (fewer when the text is shorter, none when FEX ends it), and the
      // fare is the digits right after "TMU": for example, "TMU12FEX" followed by a ticket gives
      // fare "FF12".
      const size_t fex = e.text.find("FEX");
      if (e.request || !StartsWith(e.text, "TMU") || fex == std::string::npos) continue;
      const std::string ticket = e.text.substr(fex + 3, 13);
      std::string fare;
      for (size_t i = 3; i < e.text.size() && IsDigit(e.text[i]); ++i) fare += e.text[i];
      // An entry with no ticket after FEX, or with a ticket already listed, adds nothing.
      if (ticket.empty() || named(ticket)) continue;
      SheetChanges s;
      s.fare = fare.empty() ? std::string() : "FF" + fare;
      s.ticket = ticket;
      out.push_back({r.time, s});
    }
  }
  // Sorted oldest first; the sort is stable, so among equal times the fare-building sheets stay
  // ahead of the ticket-modifier ones.
  std::stable_sort(out.begin(), out.end(),
                   [](const EarlierExchange& a, const EarlierExchange& b) { return a.time < b.time; });
  return out;
}

}  // namespace kf
