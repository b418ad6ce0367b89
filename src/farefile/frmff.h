// The filed fare modification window: one fare sheet per passenger and filed fare, editing
// with change marks, copying changes to other passengers, and saving with fare update entries.
#pragma once
#include <string>
#include <vector>

#include "booking/filed_fare_model.h"
#include "common/number.h"
#include "farecheck/fare_check.h"
#include "forms/fare_check_box.h"
#include "forms/form.h"

namespace kf {

// How the fare history and the detail line name the fields of a modify-fare sheet.
const FieldLayout& ModifyFieldLayout();

class FrmFF : public Form {
 public:
  explicit FrmFF(Context& ctx);

  void Form_Load() override;
  void Form_Unload() override;

  // Events.
  void CmdRetrieve_Click();  // reads the filed fares and builds the sheets
  void CboFF_Click();        // shows the sheets of the chosen filed fare
  void CmdSave_Click();      // writes the changed sheets back
  void cmdlog_Click();       // appends the log to kelmfare.log
  void farFF_ButtonClicked(int col, int row);
  void farFF_Change(int col, int row);
  void farFF_SheetChanged(int oldSheet, int newSheet);
  void chkPreview_Click();  // the preview in place of the log, or the log again

  // Lays out the addressed sheet: header row, widths, the hidden columns, no rows.
  void SetupFareSheet();
  // Marks every cell of the addressed sheet that differs from its loaded value.
  void MarkChangedCells(GridControl& grid);
  // Copies the editable cells of the addressed sheet to the ticked passengers' sheets.
  void ApplyToSelected();
  // The entry list of the addressed sheet (empty when nothing changed). fromChanges tells
  // whether the list was built from item, endorsement or ZP changes (then the PFC check applies)
  // rather than from a PFC change alone.
  struct SheetEntries {
    std::vector<std::string> entries;
    bool fromChanges = false;
    Decimal xfTax;   // amount of the "XF" tax slot
    Decimal pfcSum;  // sum of the segments' PFC amounts
    // A changed amount cell that is not a plain number ("" when all are): nothing of the
    // sheet may then be sent.
    std::string badAmount;
  };
  // Amounts go out with "." whatever the system's decimalSeparator.
  static SheetEntries BuildSheetEntries(const Sheet& s, const std::string& separator, char decimalSeparator);
  // Whether any visible cell of the sheet differs from its loaded copy: a sheet without such a
  // cell has no entries to send.
  static bool SheetDiffersFromLoaded(const Sheet& s);
  // What Save would send now: the entry lists of the sheets that send anything, in sheet
  // order, or why it would send nothing (an amount that is no plain number). Save sends
  // exactly these; the entry preview shows them.
  struct SheetSend {
    int sheet;
    SheetEntries e;
  };
  struct SavePlan {
    std::vector<SheetSend> sends;
    std::string refusal;
  };
  SavePlan BuildSaveEntries(const std::string& separator, char decimalSeparator);
  // A sheet's fare calculation, amounts, taxes and segments for the fare checks.
  static farecheck::FareCheckInput FareCheckInputOf(const Sheet& s, char decimalSeparator);
  // The fare checks of one sheet, with the agency's switches.
  farecheck::FareCheckResult CheckSheetFare(int sheet);
  // The fare checks of the sheets the plan saves, in its order.
  std::vector<SheetFareCheck> CheckFares(const SavePlan& plan);
  // Fills txtPreview with what Save would send now (when it is shown).
  void RefreshPreview();

  // Controls, by their own names.
  Label& Label1;
  ComboBox& CboFF;
  Button& CmdRetrieve;
  GridControl& farFF;
  Button& CmdSave;
  Button& cmdlog;
  TextBox& Text1;
  CheckBox& chkPreview;  // shows the entries Save would send in place of the log
  TextBox& txtPreview;

  // Set at the end of a successful retrieve, cleared when the window closes.
  bool sheetsLoaded = false;

  // What the last retrieve read from the host.
  const FiledFareModel& model() const { return model_; }

 private:
  // Builds one sheet per passenger display, fills in the stored fare details fare by fare.
  void BuildSheets();
  void LoadStoredFare(int fareNumber);
  void LayOutSheet(const PassengerFareDisplay& d);
  void AddApplyToRows(const std::string& codes, const std::string& ownDigit);

  FiledFareModel model_;
  // The sheet numbers of each fare, so that a fare's details touch only its own sheets.
  std::map<int, std::vector<int>> sheetsByFare_;
};

}  // namespace kf
