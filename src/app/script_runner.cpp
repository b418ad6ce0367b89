/*
 * Runs a line-based script against the program with no user. RunScript reads the whole script,
 * splits each non-blank line that does not start with '#' into arguments with Tokenise, and hands
 * them to a Runner. The Runner builds a temporary settings folder and a recording host wrapped
 * around a ProxyHost. Its ScriptDesktop answers message boxes from a queue and writes shown and
 * hidden windows to the transcript. Setup commands (host, ini, clock, locale, answer) run without
 * starting the program; any other command first starts it, on the training host when no host was
 * chosen, then acts on controls of the shown windows through their form's Fire. A ScriptError ends
 * the run with exit code 2; when the program ends, the run stops unless a later restart line
 * exists.
 */
#include "app/script_runner.h"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "app/command_line.h"
#include "app/create_host.h"
#include "app/frm_main.h"
#include "common/codepage.h"
#include "common/errors.h"
#include "common/files.h"
#include "common/number.h"
#include "common/platform.h"
#include "common/text.h"
#include "forms/agency_settings.h"
#include "forms/form.h"
#include "history/recording_host.h"
#include "host/transcript.h"
#include "net/remote_host.h"
#include "training/tape_host.h"
#include "training/training_host.h"

namespace kf {

namespace {

namespace fs = std::filesystem;

// A script error: reported on standard error with the file and line, exit code 2.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Forwards to the host chosen by the script's host command.
class ProxyHost : public HostFactory {
 public:
  // Null until StartHost sets it; while it is null, every Create call below throws from Target.
  std::unique_ptr<HostFactory> target;
  std::unique_ptr<HostTerminal> CreateTerminal() override { return Target().CreateTerminal(); }
  std::unique_ptr<HostXmlSession> CreateXmlSession() override { return Target().CreateXmlSession(); }
  std::unique_ptr<HostSettingsInfo> CreateSettingsInfo() override { return Target().CreateSettingsInfo(); }

 private:
  // Throws a RuntimeError numbered err::kHostObject instead of handing back a reference to
  // nothing.
  HostFactory& Target() {
    if (!target) throw RuntimeError(err::kHostObject, "ActiveX component can't create object", "kelmfare.Host");
    return *target;
  }
};

// Message boxes answered from the script's queue; windows and the end written to the transcript.
class ScriptDesktop : public Desktop {
 public:
  // Keeps a reference to the transcript, which must outlive this desktop; Runner declares
  // transcript_ before desktop_ so it is built first.
  explicit ScriptDesktop(Transcript& t) : t_(t) {}
  std::deque<int> answers;

  // A queued answer is used when there is one; otherwise DefaultButton(code) gives the answer.
  // Worked example: a box titled T with code 5 whose default is Retry gives key "T|5". The first
  // default answer is Retry. The next default answer in a row for the same box is Cancel, and so
  // is every one after it, because the key stays stored. A queued answer, or a default that is not
  // Retry, clears the stored key.
  int MsgBox(const std::string& text, int code, const std::string& title) override {
    int answer = 0;
    bool byDefault = answers.empty();
    if (byDefault) {
      answer = DefaultButton(code);
      // Unattended, a Retry default would loop for ever: the same box answered by default a
      // second time in a row is taken as Cancel.
      const std::string key = title + "|" + std::to_string(code);
      if (answer == vbRetry) {
        if (key == lastDefaultRetry_) answer = vbCancel;
        lastDefaultRetry_ = key;
      } else {
        lastDefaultRetry_.clear();
      }
    } else {
      lastDefaultRetry_.clear();
      answer = answers.front();
      answers.pop_front();
    }
    // One transcript line per box: "! title | code | text -> Button", plus " (default)" when no
    // queued answer was used. The text's line breaks are escaped so the box stays on one line, and
    // the CP1252 strings are turned into UTF-8.
    t_.Line("! " + Cp1252ToUtf8(title) + " | " + std::to_string(code) + " | " + Cp1252ToUtf8(EscapeLineBreaks(text)) +
            " -> " + ButtonName(answer) + (byDefault ? " (default)" : ""));
    return answer;
  }
  void FormShown(Form& f) override { t_.Line("= SHOW " + f.Name()); }
  void FormHidden(Form& f) override { t_.Line("= HIDE " + f.Name()); }
  // Nothing is opened; the call only reports whether the path exists.
  bool OpenDocument(const std::string& path) override { return fs::exists(path); }

