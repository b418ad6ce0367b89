/*
 * Simulates a stateful reservation host. The constructor loads a scenario (the bundled default or
 * a file) and, when a state file already exists, replaces the whole state with the one read from
 * it. The terminal and XML session objects forward each entry or request to AnswerEntry or
 * AnswerXml. These run through Call, which waits out the configured delay, refreshes today's date,
 * computes the answer and then saves the state if it changed. saved_ and savedState_ hold what was
 * last written, so calls that change nothing skip the write, and free functions choose and delete
 * the state file.
 */
#include "training/training_host.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

#include "common/codepage.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/platform.h"
#include "common/text.h"
#include "host/host_errors.h"
#include "host/paged_terminal.h"
#include "host/transcript.h"
#include "training/answers.h"
#include "training/completion.h"
#include "training/pricing.h"
#include "training/state.h"

namespace kf {

using training::TrainingState;

namespace {
// Handed out by CreateTerminal; every entry's pages come from the owning host's AnswerEntry, and
// because it keeps a reference it must not outlive that host.
class TrainingTerminal : public PagedTerminal {
 public:
  explicit TrainingTerminal(TrainingHost& host) : host_(host) {}

 protected:
  AnswerPages Answer(const std::string& entry) override { return host_.AnswerEntry(entry); }

 private:
  TrainingHost& host_;
};

// Every request goes to AnswerXml and the second argument is ignored; like the terminal, it holds
// a reference and must not outlive the host.
class TrainingXml : public HostXmlSession {
 public:
  explicit TrainingXml(TrainingHost& host) : host_(host) {}
  std::string ExecuteXMLQuery(const std::string& request, const std::string&) override {
    return host_.AnswerXml(request);
  }

 private:
  TrainingHost& host_;
};

// Any read failure becomes a runtime_error carrying the path, the reason and the advice to reset,
// which the constructor lets propagate.
std::string ReadWholeFile(const std::string& path) {
  std::string text, reason;
  if (!TryReadFileText(path, text, reason))
    throw std::runtime_error(path + ": the training state cannot be read: " + reason +
                             "; reset the training booking to start afresh");
  return text;
}

// The scenario's refusal of an entry that begins with one of its refused entries.
std::optional<std::string> RefusedEntry(const TrainingState& st, const std::string& entry) {
  // Both sides are upper-cased, so the match ignores case and the first refused prefix in scenario
  // order wins; a refused "TKP" also refuses "tkp1".
  const std::string e = UCase(entry);
  for (const auto& r : st.scenario.refuse.entries)
    if (StartsWith(e, UCase(r.entry))) return r.answer;
  return std::nullopt;
}

std::string Ymd(const std::string& ymd) {
  // Only an 8-character value is split, so "12345678" becomes "1234-56-78"; any other length,
  // including empty, comes back unchanged.
  return ymd.size() == 8 ? ymd.substr(0, 4) + "-" + ymd.substr(4, 2) + "-" + ymd.substr(6, 2) : ymd;
}
}  // namespace

TrainingHost::TrainingHost(TrainingOptions options) : options_(std::move(options)) {
  training::Scenario scenario;
  if (options_.scenarioPath.empty()) {
    // The bundled scenario's name is forced to "default", whatever its JSON says.
    scenario = training::ParseScenario(training::DefaultScenarioJson(), "default.json");
    scenario.name = "default";
  } else {
    scenario = training::LoadScenarioFile(options_.scenarioPath);
  }
  state_ = std::make_unique<TrainingState>();
  state_->scenario = std::move(scenario);
  if (!options_.stateFile.empty()) {
    std::error_code ec;
    // The error_code overload does not throw, so a missing file, or one that cannot be checked,
    // means starting from the scenario as loaded.
    if (std::filesystem::exists(options_.stateFile, ec)) {
      std::string name = std::filesystem::path(options_.stateFile).filename().string();
      std::string text = ReadWholeFile(options_.stateFile);
      nlohmann::json j;
      try {
        j = nlohmann::json::parse(text);
      } catch (const nlohmann::json::parse_error& e) {
        throw std::runtime_error(options_.stateFile + ": not valid JSON (" + e.what() +
                                 "); reset the training booking to start afresh");
      }
      *state_ = training::StateFromJson(j, options_.stateFile);
    }
  }
  // Baseline for SaveState: the JSON text and a copy of the starting state, so the first call
  // writes only if something changes; without a state file saved_ stays null and SaveState returns
  // before using it.
  if (!options_.stateFile.empty()) {  // written again only after a change
    savedState_ = StateToJson(*state_).dump(2);
    saved_ = std::make_unique<TrainingState>(*state_);
  }
  // Sets today before any call, so State() readers see a date even before the first entry.
  RefreshToday();
}

TrainingHost::~TrainingHost() = default;

training::TrainingState& TrainingHost::State() { return *state_; }

std::unique_ptr<HostTerminal> TrainingHost::CreateTerminal() { return std::make_unique<TrainingTerminal>(*this); }
std::unique_ptr<HostXmlSession> TrainingHost::CreateXmlSession() { return std::make_unique<TrainingXml>(*this); }
std::unique_ptr<HostSettingsInfo> TrainingHost::CreateSettingsInfo() {
  return std::make_unique<FixedSettingsInfo>(options_.settingsFolder);
}

// The environment's clock wins when provided, which lets tests fix the date; std::tm counts years
// from 1900 and months from 0, hence the +1900 and +1.
void TrainingHost::RefreshToday() {
  if (options_.env && options_.env->now) {
    state_->today = options_.env->now().date;
    return;
  }
  std::tm tm = LocalTime(std::time(nullptr));
  state_->today = Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

void TrainingHost::WaitBeforeAnswer() {
  // A non-negative option overrides the scenario; the default -1 defers to the scenario, and zero
  // or less skips waiting.
  int ms = options_.answerDelayMs >= 0 ? options_.answerDelayMs : state_->scenario.answerDelayMs;
  if (ms <= 0) return;
  using Clock = std::chrono::steady_clock;
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  // Sleeps in slices of at most 20 ms and calls idle before each check, so 50 ms runs idle, 20,
  // idle, 20, idle, 10, idle; an exception from idle leaves Call before the answer is computed or
  // anything saved.
  for (;;) {
    if (options_.idle) options_.idle();
    auto now = Clock::now();
    if (now >= end) break;
    std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(20)));
  }
}

