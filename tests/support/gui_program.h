// The program on a GUI desktop for view tests: the training host on a fixed day (12 Dec 2026,
// month-first dates) answering at once, the forms registered and the main menu shown.
#pragma once
#include <string>
#include <utility>

#include "app/frm_main.h"
#include "app/gui/gui_desktop.h"
#include "support/window_harness.h"

namespace kf::test {

// The options of such a start on this desktop; a test adds its own before StartAtMainMenu.
inline HarnessOptions GuiOptions(GuiDesktop& desktop) {
  HarnessOptions o;
  o.now = DateTime{Date{2026, 12, 12}, 10, 0, 0};
  o.dateOrder = DateOrder::MonthFirst;
  o.desktop = &desktop;
  o.answerDelayMs = 0;
  return o;
}

// The training host on a scenario file (empty: the bundled default scenario), showing the menu.
inline Context& StartAtMainMenu(WindowHarness& harness, const std::string& scenarioPath, HarnessOptions o) {
  Context& ctx = harness.OpenTraining(scenarioPath, std::move(o));
  RegisterForms(ctx);
  ctx.forms.Show("FrmMain");
  return ctx;
}

// Ends such a program: the views go before the context whose forms they show.
inline void CloseProgram(WindowHarness& harness, GuiDesktop& desktop) {
  desktop.DropViews();
  harness.Close();
}

}  // namespace kf::test
