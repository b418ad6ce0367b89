/*
 * A Grid holds one or more 1-based Sheets, with an active sheet shown to the agent and an
 * addressed sheet. A Sheet keeps its cells row by row with row 0 and column 0 included, along with
 * per-row and per-column sizes, hidden flags and spans. FontName interns font names in one
 * process-wide table, so a cell stores a 16-bit id instead of a string. The Agent* methods apply
 * the agent's actions to the active sheet, make it the addressed one, check typed dates and
 * amounts and call the grid's callbacks.
 */
#include "grid/grid.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "common/errors.h"
#include "common/number.h"
#include "common/text.h"

namespace kf {

namespace {

// The font names seen so far; index 0 is the empty name. A deque keeps each name in place.
struct FontNames {
  // One lock serialises every lookup and insertion into the shared table.
  std::mutex lock;
  std::deque<std::string> names{std::string()};
  // The keys view strings held in names. A deque's emplace_back leaves existing elements in place,
  // so the views stay valid.
  std::unordered_map<std::string_view, uint16_t> ids;
};

FontNames& Fonts() {
  static FontNames fonts;
  return fonts;
}

}  // namespace

FontName::FontName(std::string_view name) {
  // An empty name leaves id_ as initialised, without touching the table.
  if (name.empty()) return;
  FontNames& f = Fonts();
  std::lock_guard<std::mutex> guard(f.lock);
  // A name already seen gets its existing id, so equal names always share one id.
  if (auto it = f.ids.find(name); it != f.ids.end()) {
    id_ = it->second;
    return;
  }
  // Names come from the program's own code, so the table stays tiny; were it ever full, a
  // new name would read as no name (the view's default font) rather than as another font.
  if (f.names.size() > UINT16_MAX) return;
  const std::string& kept = f.names.emplace_back(name);
  // The new name's id is its index in names.
  id_ = static_cast<uint16_t>(f.names.size() - 1);
  f.ids.emplace(kept, id_);
}

const std::string& FontName::str() const {
  FontNames& f = Fonts();
  std::lock_guard<std::mutex> guard(f.lock);
  // The returned reference stays valid after the lock is released, because the deque never moves
  // its strings.
  return f.names[id_];
}

const std::string& RareText::str() const {
  static const std::string empty;
  // A RareText without stored text reads as the shared empty string.
  return text_ ? *text_ : empty;
}

// Grids hold tens of thousands of cells: a larger cell costs memory and time at every open.
static_assert(sizeof(Cell) <= 72, "a grid cell should stay small");

Sheet::Sheet() {
  // A new sheet has the header row 0 and column 0 only.
  SetMaxRows(0);
  SetMaxCols(0);
}

void Sheet::SetMaxRows(int n) {
  if (n < 0) n = 0;
  maxRows_ = n;
  // Rows already there have every column (SetMaxCols keeps them so): only new rows are made,
  // so that adding rows one by one stays linear.
  const size_t kept = std::min(cells_.size(), static_cast<size_t>(n) + 1);
  cells_.resize(static_cast<size_t>(n) + 1);
  for (size_t r = kept; r < cells_.size(); ++r) cells_[r].resize(static_cast<size_t>(maxCols_) + 1);
  // New rows get height 0 and are not hidden; shrinking drops the extra entries.
  rowHeight_.resize(static_cast<size_t>(n) + 1, 0);
  rowHidden_.resize(static_cast<size_t>(n) + 1, false);
}

void Sheet::SetMaxCols(int n) {
  if (n < 0) n = 0;
  maxCols_ = n;
  // Row 0 must exist before the columns are sized.
  if (cells_.empty()) cells_.resize(1);
  for (auto& r : cells_) r.resize(static_cast<size_t>(n) + 1);
  colWidth_.resize(static_cast<size_t>(n) + 1, 0);
  colHidden_.resize(static_cast<size_t>(n) + 1, false);
}

void Sheet::ClearRows() {
  // The header row's cells and height are kept while every data row is dropped. The header's
  // hidden flag is reset by SetMaxRows.
  std::vector<Cell> header = cells_.empty() ? std::vector<Cell>() : cells_[0];
  double h0 = rowHeight_.empty() ? 0 : rowHeight_[0];
  cells_.clear();
  rowHeight_.clear();
  rowHidden_.clear();
  SetMaxRows(0);
  // The saved header is sized to the current column count before it goes back into row 0.
  header.resize(static_cast<size_t>(maxCols_) + 1);
  cells_[0] = header;
  rowHeight_[0] = h0;
  std::vector<Span> keep;
  // Only spans that start in the header row survive.
  for (const Span& s : spans_)
    if (s.row == 0) keep.push_back(s);
  spans_ = keep;
}

void Sheet::Reset(int cols) {
  // Everything is cleared, including the header row, spans, notice and the header-hidden flag,
  // before the new column count is set.
  cells_.clear();
  rowHeight_.clear();
  rowHidden_.clear();
  colWidth_.clear();
  colHidden_.clear();
  spans_.clear();
  headerHidden_ = false;
  notice.clear();
  maxRows_ = 0;
  maxCols_ = 0;
  SetMaxCols(cols);
  SetMaxRows(0);
}

Cell& Sheet::At(int col, int row) {
  if (!InRange(col, row)) {
    // Writes outside the sheet go to a scratch cell that is emptied at each call, so they are
    // lost.
    scratch_ = Cell();
    return scratch_;
  }
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

const Cell& Sheet::At(int col, int row) const {
  static const Cell empty;
  // Reads outside the sheet see a shared empty cell.
  if (!InRange(col, row)) return empty;
  return cells_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

void Sheet::SetText(int col, int row, const std::string& text) {
  Cell& c = At(col, row);
  // A number cell stores the value formatted with the cell's decimals. Text without any digit is
  // stored as empty.
  if (c.type == CellType::Number) {
    bool anyDigit = false;
    for (char ch : text) anyDigit = anyDigit || IsDigit(ch);
    c.text = anyDigit ? Val(text).ToFixed(c.decimals, true) : std::string();
  } else {
    c.text = text;
  }
}

// Any text reading as a nonzero integer counts as ticked (1).
int Sheet::Value(int col, int row) const { return ValInt(At(col, row).text) != 0 ? 1 : 0; }
void Sheet::SetValue(int col, int row, int v) { At(col, row).text = v ? "1" : "0"; }

void Sheet::ForBlock(int col1, int row1, int col2, int row2, const std::function<void(Cell&)>& f) {
  // The block is clipped to the sheet, row 0 and column 0 included.
  for (int r = std::max(0, row1); r <= std::min(row2, maxRows_); ++r)
    for (int c = std::max(0, col1); c <= std::min(col2, maxCols_); ++c) f(At(c, r));
}

double Sheet::RowHeight(int row) const {
  // Out-of-range rows read as height 0 and writes to them are ignored; the same holds for the
  // other row and column accessors below.
  return row >= 0 && row <= maxRows_ ? rowHeight_[static_cast<size_t>(row)] : 0;
}
void Sheet::SetRowHeight(int row, double h) {
  if (row >= 0 && row <= maxRows_) rowHeight_[static_cast<size_t>(row)] = h;
}
bool Sheet::RowHidden(int row) const { return row >= 0 && row <= maxRows_ && rowHidden_[static_cast<size_t>(row)]; }
void Sheet::SetRowHidden(int row, bool h) {
  if (row >= 0 && row <= maxRows_) rowHidden_[static_cast<size_t>(row)] = h;
}
double Sheet::ColWidth(int col) const { return col >= 0 && col <= maxCols_ ? colWidth_[static_cast<size_t>(col)] : 0; }
void Sheet::SetColWidth(int col, double w) {
  if (col >= 0 && col <= maxCols_) colWidth_[static_cast<size_t>(col)] = w;
}
bool Sheet::ColHidden(int col) const { return col >= 0 && col <= maxCols_ && colHidden_[static_cast<size_t>(col)]; }
void Sheet::SetColHidden(int col, bool h) {
  if (col >= 0 && col <= maxCols_) colHidden_[static_cast<size_t>(col)] = h;
}

void Sheet::AddSpan(int col, int row, int cols, int rows) {
  // A span at the same anchor cell is replaced rather than added a second time.
  for (auto it = spans_.begin(); it != spans_.end(); ++it)
    if (it->col == col && it->row == row) {
      spans_.erase(it);
      break;
    }
  spans_.push_back(Span{col, row, cols, rows});
}

int Sheet::FindRow(int col, const std::string& text, int from) const {
  // The search starts at max(from, 0) and returns 0 when no row matches.
  for (int r = std::max(from, 0); r <= maxRows_; ++r)
    if (Text(col, r) == text) return r;
  return 0;
}

// A grid always has at least one sheet.
Grid::Grid() { sheets_.resize(1); }

void Grid::SetSheetCount(int n) {
  if (n < 1) n = 1;
  sheets_.resize(static_cast<size_t>(n));
  // The addressed and active sheet numbers are clamped to the new count.
  if (addressed_ > n) addressed_ = n;
  if (active_ > n) active_ = n;
}

Sheet& Grid::sheet(int k) {
  // Sheets are numbered from 1; any other number raises a subscript error.
  if (k < 1 || k > SheetCount()) throw RuntimeError(err::kSubscript, "Subscript out of range");
  return sheets_[static_cast<size_t>(k - 1)];
}
const Sheet& Grid::sheet(int k) const {
  if (k < 1 || k > SheetCount()) throw RuntimeError(err::kSubscript, "Subscript out of range");
  return sheets_[static_cast<size_t>(k - 1)];
}

void Grid::SetAddressedSheet(int k) {
  // Numbers out of range are ignored, and the sheet stays as it was.
  if (k >= 1 && k <= SheetCount()) addressed_ = k;
}
void Grid::SetActiveSheet(int k) {
  if (k >= 1 && k <= SheetCount()) active_ = k;
}

namespace {

// The cell as a refusal names it: the column title for itinerary cells (NVB, XF/ZP), else
// the row's label, with the row (and column) number.
std::string CellName(const Sheet& s, int col, int row, bool byColumn, bool tax = false) {
  // With byColumn and a column title "DATE", row 3 is "DATE (row 3)". With a row label "FARE" in
  // column 4 it is "FARE (row 3, column 4)".
  const std::string title = Trim(s.Text(col, 0));
  std::string label = Trim(s.Text(1, row));
  // A tax slot beside the fare (FARE TAXES ...) is named as a tax.
  if (tax && label.find("TAX") == std::string::npos) label = "TAXES";
  if (byColumn && !title.empty()) return title + " (row " + std::to_string(row) + ")";
  if (!label.empty() && col != 1)
    return label + " (row " + std::to_string(row) + ", column " + std::to_string(col) + ")";
  return "Row " + std::to_string(row) + ", column " + std::to_string(col);
}

}  // namespace

bool Grid::AgentEdit(int col, int row, const std::string& text) {
  Sheet& s = sheet(active_);
  // Editing makes the active sheet the addressed one before any callback runs.
  addressed_ = active_;
  const Cell& cell = s.At(col, row);
  std::string t = cell.charCase == CharCase::Upper ? UCase(text) : text;
  const char separator = typedInput.decimalSeparator ? typedInput.decimalSeparator() : '.';
  std::string refusal, title;
  if (cell.type == CellType::Date) {
    // Without a today callback, dates are parsed relative to a fixed default date.
    const Date today = typedInput.today ? typedInput.today() : Date{2000, 1, 1};
    TypedResult r = ParseTypedDate(t, today);
    if (r.ok) {
      t = r.text;
    } else {
      title = "Invalid date";
      refusal = CellName(s, col, row, true) + ": \"" + Trim(t) + "\" is not a date.\r" + AcceptedDateForms();
    }
  } else if (cell.type == CellType::Number || (cell.amount && cell.type == CellType::Edit)) {
    // Number cells use the plain form; edit cells with an amount form use their own.
    const AmountForm form = cell.type == CellType::Number ? AmountForm::Plain : *cell.amount;
    TypedResult r = CheckTypedAmount(t, form, separator);
    if (r.ok) {
      t = r.text;
    } else {
      title = "Invalid amount";
      refusal = CellName(s, col, row, form == AmountForm::Charges, form == AmountForm::TaxItem) + ": \"" + Trim(t) +
                "\" is not accepted.\r" + AcceptedAmountForms(form);
    }
  }
  // A refused entry leaves the cell unchanged, calls refuse when it is set and returns false.
  if (!refusal.empty()) {
    if (typedInput.refuse) typedInput.refuse(refusal, title);
    return false;
  }
  // SetText also formats number cells, and onChange sees the stored text.
  s.SetText(col, row, t);
  if (onChange) onChange(col, row);
  return true;
}

void Grid::AgentClickCheck(int col, int row, int value) {
  addressed_ = active_;
  // The tick is stored before onButtonClicked runs, so the handler reads the new value.
  sheet(active_).SetValue(col, row, value);
  if (onButtonClicked) onButtonClicked(col, row);
}

void Grid::AgentPressButton(int col, int row) {
  addressed_ = active_;
  if (onButtonClicked) onButtonClicked(col, row);
}

void Grid::AgentShowSheet(int k) {
  int old = active_;
  SetActiveSheet(k);
  // onSheetChanged is called even when k is out of range, and then old and new are equal.
  if (onSheetChanged) onSheetChanged(old, active_);
}

std::string Grid::DetailText(int col, int row) const {
  const Sheet& s = sheet(active_);
  // Header cells and cells outside the sheet have no detail text.
  if (!s.InRange(col, row) || col < 1 || row < 1) return {};
  const Cell& c = s.At(col, row);
  CellInfo info;
  if (describe) info = describe(s, col, row);
  // Without a name from describe, the column title names the cell.
  if (info.name.empty()) info.name = Trim(s.Text(col, 0));
  const std::string head = info.name.empty() ? std::string() : info.name + ": ";
  auto shown = [](const std::string& t) { return t.empty() ? std::string("(empty)") : t; };
  switch (c.type) {
    case CellType::Button:
      return head + c.text + " (button)";
    case CellType::CheckBox: {
      auto ticked = [](int v) { return v == 1 ? std::string("ticked") : std::string("not ticked"); };
      const std::string caption = c.caption.empty() ? head : c.caption.str() + ": ";
      std::string out = caption + ticked(s.Value(col, row));
      // "was:" is added only when a loaded value exists and differs from the current one.
      if (info.loaded && ValInt(*info.loaded) != s.Value(col, row))
        out += "    was: " + ticked(static_cast<int>(ValInt(*info.loaded)));
      return out;
    }
    default: {
      std::string out = head + c.text;
      if (info.loaded && *info.loaded != c.text) out += "    was: " + shown(*info.loaded);
      return out;
    }
  }
}

int AddGridRow(Grid& grid) {
  Sheet& s = grid.S();
  // Adds one row at the end of the sheet grid.S() returns.
  s.SetMaxRows(s.MaxRows() + 1);
  int row = s.MaxRows();
  // The name is interned once, on first use, and shared by every row added.
  static const FontName courier("Courier New");
  for (int col = 1; col <= s.MaxCols(); ++col) {
    Cell& c = s.At(col, row);
    c.charCase = CharCase::Upper;
    c.fontName = courier;
    c.fontSize = 9;
  }
  return row;
}

}  // namespace kf
