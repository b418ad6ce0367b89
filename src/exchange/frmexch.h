// The ticket exchange window: passenger list, old-ticket options, fare sheets, and the
// Retrieve, Exchange and ticket-modifier stages.
#pragma once
#include "forms/form.h"

namespace kf {

class FrmExch : public Form {
 public:
  explicit FrmExch(Context& ctx);

  void Form_Load() override;

  // Events.
  void chkALL_Click();
  void cmdSOver_Click();
  void cmdlog_Click();    // Save log; also used by the ticket-modifier stage when it stops
  void Command2_Click();  // Help
  void CmdRET_Click();    // Retrieve: builds the fare sheets
  void CmdCalc_Click();   // Exchange: fare building, then the ticket-modifier stage
  void cmdEXC_Click();    // ticket modifiers and completion

  // Controls, by their own names.
  GridControl& far;
  GridControl& itifar;
  GridControl& farTicket;
  TextBox& Text1;
  Label& Label1;
  Label& Lbltop;
  Frame& Frame1;
  CheckBox& chkALL;
  CheckBox& chkEndor;
  CheckBox& chkFC;
  CheckBox& chkBAG;
  CheckBox& chkNVA;
  CheckBox& chkNVB;
  CheckBox& chkFB;
  Button& CmdRET;
  Button& CmdCalc;
  Button& cmdEXC;
  Button& cmdSOver;
  Button& cmdlog;
  Button& Command2;

  // The help file set at load.
  std::string helpFile;
};

}  // namespace kf