 protected:
  void OnEndProgram() override { t_.Line("= END"); }

 private:
  Transcript& t_;
  std::string lastDefaultRetry_;  // the box last answered Retry by default
};

std::vector<std::string> Tokenise(const std::string& line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '"' || line[i + 1] == '\\')) {
          arg.push_back(line[i + 1]);
          i += 2;
        } else if (line[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          arg.push_back(line[i++]);
        }
      }
      // A quote left open at the end of the line is a script error rather than an argument that
      // runs to the line end.
      if (!closed) throw ScriptError("unclosed quote");
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') arg.push_back(line[i++]);
    }
    args.push_back(arg);
  }
  return args;
}

// Script numbers (sheets, columns, rows) are small: anything larger is a mistake.
constexpr long long kMaxScriptNumber = 1000000;

// The bound is passed to ParseWholeNumber; a refused text becomes a ScriptError that names what
// was expected and quotes the text.
int ToInt(const std::string& s, const char* what) {
  long long v = 0;
  if (!ParseWholeNumber(s, kMaxScriptNumber, v))
    throw ScriptError(std::string(what) + " must be a whole number from 0 to " + std::to_string(kMaxScriptNumber) +
                      ", not \"" + s + "\"");
  return static_cast<int>(v);
}

// Holds one run: the host chain, the desktop, the program context and the temporary folder. The
// folder is deleted when the Runner is destroyed.
class Runner {
 public:
  // Order matters: env_ must be set up before RecorderOptions copies its clock and history folder,
  // and the agency settings file must be written before LoadAgencySettings reads it.
  Runner(std::string path, std::ostream& out, std::ostream& err, std::string tokenFile, const std::string& recordFile,
         const std::string& settingsText)
      : path_(std::move(path)), tokenFile_(std::move(tokenFile)), err_(err), transcript_(out), desktop_(transcript_) {
    folder_ = fs::path(path_).parent_path().string();
    settingsFolder_ = MakeTempFolder("kelmfare-script-");
    // When no fresh folder could be made, the system temporary folder is used, joined with an
    // empty name so that file names can be appended to it.
    if (settingsFolder_.empty()) settingsFolder_ = JoinPath(fs::temp_directory_path().string(), "");
    env_ = Environment::System();
    // Reads clockFixed_ and clock_ at each call, so a later clock command changes the time seen by
    // the recorder and the host.
    env_.now = [this] { return clockFixed_ ? clock_ : Environment::System().now(); };
    env_.programFolder = fs::absolute(folder_.empty() ? "." : folder_).string();
    // The fare history of a run stays in the run's own folder unless a folder is named.
    const char* historyDir = std::getenv("KELMFARE_HISTORY_DIR");
    // An unset or empty KELMFARE_HISTORY_DIR sends the history into the run's own folder.
    env_.historyFolder = historyDir && *historyDir ? std::string(historyDir) : settingsFolder_ + "history";
    RecorderOptions r;
    r.tapeFile = recordFile;
    r.historyFolder = env_.historyFolder;
    r.version = VersionNumber();
    r.now = env_.now;
    // Writes to the caller's err stream, which must outlive the Runner.
    r.problem = [&err](const std::string& text) { err << "kelmfare: " << text << "\n"; };
    // The recorder wraps proxy_ itself, so it reaches whichever host a later host command puts in
    // proxy_.target.
    session_ = std::make_unique<RecordingHost>(proxy_, std::move(r));
    recording_ = std::make_unique<RecordingHostFactory>(*session_, transcript_);
    // The run's agency settings live in its own folder: the named file's copy, else none.
    agencyFile_ = settingsFolder_ + kAgencySettingsFileName;
    // With no settings text, no file is written and LoadAgencySettings reads a file that does not
    // exist.
    if (!settingsText.empty()) WriteFileAtomic(agencyFile_, settingsText);
    ctx_ = std::make_unique<Context>(*recording_, desktop_, env_);
    ctx_->actions = session_.get();
    LoadAgencySettings();
    RegisterForms(*ctx_);
  }
  // Removes everything written under settingsFolder_, including the ini file and the agency
  // settings copy. Errors are ignored through the error_code.
  ~Runner() {
    std::error_code ec;
    fs::remove_all(settingsFolder_, ec);
  }

