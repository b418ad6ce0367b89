/*
 * Lists the recorded fare-history actions in a combo box and, for the chosen one, fills a
 * four-column grid with each changed field's before and after values and a locked text box with
 * the entries sent and the host's answers. Form_Load reads the records once into records_, and
 * both it and CboAction_Click show a record through ShowRecord. The restore button reopens the
 * modify-fare window so it reads the booking afresh, then calls RestoreFare. RestoreFare checks
 * that every recorded field still holds its sent value before typing any earlier value back
 * through the grid's Agent* methods.
 */
#include "history/frm_history.h"

#include "common/number.h"
#include "common/text.h"
#include "farefile/frmff.h"

namespace kf {

FrmHistory::FrmHistory(Context& ctx)
    : Form(ctx, "FrmHistory", "Kelm Fare History"),
      Label1(Add<Label>("Label1")),
      CboAction(Add<ComboBox>("CboAction")),
      Label2(Add<Label>("Label2")),
      grdFields(Add<GridControl>("grdFields")),
      Label3(Add<Label>("Label3")),
      txtDetail(Add<TextBox>("txtDetail")),
      cmdRestore(Add<Button>("cmdRestore")) {
  geo = {0, 0, 11400, 8400};
  Label1.caption = "Action (newest first)";
  Label1.geo = {120, 120, 4000, 255};
  CboAction.geo = {120, 390, 11160, 315};
  CboAction.fontName = "Courier New";
  CboAction.onClick = [this] { CboAction_Click(); };
  Label2.caption = "Fields as loaded and as sent";
  Label2.geo = {120, 840, 4000, 255};
  grdFields.geo = {120, 1110, 11160, 2400};
  Label3.caption = "Entries sent, with the host's answers";
  Label3.geo = {120, 3630, 5000, 255};
  txtDetail.geo = {120, 3900, 11160, 3780};
  txtDetail.multiLine = true;
  txtDetail.locked = true;
  txtDetail.showEnd = false;  // the action and its outcome come first
  txtDetail.fontName = "Courier New";
  cmdRestore.caption = "Restore this fare as it was before";
  cmdRestore.geo = {120, 7800, 4200, 420};
  cmdRestore.enabled = false;
  cmdRestore.onClick = [this] { cmdRestore_Click(); };
  growControl = "txtDetail";

  // One sheet with four columns. Slot 0 of both tables is padding, so column c reads kHeaders[c]
  // and kWidths[c], and row 0 holds the header texts.
  Grid& g = grdFields.grid;
  g.SetSheetCount(1);
  Sheet& s = g.sheet(1);
  s.Reset(4);
  s.name = "Fields";
  static const char* const kHeaders[] = {"", "Sheet", "Field", "Before", "After"};
  static const double kWidths[] = {0, 25, 21, 25, 25};
  for (int c = 1; c <= 4; ++c) {
    s.SetText(c, 0, kHeaders[c]);
    s.SetColWidth(c, kWidths[c]);
  }
}

void FrmHistory::Form_Load() {
  std::vector<std::string> warnings;
  // With no history folder set nothing is read, so ShowRecord(nullptr) later says that no history
  // is kept.
  records_ =
      ctx_.env.historyFolder.empty() ? std::vector<HistoryRecord>() : ReadHistory(ctx_.env.historyFolder, "", warnings);
  if (!warnings.empty()) {
    std::string text = "Some lines of the fare history are damaged and were skipped:";
    // At most ten warnings are listed. For example, 13 warnings give ten lines followed by "(3
    // more)".
    for (size_t i = 0; i < warnings.size() && i < 10; ++i) text += CR + warnings[i];
    if (warnings.size() > 10) text += CR + "(" + std::to_string(warnings.size() - 10) + " more)";
    ctx_.desktop.MsgBox(text, mb::kExclamation, "Kelm Fare History");
  }
  CboAction.Clear();
  for (const HistoryRecord& r : records_) CboAction.AddItem(RecordSummary(r));
  // With an empty list no item can be selected, so the empty message is shown directly.
  if (records_.empty()) {
    ShowRecord(nullptr);
    return;
  }
  CboAction.SetListIndex(0);
}

void FrmHistory::CboAction_Click() {
  int i = CboAction.listIndex;
  // An index outside records_, such as -1 when nothing is selected, shows the empty state.
  ShowRecord(i >= 0 && i < static_cast<int>(records_.size()) ? &records_[static_cast<size_t>(i)] : nullptr);
}

void FrmHistory::ShowRecord(const HistoryRecord* r) {
  Sheet& s = grdFields.grid.sheet(1);
  // Clears the rows of the previously shown record before refilling. The button is enabled only
  // for a record CanRestore accepts.
  s.SetMaxRows(0);
  cmdRestore.enabled = r && CanRestore(*r);
  if (!r) {
    txtDetail.SetText(ctx_.env.historyFolder.empty() ? "No fare history is kept." : "No fare history yet.");
    return;
  }
  int row = 0;
  for (const SheetChanges& sc : r->sheets)
    for (const FieldChange& f : sc.fields) {
      // One row is added per changed field across all of the record's sheets, and each row is
      // locked so the grid is read-only.
      s.SetMaxRows(++row);
      s.SetText(1, row, sc.fare + " " + sc.sheet);
      s.SetText(2, row, f.field);
      s.SetText(3, row, f.before);
      s.SetText(4, row, f.after);
      s.ForBlock(1, row, 4, row, [](Cell& c) {
        c.locked = true;
        c.fontName = "Courier New";
      });
    }
  std::string text;
  // The "T" in the time becomes a space, and a missing locator shows as "?".
  text += ActionTitle(*r) + " on " + ReplaceAll(r->time, "T", " ") + ", booking " +
          (r->locator.empty() ? std::string("?") : r->locator) + ", " + r->host + " host, version " + r->version + CRLF;
  text += "Outcome: " + OutcomeText(*r) + CRLF;
  int n = 0;
  for (const HistoryEntry& e : r->entries) {
    // Entries are numbered from 1, with requests marked "X" and the others ">".
    text += CRLF + std::to_string(++n) + (e.request ? ". X " : ". > ") + e.text + CRLF;
    if (e.failed) {
      text += "   host object failed: " + e.answer + CRLF;
      continue;
    }
    // CRLF answers become LF before splitting, so each answer line is indented by three spaces on
    // its own.
    for (const std::string& l : SplitLines(ReplaceAll(e.answer, "\r\n", "\n"))) text += "   " + l + CRLF;
  }
  txtDetail.SetText(text);
}

void FrmHistory::cmdRestore_Click() {
  int i = CboAction.listIndex;
  if (i < 0 || i >= static_cast<int>(records_.size())) return;
  // This is a copy of the selected record, used for the rest of the restore.
  const HistoryRecord record = records_[static_cast<size_t>(i)];
  if (!CanRestore(record)) {
    ctx_.desktop.MsgBox("Only a modify-fare save that reached the host can be restored.", mb::kExclamation,
                        "Restore refused");
    return;
  }
  // The modify-fare window reads the booking open on the host afresh, also when an earlier
  // refused restore had it loaded: what the host holds may have changed since.
  auto* ff = dynamic_cast<FrmFF*>(ctx_.forms.Get("FrmFF"));
  if (!ff) return;
  ff->loaded = false;
  ctx_.forms.Show(*ff);
  // When the modify-fare window could not load its sheets, the restore stops here and History
  // stays open.
  if (!ff->sheetsLoaded) return;
  // Without an actions object the open locator is empty, which skips RestoreFare's booking check.
  std::string why = RestoreFare(*ff, record, ctx_.actions ? ctx_.actions->SeenLocator() : std::string());
  if (!why.empty()) {
    ctx_.desktop.MsgBox(why, mb::kExclamation, "Restore refused");
    // Nothing was typed: the agent is back in the History window (closing the modify-fare
    // window would end the program).
    ctx_.forms.Hide(*ff);
    return;
  }
  // On success History hides, leaving the agent in the modify-fare window with the restored values
  // typed.
  ctx_.forms.Hide(*this);
}

namespace {

// The sheet of that filed fare and passenger, 0 when the booking has none.
int FindSheet(Grid& g, const SheetChanges& sc) {
  // A sheet matches when its column-12 header holds the fare and the character Mid takes at
  // position 3 of cell (1,1) equals the passenger.
  for (int k = 1; k <= g.SheetCount(); ++k) {
    const Sheet& s = g.sheet(k);
    if (s.Text(12, 0) == sc.fare && Mid(s.Text(1, 1), 3, 1) == sc.passenger) return k;
  }
  return 0;
}

// The row a recorded field is on: "seg N" by its segment number, else by its label; 0 when gone.
int FindRow(const Sheet& s, const std::string& key) {
  // For "seg 4", rows from 2 on are searched for column 12 holding 4. Any other key is compared
  // with the trimmed column-1 label.
  if (StartsWith(key, "seg ")) {
    long seg = ValInt(key.substr(4));
    for (int r = 2; r <= s.MaxRows(); ++r)
      if (ValInt(s.Text(12, r)) == seg) return r;
    return 0;
  }
  for (int r = 2; r <= s.MaxRows(); ++r)
    if (Trim(s.Text(1, r)) == key) return r;
  return 0;
}

std::string LoadedValue(const Sheet& s, int col, int row) {
  // The loaded value lies 11 columns to the right of the shown cell. A field in column 3 reads
  // column 14, and a check box gives its number as text.
  return s.At(col, row).type == CellType::CheckBox ? std::to_string(s.Value(col + 11, row)) : s.Text(col + 11, row);
}

}  // namespace

std::string RestoreFare(FrmFF& ff, const HistoryRecord& record, const std::string& openLocator) {
  const std::vector<SheetChanges> sheets = RestorableSheets(record);
  if (sheets.empty()) return "This save left nothing on the host to restore.";
  // The booking is compared only when both locators are known.
  if (!record.locator.empty() && !openLocator.empty() && record.locator != openLocator)
    return "The booking open on the host is " + openLocator + ", but this save was made on " + record.locator +
           ". Open " + record.locator + " and try again.";
  Grid& g = ff.farFF.grid;
  // Everything is checked before anything is typed, so a refusal leaves the sheets untouched.
  std::vector<int> found;
  for (const SheetChanges& sc : sheets) {
    int k = FindSheet(g, sc);
    const std::string who = sc.fare + " " + sc.sheet;
    if (!k) return "The booking no longer has filed fare " + sc.fare + " for " + sc.sheet + ". Nothing was restored.";
    const Sheet& s = g.sheet(k);
    for (const FieldChange& f : sc.fields) {
      int r = FindRow(s, f.row);
      // Only columns 2 to 11 are accepted, since their loaded copies are read at col + 11.
      if (!r || f.col < 2 || f.col > 11)
        return "Filed fare " + who + " no longer has the field " + f.field + ". Nothing was restored.";
      const std::string now = LoadedValue(s, f.col, r);
      // The comparison is a plain string match, so "1" and "01" count as different.
      if (now != f.after)
        return "The fare was changed since this save: " + f.field + " of " + who + " now holds \"" + now +
               "\", but the save sent \"" + f.after + "\". Nothing was restored.";
    }
    found.push_back(k);
  }
  for (size_t i = 0; i < sheets.size(); ++i) {
    // found[i] belongs to sheets[i], because the checking loop pushed one entry per sheet in the
    // same order.
    const int k = found[i];
    // Show the fare's sheets, then type into this one as the agent would.
    for (size_t item = 0; item < ff.CboFF.items.size(); ++item)
      if (ff.CboFF.items[item] == sheets[i].fare && ff.CboFF.listIndex != static_cast<int>(item))
        ff.CboFF.SetListIndex(static_cast<int>(item));
    if (g.ActiveSheet() != k) g.AgentShowSheet(k);
    for (const FieldChange& f : sheets[i].fields) {
      const int r = FindRow(g.sheet(k), f.row);
      // A check box is set to 1 when the earlier value is "1" and to 0 otherwise. Other cells are
      // typed as text.
      if (g.sheet(k).At(f.col, r).type == CellType::CheckBox)
        g.AgentClickCheck(f.col, r, f.before == "1" ? 1 : 0);
      else
        g.AgentEdit(f.col, r, f.before);
    }
  }
  // The agent starts on the first restored sheet.
  for (size_t item = 0; item < ff.CboFF.items.size(); ++item)
    if (ff.CboFF.items[item] == sheets[0].fare && ff.CboFF.listIndex != static_cast<int>(item))
      ff.CboFF.SetListIndex(static_cast<int>(item));
  // found[0] exists here, because an empty sheets list returned earlier.
  if (g.ActiveSheet() != found[0]) g.AgentShowSheet(found[0]);
  return {};
}

}  // namespace kf
