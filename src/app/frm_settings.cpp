/*
 * The Settings window shows the agency's settings in three text boxes and one check box per fare
 * check. Form_Activate fills them from ctx_.agency each time the window opens. Save checks every
 * value, writes the settings file when one is known, then replaces ctx_.agency. The check boxes
 * are made in the order of farecheck::Checks(), and chkCheck keeps them by that index, so box i
 * always stands for checks[i].check. Save and Cancel both hide the window and show the main menu.
 */
#include "app/frm_settings.h"

#include "common/codepage.h"
#include "common/errors.h"
#include "common/text.h"

namespace kf {

FrmSettings::FrmSettings(Context& ctx)
    : Form(ctx, "FrmSettings", "Kelm Fare Settings"),
      Label1(Add<Label>("Label1")),
      txtReceivedFrom(Add<TextBox>("txtReceivedFrom")),
      Label2(Add<Label>("Label2")),
      txtQueue(Add<TextBox>("txtQueue")),
      Label3(Add<Label>("Label3")),
      txtCurrency(Add<TextBox>("txtCurrency")),
      Frame1(Add<Frame>("Frame1")),
      chkCheck{},
      lblFile(Add<Label>("lblFile")),
      cmdSave(Add<Button>("cmdSave")),
      cmdCancel(Add<Button>("cmdCancel")) {
  geo = {0, 0, 6240, 5160};
  defaultButton = "cmdSave";
  cancelButton = "cmdCancel";
  // The window never waits for the host: no status line.
  statusLine = false;
  // Boxes sit 420 twips apart at tops 240, 660 and 1080; each label is 45 twips lower (285, 705,
  // 1125) so its text lines up with the box's text.
  constexpr int kLabelLeft = 240, kBoxLeft = 2280, kRow = 420;
  // Each label's letter takes the agent to its box.
  Label1.caption = "Received from";
  Label1.buddy = txtReceivedFrom.name;
  Label1.geo = {kLabelLeft, 285, 1980, 255};
  txtReceivedFrom.geo = {kBoxLeft, 240, 3720, 315};
  Label2.caption = "Queue entry";
  Label2.buddy = txtQueue.name;
  Label2.geo = {kLabelLeft, 285 + kRow, 1980, 255};
  txtQueue.geo = {kBoxLeft, 240 + kRow, 3720, 315};
  Label3.caption = "Currency";
  Label3.buddy = txtCurrency.name;
  Label3.geo = {kLabelLeft, 285 + 2 * kRow, 1980, 255};
  txtCurrency.geo = {kBoxLeft, 240 + 2 * kRow, 900, 315};
  // Queue entries and currencies are written in capitals.
  txtQueue.onKeyPress = &FrmSettings::UpperKeyPress;
  txtCurrency.onKeyPress = &FrmSettings::UpperKeyPress;

  Frame1.caption = "Fare checks before a fare is written";
  Frame1.geo = {kLabelLeft, 1560, 5760, 2400};
  const auto& checks = farecheck::Checks();
  // Checks() may have no more entries than chkCheck has slots (kCheckCount). Check i goes at top
  // 1860 + i*330, so the third check (i=2) is at 2520.
  for (size_t i = 0; i < checks.size(); ++i) {
    CheckBox& c = Add<CheckBox>(std::string("chk") + checks[i].key);
    c.caption = checks[i].caption;
    c.container = "Frame1";
    c.geo = {kLabelLeft + 240, 1860 + static_cast<int>(i) * 330, 5400, 300};
    chkCheck[i] = &c;
  }
  lblFile.geo = {kLabelLeft, 4080, 5760, 435};
  cmdSave.caption = "Save";
  cmdSave.geo = {3180, 4620, 1335, 375};
  cmdCancel.caption = "Cancel";
  cmdCancel.geo = {4665, 4620, 1335, 375};
  cmdSave.onClick = [this] { cmdSave_Click(); };
  cmdCancel.onClick = [this] { cmdCancel_Click(); };
}

void FrmSettings::Form_Activate() {
  const AgencySettings& a = ctx_.agency;
  txtReceivedFrom.SetText(a.receivedFrom);
  txtQueue.SetText(a.queueEntry);
  txtCurrency.SetText(a.currency);
  const auto& checks = farecheck::Checks();
  // A check box's value is 1 when ticked and 0 when not.
  for (size_t i = 0; i < checks.size(); ++i) chkCheck[i]->value = a.checks[checks[i].check] ? 1 : 0;
  // An empty file path means Save changes the settings only in memory.
  lblFile.caption = ctx_.agencySettingsFile.empty() ? std::string("These settings are used for this run only.")
                                                    : "Kept in " + Utf8ToCp1252(ctx_.agencySettingsFile);
}

void FrmSettings::cmdSave_Click() {
  // Every value is checked before anything is written; the box names each refused one.
  std::vector<std::string> problems;
  // All three values are checked on their trimmed text, so the message box lists every problem at
  // once rather than only the first.
  for (const std::string& p : {ReceivedFromProblem(Trim(txtReceivedFrom.Text())),
                               QueueEntryProblem(Trim(txtQueue.Text())), CurrencyProblem(Trim(txtCurrency.Text()))})
    if (!p.empty()) problems.push_back(p);
  if (!problems.empty()) {
    ctx_.desktop.MsgBox(Join(problems, CR), mb::kExclamation, "Kelm Fare Settings");
    return;
  }
  AgencySettings a;
  a.receivedFrom = Trim(txtReceivedFrom.Text());
  // UCase repeats the key filter's work, so only capitals are stored.
  a.queueEntry = UCase(Trim(txtQueue.Text()));
  a.currency = UCase(Trim(txtCurrency.Text()));
  const auto& checks = farecheck::Checks();
  for (size_t i = 0; i < checks.size(); ++i) a.checks[checks[i].check] = chkCheck[i]->value != 0;
  // A write failure returns before ctx_.agency changes, so the settings in use stay as they were
  // and the window stays open.
  if (!ctx_.agencySettingsFile.empty()) {
    try {
      WriteAgencySettings(ctx_.agencySettingsFile, a);
    } catch (const RuntimeError& e) {
      ctx_.desktop.MsgBox("The settings were not saved. " + e.description(), mb::kCritical, "Kelm Fare Settings");
      return;
    }
  }
  ctx_.agency = a;
  BackToMenu();
}

// Only ASCII a to z are raised, e.g. 'q' becomes 'Q'. Digits, capitals and every other byte pass
// unchanged.
char FrmSettings::UpperKeyPress(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

void FrmSettings::cmdCancel_Click() { BackToMenu(); }

// The settings window is hidden first, then the menu is shown and activated.
void FrmSettings::BackToMenu() {
  ctx_.forms.Hide(*this);
  ctx_.forms.Show("FrmMain");
}

}  // namespace kf
