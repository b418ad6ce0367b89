// The desktop of the interactive program: real message boxes, one Qt view per window,
// the platform's document viewer, and an immediate end of the process.
#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forms/desktop.h"

class QUrl;
class QWidget;

namespace kf {

namespace view {
class FormView;
}

class GuiDesktop : public Desktop {
 public:
  GuiDesktop();
  ~GuiDesktop() override;

  int MsgBox(const std::string& text, int code, const std::string& title) override;
  // Creates the window's view on first show, then shows or hides it.
  void FormShown(Form& form) override;
  void FormHidden(Form& form) override;
  // The user guide opens at the section of the window asking (the exchange's Help button).
  bool OpenDocument(const std::string& path) override;
  // Says in a message box where the log was saved.
  void LogSaved(const std::string& path) override;
  // A save dialog whose chosen name becomes the new folder.
  std::string ChooseNewFolder(const std::string& title, const std::string& proposed) override;
  int ScreenHeightTwips() override;
  // Lets timers run and windows repaint while a host call waits; the agent's input to the
  // windows meanwhile is discarded, never queued.
  void Idle() override;
  // Shows the progress in the status line of the window (else of the window on show).
  void Progress(Form& form, const std::string& text) override;
  // Called before each host call: a window event that reaches the host makes its windows
  // busy (wait cursor, command buttons and grids disabled, input discarded) until it ends.
  void HostWork();
  bool Busy() const { return busy_; }

  // The view of a window, nullptr before the window was first shown.
  view::FormView* ViewOf(const Form& form) const;
  // Refreshes every shown window from its models (and the timers of the hidden ones).
  void RefreshViews();
  // Drops every view (before the windows themselves go).
  void DropViews();

  // The user guide's start page that F1 and Help open; empty when it is not installed.
  void SetGuide(const std::string& indexFile) { guide_ = indexFile; }
  // What the About box shows: the version, the host in use and the folders (label, path).
  struct AboutInfo {
    std::string version;
    std::string host;
    std::vector<std::pair<std::string, std::string>> folders;
  };
  void SetAbout(AboutInfo info) { about_ = std::move(info); }
  std::string AboutText() const;
  // F1: opens the guide at the window's section in the desktop's browser, or without one in
  // the program's own guide window.
  void ShowHelp(const Form& form);
  // The program's own guide window (nullptr before it was first needed).
  QWidget* GuideWindow() const;
  // The About box (the main menu's About button).
  void ShowAbout();
  // The guide's section (HTML anchor) for a window.
  static std::string GuideSection(const std::string& formName);

  // Shows a message box with the button-and-icon code; returns vbOK, vbCancel, ...
  static int ShowMessageBox(QWidget* parent, const std::string& text, int code, const std::string& title);

 protected:
  // Ends the process at once: output flushed, no further window events, no clean-up.
  void OnEndProgram() override;
  // Reached when an event ended the program and OnEndProgram returned (desktops for tests).
  virtual void ProgramEndedInEvent() {}
  // The window a message box belongs to: the active view, else the last one shown.
  QWidget* OwnerWindow() const;
  // Hands a URL to the desktop's browser (QDesktopServices); false when it could not.
  virtual bool OpenUrl(const QUrl& url);

 private:
  void EventBounds(int delta);
  void BeginBusy();
  void EndBusy();
  // Repaints (at most every 40 ms) and handles waiting events; input is discarded.
  void Pump();

  std::map<const Form*, std::unique_ptr<view::FormView>> views_;
  view::FormView* lastShown_ = nullptr;
  QElapsedTimer idleClock_;
  int eventDepth_ = 0;
  bool busy_ = false;
  bool ending_ = false;
  int boxDepth_ = 0;
  std::unique_ptr<QObject> inputGuard_;
  std::string guide_;
  AboutInfo about_;
  // Opens the guide at a section; a message box when it is missing or cannot be opened.
  bool OpenGuide(const std::string& section);
  // Shows the guide at a section in the program's own window (a text browser).
  void ShowGuideWindow(const std::string& section);
  std::unique_ptr<QWidget> guideWindow_;
  QUrl GuideUrl(const std::string& section) const;
  // The window a view belongs to, nullptr for another widget.
  const Form* FormOfWidget(const QWidget* w) const;
};

}  // namespace kf
