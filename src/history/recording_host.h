// The session recorder: one wrapper around whichever host is in use. It writes every terminal
// entry and XML request of the session with its answer as a tape (replayable with the tape
// host), and feeds the fare history with the entries of each write action the windows begin.
#pragma once
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "common/dates.h"
#include "forms/action_log.h"
#include "host/host.h"

namespace kf {

struct RecorderOptions {
  std::string tapeFile;       // where the session tape goes; empty: no recording
  std::string historyFolder;  // the fare history's folder; empty: no history
  std::string hostKind;       // "training", "tape", "remote": written into each history record
  std::string version;        // the program's version, written into each history record
  std::function<DateTime()> now;
  // Told once per kind of trouble when the tape or the history cannot be written.
  std::function<void(const std::string&)> problem;
};

class RecordingHost : public HostFactory, public ActionLog {
 public:
  RecordingHost(HostFactory& inner, RecorderOptions options);
  // The recorder owning the host it wraps.
  RecordingHost(std::unique_ptr<HostFactory> inner, RecorderOptions options);
  ~RecordingHost() override;

  std::unique_ptr<HostTerminal> CreateTerminal() override;
  std::unique_ptr<HostXmlSession> CreateXmlSession() override;
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return inner_.CreateSettingsInfo(); }

  void BeginAction(const std::string& window, const std::string& action, const std::string& locator) override;
  void RecordSheet(const SheetChanges& sheet) override;
  void EndAction(const std::string& outcome, const std::string& text, const std::string& entry) override;
  std::string SeenLocator() const override { return seenLocator_; }
  std::string SessionTapeFile() const override { return options_.tapeFile; }
  std::string HostKind() const override { return options_.hostKind; }
  // Read from the booking's history file each time: another session may have exchanged since.
  std::vector<EarlierExchange> ExchangedTickets(const std::string& locator) const override;

  void SetHostKind(const std::string& kind) { options_.hostKind = kind; }
  const RecorderOptions& options() const { return options_; }
  HostFactory& Inner() { return inner_; }  // the host it records

  // Used by the wrapped host objects. A terminal entry is on the tape from the moment it is
  // made, in the order entries are made by whichever object; its answer grows page by page
  // while its object pages through it, and it goes into the history when the next host call
  // of any object begins (or its object goes, or the action ends).
  void TerminalMade(const void* owner, const std::string& entry);
  void TerminalPage(const void* owner, std::vector<std::string> lines);
  void TerminalFailed(const void* owner, const std::string& failure);
  void TerminalGone(const void* owner);
  void XmlDone(const std::string& request, const std::string& answer, bool failed, const std::string& failure);

 private:
  std::unique_ptr<HostFactory> owned_;
  HostFactory& inner_;
  RecorderOptions options_;
  nlohmann::json tape_;
  std::string seenLocator_;
  bool tapeProblemTold_ = false, historyProblemTold_ = false;

  // The write action under way.
  struct Action {
    bool open = false, started = false;
    std::string id, window, action, locator, file;
    std::vector<SheetChanges> sheets;
    int entries = 0;
    bool lastFailed = false;
    std::string lastFailure, lastAnswer;
    std::vector<std::string> sent;      // the entries and requests, in order
    std::vector<std::string> failures;  // per entry: the host object's failure text, or ""
  } action_;
  int actionCount_ = 0;

  struct Pending {
    const void* owner = nullptr;
    std::string entry;
    std::vector<std::vector<std::string>> pages;
    size_t tapeIndex = 0;
  } pending_;
  void FinishPending();
  void HistoryEntry(const std::string& kind, const std::string& text, const std::string& answer, bool failed,
                    const std::string& failure);
  void WriteTape();
  void StartRecord();
  void HistoryLine(nlohmann::json line);
  void Problem(bool& told, const std::string& text);
  void SniffLocator(const std::string& text);
};

// The folder of the fare history: $KELMFARE_HISTORY_DIR, else $XDG_DATA_HOME/kelmfare/history,
// else ~/.local/share/kelmfare/history.
std::string DefaultHistoryFolder();

}  // namespace kf
