// The ticket exchange window: passenger list, old-ticket options, fare sheets, and the
// Retrieve, Exchange and ticket-modifier stages.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "exchange/old_ticket.h"
#include "exchange/sheet_model.h"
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
  void CmdCalc_Click();   // Exchange: fare building, then the ticket-modifier stage (frmexch_send.cpp)
  void cmdEXC_Click();    // ticket modifiers and completion (ticket_modifiers.cpp)
  // Fare sheet grid events: a cell edited, a button or check box cell clicked, a sheet shown.
  void farTicket_Change(int col, int row);
  void farTicket_ButtonClicked(int col, int row);
  void farTicket_SheetChanged(int oldSheet, int newSheet);
  // Fills txtPreview with what the Exchange command would send now (when it is shown).
  void RefreshPreview();
  void chkPreview_Click();  // the preview in place of the log, or the log again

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
  CheckBox& chkPreview;  // shows the entries Exchange would send in place of the log
  TextBox& txtPreview;

  // The help file set at load.
  std::string helpFile;

  // The file Save log writes: exchange.log in the log folder.
  std::string LogFilePath() const;

  // The model of fare sheet k: built by Retrieve, kept up to date with every edit of the sheet.
  exch::ExchangeSheetModel& SheetModel(int sheet);

  // The booking's number of the passenger whose fare sheet k is ("" before Retrieve).
  std::string SheetPassenger(int sheet) const;
  // The sheets of the last Retrieve whose ticket an exchange already wrote on this booking,
  // with that exchange (the latest one).
  const std::map<int, EarlierExchange>& EarlierExchanges() const { return earlier_; }
  // An earlier exchange in a few words: "ticket 0167382451001 on 2026-12-12 10:00 (FF1, new
  // fare USD850.00)".
  static std::string EarlierExchangeText(const EarlierExchange& e);
  // What a sheet whose ticket was already exchanged says above its cells.
  static std::string AlreadyExchangedText(const EarlierExchange& e);
  // Why Exchange would send nothing now ("" when it would send): before Retrieve, after a
  // Retrieve that stopped on a ticket, after the fares were filed, after the exchange completed.
  std::string NothingToSendReason() const;

  // Window heights (twips) of the passenger layout and the sheet layout (each grid with its
  // detail line under it).
  static constexpr int kPassengerLayoutHeight = 5070;
  static constexpr int kSheetLayoutHeight = 6985;

 private:
  void ShowSheetLayout();
  // Reads the passenger's old ticket and new stored fare and fills the addressed fare sheet;
  // not usable when the ticket cannot be exchanged (the agent was told why).
  exch::OldTicketResult RetrieveOldTicket(HostXmlSession& session, int fareNumber, const std::string& ticketNumber);
  // Where the window stood in the passenger layout, before the sheet layout moved it (-1
  // before the first Retrieve), and the top stored at load: Start Over returns to both.
  int passengerLayoutTop_ = -1;
  bool passengerLayoutTopKnown_ = false;
  int sheetLayoutTop_ = -1;  // where the sheet layout put the window
  std::string loadedTopText_;
  bool retrieveStopped_ = false;              // the last Retrieve stopped on a ticket
  std::vector<std::string> sheetPassengers_;  // per sheet, from the passenger list
  std::map<int, EarlierExchange> earlier_;
  std::map<int, exch::ExchangeSheetModel> models_;  // by sheet number
};

// The entry preview of the exchange window: the plan's entries per sheet, the checks that would
// stop them, and the later stage as the steps it will take (frmexch_send.cpp).
std::string ExchangePreviewText(FrmExch& w);

// The commission modifier of a passenger row from its shown and stored commission: a plain
// one when the fare stored none, none when unchanged, else a changing one.
std::string CommissionModifier(const std::string& shown, const std::string& stored);

}  // namespace kf
