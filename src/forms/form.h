// A window: its controls by name, its events, and the shared context it works in.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "common/environment.h"
#include "forms/action_log.h"
#include "forms/agency_settings.h"
#include "forms/controls.h"
#include "forms/desktop.h"
#include "host/host.h"

namespace kf {

class Form;

// Values shared by the windows for the whole run.
struct SharedValues {
  std::vector<std::string> AirlineCodeList;
  std::string BookingOwnerPcc;
  std::string BookingRecordLocator;
  bool OpenedFromQuote = false;  // set by the quote window when it hands over
};

// Creates each task window once, on first use, and shows and hides them by name.
class FormManager {
 public:
  using Factory = std::function<std::unique_ptr<Form>()>;
  void Register(const std::string& name, Factory f) { factories_[name] = std::move(f); }
  // The window, created (not loaded) on first use; nullptr for an unknown name.
  Form* Get(const std::string& name);
  // The window when it was created already; nullptr otherwise (nothing is created).
  Form* Existing(const std::string& name) const {
    auto it = forms_.find(name);
    return it == forms_.end() ? nullptr : it->second.get();
  }
  // Loads the window on first show (Form_Load), shows it, then activates it.
  void Show(const std::string& name);
  void Show(Form& form);
  void Hide(Form& form);
  // Unloads the window: Form_Unload, which ends the program for a task window.
  void Close(Form& form);
  // Visible windows, the most recently shown first.
  std::vector<Form*> Visible();

 private:
  std::map<std::string, Factory> factories_;
  std::map<std::string, std::unique_ptr<Form>> forms_;
  std::vector<Form*> order_;  // shown order
};

struct Context {
  Context(HostFactory& h, Desktop& d, Environment e) : host(h), desktop(d), env(std::move(e)) {}
  HostFactory& host;
  Desktop& desktop;
  Environment env;
  SharedValues shared;
  FormManager forms;
  ActionLog* actions = nullptr;    // the session recorder, told of write actions (may be none)
  AgencySettings agency;           // the agency's own settings (kelmfare.ini)
  std::string agencySettingsFile;  // where the Settings window writes them ("" for nowhere)
  // A classroom scenario's exercise, shown from the main menu (empty: none).
  std::string exerciseTitle, exerciseInstructions;
};

class Form {
 public:
  Form(Context& ctx, std::string name, std::string caption);
  virtual ~Form() = default;
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }
  std::string caption;
  Geometry geo;  // window left, top, width and height in twips (height of the client area)
  bool visible = false;
  bool loaded = false;
  // How the window is shown (the views read these; the window's logic does not):
  // Return in a one-line text box presses this button (empty: none);
  std::string defaultButton;
  // Escape presses this button (empty: none);
  std::string cancelButton;
  // this text box is shown in the window's status line instead of at its place;
  std::string statusControl;
  // the window has a status line under its controls (a window that never waits for the host
  // needs none);
  bool statusLine = true;
  // this grid takes the room the agent adds by enlarging the window (empty: fixed size); a
  // box below it as wide as it (the log) takes a third of the added height;
  std::string growControl;
  // the control the agent works in next: the view gives it the focus after the event (a grid
  // on its first cell the agent can change) and clears this.
  std::string focusRequest;

  virtual void Form_Load() {}
  virtual void Form_Activate() {}
  // Closing a task window ends the program.
  virtual void Form_Unload() { ctx_.desktop.EndProgram(); }

  Control* Find(const std::string& name) const;
  const std::vector<std::unique_ptr<Control>>& Controls() const { return controls_; }

  // Runs an event handler; a run-time fault is reported in a message box and never ends the
  // program.
  void Fire(const std::function<void()>& handler);
  Context& ctx() { return ctx_; }

 protected:
  template <typename T>
  T& Add(const std::string& name) {
    auto c = std::make_unique<T>(name);
    T& ref = *c;
    controls_.push_back(std::move(c));
    if constexpr (std::is_same_v<T, GridControl>) WireTypedInput(ref.grid);
    return ref;
  }
  // Gives a grid the clock, the decimal separator and the message box its typed-input checks use.
  void WireTypedInput(Grid& grid);
  Context& ctx_;

 private:
  std::string name_;
  std::vector<std::unique_ptr<Control>> controls_;
};

// One write action of a window: begun when made, ended as told, or as stopped otherwise when
// it goes out of scope. Does nothing when the context has no action log.
class ActionScope {
 public:
  ActionScope(Context& ctx, const std::string& window, const std::string& action);
  ~ActionScope();
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;
  void Sheet(const SheetChanges& changes);
  void Done();
  // Stopped on the host's answer text to entry (empty: the last answer, the last entry).
  void Stopped(const std::string& hostText = "", const std::string& entry = "");

 private:
  ActionLog* log_;
  bool open_ = true;
  int exceptions_;  // uncaught exceptions when the action began
};

// "Error # " & number & " was generated by " & source & CR & description, under "Error".
// leadingBlank writes the number with a leading blank, as a number converted to text is.
void ReportRuntimeError(Desktop& desktop, int number, const std::string& source, const std::string& description,
                        int code, bool leadingBlank);

}  // namespace kf
