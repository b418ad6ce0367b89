/*
 * Wraps a host factory so that every terminal and XML session it makes reports each entry and
 * answer to one RecordingHost. That host writes them to the booking's fare history file and, when
 * asked, to a session tape. A terminal entry stays pending while its pages arrive; it is written
 * when the next entry, request, sheet or action step, or the end of its terminal, closes it. The
 * window brackets its work with BeginAction, RecordSheet and EndAction. The record's start line is
 * written only when the action's first entry is recorded, so an action that sends nothing leaves
 * no record. The tape is kept whole in memory and rewritten after each change.
 */
#include "history/recording_host.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "common/codepage.h"
#include "common/environment.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/platform.h"
#include "common/text.h"
#include "history/history_file.h"
#include "host/transcript.h"

namespace kf {

using nlohmann::json;

namespace {

std::string Utf8(const std::string& cp1252) { return Cp1252ToUtf8(cp1252); }

// An indent of -1 gives a single line, as each history line must be; the replace handler puts
// U+FFFD in place of bad UTF-8 instead of throwing.
std::string Dump(const json& j, int indent = -1) { return j.dump(indent, ' ', false, json::error_handler_t::replace); }

std::string IsoTime(const DateTime& t) {
  char buf[32];
  // Fixed-width fields make these times sort as text in time order, which ReadHistory relies on.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.date.year, t.date.month, t.date.day, t.hour,
                t.minute, t.second);
  return buf;
}

// Passes everything to the host's terminal object and tells the recorder each entry and each
// page of its answer as the caller pages through it.
class RecTerminal : public HostTerminal {
 public:
  RecTerminal(std::unique_ptr<HostTerminal> inner, RecordingHost& rec) : inner_(std::move(inner)), rec_(rec) {}
  // Destroying the terminal closes its pending entry, so that entry's answer still gets written.
  ~RecTerminal() override { rec_.TerminalGone(this); }
  void MakeEntry(const std::string& text) override {
    // The recorder hears of the entry before it goes out, so a failure can be tied to it.
    rec_.TerminalMade(this, UnwrapEntry(text));
    try {
      inner_->MakeEntry(text);
    } catch (const RuntimeError& e) {
      rec_.TerminalFailed(this, e.description());
      // The failure is recorded, then passed on unchanged to the caller.
      throw;
    }
    seen_ = 0;
    TakeNewLines(true);
  }
  int more() override { return inner_->more(); }
  void GetMore(int a, int b) override {
    inner_->GetMore(a, b);
    // Further pages add only the lines past seen_; a call that brought nothing new is not
    // recorded.
    TakeNewLines(false);
  }
  int NumResponseLines() override { return inner_->NumResponseLines(); }
  std::string ResponseLine(int i) override { return inner_->ResponseLine(i); }

 private:
  // The lines the host added since the last look: the first page, then each further page.
  void TakeNewLines(bool first) {
    int n = inner_->NumResponseLines();
    std::vector<std::string> page;
    for (int i = seen_; i < n; ++i) page.push_back(inner_->ResponseLine(i));
    seen_ = n;
    if (first || !page.empty()) rec_.TerminalPage(this, std::move(page));
  }
  std::unique_ptr<HostTerminal> inner_;
  RecordingHost& rec_;
  int seen_ = 0;
};

class RecXml : public HostXmlSession {
 public:
  RecXml(std::unique_ptr<HostXmlSession> inner, RecordingHost& rec) : inner_(std::move(inner)), rec_(rec) {}
  std::string ExecuteXMLQuery(const std::string& request, const std::string& header) override {
    // Any pending terminal entry is closed first, so the history keeps entries in the order they
    // were sent.
    rec_.TerminalGone(nullptr);
    std::string answer;
    try {
      answer = inner_->ExecuteXMLQuery(request, header);
    } catch (const RuntimeError& e) {
      // A failed request is recorded with an empty answer and the host's failure text, then
      // rethrown.
      rec_.XmlDone(request, {}, true, e.description());
      throw;
    }
    rec_.XmlDone(request, answer, false, {});
    return answer;
  }

 private:
  std::unique_ptr<HostXmlSession> inner_;
  RecordingHost& rec_;
};

std::string EnvOr(const char* name, const std::string& fallback) {
  const char* v = std::getenv(name);
  // An empty variable counts as unset.
  return v && *v ? std::string(v) : fallback;
}

}  // namespace

std::string HistoryFileFor(const std::string& folder, const std::string& locator) {
  std::string name;
  // Only ASCII letters and digits are kept: for example, locator "AB-12 3" gives "AB123.jsonl",
  // and a locator with none of them gives "unknown.jsonl".
  for (char c : locator)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name.push_back(c);
  if (name.empty()) name = "unknown";
  return JoinPath(folder, name + ".jsonl");
}

