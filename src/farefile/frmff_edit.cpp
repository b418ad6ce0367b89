// Editing the fare sheets: change marks and copying changes to other passengers.
#include <vector>

#include "booking/filed_fare_sheet.h"
#include "common/text.h"
#include "farefile/frmff.h"

namespace kf {

using namespace ffsheet;

namespace {
// The visible columns from the first body row down, unless shaded or a label.
bool Editable(const Sheet& s, int col, int row) {
  // Only cells from the first body row down, within the visible columns and the sheet's rows, can
  // be edited; the shaded passenger and segment cells and the label cells are left out.
  if (col < 1 || col > kLastVisible || row < kFirstBodyRow || row > s.MaxRows()) return false;
  Rgb back = s.At(col, row).back;
  return back != kShade && back != kLabel;
}

// The note shows `old`, not `loaded`: when a cell is marked from its own loaded copy the two are
// the same, but when a value is copied in from another sheet, `old` is what the cell held before
// the copy.
void MarkText(Cell& c, const std::string& loaded, const std::string& old) {
  if (c.text != loaded) {
    c.back = kChanged;
    c.note = "Old value = " + old;
  } else {
    c.back = kWhite;
    c.note.clear();
  }
}
}  // namespace

// Marks only the addressed sheet of the given control, so it has to be called after the edited
// sheet has been addressed.
void FrmFF::MarkChangedCells(GridControl& grid) {
  Sheet& s = grid.grid.S();
  for (int r = kFirstBodyRow; r <= s.MaxRows(); ++r) {
    for (int k = 1; k <= kLastVisible; ++k) {
      if (!Editable(s, k, r)) continue;
      Cell& c = s.At(k, r);
      if (c.type == CellType::CheckBox) {
        // In a row with an empty label, the first tick box ends the whole row, so the tick boxes
        // on the unlabelled APPLY TO rows are never marked.
        if (s.At(kRowLabel, r).text.empty()) break;
        c.back = s.Value(k, r) != s.Value(Loaded(k), r) ? kChanged : kWhite;
      } else {
        const std::string& loaded = s.At(Loaded(k), r).text;
        MarkText(c, loaded, loaded);
      }
    }
  }
}

void FrmFF::farFF_Change(int, int) { MarkChangedCells(farFF); }

void FrmFF::farFF_ButtonClicked(int col, int row) {
  Sheet& s = farFF.grid.S();
  if (col == kConnection) {
    // While the sheets are being built, sheetsLoaded is false and connection clicks are ignored
    // here; ticks in rows with an empty label are ignored too.
    if (s.At(kConnection, row).type != CellType::CheckBox || s.At(kRowLabel, row).text.empty() || !sheetsLoaded) return;
    s.At(kConnection, row).back = s.Value(kConnection, row) != s.Value(Loaded(kConnection), row) ? kChanged : kWhite;
  } else if (col == kRowLabel && s.At(kRowLabel, row).type == CellType::Button) {
    ApplyToSelected();
  }
}

// The passengers come from the tick boxes from the first button row down, in upper case. They are
// matched against each other visible sheet's name, so only sheets of the same fare are reached.
void FrmFF::ApplyToSelected() {
  Grid& g = farFF.grid;
  int source = g.AddressedSheet();
  Sheet& src = g.S();

  int buttonRow = 0;
  for (int r = 1; r <= src.MaxRows() && buttonRow == 0; ++r)
    if (src.At(kRowLabel, r).type == CellType::Button) buttonRow = r;
  std::vector<std::string> names;
  if (buttonRow > 0)
    for (int r = buttonRow; r <= src.MaxRows(); ++r)
      for (int k = kFirstTickBox; k <= kLastVisible; ++k)
        if (src.At(k, r).type == CellType::CheckBox && src.Value(k, r) == 1)
          names.push_back(UCase(src.At(k, r).caption.str()));

  // count adds one for each cell copied, not for each passenger: 2 ticked passengers and 8
  // editable cells give 16. It is zero only when no ticked passenger matched a sheet.
  int count = 0;
  for (int t = 1; t <= g.SheetCount(); ++t) {
    if (t == source) continue;
    Sheet& target = g.sheet(t);
    if (!target.visible) continue;
    bool ticked = false;
    for (const std::string& n : names) ticked = ticked || n == UCase(target.name);
    if (!ticked) continue;
    for (int r = kFirstBodyRow; r <= src.MaxRows(); ++r) {
      for (int k = 1; k <= kLastVisible; ++k) {
        if (!Editable(src, k, r)) continue;
        ++count;
        Cell& cell = target.At(k, r);
        if (cell.type == CellType::CheckBox) {
          int v = src.Value(k, r);
          cell.back = v != target.Value(Loaded(k), r) ? kChanged : kWhite;
          target.SetValue(k, r, v);
        } else {
          std::string text = src.Text(k, r);
          std::string before = cell.text;
          cell.text = text;
          MarkText(cell, target.Text(Loaded(k), r), before);
          target.SetText(k, r, text);
        }
      }
    }
  }
  g.SetAddressedSheet(source);

  if (count > 1)
    ctx_.desktop.MsgBox("Changes have been applied to selected passgenger(s)", mb::kInformation, "Kelm Fare");
  else if (count == 1)
    ctx_.desktop.MsgBox("Change has been applied to selected passgenger(s)", mb::kInformation, "Kelm Fare");
  else
    ctx_.desktop.MsgBox("Nothing changed", mb::kQuestion, "Kelm Fare");
}

}  // namespace kf
