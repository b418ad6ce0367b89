// The spreadsheet grid model: sheets of cells with text, type, colours, lock, notes, spans,
// hidden rows and columns, and the events a window reacts to. Rows count from 1 with row 0
// the column header row; columns count from 1.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/typed_input.h"

namespace kf {

using Rgb = uint32_t;
constexpr Rgb RGB(int r, int g, int b) {
  return (static_cast<Rgb>(r) << 16) | (static_cast<Rgb>(g) << 8) | static_cast<Rgb>(b);
}
inline constexpr Rgb kWhite = RGB(255, 255, 255);
inline constexpr Rgb kBlack = RGB(0, 0, 0);
inline constexpr Rgb kRed = RGB(255, 0, 0);
inline constexpr Rgb kShade = RGB(244, 244, 244);    // read-only shading
inline constexpr Rgb kLabel = RGB(192, 192, 192);    // label cells
inline constexpr Rgb kChanged = RGB(255, 255, 128);  // a changed cell

// One byte each, so that a cell stays small: the grids hold tens of thousands of them.
enum class CellType : uint8_t { Edit, Number, Date, Button, CheckBox };
enum class HAlign : uint8_t { Left, Center, Right };
enum class CharCase : uint8_t { Normal, Upper };

// A font name kept as a small number: a grid holds tens of thousands of cells and only a
// handful of fonts. Names are kept for the life of the program; the empty name is 0.
class FontName {
 public:
  FontName() = default;
  FontName(std::string_view name);  // NOLINT: assigned from texts like a string
  FontName(const char* name) : FontName(std::string_view(name)) {}
  FontName(const std::string& name) : FontName(std::string_view(name)) {}
  const std::string& str() const;
  operator const std::string&() const { return str(); }  // NOLINT: read like a string
  bool empty() const { return id_ == 0; }
  friend bool operator==(const FontName& a, const FontName& b) { return a.id_ == b.id_; }
  friend bool operator==(const FontName& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const FontName& a, const char* b) { return a.str() == b; }

 private:
  uint16_t id_ = 0;
};

// A text most cells never have (a check box's caption, a note): one pointer when empty.
class RareText {
 public:
  RareText() = default;
  RareText(const RareText& o) : text_(o.text_ ? std::make_unique<std::string>(*o.text_) : nullptr) {}
  RareText(RareText&&) noexcept = default;
  RareText& operator=(const RareText& o) {
    if (this != &o) text_ = o.text_ ? std::make_unique<std::string>(*o.text_) : nullptr;
    return *this;
  }
  RareText& operator=(RareText&&) noexcept = default;
  RareText& operator=(std::string t) {
    if (t.empty())
      text_.reset();
    else
      text_ = std::make_unique<std::string>(std::move(t));
    return *this;
  }
  const std::string& str() const;
  operator const std::string&() const { return str(); }  // NOLINT: read like a string
  bool empty() const { return !text_; }
  void clear() { text_.reset(); }
  friend bool operator==(const RareText& a, std::string_view b) { return std::string_view(a.str()) == b; }

 private:
  std::unique_ptr<std::string> text_;
};

// A cell is kept small (72 bytes): a modify-fare window at a hundred filed fares holds some
// 52,000 of them, and every byte of a new one is memory the system must hand over.
struct Cell {
  // Edit, number and date cells: their text. Check box: its value "0" or "1" ("" when never
  // set). Button: its caption.
  std::string text;
  RareText caption;  // a check box's caption
  RareText note;
  float fontSize = 0;
  Rgb back = kWhite;
  Rgb fore = kBlack;
  FontName fontName;
  int8_t decimals = 2;  // number cells
  CellType type = CellType::Edit;
  HAlign align = HAlign::Left;
  CharCase charCase = CharCase::Normal;
  bool locked = false;
  bool bold = false;
  // A cell the agent types an amount into: the form its typed text must have. Number cells
  // take a plain amount whatever this says.
  std::optional<AmountForm> amount;
};

struct Span {
  int col = 0, row = 0, cols = 1, rows = 1;
};

class Sheet {
 public:
  // A new sheet has its header row and row-header column (row 0, column 0) and nothing more.
  Sheet();
  std::string name;
  bool visible = true;
  // A line the views show above the sheet's cells (a warning about the whole sheet); "" for none.
  std::string notice;

  int MaxRows() const { return maxRows_; }
  int MaxCols() const { return maxCols_; }
  // Resizing keeps the cells that still fit; new cells are default cells.
  void SetMaxRows(int n);
  void SetMaxCols(int n);
  // Removes every row and cell setting (MaxRows 0), keeping the columns' settings.
  void ClearRows();
  // Removes everything: rows, columns, spans, name stays.
  void Reset(int cols);