  // Starts the program again on the same host after it ended, as an agent would, so that a
  // script can check what the host kept (a new run of the program, windows loaded afresh).
  void Restart() {
    // Reached only after Start has set started_; the host in proxy_ is kept, so its state carries
    // over to the new program.
    if (!started_) throw ScriptError("restart needs a program that has run");
    // The old context's environment is copied, so decimal and date choices from locale commands
    // survive the restart.
    Environment env = ctx_->env;
    retired_.push_back(std::move(ctx_));  // its windows may still be referenced while unwinding
    ctx_ = std::make_unique<Context>(*recording_, desktop_, env);
    ctx_->actions = session_.get();
    ctx_->exerciseTitle = retired_.back()->exerciseTitle;
    ctx_->exerciseInstructions = retired_.back()->exerciseInstructions;
    LoadAgencySettings();  // as saved in the Settings window before the program ended
    RegisterForms(*ctx_);
    // Answers queued for the program that ended must not reach the new one.
    desktop_.answers.clear();
    ctx_->forms.Show("FrmMain");
  }

  // Setup commands act on the runner or the desktop without starting the program. Everything else
  // goes through EnsureStarted first.
  void Run(const std::vector<std::string>& a) {
    const std::string& cmd = a[0];
    auto need = [&](size_t n, const char* usage) {
      if (a.size() != n) throw ScriptError(std::string("usage: ") + usage);
    };
    if (cmd == "host") {
      // A second host command, or one after any program command has started the training host, is
      // refused.
      if (started_) throw ScriptError("the host is chosen once, before the program starts");
      if (a.size() >= 2 && a[1] == "training" && a.size() <= 3) {
        StartTraining(a.size() == 3 ? Resolve(a[2]) : std::string());
      } else if (a.size() == 3 && a[1] == "tape") {
        StartTape(Resolve(a[2]));
      } else if (a.size() == 3 && a[1] == "remote") {
        StartRemote(a[2]);
      } else if (a.size() >= 2 && a[1] == "com" && a.size() <= 3) {
        // Without an ini file named, the com host gets DefaultProgramIni().
        StartHost("com", a.size() == 3 ? Resolve(a[2]) : DefaultProgramIni());
      } else {
        throw ScriptError("usage: host training [FILE] | host tape FILE | host remote URL | host com [INIFILE]");
      }
    } else if (cmd == "ini") {
      need(4, "ini SECTION KEY VALUE");
      WriteIni(a[1], a[2], a[3]);
    } else if (cmd == "clock") {
      need(2, "clock YYYY-MM-DDTHH:MM:SS");
      SetClock(a[1]);
    } else if (cmd == "locale") {
      need(3, "locale decimal . | , / locale dates dmy | mdy");
      // This changes ctx_->env, the program's environment, not env_, which the host uses.
      if (a[1] == "decimal" && (a[2] == "." || a[2] == ","))
        ctx_->env.decimalSeparator = a[2][0];
      else if (a[1] == "dates" && (a[2] == "dmy" || a[2] == "mdy"))
        ctx_->env.dateOrder = a[2] == "dmy" ? DateOrder::DayFirst : DateOrder::MonthFirst;
      else
        throw ScriptError("usage: locale decimal . | , / locale dates dmy | mdy");
    } else if (cmd == "answer") {
      if (a.size() < 2) throw ScriptError("usage: answer BUTTON...");
      // Buttons are queued in order; ButtonFromName gives 0 for a name it does not know.
      for (size_t i = 1; i < a.size(); ++i) {
        int b = ButtonFromName(a[i]);
        if (!b) throw ScriptError("unknown button " + a[i] + " (OK Cancel Abort Retry Ignore Yes No)");
        desktop_.answers.push_back(b);
      }
    } else {
      EnsureStarted();
      RunProgramCommand(a);
    }
  }

  void Finish() {
    // Only a tape host has something to finish; with any other host this does nothing.
    if (tape_) tape_->Finish();
  }

 private:
  // A relative path is taken from the script's folder, for example "t.tape" for a script in
  // "tests" gives "tests/t.tape". Only a leading '/' marks a path as absolute; an empty path is
  // returned unchanged.
  std::string Resolve(const std::string& p) const {
    if (p.empty() || p[0] == '/') return p;
    return (fs::path(folder_) / p).string();
  }