std::string DefaultHistoryFolder() {
  // KELMFARE_HISTORY_DIR, when set and not empty, takes the place of kelmfare/history under the
  // user data folder.
  std::string dir = EnvOr("KELMFARE_HISTORY_DIR", "");
  if (!dir.empty()) return dir;
  return JoinPath(JoinPath(UserDataBase(), "kelmfare"), "history");
}

RecordingHost::RecordingHost(HostFactory& inner, RecorderOptions options)
    : inner_(inner), options_(std::move(options)) {
  // The tape starts with empty terminal and xml lists and is written at once, so the recording
  // file exists before the first entry.
  tape_ = json{{"strict", false}, {"terminal", json::array()}, {"xml", json::array()}};
  // When no clock is given, the system's current time is used.
  if (!options_.now) options_.now = [] { return Environment::System().now(); };
  if (!options_.tapeFile.empty()) WriteTape();
}

RecordingHost::RecordingHost(std::unique_ptr<HostFactory> inner, RecorderOptions options)
    : RecordingHost(*inner, std::move(options)) {
  // The delegating constructor takes *inner before it is moved into owned_; moving the unique_ptr
  // leaves the pointee where it is, so inner_ still refers to it.
  owned_ = std::move(inner);
}

// An action still open here was cut short by the end of the program: its record stays as
// it is, not completed, as after a crash.
RecordingHost::~RecordingHost() = default;

std::unique_ptr<HostTerminal> RecordingHost::CreateTerminal() {
  return std::make_unique<RecTerminal>(inner_.CreateTerminal(), *this);
}
std::unique_ptr<HostXmlSession> RecordingHost::CreateXmlSession() {
  return std::make_unique<RecXml>(inner_.CreateXmlSession(), *this);
}

void RecordingHost::Problem(bool& told, const std::string& text) {
  // Each kind of problem is told only once per RecordingHost, through its own flag, however often
  // writing fails.
  if (told) return;
  told = true;
  if (options_.problem) options_.problem(text);
}

void RecordingHost::WriteTape() {
  if (options_.tapeFile.empty()) return;
  try {
    // The whole tape is rewritten atomically each time, with one-space indentation, so the file
    // always holds one complete JSON document.
    WriteFileAtomic(options_.tapeFile, Dump(tape_, 1) + "\n");
  } catch (const RuntimeError& e) {
    Problem(tapeProblemTold_, "The session recording cannot be written: " + Utf8(e.description()));
  }
}

void RecordingHost::SniffLocator(const std::string& text) {
  // The booking answer's record locator, or the filed fare list's header "FILED FARES - LOC".
  auto take = [this](const std::string& s, size_t from) {
    std::string loc;
    while (from < s.size() && loc.size() < 8 && std::isalnum(static_cast<unsigned char>(s[from]))) loc += s[from++];
    if (loc.size() >= 5) seenLocator_ = loc;
  };
  // take copies up to 8 letters or digits after a marker and keeps them only when there are at
  // least 5: "<RecLoc>ABC12<" gives ABC12, while 3 characters are ignored. 8 and 14 are the
  // markers' lengths, and when both markers appear the filed fares header wins.
  size_t p = text.find("<RecLoc>");
  if (p != std::string::npos) take(text, p + 8);
  p = text.find("FILED FARES - ");
  if (p != std::string::npos) take(text, p + 14);
}

void RecordingHost::TerminalMade(const void* owner, const std::string& entry) {
  // The previous entry's answer is complete once a new entry is made, so it is written first.
  FinishPending();
  pending_.owner = owner;
  pending_.entry = entry;
  pending_.pages.clear();
  if (!options_.tapeFile.empty()) {
    // tapeIndex remembers where this entry's tape item sits, so its pages or failure can be added
    // later.
    pending_.tapeIndex = tape_["terminal"].size();
    tape_["terminal"].push_back(json{{"entry", Utf8(entry)}, {"pages", json::array()}});
  }
}

void RecordingHost::TerminalPage(const void* owner, std::vector<std::string> lines) {
  // Pages from a terminal whose entry is no longer pending are ignored, for example after another
  // terminal has made an entry.
  if (!owner || owner != pending_.owner) return;
  // Only the first line of the first page is searched for a locator.
  if (pending_.pages.empty() && !lines.empty()) SniffLocator(lines[0]);
  if (!options_.tapeFile.empty()) {
    json page = json::array();
    for (const std::string& l : lines) page.push_back(Utf8(l));
    tape_["terminal"][pending_.tapeIndex]["pages"].push_back(std::move(page));
    WriteTape();
  }
  pending_.pages.push_back(std::move(lines));
}

