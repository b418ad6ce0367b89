// The Qt view of a grid: a table over the shown sheet, with a tab per visible sheet when the
// grid has more than one. The agent's edits, check-box clicks, button presses and tab
// changes go to the grid's Agent* methods through the runner, which fires the window's
// event and refreshes the window; the view itself holds no state of its own.
#pragma once
#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLabel>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "grid/grid.h"

class QTabBar;

namespace kf::view {

// Runs one of the agent's actions as a window event (Form::Fire), then refreshes the views.
using Runner = std::function<void(const std::function<void()>&)>;

// The shown (active) sheet as a table model: view row i is sheet row i + 1, view column j is
// sheet column j + 1; row 0 is the horizontal header.
class GridModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  GridModel(Grid& grid, Runner run, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  // Brings the row and column counts and every cell up to date with the grid.
  void Refresh();

  const Sheet& Shown() const;
  const Cell& CellAt(const QModelIndex& index) const;
  // The first and last header sections a header-row span covers (section itself when none).
  std::pair<int, int> HeaderSpan(int section) const;

  // The agent presses a button cell / clicks a check-box cell.
  void Press(const QModelIndex& index);
  void Toggle(const QModelIndex& index);
  // Called after a typed text was refused (its cell kept its value), with the cell.
  std::function<void(const QModelIndex&)> onRefused;

 private:
  void Run(const std::function<void()>& action);
  Grid& grid_;
  Runner run_;
  int rows_ = 0, cols_ = 0;
};

// Paints button cells as push buttons, marks the current cell, and turns clicks on check-box
// and button cells into the model's Toggle and Press; text cells edit in a line edit
// (upper case where the cell says so).
class GridDelegate : public QStyledItemDelegate {
 public:
  explicit GridDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  QPersistentModelIndex pressed_;
};

// The column header: the texts of row 0, spans across sections, wrapped text.
class GridHeader : public QHeaderView {
 public:
  explicit GridHeader(QWidget* parent = nullptr) : QHeaderView(Qt::Horizontal, parent) {}

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// The table: space and enter press a button cell, space clicks a check-box cell, Delete and
// Backspace empty an editable cell. Tab moves to the next cell the agent can change (an
// editable cell, a check box, a button) and leaves the grid after the last one (Shift+Tab
// before the first); arrow keys visit every cell; Ctrl+Tab moves inside the grid.
class GridTable : public QTableView {
 public:
  explicit GridTable(QWidget* parent = nullptr) : QTableView(parent) {}

  // Whether Tab stops at the cell: one the agent can change, shown, not inside a span.
  bool IsStop(const QModelIndex& index) const;
  // The next (or previous) stop after from, in reading order; invalid when there is none. An
  // invalid from starts before the first cell (after the last).
  QModelIndex NextStop(const QModelIndex& from, bool forward) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  // True when no stop follows the current cell (next) or comes before it (previous).
  bool AtEdge(bool next) const;
  // Whether the cell lies under a span that starts at another cell.
  bool Covered(int row, int col) const;

 public:
  std::vector<Span> spans;  // the shown sheet's cell spans (rows and columns from 1)

 private:
  bool wrap_ = false;  // Ctrl+Tab: the stops wrap round at the grid's ends
};

// The line under a grid that shows the current cell's whole text, cut with "..." only when
// even the window's width cannot hold it.
class DetailBar : public QLabel {
 public:
  explicit DetailBar(QWidget* parent = nullptr);
  void SetFullText(const QString& text);
  QString FullText() const { return full_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Elide();
  QString full_;
};

class GridView : public QWidget {
 public:
  GridView(Grid& grid, Runner run, QWidget* parent = nullptr);

  // Shows the grid as it now is, keeping the current cell and scroll position.
  void Refresh();

  QTableView* Table() const { return table_; }
  QTabBar* Tabs() const { return tabs_; }
  // The detail line under the grid and the notice line above it.
  DetailBar* Detail() const { return detail_; }
  QLabel* Notice() const { return notice_; }
  GridModel* Model() const { return model_; }
  // The view index of a sheet cell (column and row as the grid counts them).
  QModelIndex IndexOf(int col, int row) const;
  // Focuses the grid on its first cell the agent can change (on the grid itself when none).
  void FocusFirstStop();
  // The width the agent added to the window, which the grid's columns take beyond their own.
  void SetAddedWidth(int px);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ApplyLayout();
  void ApplyTabs();
  // The designed column widths, with the width the agent added to the window given out: the
  // grid's growing columns take three parts for every one the others take.
  void ApplyColumnWidths();
  void UpdateDetail();
  void UpdateNotice();

  Grid& grid_;
  Runner run_;
  GridModel* model_;
  GridTable* table_;
  GridHeader* header_;
  QTabBar* tabs_;
  DetailBar* detail_;
  QLabel* notice_;
  bool syncing_ = false;
  std::vector<std::pair<int, QString>> tabSheets_;  // sheet number and name of each tab
  std::vector<Span> spans_;
  bool fitting_ = false;
  int addedWidth_ = 0;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kf::view