  void StartHost(const std::string& kind, const std::string& target) {
    HostChoice c;
    c.kind = kind;
    // Training without a file named: the bundled default scenario installed or built with the program.
    c.target = kind == "training" && target.empty() ? ScenarioFileFor(target) : target;
    c.tokenFile = tokenFile_;
    c.settingsFolder = settingsFolder_;
    c.env = &env_;
    c.transcript = &transcript_;
    c.note = [this](const std::string& text) { err_ << "kelmfare: " << text << "\n"; };
    // The recorder is told the kind before the host is created.
    session_->SetHostKind(kind);
    try {
      // Any exception from CreateHost becomes a ScriptError, so it is reported with the script
      // line and exit code 2.
      proxy_.target = CreateHost(c);
    } catch (const std::exception& e) {
      throw ScriptError(e.what());
    }
    // These casts give null for the other kinds. They are pointers into proxy_.target, used only
    // by dump host and Finish.
    training_ = dynamic_cast<TrainingHost*>(proxy_.target.get());
    tape_ = dynamic_cast<TapeHost*>(proxy_.target.get());
    remote_ = dynamic_cast<RemoteHost*>(proxy_.target.get());
    if (remote_) {
      // Only a remote host supplies the exercise title and instructions.
      ctx_->exerciseTitle = remote_->ExerciseTitle();
      ctx_->exerciseInstructions = remote_->ExerciseInstructions();
    }
    Start();
  }
  void StartTraining(const std::string& scenario) { StartHost("training", scenario); }
  void StartTape(const std::string& file) { StartHost("tape", file); }
  void StartRemote(const std::string& url) { StartHost("remote", url); }

  void EnsureStarted() {
    if (!started_) StartTraining(std::string());
  }

  // started_ is set before the main window is shown, so restart is still allowed if the program
  // ends while that window opens.
  void Start() {
    started_ = true;
    ctx_->forms.Show("FrmMain");
  }

  // Keys are matched without regard to case, and the spelling first written is kept: ini S Port 1
  // followed by ini S PORT 2 leaves one line, Port=2. Sections are matched with case, and a new
  // key is appended. The whole file is written again each time from ini_, with sections in the
  // map's sorted order.
  void WriteIni(const std::string& section, const std::string& key, const std::string& value) {
    auto& keys = ini_[section];
    bool replaced = false;
    for (auto& kv : keys)
      if (LCase(kv.first) == LCase(key)) {
        kv.second = value;
        replaced = true;
      }
    if (!replaced) keys.emplace_back(key, value);
    // Binary mode keeps the explicit \r\n line ends as written.
    std::ofstream f(settingsFolder_ + "dat32com.ini", std::ios::binary | std::ios::trunc);
    for (const auto& [sec, kvs] : ini_) {
      f << "[" << sec << "]\r\n";
      for (const auto& kv : kvs) f << kv.first << "=" << kv.second << "\r\n";
    }
  }

  // Called for every new Context, so after a restart the program reads what the Settings window
  // saved into the run's copy.
  void LoadAgencySettings() {
    ctx_->agencySettingsFile = agencyFile_;
    ctx_->agency = ReadAgencySettings(agencyFile_).settings;
  }

