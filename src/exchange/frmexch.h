// The ticket exchange window: passenger list, old-ticket options, fare sheets, and the
// Retrieve, Exchange and ticket-modifier stages.
#pragma once
#include <string>

#include "exchange/old_ticket.h"
#include "forms/form.h"
#include "host/host.h"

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
  void CmdCalc_Click();   // Exchange: fare building, then the ticket-modifier stage (fare_building.cpp)
  void cmdEXC_Click();    // ticket modifiers and completion (ticket_modifiers.cpp)
  // Fare sheet grid events: a cell edited, a button or check box cell clicked, a sheet shown.
  void farTicket_Change(int col, int row);
  void farTicket_ButtonClicked(int col, int row);
  void farTicket_SheetChanged(int oldSheet, int newSheet);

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

  // The file Save log writes: exchange.log in the log folder.
  std::string LogFilePath() const;

  // Window heights (twips) of the passenger layout and the sheet layout.
  static constexpr int kPassengerLayoutHeight = 4785;
  static constexpr int kSheetLayoutHeight = 6700;

 private:
  void ShowSheetLayout();
  // Reads the passenger's old ticket and new stored fare and fills the addressed fare sheet;
  // not usable when the ticket cannot be exchanged (the agent was told why).
  exch::OldTicketResult RetrieveOldTicket(HostXmlSession& session, int fareNumber, const std::string& ticketNumber);
  // Where the window stood in the passenger layout, before the sheet layout moved it (-1
  // before the first Retrieve), and the top stored at load: Start Over returns to both.
  int passengerLayoutTop_ = -1;
  bool passengerLayoutTopKnown_ = false;
  std::string loadedTopText_;
};

// The commission modifier of a passenger row from its shown and stored commission: a plain
// one when the fare stored none, none when unchanged, else a changing one.
std::string CommissionModifier(const std::string& shown, const std::string& stored);

}  // namespace kf