void RecordingHost::TerminalFailed(const void* owner, const std::string& failure) {
  if (!owner || owner != pending_.owner) return;
  if (!options_.tapeFile.empty()) {
    json& item = tape_["terminal"][pending_.tapeIndex];
    // On the tape, a failed entry has "fail" in place of "pages".
    item.erase("pages");
    item["fail"] = Utf8(failure);
    WriteTape();
  }
  const std::string entry = pending_.entry;
  // pending_ is cleared before writing, so a later FinishPending does not write the entry a second
  // time.
  pending_ = Pending{};
  HistoryEntry("entry", entry, {}, true, failure);
}

void RecordingHost::TerminalGone(const void* owner) {
  // A null owner closes whatever entry is pending, whichever terminal made it.
  if (owner == nullptr || owner == pending_.owner) FinishPending();
}

void RecordingHost::FinishPending() {
  if (!pending_.owner) return;
  std::string joined;
  // Pages are joined into one answer with LF between lines, and no page boundaries are kept.
  for (const auto& page : pending_.pages)
    for (const std::string& l : page) joined += (joined.empty() ? "" : "\n") + l;
  const std::string entry = pending_.entry;
  pending_ = Pending{};
  HistoryEntry("entry", entry, joined, false, {});
}

void RecordingHost::HistoryEntry(const std::string& kind, const std::string& text, const std::string& answer,
                                 bool failed, const std::string& failure) {
  // An entry made outside an open action reaches only the tape; the first entry inside an action
  // starts its record.
  if (!action_.open) return;
  StartRecord();
  ++action_.entries;
  action_.lastFailed = failed;
  action_.lastFailure = failure;
  action_.lastAnswer = failed ? failure : answer;
  // sent and failures run parallel to the entry numbers (entry n sits at index n-1); EndAction
  // searches them for the entry that stopped the action.
  action_.sent.push_back(text);
  action_.failures.push_back(failed ? failure : std::string());
  json line{{"record", action_.id}, {"kind", kind}, {"n", action_.entries}, {kind, Utf8(text)}};
  // A failed entry carries "failed" instead of "answer", which is how ReadHistoryFile tells them
  // apart; a terminal answer is converted from the code page, while an XML answer is written as
  // received.
  if (failed)
    line["failed"] = Utf8(failure);
  else
    line["answer"] = kind == "entry" ? Utf8(answer) : answer;
  HistoryLine(std::move(line));
}

void RecordingHost::XmlDone(const std::string& request, const std::string& answer, bool failed,
                            const std::string& failure) {
  json item{{"contains", Utf8(request)}};
  if (failed)
    item["fail"] = Utf8(failure);
  else
    item["answer"] = answer;
  // The answer is searched for a locator even when the request failed, in which case the answer is
  // empty.
  SniffLocator(answer);
  if (!options_.tapeFile.empty()) {
    tape_["xml"].push_back(item);
    WriteTape();
  }
  HistoryEntry("request", request, answer, failed, failure);
}

namespace {
json SheetJson(const SheetChanges& s) {
  json fields = json::array();
  for (const FieldChange& f : s.fields)
    fields.push_back({{"row", Utf8(f.row)},
                      {"col", f.col},
                      {"field", Utf8(f.field)},
                      {"before", Utf8(f.before)},
                      {"after", Utf8(f.after)}});
  json line{{"kind", "sheet"}, {"sheet", Utf8(s.sheet)}, {"fare", Utf8(s.fare)}, {"passenger", Utf8(s.passenger)}};
  // An exchange sheet names the ticket it exchanges and the fare it files.
  if (!s.ticket.empty()) line["ticket"] = Utf8(s.ticket);
  if (!s.newFare.empty()) line["newFare"] = Utf8(s.newFare);
  line["fields"] = std::move(fields);
  return line;
}
}  // namespace

void RecordingHost::BeginAction(const std::string& window, const std::string& action, const std::string& locator) {
  // Closing the pending entry first files its answer under the action it belongs to, not the new
  // one.
  FinishPending();
  // An action still open is abandoned: it gets no end line unless its last entry failed, in which
  // case it ends as stopped.
  if (action_.open) EndAction("abandon", "", "");
  action_ = Action{};
  action_.open = true;
  action_.window = window;
  action_.action = action;
  action_.locator = locator;
}

void RecordingHost::RecordSheet(const SheetChanges& sheet) {
  if (!action_.open) return;
  FinishPending();
  // Before the record starts, the sheet is held, and StartRecord writes it just after the start
  // line; once the record has started, a sheet is written at once.
  if (!action_.started) {
    action_.sheets.push_back(sheet);
    return;
  }
  json line = SheetJson(sheet);
  line["record"] = action_.id;
  HistoryLine(std::move(line));
}