// Writes the state file when the state changed, durably (a temporary file flushed to the disk,
// renamed over the old one, the folder flushed), so that neither a crash nor a full disk
// leaves a half-written state behind.
bool TrainingHost::SaveState(std::string& reason) {
  // Without a state file nothing is kept, and every call counts as saved.
  if (options_.stateFile.empty()) return true;
  // Most calls only read: the kept part, compared as it stands, tells them apart without
  // turning the state into JSON.
  if (SameKeptState(*saved_, *state_)) return true;
  // The kept parts differ, yet the written text can still match; then only the in-memory baseline
  // moves and no write happens.
  std::string text = StateToJson(*state_).dump(2);
  if (text == savedState_) {
    *saved_ = *state_;
    return true;
  }
  std::error_code ec;
  std::filesystem::path target(options_.stateFile);
  // A failure to create the folder is ignored; the write that follows reports it.
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
  bool saved = options_.writeState ? options_.writeState(options_.stateFile, text + '\n', reason)
                                   : WriteFileDurably(options_.stateFile, text + '\n', reason);
  if (!saved) {
    // Refusing mode leaves saved_ and savedState_ at what was last written, so Call restores the
    // earlier state and the next call compares against the file's real content.
    if (options_.refuseUnsavedChanges) return false;
    if (!saveFailureReported_) {
      const std::string message = "The training state cannot be written to " + options_.stateFile + ": " + reason +
                                  ". Changes made now are lost when the program ends.";
      std::cerr << "kelmfare: " << message << '\n';
      // The GUI shows it too: its user never sees standard error.
      if (options_.problem) options_.problem(message);
    }
    // Reported once per host; later failures stay silent, yet each later call tries the write
    // again because saved_ still differs.
    saveFailureReported_ = true;
    return true;
  }
  savedState_ = std::move(text);
  *saved_ = *state_;
  return true;
}

// Order matters: the delay comes first so idle can abandon the call before any change, and today
// is refreshed before answering. The snapshot is taken only when refusing unsaved changes with a
// state file, which is the only case where SaveState returns false, so before is always engaged
// when restored.
template <typename Answer>
auto TrainingHost::Call(Answer answer) -> decltype(answer()) {
  WaitBeforeAnswer();
  RefreshToday();
  std::optional<TrainingState> before;
  if (options_.refuseUnsavedChanges && !options_.stateFile.empty()) before = *state_;
  auto result = answer();
  std::string reason;
  if (!SaveState(reason)) {
    *state_ = std::move(*before);
    throw StateNotSaved(reason);
  }
  return result;
}

std::vector<std::vector<std::string>> TrainingHost::AnswerEntry(const std::string& entry) {
  return Call([&] { return EntryAnswer(entry); });
}

std::string TrainingHost::AnswerXml(const std::string& request) {
  return Call([&] { return XmlAnswer(request); });
}