  bool InRange(int col, int row) const { return row >= 0 && row <= maxRows_ && col >= 0 && col <= maxCols_; }
  // The cell; out of range a scratch cell whose changes are dropped, as the grid ignores them.
  Cell& At(int col, int row);
  const Cell& At(int col, int row) const;
  std::string Text(int col, int row) const { return At(col, row).text; }
  // Sets a cell's text; a number cell keeps its text in its own number format.
  void SetText(int col, int row, const std::string& text);
  // Check box value as a number (0 when empty or not a check box's "1").
  int Value(int col, int row) const;
  void SetValue(int col, int row, int v);
  void SetType(int col, int row, CellType t) { At(col, row).type = t; }
  void SetBack(int col, int row, Rgb c) { At(col, row).back = c; }
  void SetFore(int col, int row, Rgb c) { At(col, row).fore = c; }
  void SetLocked(int col, int row, bool l) { At(col, row).locked = l; }
  void SetNote(int col, int row, const std::string& n) { At(col, row).note = n; }
  // Applies f to every cell of the block (inclusive, clipped to the grid).
  void ForBlock(int col1, int row1, int col2, int row2, const std::function<void(Cell&)>& f);

  double RowHeight(int row) const;
  void SetRowHeight(int row, double h);
  bool RowHidden(int row) const;
  void SetRowHidden(int row, bool h);
  double ColWidth(int col) const;
  void SetColWidth(int col, double w);
  bool ColHidden(int col) const;
  void SetColHidden(int col, bool h);
  bool HeaderRowHidden() const { return headerHidden_; }
  void SetHeaderRowHidden(bool h) { headerHidden_ = h; }

  void AddSpan(int col, int row, int cols, int rows);
  const std::vector<Span>& Spans() const { return spans_; }

  // The first row from `from` down whose column text equals text, or 0.
  int FindRow(int col, const std::string& text, int from = 1) const;

 private:
  int maxRows_ = 0, maxCols_ = 0;
  std::vector<std::vector<Cell>> cells_;  // [row][col], rows 0..maxRows, cols 0..maxCols
  std::vector<double> rowHeight_;
  std::vector<bool> rowHidden_;
  std::vector<double> colWidth_;
  std::vector<bool> colHidden_;
  std::vector<Span> spans_;
  bool headerHidden_ = false;
  Cell scratch_;
};

// A grid with one or more sheets. The addressed sheet is the one cell operations act on;
// the active sheet is the one shown.
class Grid {
 public:
  Grid();
  int SheetCount() const { return static_cast<int>(sheets_.size()); }
  // Changing the count keeps the sheets that still fit; new sheets are empty.
  void SetSheetCount(int n);
  Sheet& sheet(int k);  // 1-based; throws RuntimeError 9 out of range
  const Sheet& sheet(int k) const;
  int AddressedSheet() const { return addressed_; }
  void SetAddressedSheet(int k);
  Sheet& S() { return sheet(addressed_); }
  const Sheet& S() const { return sheet(addressed_); }
  int ActiveSheet() const { return active_; }
  // Shows sheet k (the program's own switch; fires no event).
  void SetActiveSheet(int k);
  bool ShowTabs() const { return sheets_.size() > 1; }

  // The agent's actions: they change the grid and fire the window's events.
  // Typing into a cell (character case applied); fires onChange. A date or amount cell takes
  // only a text of its form (stored in its normal form); any other text is refused with a
  // message naming the cell and the cell keeps its value. False when refused.
  bool AgentEdit(int col, int row, const std::string& text);
  // Clicking a check box (sets its value) or a button cell; fires onButtonClicked.
  void AgentClickCheck(int col, int row, int value);
  void AgentPressButton(int col, int row);
  // Choosing another sheet tab; fires onSheetChanged(old, new).
  void AgentShowSheet(int k);

  std::function<void(int col, int row)> onChange;
  std::function<void(int col, int row)> onButtonClicked;
  // What the checks of typed dates and amounts need from the window: today, the system's
  // decimal separator, and the message box that refuses a text (text, title).
  struct TypedInput {
    std::function<Date()> today;
    std::function<char()> decimalSeparator;
    std::function<void(const std::string& text, const std::string& title)> refuse;
  };
  TypedInput typedInput;
  std::function<void(int oldSheet, int newSheet)> onSheetChanged;

  // What a window tells of a cell besides its text: its name for people and the value it was
  // loaded with, for a cell that keeps one. Unset, a cell is named by its column title.
  struct CellInfo {
    std::string name;
    std::optional<std::string> loaded;
  };
  std::function<CellInfo(const Sheet& s, int col, int row)> describe;
  // The columns that take first the width the agent adds by enlarging the window (long texts:
  // a fare calculation, names, charges); empty: every column grows alike.
  std::vector<int> growColumns;

  // The one line that tells the agent all about cell (col, row) of the shown sheet: its name,
  // its whole text (a check box: its caption and whether it is ticked), and for a changed cell
  // its value when loaded ("was: ...").
  std::string DetailText(int col, int row) const;

 private:
  std::vector<Sheet> sheets_;
  int addressed_ = 1, active_ = 1;
};

// Appends a row to the addressed sheet with upper-case editing and Courier New 9 in all its
// columns; returns the new row's number.
int AddGridRow(Grid& grid);

}  // namespace kf