void RecordingHost::StartRecord() {
  if (action_.started) return;
  action_.started = true;
  // When the window gave no locator, the last one seen in the host's answers is used.
  if (action_.locator.empty()) action_.locator = seenLocator_;
  DateTime now = options_.now();
  // The id joins the start time, the process id and a count of records made in this process, so
  // two programs appending to one file in the same second get different ids.
  action_.id = IsoTime(now) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++actionCount_);
  // With no history folder the file name stays empty, and HistoryLine writes nothing.
  action_.file =
      options_.historyFolder.empty() ? std::string() : HistoryFileFor(options_.historyFolder, action_.locator);
  HistoryLine(json{{"record", action_.id},
                   {"kind", "start"},
                   {"time", IsoTime(now)},
                   {"version", options_.version},
                   {"host", options_.hostKind},
                   {"locator", Utf8(action_.locator)},
                   {"window", action_.window},
                   {"action", action_.action}});
  for (const SheetChanges& s : action_.sheets) {
    json line = SheetJson(s);
    line["record"] = action_.id;
    HistoryLine(std::move(line));
  }
  action_.sheets.clear();
}

void RecordingHost::EndAction(const std::string& outcome, const std::string& text, const std::string& entry) {
  if (!action_.open) return;
  FinishPending();
  // An action that never sent an entry has no record, so it gets no end line.
  if (action_.started) {
    // at defaults to the number of entries sent; it is replaced below for a stopped action whose
    // entry is found.
    json line{{"record", action_.id}, {"kind", "end"}, {"at", action_.entries}};
    if (outcome == "done") {
      line["outcome"] = "done";
    } else if (outcome == "stopped") {
      line["outcome"] = "stopped";
      line["text"] = Utf8(text.empty() ? action_.lastAnswer : text);
      // The entry that got the answer: the last one sent with that text (entries sent after
      // it, such as an ignore entry, come later in the record).
      for (size_t i = action_.sent.size(); !entry.empty() && i > 0; --i)
        if (action_.sent[i - 1] == entry) {
          // Example: with A, B, A, IG sent and entry A given, at is 3, the later A.
          line["at"] = static_cast<int>(i);
          // An entry whose host object failed stopped the action with that failure.
          if (!action_.failures[i - 1].empty()) line["text"] = Utf8(action_.failures[i - 1]);
          break;
        }
    } else if (action_.lastFailed) {
      // Any outcome other than done or stopped is written as stopped, with the failure text, when
      // the last entry failed.
      line["outcome"] = "stopped";
      line["text"] = Utf8(action_.lastFailure);
    } else if (outcome == "abandon") {
      // Otherwise an abandoned action gets no end line and reads back as not completed.
      action_ = Action{};
      return;
    } else {
      line["outcome"] = "ended";
      line["text"] = "ended by the agent";
    }
    HistoryLine(std::move(line));
  }
  action_ = Action{};
}

std::vector<EarlierExchange> RecordingHost::ExchangedTickets(const std::string& locator) const {
  // A tape writes nothing anywhere: nothing it did was exchanged.
  if (options_.historyFolder.empty() || locator.empty() || options_.hostKind == "tape") return {};
  const std::string file = HistoryFileFor(options_.historyFolder, locator);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return {};
  // Warnings from reading are dropped here; a file that cannot be read gives no tickets.
  std::vector<std::string> warnings;
  return ExchangedTicketsOf(ReadHistoryFile(file, warnings), options_.hostKind);
}

void RecordingHost::HistoryLine(json line) {
  if (action_.file.empty()) return;
  std::error_code ec;
  // Folders are created as needed; if that fails, fopen below fails and the problem is reported
  // there.
  std::filesystem::create_directories(std::filesystem::path(action_.file).parent_path(), ec);
  // A line cut short by an earlier crash is ended first, so that this one stays readable.
  bool needBreak = false;
  {
    std::ifstream in(action_.file, std::ios::binary | std::ios::ate);
    if (in && in.tellg() > 0) {
      in.seekg(-1, std::ios::end);
      char last = 0;
      in.get(last);
      needBreak = last != '\n';
    }
  }
  std::FILE* f = std::fopen(action_.file.c_str(), "ab");
  if (!f) {
    Problem(historyProblemTold_, "The fare history cannot be written to " + action_.file);
    return;
  }
  // Each line is one JSON object followed by a newline, appended in binary so no CR is added.
  std::string text = (needBreak ? "\n" : "") + Dump(line) + "\n";
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // The flush and the close run even after a failed write, and a failure in any of the three
  // reports the problem, once.
  ok = FlushToDisk(f) && ok;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) Problem(historyProblemTold_, "The fare history cannot be written to " + action_.file);
}

}  // namespace kf
