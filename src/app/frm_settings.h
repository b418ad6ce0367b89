// The Settings window: the agency's own settings (kelmfare.ini), opened from the main menu.
// Save checks every value, writes the file (keeping what else it holds) and puts the settings
// to use at once; Save and Cancel (or closing the window) return to the main menu.
#pragma once
#include <array>

#include "farecheck/fare_check.h"
#include "forms/form.h"

namespace kf {

class FrmSettings : public Form {
 public:
  explicit FrmSettings(Context& ctx);

  // Shows the settings in use each time the window opens.
  void Form_Activate() override;
  // Closing the window is Cancel: the program goes on at the main menu.
  void Form_Unload() override { cmdCancel_Click(); }

  void cmdSave_Click();
  void cmdCancel_Click();
  static char UpperKeyPress(char c);  // key filter of the queue and currency boxes

  Label& Label1;
  TextBox& txtReceivedFrom;
  Label& Label2;
  TextBox& txtQueue;
  Label& Label3;
  TextBox& txtCurrency;
  Frame& Frame1;
  std::array<CheckBox*, farecheck::kCheckCount> chkCheck;  // chkComponents ... chkCurrency
  Label& lblFile;
  Button& cmdSave;
  Button& cmdCancel;

 private:
  void BackToMenu();
};

}  // namespace kf