  void SetClock(const std::string& text) {
    int y, mo, d, h, mi, s;
    char t;
    // The widths, the 'T' check and the length of exactly 19 characters reject trailing or missing
    // parts.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &t, &h, &mi, &s) != 7 || t != 'T' ||
        text.size() != 19)
      throw ScriptError("usage: clock YYYY-MM-DDTHH:MM:SS");
    Date date{y, mo, d};
    // Date::Valid rejects days that do not exist; hours, minutes and seconds are checked only
    // against their upper limits here.
    if (!date.Valid() || h > 23 || mi > 59 || s > 59) throw ScriptError("not a real date and time: " + text);
    // Once set, the clock stays fixed: env_.now returns this same moment on every call.
    clock_ = DateTime{date, h, mi, s};
    clockFixed_ = true;
  }

  // The control of that name in the shown windows, the most recently shown first.
  std::pair<Form*, Control*> FindControl(const std::string& name) {
    // The first window that has the name wins, so a control in a newer window hides one of the
    // same name in an older window.
    for (Form* f : ctx_->forms.Visible())
      if (Control* c = f->Find(name)) return {f, c};
    throw ScriptError("no control " + name + " in the shown windows");
  }

  template <typename T>
  std::pair<Form*, T*> FindAs(const std::string& name, ControlKind kind, const char* what) {
    auto [f, c] = FindControl(name);
    // The kind is checked before the static_cast, so the cast is done only on a control of the
    // matching kind.
    if (c->kind != kind) throw ScriptError(name + " is not a " + what);
    return {f, static_cast<T*>(c)};
  }

  Sheet& ShownSheet(Grid& g) { return g.sheet(g.ActiveSheet()); }

  void CheckCell(Grid& g, int col, int row) {
    const Sheet& s = ShownSheet(g);
    // Columns and rows count from 1 up to MaxCols and MaxRows of the active sheet, both ends
    // included.
    if (row < 1 || row > s.MaxRows() || col < 1 || col > s.MaxCols())
      throw ScriptError("no cell " + std::to_string(col) + "," + std::to_string(row) + " on the shown sheet");
  }

  // Commands that change the program run their change inside the form's Fire, as a closure. Every
  // check that can refuse a command runs before Fire, so a refused command leaves the windows
  // unchanged.
  void RunProgramCommand(const std::vector<std::string>& a) {
    const std::string& cmd = a[0];
    auto need = [&](size_t n, const char* usage) {
      if (a.size() != n) throw ScriptError(std::string("usage: ") + usage);
    };
    if (cmd == "open") {
      need(2, "open quote | modify | exchange | history | settings");
      // Maps script words to the main menu's button names.
      static const std::map<std::string, std::string> buttons = {{"quote", "cmdQuote"},
                                                                 {"modify", "cmdModify"},
                                                                 {"exchange", "cmdExch"},
                                                                 {"history", "cmdHistory"},
                                                                 {"settings", "cmdSettings"}};
      auto it = buttons.find(a[1]);
      if (it == buttons.end()) throw ScriptError("usage: open quote | modify | exchange | history | settings");
      Form* menu = ctx_->forms.Get("FrmMain");
      if (!menu || !menu->visible) throw ScriptError("the main menu is no longer shown");
      auto* b = static_cast<Button*>(menu->Find(it->second));
      // Unlike click, this fires the button's handler without looking at enabled.
      menu->Fire(b->onClick);
    } else if (cmd == "click") {
      need(2, "click NAME");
      auto [f, b] = FindAs<Button>(a[1], ControlKind::Button, "button");
      // A disabled button, or one with no handler, is skipped with no error.
      if (b->enabled && b->onClick) f->Fire(b->onClick);
    } else if (cmd == "tick") {
      need(3, "tick NAME 0 | 1");
      if (a[2] != "0" && a[2] != "1") throw ScriptError("usage: tick NAME 0 | 1");
      auto [f, c] = FindAs<CheckBox>(a[1], ControlKind::CheckBox, "check box");
      if (!c->enabled) return;
      int v = a[2] == "1";
      // The value is set before the handler runs, so the handler reads the new state.
      f->Fire([c = c, v] {
        c->value = v;
        if (c->onClick) c->onClick();
      });
    } else if (cmd == "type") {
      need(3, "type NAME TEXT");
      auto [f, t] = FindAs<TextBox>(a[1], ControlKind::TextBox, "text box");
      // The script is UTF-8 and the program's text is CP1252.
      std::string text = Utf8ToCp1252(a[2]);
      f->Fire([t = t, text] {
        // The box is emptied, then each character goes through onKeyPress, which may change it or
        // return 0 to drop it. Example: a handler that returns 0 for letters turns "12a3" into
        // "123".
        t->SetText("");
        for (char ch : text) {
          char k = t->onKeyPress ? t->onKeyPress(ch) : ch;
          if (k) t->SetText(t->Text() + std::string(1, k));
        }
      });
    } else if (cmd == "select") {
      need(3, "select NAME TEXT");
      auto [f, c] = FindAs<ComboBox>(a[1], ControlKind::ComboBox, "combo box");
      std::string text = Utf8ToCp1252(a[2]);
      int index = -1;
      // Matching is exact and the loop does not stop early, so the last of several equal items is
      // selected.
      for (size_t i = 0; i < c->items.size(); ++i)
        if (c->items[i] == text) index = static_cast<int>(i);
      if (index < 0) throw ScriptError(a[1] + " has no item " + a[2]);
      f->Fire([c = c, index] { c->SetListIndex(index); });
    } else if (cmd == "sheet") {
      need(3, "sheet GRID N");
      auto [f, g] = FindAs<GridControl>(a[1], ControlKind::Grid, "grid");
      int k = ToInt(a[2], "the sheet number");
      // Sheets are numbered from 1 to SheetCount.
      if (k < 1 || k > g->grid.SheetCount()) throw ScriptError(a[1] + " has no sheet " + a[2]);
      f->Fire([g = g, k] { g->grid.AgentShowSheet(k); });
    } else if (cmd == "cell") {
      need(5, "cell GRID COL ROW TEXT");
      auto [f, g] = FindAs<GridControl>(a[1], ControlKind::Grid, "grid");
      int col = ToInt(a[2], "the column"), row = ToInt(a[3], "the row");
      CheckCell(g->grid, col, row);
      const Cell& cell = ShownSheet(g->grid).At(col, row);
      if (cell.locked) throw ScriptError("cell " + a[2] + "," + a[3] + " of " + a[1] + " is locked");
      std::string text = Utf8ToCp1252(a[4]);
      if (cell.type == CellType::Button) throw ScriptError("cell " + a[2] + "," + a[3] + " is a button; use press");
      if (cell.type == CellType::CheckBox) {
        if (text != "0" && text != "1") throw ScriptError("a check-box cell takes 0 or 1");
        // A check-box cell is clicked to the given state rather than edited as text.
        f->Fire([g = g, col, row, text] { g->grid.AgentClickCheck(col, row, text == "1"); });
      } else {
        f->Fire([g = g, col, row, text] { g->grid.AgentEdit(col, row, text); });
      }
    } else if (cmd == "press") {
      need(4, "press GRID COL ROW");
      auto [f, g] = FindAs<GridControl>(a[1], ControlKind::Grid, "grid");
      int col = ToInt(a[2], "the column"), row = ToInt(a[3], "the row");
      CheckCell(g->grid, col, row);
      if (ShownSheet(g->grid).At(col, row).type != CellType::Button)
        throw ScriptError("cell " + a[2] + "," + a[3] + " of " + a[1] + " is not a button");
      f->Fire([g = g, col, row] { g->grid.AgentPressButton(col, row); });
    } else if (cmd == "dump") {
      need(2, "dump NAME");
      Dump(a[1]);
    } else if (cmd == "close") {
      need(1, "close");
      auto shown = ctx_->forms.Visible();
      if (shown.empty()) throw ScriptError("no window is shown");
      // The front of Visible is the most recently shown window.
      ctx_->forms.Close(*shown.front());
    } else {
      throw ScriptError("unknown command " + cmd);
    }
  }

  // Turns program text into one transcript line: line breaks escaped, CP1252 converted to UTF-8.
  void Line(const std::string& cp1252) { transcript_.Line(Cp1252ToUtf8(EscapeLineBreaks(cp1252))); }

  void Dump(const std::string& name) {
    if (name == "host") {
      if (!training_ && !remote_) throw ScriptError("dump host needs the training host or a remote one");
      std::vector<std::string> lines;
      try {
        // Exactly one of the two pointers is used: training when set, else remote.
        lines = training_ ? training_->DescribeBooking() : remote_->DescribeBooking();
      } catch (const RuntimeError& e) {
        // A RuntimeError from the host becomes a script error that carries the host's description.
        throw ScriptError("dump host: " + Cp1252ToUtf8(e.description()));
      }
      transcript_.Line("# HOST");
      for (const std::string& l : lines) Line("# " + l);
      return;
    }
    auto [f, c] = FindControl(name);
    switch (c->kind) {
      case ControlKind::Grid: {
        Grid& g = static_cast<GridControl*>(c)->grid;
        const Sheet& s = ShownSheet(g);
        Line("# GRID " + name + " sheet " + std::to_string(g.ActiveSheet()) + " " + s.name);
        // Rows are dumped from 0 and columns from 1; a check-box cell shows its value and any
        // other cell its text. Example: row 1 holding A and B gives "# 1: A|B".
        for (int r = 0; r <= s.MaxRows(); ++r) {
          std::string row = "# " + std::to_string(r) + ": ";
          for (int col = 1; col <= s.MaxCols(); ++col) {
            const Cell& cell = s.At(col, r);
            if (col > 1) row += "|";
            row += cell.type == CellType::CheckBox ? std::to_string(s.Value(col, r)) : cell.text;
          }
          Line(row);
        }
        break;
      }
      case ControlKind::TextBox: {
        Line("# TEXT " + name);
        for (const std::string& l : SplitLines(static_cast<TextBox*>(c)->Text())) Line("# " + l);
        break;
      }
      case ControlKind::Label:
        Line("# LABEL " + name);
        Line("# " + static_cast<Label*>(c)->caption);
        break;
      case ControlKind::CheckBox:
        Line("# CHECK " + name + " " + std::to_string(static_cast<CheckBox*>(c)->value));
        break;
      case ControlKind::Button:
        Line("# BUTTON " + name + " enabled=" + (c->enabled ? "1" : "0") + " visible=" + (c->visible ? "1" : "0"));
        break;
      case ControlKind::ComboBox: {
        auto* cb = static_cast<ComboBox*>(c);
        Line("# COMBO " + name + " " + cb->Text());
        for (const std::string& item : cb->items) Line("# " + item);
        break;
      }
      default:
        throw ScriptError(name + " cannot be dumped");
    }
    (void)f;
  }

  std::string path_, tokenFile_, folder_, settingsFolder_, agencyFile_;
  std::ostream& err_;
  StreamTranscript transcript_;
  // Built after transcript_, whose reference it keeps, because members are built in declaration
  // order.
  ScriptDesktop desktop_;
  ProxyHost proxy_;
  std::unique_ptr<RecordingHost> session_;           // the session's tape and fare history
  std::unique_ptr<RecordingHostFactory> recording_;  // the transcript's "> " and "X " lines
  // Separate from ctx_->env, so locale commands leave the host's view unchanged.
  Environment env_;                                  // the host's clock; the program's environment is ctx_->env
  std::unique_ptr<Context> ctx_;
  // Contexts of programs that ended are kept until the Runner is destroyed, so their windows stay
  // valid.
  std::vector<std::unique_ptr<Context>> retired_;
  TapeHost* tape_ = nullptr;
  TrainingHost* training_ = nullptr;
  RemoteHost* remote_ = nullptr;
  bool started_ = false;
  bool clockFixed_ = false;
  DateTime clock_;
  // Section name to its keys in the order they were first written, from which dat32com.ini is
  // rewritten.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> ini_;
};

}  // namespace

