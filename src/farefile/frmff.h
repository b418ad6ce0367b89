// The filed fare modification window: one fare sheet per passenger and filed fare, editing
// with change marks, copying changes to other passengers, and saving with fare update entries.
#pragma once
#include <string>
#include <vector>

#include "common/number.h"
#include "forms/form.h"

namespace kf {

struct PassengerFareDisplay;
struct FiledFareList;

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

  // Lays out the addressed sheet: header row, widths, hidden columns 12 to 22, no rows.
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
  SheetEntries BuildFareUpdateEntries(const std::string& separator, char decimalSeparator = '.');

  // Controls, by their own names.
  Label& Label1;
  ComboBox& CboFF;
  Button& CmdRetrieve;
  GridControl& farFF;
  Button& CmdSave;
  Button& cmdlog;
  TextBox& Text1;

  // Set at the end of a successful retrieve, cleared when the window closes.
  bool sheetsLoaded = false;

 private:
  void LayOutSheet(const PassengerFareDisplay& d, const FiledFareList& list);
  void AddApplyToRows(const std::string& codes, const std::string& ownDigit, const FiledFareList& list);
};

}  // namespace kf
