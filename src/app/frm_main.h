// The main menu: three buttons, each showing its task window and hiding the menu; below
// them the fare history and the problem report.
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
  Button& cmdExercise;  // shown only when the host is a classroom scenario with an exercise

  // "Save a problem report": asks for a new folder and saves the report into it.
  void cmdReport_Click();
  // "Exercise": the exercise's instructions, titled with its title.
  void cmdExercise_Click();

 private:
  void Open(const std::string& window);
};

// Registers the windows with the context's window manager.
void RegisterForms(Context& ctx);

}  // namespace kf
