// The main menu: three buttons, each showing its task window and hiding the menu; below
// them the fare history, the problem report and the agency's settings.
#pragma once
#include "forms/form.h"

namespace kf {

class FrmMain : public Form {
 public:
  explicit FrmMain(Context& ctx);
  void Form_Activate() override;
  // The menu itself ends the program when closed before a task was chosen.
  void Form_Unload() override { ctx_.desktop.EndProgram(); }

  Button& cmdQuote;
  Button& cmdModify;
  Button& cmdExch;
  Button& cmdHistory;
  Button& cmdReport;
  Button& cmdSettings;
  Button& cmdExercise;  // shown only when the host is a classroom scenario with an exercise

  // "Save a problem report": asks for a new folder and saves the report into it.
  void cmdReport_Click();
  // "Exercise": the exercise's instructions, titled with its title.
  void cmdExercise_Click();

  // Height (twips): the task buttons, History, the report, the settings, then the GUI's About
  // button and the line naming the host in use.
  static constexpr int kHeight = 5175;
  // Where the GUI places its About button and the host line (twips: left, top, width, height).
  static constexpr int kAboutTop = 4050;
  static constexpr int kHostTop = 4545;
  // How much taller the menu is when it shows the exercise's button.
  static constexpr int kExerciseRow = 510;
  // Where the About button and the host line are on this menu (below the exercise's button).
  int AboutTop() const;
  int HostTop() const;

 private:
  void Open(const std::string& window);
};

// Registers the windows with the context's window manager.
void RegisterForms(Context& ctx);

}  // namespace kf
