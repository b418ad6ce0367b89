// The Qt view of a grid: a table over the shown sheet, with a tab per visible sheet when the
// grid has more than one. The agent's edits, check-box clicks, button presses and tab
// changes go to the grid's Agent* methods through the runner, which fires the window's
// event and refreshes the window; the view itself holds no state of its own.
#pragma once
#include <QAbstractTableModel>
#include <QHeaderView>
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
// Backspace empty an editable cell. Tab moves to the next cell and leaves the grid after its
// last cell (Shift+Tab before its first); Ctrl+Tab keeps moving inside the grid.
class GridTable : public QTableView {
 public:
  explicit GridTable(QWidget* parent = nullptr) : QTableView(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

 private:
  // True when the current cell is the last shown cell (next) or the first (previous).
  bool AtEdge(bool next) const;
};

class GridView : public QWidget {
 public:
  GridView(Grid& grid, Runner run, QWidget* parent = nullptr);

  // Shows the grid as it now is, keeping the current cell and scroll position.
  void Refresh();

  QTableView* Table() const { return table_; }
  QTabBar* Tabs() const { return tabs_; }
  GridModel* Model() const { return model_; }
  // The view index of a sheet cell (column and row as the grid counts them).
  QModelIndex IndexOf(int col, int row) const;

 private:
  void ApplyLayout();
  void ApplyTabs();

  Grid& grid_;
  Runner run_;
  GridModel* model_;
  GridTable* table_;
  GridHeader* header_;
  QTabBar* tabs_;
  bool syncing_ = false;
  std::vector<std::pair<int, QString>> tabSheets_;  // sheet number and name of each tab
  std::vector<Span> spans_;
};

}  // namespace kf::view
