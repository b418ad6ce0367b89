// Message boxes, program end and window notifications: the one interface through which
// the windows reach the desktop. The GUI answers with real dialogs; scripts answer from
// their script.
#pragma once
#include <string>

#include "common/errors.h"

namespace kf {

// Buttons a message box returns.
enum MsgResult { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// Button-and-icon codes used by the windows.
namespace mb {
inline constexpr int kOk = 0;
inline constexpr int kCritical = 16;
inline constexpr int kOkCancelCritical = 17;
inline constexpr int kRetryCancelCritical = 21;
inline constexpr int kQuestion = 32;
inline constexpr int kYesNoQuestion = 36;
inline constexpr int kExclamation = 48;
inline constexpr int kOkCancelExclamation = 49;
inline constexpr int kAbortRetryIgnoreExclamation = 50;
inline constexpr int kInformation = 64;
// Added to a code: the second button is the default (Enter, and a script's unanswered box).
inline constexpr int kDefaultButton2 = 256;
}  // namespace mb

class Form;

class Desktop {
 public:
  virtual ~Desktop() = default;
  // Shows a message box with the button-and-icon code; returns the button pressed.
  virtual int MsgBox(const std::string& text, int code, const std::string& title) = 0;
  // Ends the program at once: the desktop ends the process, or (scripts) the run unwinds
  // with ProgramEnded, which no routine's error handler catches.
  [[noreturn]] void EndProgram() {
    OnEndProgram();
    throw ProgramEnded{};
  }
  virtual void FormShown(Form& form) = 0;
  virtual void FormHidden(Form& form) = 0;
  // Opens a document (the help file) with the desktop's viewer; false when it could not.
  virtual bool OpenDocument(const std::string& path) = 0;
  // Told after the agent saved a window's log, so that the desktop can say where it went.
  virtual void LogSaved(const std::string& /*path*/) {}
  // Asks where a new folder goes, proposing a path; "" when the agent cancels. Without an
  // agent to ask (scripts) the proposed path is taken.
  virtual std::string ChooseNewFolder(const std::string& /*title*/, const std::string& proposed) { return proposed; }
  // Screen height in twips.
  virtual int ScreenHeightTwips() { return 768 * 15; }
  // Called while a long host call waits, so the window stays painted.
  virtual void Idle() {}
  // How far a long action of the window has come ("Ticket 2 of 4"); shown by the GUI in the
  // window's status line until the action ends. Scripts record nothing.
  virtual void Progress(Form& form, const std::string& text) {
    (void)form;
    (void)text;
  }

 protected:
  virtual void OnEndProgram() = 0;
};

// The buttons of a code in their order: "OK", "Cancel", ...
const char* const* ButtonsOf(int code, int& count);
// The button a box of this code answers by default (the first, or the second with
// kDefaultButton2): vbOK, vbNo, ...
int DefaultButton(int code);
const char* ButtonName(int result);
int ButtonFromName(const std::string& name);  // 0 when unknown

}  // namespace kf
