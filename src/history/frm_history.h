// The History window: the fare history's write actions, newest first; for the chosen one the
// before and after of every field and the entries with the host's answers; and, for a
// modify-fare save, "Restore this fare as it was before".
#pragma once
#include <string>
#include <vector>

#include "forms/form.h"
#include "history/history_file.h"

namespace kf {

class FrmFF;

class FrmHistory : public Form {
 public:
  explicit FrmHistory(Context& ctx);

  void Form_Load() override;
  void CboAction_Click();
  void cmdRestore_Click();

  Label& Label1;
  ComboBox& CboAction;
  Label& Label2;
  GridControl& grdFields;
  Label& Label3;
  TextBox& txtDetail;
  Button& cmdRestore;

  const std::vector<HistoryRecord>& records() const { return records_; }

 private:
  std::vector<HistoryRecord> records_;
  void ShowRecord(const HistoryRecord* r);
};

// Puts the values a modify-fare save replaced back into the loaded sheets of the modify-fare
// window, as the agent would type them (they show as changed), after checking that the host
// still holds what the save sent. Returns "" when done, else why nothing was restored.
// openLocator: the booking open on the host ("" when unknown).
std::string RestoreFare(FrmFF& ff, const HistoryRecord& record, const std::string& openLocator);

}  // namespace kf