// Sources are tried in a fixed order: a refused prefix beats pricing, pricing beats completion,
// and only then come the fixed displays. The pricing and completion answerers get the entry as
// typed, while the later displays see it upper-cased.
std::vector<std::vector<std::string>> TrainingHost::EntryAnswer(const std::string& entry) {
  TrainingState& st = *state_;
  std::vector<std::vector<std::string>> answer;
  try {
    if (auto r = RefusedEntry(st, entry)) {
      answer = training::OneLine(*r);
    } else if (auto a = training::AnswerPricingEntry(st, entry)) {
      answer = *a;
    } else if (auto c = training::AnswerCompletionEntry(st, entry)) {
      answer = *c;
    } else {
      std::string e = UCase(entry);
      if (e == "*HTI")
        answer = training::Screens(training::TicketListLines(st));
      else if (StartsWith(e, "*TE/"))
        answer = training::Screens(training::TicketDisplayLines(st, Trim(Left(e.substr(4), 13))));
      else if (e == "*FF")
        answer = training::Screens(training::FiledFareListLines(st));
      else if (auto f = training::AnswerFareEntry(st, e))
        answer = training::Screens(*f);
      else
        answer = training::OneLine(training::kInvalidFormatLine);
    }
  } catch (const std::exception&) {
    // Any std::exception from the builders becomes a one-line system error rather than escaping to
    // the terminal.
    answer = training::OneLine(std::string(hosterr::kSystemError));
  }
  // The terminal always gets at least one page, holding at least one line.
  if (answer.empty()) answer = training::OneLine("");
  return answer;
}

// Completion answers see the raw Windows-1252 request, while the booking answerer gets it
// converted to UTF-8 for the XML parser. Anything unmatched gets error 0001, and any exception
// gets 9999.
std::string TrainingHost::XmlAnswer(const std::string& request) {
  TrainingState& st = *state_;
  std::string answer;
  try {
    if (auto c = training::AnswerCompletionXml(st, request)) {
      answer = *c;
    } else if (auto b = training::AnswerBookingXml(st, Cp1252ToUtf8(request))) {
      answer = *b;
    } else {
      answer = training::XmlErrorAnswer("ErrorResponse", "0001", "UNKNOWN OR MALFORMED REQUEST");
    }
  } catch (const std::exception&) {
    answer = training::XmlErrorAnswer("ErrorResponse", "9999", std::string(hosterr::kSystemError));
  }
  return answer;
}