// The settings file is checked and the script is read in full before any Runner is built, so an
// early failure creates no temporary folder.
int RunScript(const std::string& path, std::ostream& out, std::ostream& err, const std::string& tokenFile,
              const std::string& recordFile, const std::string& settingsFile) {
  // A named settings file must be readable and hold only values that are taken.
  std::string settingsText;
  if (!settingsFile.empty()) {
    std::string reason;
    if (!TryReadFileText(settingsFile, settingsText, reason)) {
      err << settingsFile << ": cannot read the settings: " << reason << "\n";
      return 2;
    }
    const AgencySettingsRead read = ReadAgencySettingsText(settingsText);
    for (const std::string& p : read.problems) err << settingsFile << ": " << Cp1252ToUtf8(p) << "\n";
    // Every problem is printed before the run is refused.
    if (!read.problems.empty()) return 2;
  }
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    err << path << ": cannot read the script: it is a folder, not a file\n";
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << path << ": cannot read the script\n";
    return 2;
  }
  std::vector<std::string> lines;
  // The line of the next "restart" command after line i, or 0 when there is none.
  auto nextRestart = [&lines](size_t i) -> size_t {
    for (size_t k = i + 1; k < lines.size(); ++k)
      if (Trim(lines[k]) == "restart") return k;
    return 0;
  };
  for (std::string l; std::getline(in, l);) {
    // Strips the CR of CRLF line ends.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  Runner runner(path, out, err, tokenFile, recordFile, settingsText);
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string t = Trim(lines[i]);
    // A '#' marks a comment only at the start of the trimmed line.
    if (t.empty() || t[0] == '#') continue;
    try {
      auto args = Tokenise(t);
      if (args.empty()) continue;
      if (args[0] == "restart") {
        if (args.size() != 1) throw ScriptError("usage: restart");
        runner.Restart();
      } else {
        runner.Run(args);
      }
    } catch (const ScriptError& e) {
      // i counts from 0, so i + 1 is the line number a person sees.
      err << path << ":" << (i + 1) << ": " << e.what() << "\n";
      return 2;
    } catch (const ProgramEnded&) {
      // The run stops here, unless the script starts the program again further on: then the
      // commands meant for the program that ended are skipped.
      size_t restart = nextRestart(i);
      if (restart == 0) {
        runner.Finish();
        return 0;
      }
      i = restart - 1;
    }
  }
  runner.Finish();
  return 0;
}

}  // namespace kf