std::vector<std::string> TrainingHost::DescribeBooking() const {
  const TrainingState& st = *state_;
  const training::Scenario& s = st.scenario;
  std::vector<std::string> out;
  if (!s.bookingOpen) {
    out.push_back("NO BOOKING OPEN");
    return out;
  }
  out.push_back("BOOKING " + s.recordLocator + " OWNER " + s.owningPcc);
  // Passengers are numbered from 1, and name type "I" is tagged INF.
  for (int p = 1; p <= s.PassengerCount(); ++p)
    out.push_back("NAME " + std::to_string(p) + " " + s.PassengerName(p) +
                  (s.PassengerNameType(p) == "I" ? " INF" : ""));
  for (const auto& r : s.nameRemarks) out.push_back("NAME REMARK " + std::to_string(r.nameNumber) + " " + r.text);
  for (const auto& g : s.segments) {
    std::string line = "SEGMENT " + std::to_string(g.number) + " ";
    if (g.kind == training::SegmentKind::Arnk)
      line += "ARNK";
    else
      line += g.carrier + (g.kind == training::SegmentKind::Open ? std::string("OPEN") : g.flight) + " " +
              g.bookingClass + " " + Ymd(g.date) + " " + g.board + g.off + (g.flown ? " FLOWN" : "");
    // Empty trailing fields would leave spaces at the end, so they are cut.
    out.push_back(RTrim(line));
  }
  for (const auto& f : s.fares) {
    std::string head = "FILED FARE " + std::to_string(f.number) + " P" +
                       training::NumberList(training::FarePassengers(s, f)) + " " + f.passengerType;
    if (f.commission) head += " COMMISSION " + *f.commission;
    head += f.Ticketed() ? " TICKETED " + f.ticketNumber : " NOT TICKETED";
    if (!f.filedDate.empty()) head += " FILED " + Ymd(f.filedDate);
    out.push_back(head);
    for (size_t i = 0; i < f.segments.size(); ++i) {
      const training::FareSegment& fs = f.segments[i];
      int relative = training::RelativeSegmentNumber(s, f, i);
      // A relative number of 0 marks an ARNK within the fare, which shows no fare data.
      if (relative == 0) {
        out.push_back("  SEGMENT " + std::to_string(fs.segment) + " ARNK");
        continue;
      }
      std::string line = "  SEGMENT " + std::to_string(fs.segment) + " AS FARE SEG " + std::to_string(relative) +
                         " FB " + fs.fareBasis;
      if (!fs.ticketDesignator.empty()) line += "/" + fs.ticketDesignator;
      // Empty validity dates and baggage print as "-", so the columns stay readable.
      line += " NVB " + (fs.notValidBefore.empty() ? std::string("-") : Ymd(fs.notValidBefore));
      line += " NVA " + (fs.notValidAfter.empty() ? std::string("-") : Ymd(fs.notValidAfter));
      line += " BG " + (fs.baggage.empty() ? std::string("-") : fs.baggage);
      if (fs.connection) line += " CONNECTION";
      out.push_back(line);
    }
    std::string fare = "  FARE " + f.base.currency + f.base.amount;
    if (!f.equivalent.Empty()) fare += " EQUIV " + f.equivalent.currency + f.equivalent.amount;
    if (!f.roe.empty()) fare += " ROE " + f.roe;
    // The total uses the equivalent amount's decimal count when there is one, otherwise the base
    // amount's.
    fare += " TOTAL " + training::TotalCurrency(f) + " " +
            training::FareTotal(f).ToFixed(
                training::DecimalCount(f.equivalent.Empty() ? f.base.amount : f.equivalent.amount));
    out.push_back(fare);
    std::string taxes = "  TAXES";
    for (size_t i = 0; i < f.taxes.size(); ++i)
      taxes += " " + std::to_string(i + 1) + ":" + f.taxes[i].code + f.taxes[i].amount;
    out.push_back(f.taxes.empty() ? "  TAXES NONE" : taxes);
    if (!f.pfc.empty()) {
      std::string pfc = "  PFC";
      for (const auto& p : f.pfc) pfc += " " + p.place + p.amount;
      out.push_back(pfc);
    }
    if (!f.zp.empty()) {
      std::string zp = "  ZP";
      for (const auto& z : f.zp) zp += " " + z.place + z.amount;
      out.push_back(zp);
    }
    out.push_back("  FC " + f.fareCalculation);
    out.push_back("  ENDORSEMENT " + f.endorsement);
    for (const auto& m : f.infoMessages) out.push_back("  INFO " + m);
  }
  for (const auto& t : s.tickets) {
    std::string line = "TICKET " + t.number + " P" + std::to_string(t.passenger);
    if (t.voided) line += " VOID";
    if (t.refunded) line += " REFUNDED";
    if (t.cancelled) line += " XK";
    line += " COUPONS";
    for (const auto& c : t.coupons) line += " " + std::to_string(c.number) + ":" + c.board + c.off + " " + c.status;
    out.push_back(line);
  }
  if (st.current)
    out.push_back("FILED FARE " + std::to_string(st.current->fareNumber) + " IN UPDATE" +
                  (st.current->changed ? " WITH UNFILED CHANGES" : ""));
  for (const auto& m : st.ticketModifiers)
    out.push_back("TICKET MODIFIER FARE " + std::to_string(m.fare) + " " + m.text);
  // Empty sections still get a line, so a dump always shows both.
  if (st.ticketModifiers.empty()) out.push_back("TICKET MODIFIERS NONE");
  for (const auto& r : st.remarks) out.push_back("REMARK " + r);
  if (st.remarks.empty()) out.push_back("REMARKS NONE");
  return out;
}

// Gives <user data>/kelmfare/<stem>.state.json: "scenarios/refund.json" maps to
// "refund.state.json". An empty path or stem maps to "default.state.json", the file a scenario
// named default.json would also use.
std::string DefaultTrainingStateFile(const std::string& scenarioPath) {
  std::string base = UserDataBase();
  std::string name =
      scenarioPath.empty() ? std::string("default") : std::filesystem::path(scenarioPath).stem().string();
  if (name.empty()) name = "default";
  return JoinPath(JoinPath(base, "kelmfare"), name + ".state.json");
}

// With no path there is nothing to delete. Removal errors are ignored, and success depends only on
// whether the state file is gone afterwards; a leftover ".tmp" sibling is removed first.
bool ResetTrainingState(const std::string& stateFile) {
  if (stateFile.empty()) return true;
  std::error_code ec;
  std::filesystem::remove(stateFile + ".tmp", ec);
  std::filesystem::remove(stateFile, ec);
  return !std::filesystem::exists(stateFile, ec);
}

}  // namespace kf
