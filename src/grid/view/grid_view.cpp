/*
 * Shows the active sheet of a Grid in a Qt table and turns the agent's clicks and keys into the
 * Grid's Agent calls. GridModel maps Qt's 0-based cells onto the sheet's 1-based ones and sends
 * every edit, tick and button press through the Runner. GridDelegate paints button and check box
 * cells, tracks mouse presses and builds the editors; GridHeader paints spanned column titles;
 * GridTable handles the keys and the Tab order between stops. GridView puts together the table,
 * the notice line, the sheet tabs and the detail bar. The model's row and column counts change
 * only in its Refresh, so GridView::Refresh must run after the grid changes shape.
 */
#include "grid/view/grid_view.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>
#include <algorithm>

#include "common/view/view_support.h"

namespace kf::view {

namespace {

// Turns what is typed into upper case, as a cell with upper-case editing does.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // Rewrites the input in place and always answers Acceptable, so nothing typed is refused here;
  // only its case changes.
  State validate(QString& input, int&) const override {
    input = input.toUpper();
    return Acceptable;
  }
};

// Buttons and check boxes are left out, so they never get an editor and Delete never empties them.
bool IsTextCell(const Cell& c) {
  return c.type == CellType::Edit || c.type == CellType::Number || c.type == CellType::Date;
}

// Every alignment is also centred vertically; any value other than Center or Right falls to the
// left.
Qt::Alignment AlignmentOf(const Cell& c) {
  switch (c.align) {
    case HAlign::Center:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case HAlign::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// Used for a column whose sheet width is 0 or less, and as the header's default section size.
constexpr int kDefaultColumnPx = 64;

// A cell's font. The windows size their columns for a Windows fixed font, whose glyphs at
// 9 pt are 7 px wide; the fixed fonts here are wider at the same size, so a fixed font is
// drawn 3/4 pt smaller (11 px at 9 pt) and a date or a column title still fits its column.
QFont CellFont(const Cell& c) {
  double size = c.fontSize;
  // A fixed font with size 0 is drawn at 9 - 0.75 = 8.25 pt, and at size 10 it is drawn at 9.25
  // pt; other fonts keep their size, 0 included, as given to FontFor.
  if (IsFixedFontName(c.fontName)) size = (size > 0 ? size : 9) - 0.75;
  return FontFor(c.fontName, size, c.bold);
}

// Cells keep one pixel between their text and the grid line, as a spreadsheet does.
class GridStyle : public QProxyStyle {
 public:
  // Only the horizontal focus-frame margin is zeroed; every other metric is the base style's.
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_FocusFrameHMargin) return 0;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

}  // namespace

// ---- GridModel ----

GridModel::GridModel(Grid& grid, Runner run, QObject* parent)
    : QAbstractTableModel(parent), grid_(grid), run_(std::move(run)) {
  // Cached here and changed only by Refresh, so rowCount and columnCount report what Qt was last
  // told even if the sheet has since grown or shrunk.
  rows_ = Shown().MaxRows();
  cols_ = Shown().MaxCols();
}

// The model follows the active sheet, not the addressed one, so a change to another addressed
// sheet does not show here.
const Sheet& GridModel::Shown() const { return grid_.sheet(grid_.ActiveSheet()); }

const Cell& GridModel::CellAt(const QModelIndex& index) const {
  // Model (row r, column c) is sheet cell (c+1, r+1). The sheet's row 0 and column 0 are the
  // headers, which headerData serves instead.
  return Shown().At(index.column() + 1, index.row() + 1);
}

// A flat table: no index has child rows or columns.
int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : cols_; }

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // The grid may change under a host call that lets the window repaint; At() answers an
  // empty cell outside the sheet, so a stale row count never reads past it.
  const Cell& c = CellAt(index);
  switch (role) {
    case Qt::DisplayRole:
      // A check box shows its caption, because its text holds its "0"/"1" value; EditRole always
      // gives the raw text.
      return ToQt(c.type == CellType::CheckBox ? c.caption : c.text);
    case Qt::EditRole:
      return ToQt(c.text);
    case Qt::CheckStateRole:
      if (c.type != CellType::CheckBox) return {};
      // Value, not text, decides the tick, so a check box never set ("") shows unchecked.
      return Shown().Value(index.column() + 1, index.row() + 1) ? Qt::Checked : Qt::Unchecked;
    case Qt::BackgroundRole:
      return ToQColor(c.back);
    case Qt::ForegroundRole:
      return ToQColor(c.fore);
    case Qt::FontRole:
      return CellFont(c);
    case Qt::TextAlignmentRole:
      // Returned as an int, the form Qt reads the alignment role in.
      return static_cast<int>(AlignmentOf(c));
    case Qt::ToolTipRole:
      // A check box's caption (a passenger name) is often wider than its column.
      if (!c.note.empty()) return ToQtLines(c.note);
      if (c.type == CellType::CheckBox && !c.caption.empty()) return ToQt(c.caption);
      // A longer text (a fare calculation) may not fit its cell: the whole of it.
      if (IsTextCell(c) && c.text.size() > 8) return ToQt(c.text);
      return {};
    default:
      return {};
  }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation == Qt::Horizontal) {
    // Column titles come from row 0 of the sheet, section s being column s+1.
    const Cell& c = Shown().At(section + 1, 0);
    if (role == Qt::DisplayRole) return ToQt(c.text);
    // A font only for a bold or named title cell; otherwise the header keeps its own font.
    if (role == Qt::FontRole && (c.bold || !c.fontName.empty())) return CellFont(c);
    if (role == Qt::ToolTipRole && !c.note.empty()) return ToQtLines(c.note);
    return {};
  }
  if (role == Qt::DisplayRole) {
    const std::string& t = Shown().At(0, section + 1).text;
    // Row headers show column 0's text, or the row number when it is empty: section 4 shows "5".
    return t.empty() ? QString::number(section + 1) : ToQt(t);
  }
  return {};
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  const Cell& c = CellAt(index);
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // A locked cell stays enabled and selectable, so it can be current and appear in the detail bar,
  // but it is never editable or checkable.
  if (c.locked) return f;
  if (IsTextCell(c)) f |= Qt::ItemIsEditable;
  if (c.type == CellType::CheckBox) f |= Qt::ItemIsUserCheckable;
  return f;
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Flags are checked again, so a locked cell or a button is refused even when setData is called
  // directly, as keyPressEvent does.
  if (!index.isValid() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) return false;
  int col = index.column() + 1, row = index.row() + 1;
  const Cell& c = CellAt(index);
  if (role == Qt::EditRole && IsTextCell(c)) {
    std::string text = FromQt(value.toString());
    if (text == c.text) return true;  // nothing was changed: no change event
    bool taken = true;
    // taken starts true and the lambda sets it by reference; if the action has not run by the time
    // Run returns, the edit counts as taken.
    Run([this, col, row, text, &taken] { taken = grid_.AgentEdit(col, row, text); });
    // Returns true whether the text was taken or refused; onRefused lets the view put the agent
    // back on the cell.
    if (!taken && onRefused) onRefused(index);
    return true;
  }
  if (role == Qt::CheckStateRole && c.type == CellType::CheckBox) {
    // Any state other than Checked, partly checked included, becomes 0.
    int v = value.toInt() == Qt::Checked ? 1 : 0;
    Run([this, col, row, v] { grid_.AgentClickCheck(col, row, v); });
    return true;
  }
  return false;
}

void GridModel::Press(const QModelIndex& index) {
  // Only button cells are pressed; any other cell is ignored.
  if (!index.isValid() || CellAt(index).type != CellType::Button) return;
  int col = index.column() + 1, row = index.row() + 1;
  Run([this, col, row] { grid_.AgentPressButton(col, row); });
}

void GridModel::Toggle(const QModelIndex& index) {
  if (!index.isValid() || !(flags(index) & Qt::ItemIsUserCheckable)) return;
  int col = index.column() + 1, row = index.row() + 1;
  // Unlike setData, the new value comes from the sheet: a value of 1 sends 0, and anything else
  // sends 1.
  int v = Shown().Value(col, row) ? 0 : 1;
  Run([this, col, row, v] { grid_.AgentClickCheck(col, row, v); });
}

// With no runner the action runs at once; otherwise the runner decides how and when the grid's
// events run.
void GridModel::Run(const std::function<void()>& action) {
  if (run_)
    run_(action);
  else
    action();
}

void GridModel::Refresh() {
  const Sheet& s = Shown();
  // Only the difference is inserted or removed: rows_ 10 and rows 7 removes model rows 7 to 9.
  // Columns are matched before rows.
  int rows = s.MaxRows(), cols = s.MaxCols();
  // Rows and columns are inserted and removed rather than the model reset, so that the
  // current cell, open editors and the scroll position survive a refresh.
  if (cols < cols_) {
    beginRemoveColumns({}, cols, cols_ - 1);
    cols_ = cols;
    endRemoveColumns();
  } else if (cols > cols_) {
    beginInsertColumns({}, cols_, cols - 1);
    cols_ = cols;
    endInsertColumns();
  }
  if (rows < rows_) {
    beginRemoveRows({}, rows, rows_ - 1);
    rows_ = rows;
    endRemoveRows();
  } else if (rows > rows_) {
    beginInsertRows({}, rows_, rows - 1);
    rows_ = rows;
    endInsertRows();
  }
  // Once the shape matches, every cell and both headers are announced as changed, since any text,
  // colour or title may differ even when the counts did not.
  if (rows_ > 0 && cols_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, cols_ - 1));
  if (cols_ > 0) emit headerDataChanged(Qt::Horizontal, 0, cols_ - 1);
  if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
}

// The first row-0 span of more than one column that covers this column gives its first and last
// section, the last clipped to cols_: a span at column 3 of 4 columns with cols_ 5 gives sections
// 2 to 4. Any other column gives its section alone.
std::pair<int, int> GridModel::HeaderSpan(int section) const {
  int col = section + 1;
  for (const Span& sp : Shown().Spans()) {
    if (sp.row != 0 || sp.cols <= 1) continue;
    if (col >= sp.col && col < sp.col + sp.cols) {
      int last = std::min(sp.col + sp.cols - 1, cols_);
      return {sp.col - 1, last - 1};
    }
  }
  return {section, section};
}

// ---- GridDelegate ----

void GridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  // With another model, model is null and every cell is painted as a plain item.
  auto* model = qobject_cast<const GridModel*>(index.model());
  bool current = option.state & QStyle::State_HasFocus;
  QStyleOptionViewItem opt(option);
  // Focus is taken off the copy so the style draws no focus rectangle; the delegate draws its own
  // frame at the end.
  opt.state &= ~QStyle::State_HasFocus;
  if (model && model->CellAt(index).type == CellType::Button) {
    const Cell& c = model->CellAt(index);
    painter->fillRect(option.rect, ToQColor(c.back));
    QStyleOptionButton b;
    b.rect = option.rect.adjusted(1, 1, -1, -1);
    b.text = ToQt(c.text);
    b.state = QStyle::State_Enabled;
    // Sunken only while the mouse is held down on this same button cell, which editorEvent records
    // in pressed_.
    if (pressed_.isValid() && pressed_ == index)
      b.state |= QStyle::State_Sunken;
    else
      b.state |= QStyle::State_Raised;
    // The button is drawn disabled when the view's cell is.
    if (!(option.state & QStyle::State_Enabled)) b.state &= ~QStyle::State_Enabled;
    // The metrics match the font set on the painter, so the style lays out the caption with the
    // font it is drawn in.
    b.fontMetrics = QFontMetrics(CellFont(c));
    painter->save();
    painter->setFont(CellFont(c));
    const QWidget* w = option.widget;
    // Without a widget the application's style draws the button.
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_PushButton, &b, painter, w);
    painter->restore();
  } else {
    // The text keeps clear of the grid line and of the current-cell frame; a check box's
    // caption (a passenger name) too long for its cell keeps its start and its end.
    painter->fillRect(option.rect, index.data(Qt::BackgroundRole).value<QColor>());
    if (model && model->CellAt(index).type == CellType::CheckBox) {
      // A check box loses one pixel on each side.
      opt.rect.adjust(1, 0, -1, 0);
    } else if (model) {
      // One pixel more on the side the text is aligned to (the item's own margin is one):
      // the text starts beyond the frame's two pixels.
      switch (model->CellAt(index).align) {
        case HAlign::Left:
          opt.rect.adjust(1, 0, 0, 0);
          break;
        case HAlign::Right:
          opt.rect.adjust(0, 0, -1, 0);
          break;
        case HAlign::Center:
          break;
      }
    }
    // The base painting gets the narrowed rect and no focus state.
    QStyledItemDelegate::paint(painter, opt, index);
  }
  if (current) {
    painter->save();
    // A two-pixel frame on the cell's outermost pixels, clear of its text.
    painter->setPen(QPen(QColor(0, 0, 0), 1));
    painter->setBrush(Qt::NoBrush);
    // drawRect with a 1-pixel pen covers width+1 pixels, hence -1 for the outer rectangle; the
    // inner one lies one pixel further in.
    painter->drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
    painter->restore();
  }
}

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  // The base fills text, font and rect first; only check boxes are changed after it.
  QStyledItemDelegate::initStyleOption(option, index);
  auto* model = qobject_cast<const GridModel*>(index.model());
  if (!model || model->CellAt(index).type != CellType::CheckBox) return;
  // A passenger name wider than its tick box's cell shows its first names and title, which
  // tell passengers of one family apart (the whole name is the tool tip).
  const QString full = option->text;
  const int slash = static_cast<int>(full.indexOf(QChar('/')));
  const int room = option->rect.width() - 22;  // the box and its margins
  // Only when the name has a slash after its first character and is wider than the room: "AB/CD"
  // too wide shows "CD".
  if (slash > 0 && option->fontMetrics.horizontalAdvance(full) > room) option->text = full.mid(slash + 1);
  // Whatever is shown is still cut at its right end if it does not fit.
  option->textElideMode = Qt::ElideRight;
}

QWidget* GridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const {
  auto* model = qobject_cast<const GridModel*>(index.model());
  // Every editor is a frameless line edit; the view opens editors only on cells flagged editable,
  // which are text cells.
  auto* edit = new QLineEdit(parent);
  edit->setFrame(false);
  if (model) {
    const Cell& c = model->CellAt(index);
    edit->setFont(CellFont(c));
    edit->setAlignment(AlignmentOf(c));
    // The validator is parented to the editor, so it is deleted with it.
    if (c.charCase == CharCase::Upper) edit->setValidator(new UpperCaseValidator(edit));
  }
  return edit;
}

bool GridDelegate::editorEvent(QEvent* event, QAbstractItemModel* m, const QStyleOptionViewItem& option,
                               const QModelIndex& index) {
  auto* model = qobject_cast<GridModel*>(m);
  // For other models, and below for text cells, Qt's usual handling applies, edit triggers
  // included.
  if (!model) return QStyledItemDelegate::editorEvent(event, m, option, index);
  CellType type = model->CellAt(index).type;
  if (type != CellType::Button && type != CellType::CheckBox)
    return QStyledItemDelegate::editorEvent(event, m, option, index);
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      auto* me = static_cast<QMouseEvent*>(event);
      // Other mouse buttons are not consumed.
      if (me->button() != Qt::LeftButton) return false;
      // A double click counts as a second click, as on a real check box or button.
      if (event->type() == QEvent::MouseButtonDblClick) pressed_ = QPersistentModelIndex();
      // The press is only recorded; the action waits for the release.
      pressed_ = index;
      return true;
    }
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(event);
      // Acts only when the left button is released over the same cell it was pressed on and inside
      // its rect, so dragging off the cell cancels the click.
      bool hit = me->button() == Qt::LeftButton && pressed_.isValid() && pressed_ == index &&
                 option.rect.contains(me->position().toPoint());
      // Cleared before acting, so the button repaints raised whatever the action does.
      pressed_ = QPersistentModelIndex();
      if (!hit) return false;
      if (type == CellType::Button)
        model->Press(index);
      else
        model->Toggle(index);
      return true;
    }
    case QEvent::KeyPress:
      return false;  // GridTable handles the keys
    default:
      return false;
  }
}

// ---- GridHeader ----

void GridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  auto* gm = qobject_cast<const GridModel*>(model());
  QRect r = rect;
  int first = logicalIndex;
  if (gm) {
    // A span's title and font come from its first section, whichever of its sections is painted.
    auto [a, b] = gm->HeaderSpan(logicalIndex);
    first = a;
    if (a != b) {
      // A spanned title: paint the whole span from whichever of its sections is painted.
      int left = INT_MAX, right = INT_MIN;
      // Hidden sections are skipped; if none is visible, r stays this section's own rect.
      for (int s = a; s <= b; ++s) {
        if (isSectionHidden(s)) continue;
        int x = sectionViewportPosition(s);
        left = std::min(left, x);
        right = std::max(right, x + sectionSize(s));
      }
      if (left < right) r = QRect(left, rect.top(), right - left, rect.height());
    }
  }
  painter->save();
  QStyleOptionHeader opt;
  initStyleOption(&opt);
  opt.rect = r;
  opt.section = first;
  // Cleared so the style draws only the section's face; the text is drawn below with its own font
  // and word wrap.
  opt.text.clear();
  // Every section is drawn as a middle one, never as a first or last.
  opt.position = QStyleOptionHeader::Middle;
  style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);
  QVariant f = model() ? model()->headerData(first, Qt::Horizontal, Qt::FontRole) : QVariant();
  if (f.canConvert<QFont>()) painter->setFont(f.value<QFont>());
  painter->setPen(palette().color(QPalette::ButtonText));
  QString text = model() ? model()->headerData(first, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
  // Inset by 2 px across and 1 px down; word wrap lets a long title take two lines in a taller
  // header.
  painter->drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, text);
  painter->restore();
}

// ---- GridTable ----

void GridTable::keyPressEvent(QKeyEvent* event) {
  auto* gm = qobject_cast<GridModel*>(model());
  QModelIndex cur = currentIndex();
  // Keys are taken here only outside an editor and without Ctrl, Alt or Meta; Shift is allowed.
  if (gm && cur.isValid() && state() != EditingState &&
      !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
    CellType type = gm->CellAt(cur).type;
    int key = event->key();
    // Space, Return and Enter press a button.
    if (type == CellType::Button && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
      event->accept();
      gm->Press(cur);
      return;
    }
    // Only Space ticks a check box.
    if (type == CellType::CheckBox && key == Qt::Key_Space) {
      event->accept();
      gm->Toggle(cur);
      return;
    }
    // Delete and Backspace empty an editable cell; a locked cell never changes.
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && IsTextCell(gm->CellAt(cur))) {
      event->accept();
      // The empty text goes through setData and AgentEdit like typed text; an already empty cell
      // fires nothing, as setData returns early on equal text. On a locked cell the key is still
      // consumed.
      if (gm->flags(cur) & Qt::ItemIsEditable) gm->setData(cur, QString(), Qt::EditRole);
      return;
    }
  }
  // Ctrl+Tab moves between the stops inside the grid, wrapping at its ends.
  if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier)) {
    // Without Ctrl the table treats the key as a plain Tab, and wrap_ lets moveCursor wrap round
    // for this one key press.
    QKeyEvent inside(QEvent::KeyPress, event->key(), event->modifiers() & ~Qt::ControlModifier);
    wrap_ = true;
    QTableView::keyPressEvent(&inside);
    wrap_ = false;
    // The original event is accepted only if the table accepted the plain one.
    event->setAccepted(inside.isAccepted());
    return;
  }
  QTableView::keyPressEvent(event);
}

// row and col are 0-based view positions, spans 1-based. The span's top-left cell is not covered:
// for a span at column 2, row 3, of 2 columns, view cell (2, 2) is covered and (2, 1) is not.
bool GridTable::Covered(int row, int col) const {
  for (const Span& sp : spans) {
    const int top = sp.row - 1, left = sp.col - 1;
    if (row >= top && row < top + sp.rows && col >= left && col < left + sp.cols && (row != top || col != left))
      return true;
  }
  return false;
}

// A stop is a visible, uncovered cell that is editable, checkable or a button. A locked text cell
// loses its flags and is no stop; a locked button still is one.
bool GridTable::IsStop(const QModelIndex& index) const {
  if (!index.isValid() || isRowHidden(index.row()) || isColumnHidden(index.column()) ||
      Covered(index.row(), index.column()))
    return false;
  if (index.flags() & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) return true;
  auto* gm = qobject_cast<const GridModel*>(model());
  return gm && gm->CellAt(index).type == CellType::Button;
}

QModelIndex GridTable::NextStop(const QModelIndex& from, bool forward) const {
  const QAbstractItemModel* m = model();
  if (!m) return {};
  // Cells are numbered row by row: with 4 columns, row 1 column 2 is number 6.
  const int cols = m->columnCount(), count = m->rowCount() * cols;
  if (count == 0) return {};
  // With no start, -1 forward or count backward, so the first step lands on the first or the last
  // cell.
  int i = from.isValid() ? from.row() * cols + from.column() : (forward ? -1 : count);
  for (i += forward ? 1 : -1; i >= 0 && i < count; i += forward ? 1 : -1) {
    const QModelIndex index = m->index(i / cols, i % cols);
    if (IsStop(index)) return index;
  }
  // No stop lies beyond from in that direction.
  return {};
}

QModelIndex GridTable::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
  // Only Tab and Shift+Tab are replaced; arrows and other moves keep the table's own behaviour.
  if (action != MoveNext && action != MovePrevious) return QTableView::moveCursor(action, modifiers);
  const bool forward = action == MoveNext;
  QModelIndex next = NextStop(currentIndex(), forward);
  // Wrapping to the other end happens only under Ctrl+Tab.
  if (!next.isValid() && wrap_) next = NextStop(QModelIndex(), forward);
  // With no stop to go to, the current cell stays.
  return next.isValid() ? next : currentIndex();
}

void GridTable::focusInEvent(QFocusEvent* event) {
  // Tabbed into, the grid starts at its first stop (Shift+Tab: its last).
  const bool tab = event->reason() == Qt::TabFocusReason, backtab = event->reason() == Qt::BacktabFocusReason;
  // Only when the current cell is not a stop; otherwise the cell left earlier is kept.
  if ((tab || backtab) && !IsStop(currentIndex())) {
    const QModelIndex first = NextStop(QModelIndex(), tab);
    if (first.isValid()) setCurrentIndex(first);
  }
  QTableView::focusInEvent(event);
}

bool GridTable::AtEdge(bool next) const {
  // With no model the grid counts as at its edge, so Tab leaves it.
  if (!model()) return true;
  return !NextStop(currentIndex(), next).isValid();
}

bool GridTable::focusNextPrevChild(bool next) {
  // Tab and Shift+Tab arrive here: inside the grid they move the current cell; at its ends
  // (or on an empty grid) they leave it for the next or previous control of the window.
  if (!currentIndex().isValid() && NextStop(QModelIndex(), next).isValid()) return QTableView::focusNextPrevChild(next);
  // QWidget's version passes over QTableView's, so focus goes to the next or previous control.
  if (AtEdge(next)) return QWidget::focusNextPrevChild(next);
  return QTableView::focusNextPrevChild(next);
}

void GridTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
  // Tab in an open editor on the last cell (Shift+Tab on the first) commits the edit and
  // leaves the grid instead of wrapping round to its other end.
  const bool forward = hint == QAbstractItemDelegate::EditNextItem;
  if ((forward || hint == QAbstractItemDelegate::EditPreviousItem) && AtEdge(forward)) {
    // Closing with NoHint keeps the table from moving the current cell before focus moves on.
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    QWidget::focusNextPrevChild(forward);
    return;
  }
  QTableView::closeEditor(editor, hint);
}

// ---- DetailBar ----

DetailBar::DetailBar(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("detail"));
  // Plain text, so any text is shown as it stands, never read as markup.
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
  setFrameStyle(QFrame::Panel | QFrame::Sunken);
  setContentsMargins(3, 0, 3, 0);
  setFont(FontFor("Courier New", 9, false));
  setMinimumWidth(1);
  // The ignored width keeps a long text from widening the window; the height is one line plus 4
  // px.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  setFixedHeight(QFontMetrics(font()).height() + 4);
}

void DetailBar::SetFullText(const QString& text) {
  // The same text again does no work.
  if (text == full_) return;
  full_ = text;
  Elide();
}

void DetailBar::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Elide();
}

void DetailBar::Elide() {
  // Elided to the contents width less 4 px, never below 0. The tool tip holds the full text only
  // when it was cut.
  const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, std::max(0, contentsRect().width() - 4));
  if (text() != shown) setText(shown);
  setToolTip(shown == full_ ? QString() : full_);
}

// ---- GridView ----

GridView::GridView(Grid& grid, Runner run, QWidget* parent) : QWidget(parent), grid_(grid), run_(std::move(run)) {
  // The model and the view share the grid and the runner.
  model_ = new GridModel(grid_, run_, this);
  table_ = new GridTable(this);
  header_ = new GridHeader(table_);
  table_->setHorizontalHeader(header_);
  table_->setModel(model_);
  table_->setItemDelegate(new GridDelegate(table_));
  // No selection: only the current cell, framed by the delegate, is marked.
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  // With AnyKeyPressed a typed key opens a text cell's editor; Delete and Backspace are taken
  // first by GridTable.
  table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
  table_->setWordWrap(false);
  // Texts too long for their cell are clipped, not given an ellipsis.
  table_->setTextElideMode(Qt::ElideNone);
  table_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  table_->setGridStyle(Qt::SolidLine);
  table_->setFont(FontFor("MS Sans Serif", 0, false));
  auto* style = new GridStyle;
  // Parented to the table so the style is deleted with it; setStyle does not take ownership.
  style->setParent(table_);
  table_->setStyle(style);
  header_->setSectionResizeMode(QHeaderView::Interactive);
  header_->setDefaultSectionSize(kDefaultColumnPx);
  // A minimum of 0 lets very narrow sheet widths apply as given.
  header_->setMinimumSectionSize(0);
  header_->setHighlightSections(false);
  header_->setFont(FontFor("MS Sans Serif", 0, false));
  QHeaderView* vh = table_->verticalHeader();
  vh->setSectionResizeMode(QHeaderView::Interactive);
  vh->setMinimumSectionSize(0);
  // Rows default to the cell font's height plus 4 px, at least 18 px.
  vh->setDefaultSectionSize(std::max(QFontMetrics(FontFor("Courier New", 9, false)).height() + 4, 18));
  vh->setDefaultAlignment(Qt::AlignCenter);
  vh->setHighlightSections(false);
  vh->setFont(FontFor("MS Sans Serif", 0, false));

  // A refused text leaves the agent on its cell, to type it again.
  model_->onRefused = [this](const QModelIndex& index) {
    const int row = index.row(), col = index.column();
    // Deferred to a zero-delay timer, so it runs after Qt has finished closing the editor and
    // moving the current cell. Row and column are looked up again, and nothing is done if the cell
    // is gone or the table is hidden or disabled.
    QTimer::singleShot(0, table_, [this, row, col] {
      const QModelIndex i = model_->index(row, col);
      if (!i.isValid() || !table_->isVisible() || !table_->isEnabled()) return;
      table_->setCurrentIndex(i);
      table_->scrollTo(i);
      table_->setFocus(Qt::OtherFocusReason);
    });
  };
  // Viewport resizes, such as a scroll bar appearing, refit the column widths.
  table_->viewport()->installEventFilter(this);

  notice_ = new QLabel(this);
  notice_->setObjectName(QStringLiteral("notice"));
  notice_->setTextFormat(Qt::PlainText);
  notice_->setWordWrap(true);
  notice_->setContentsMargins(4, 2, 4, 2);
  notice_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
  notice_->setVisible(false);

  detail_ = new DetailBar(this);
  // The detail bar follows the current cell.
  QObject::connect(table_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateDetail(); });

  tabs_ = new QTabBar(this);
  tabs_->setShape(QTabBar::RoundedSouth);
  tabs_->setExpanding(false);
  tabs_->setDrawBase(false);
  tabs_->setUsesScrollButtons(true);
  tabs_->setFont(FontFor("MS Sans Serif", 0, false));
  QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int i) {
    // syncing_ is set during Refresh, so rebuilding the tabs or selecting one fires no
    // AgentShowSheet; i is negative when no tab remains.
    if (syncing_ || i < 0) return;
    // Tab data is the 1-based sheet number, which differs from the tab index when some sheets are
    // hidden.
    int k = tabs_->tabData(i).toInt();
    if (k == grid_.ActiveSheet()) return;
    // An edit still open in a cell belongs to the sheet it was started on: taking the focus
    // back from the editor hands its text over before the sheet changes.
    if (QWidget* f = QApplication::focusWidget(); f && f != table_ && table_->isAncestorOf(f)) table_->setFocus();
    // The tab bar has already moved; the shown sheet changes only through the grid, whose action
    // runs through the runner like the cell actions.
    run_([this, k] { grid_.AgentShowSheet(k); });
  });

  // The window's keyboard order reaches the grid through its table.
  setFocusProxy(table_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(notice_, 0);
  layout->addWidget(table_, 1);
  layout->addWidget(tabs_, 0);
  layout->addWidget(detail_, 0);
  // The first Refresh brings in the current sheet's layout, tabs and notice.
  Refresh();
}

// Takes the sheet's 1-based column and row.
QModelIndex GridView::IndexOf(int col, int row) const { return model_->index(row - 1, col - 1); }

void GridView::FocusFirstStop() {
  // If there is no stop, the table still gets the focus.
  const QModelIndex first = table_->NextStop(QModelIndex(), true);
  if (first.isValid()) {
    table_->setCurrentIndex(first);
    table_->scrollTo(first);
  }
  table_->setFocus(Qt::OtherFocusReason);
}

void GridView::Refresh() {
  syncing_ = true;
  // The model goes first, so its counts are right before ApplyLayout reads rowCount and
  // columnCount.
  model_->Refresh();
  ApplyLayout();
  ApplyTabs();
  UpdateNotice();
  UpdateDetail();
  syncing_ = false;
}

void GridView::UpdateDetail() {
  const QModelIndex cur = table_->currentIndex();
  // The detail line comes from the grid for the shown sheet; with no current cell it is empty.
  detail_->SetFullText(cur.isValid() ? ToQt(grid_.DetailText(cur.column() + 1, cur.row() + 1)) : QString());
}

void GridView::UpdateNotice() {
  const std::string& text = model_->Shown().notice;
  if (notice_->text() != ToQt(text)) notice_->setText(ToQt(text));
  // Changed only when the label's own visibility differs from whether there is a notice, whether
  // or not the view is shown.
  if (notice_->isVisibleTo(this) == text.empty()) notice_->setVisible(!text.empty());
}

void GridView::SetAddedWidth(int px) {
  // Compared before clamping, so a negative width is stored as 0.
  if (px == addedWidth_) return;
  addedWidth_ = std::max(0, px);
  ApplyColumnWidths();
}

void GridView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  ApplyColumnWidths();
}

bool GridView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table_->viewport() && event->type() == QEvent::Resize) ApplyColumnWidths();
  return QWidget::eventFilter(watched, event);
}

void GridView::ApplyColumnWidths() {
  // setColumnWidth can resize the viewport and come back here through eventFilter; fitting_ stops
  // the nested call.
  if (fitting_) return;
  fitting_ = true;
  const Sheet& s = model_->Shown();
  const int cols = model_->columnCount();
  std::vector<int> width(static_cast<size_t>(cols), 0);
  long long designed = 0, weights = 0;
  std::vector<long long> weight(static_cast<size_t>(cols), 0);
  for (int c = 0; c < cols; ++c) {
    // Hidden columns keep width and weight 0, so they take no share of the added width.
    if (s.ColHidden(c + 1)) continue;
    const double w = s.ColWidth(c + 1);
    width[static_cast<size_t>(c)] = w > 0 ? ColUnitsToPx(w) : kDefaultColumnPx;
    const bool grows = std::find(grid_.growColumns.begin(), grid_.growColumns.end(), c + 1) != grid_.growColumns.end();
    // A grow column weighs three times its width. Widths 100 and 50 with the first growing give
    // weights 300 and 50; 71 px of room gives 60 and 10, and the 1 px left over goes to the last
    // visible column.
    weight[static_cast<size_t>(c)] = width[static_cast<size_t>(c)] * (grows ? 3 : 1);
    designed += width[static_cast<size_t>(c)];
    weights += weight[static_cast<size_t>(c)];
  }
  // The width the agent added, never more than the viewport has beyond the designed widths.
  const long long room = std::min<long long>(addedWidth_, table_->viewport()->width() - designed - 1);
  if (room > 0 && weights > 0) {
    long long given = 0;
    int last = -1;
    for (int c = 0; c < cols; ++c) {
      if (weight[static_cast<size_t>(c)] == 0) continue;
      const long long share = room * weight[static_cast<size_t>(c)] / weights;
      width[static_cast<size_t>(c)] += static_cast<int>(share);
      given += share;
      last = c;
    }
    if (last >= 0) width[static_cast<size_t>(last)] += static_cast<int>(room - given);
  }
  // Only visible columns whose width differs are set.
  for (int c = 0; c < cols; ++c)
    if (!s.ColHidden(c + 1) && header_->sectionSize(c) != width[static_cast<size_t>(c)])
      table_->setColumnWidth(c, width[static_cast<size_t>(c)]);
  fitting_ = false;
}

void GridView::ApplyLayout() {
  const Sheet& s = model_->Shown();
  int rows = model_->rowCount(), cols = model_->columnCount();

  // Hiding the header row hides both the column titles and the row numbers.
  bool header = !s.HeaderRowHidden();
  header_->setVisible(header);
  table_->verticalHeader()->setVisible(header);
  double h0 = s.RowHeight(0);
  // A row-0 height fixes the header's height; otherwise resetting the minimum and maximum undoes
  // an earlier fixed height.
  if (h0 > 0) {
    header_->setFixedHeight(RowUnitsToPx(h0));
  } else {
    header_->setMinimumHeight(0);
    header_->setMaximumHeight(QWIDGETSIZE_MAX);
  }

  // The table's hidden columns follow the sheet before the widths are fitted.
  for (int c = 0; c < cols; ++c) table_->setColumnHidden(c, s.ColHidden(c + 1));
  ApplyColumnWidths();
  int defaultRow = table_->verticalHeader()->defaultSectionSize();
  for (int r = 0; r < rows; ++r) {
    bool hidden = s.RowHidden(r + 1);
    table_->setRowHidden(r, hidden);
    double h = s.RowHeight(r + 1);
    int px = h > 0 ? RowUnitsToPx(h) : defaultRow;
    // Hidden rows keep their old height; only changed heights are set.
    if (!hidden && table_->rowHeight(r) != px) table_->setRowHeight(r, px);
  }

  std::vector<Span> spans;
  for (const Span& sp : s.Spans())
    if (sp.row >= 1 && sp.col >= 1 && (sp.cols > 1 || sp.rows > 1) && sp.row <= rows && sp.col <= cols)
      spans.push_back(sp);
  // Compared with the spans applied last time, so unchanged spans are not cleared and set again on
  // every refresh.
  bool same = spans.size() == spans_.size();
  for (size_t i = 0; same && i < spans.size(); ++i)
    same = spans[i].col == spans_[i].col && spans[i].row == spans_[i].row && spans[i].cols == spans_[i].cols &&
           spans[i].rows == spans_[i].rows;
  if (!same) {
    table_->clearSpans();
    for (const Span& sp : spans)
      table_->setSpan(sp.row - 1, sp.col - 1, std::min(sp.rows, rows - sp.row + 1),
                      std::min(sp.cols, cols - sp.col + 1));
    spans_ = spans;
    // GridTable keeps its own copy for Covered, which decides the Tab stops.
    table_->spans = spans;
  }
  // The header is repainted, since a spanned title is drawn across several sections.
  header_->viewport()->update();
}

void GridView::ApplyTabs() {
  // Only visible sheets get a tab, paired with their 1-based number.
  std::vector<std::pair<int, QString>> wanted;
  for (int k = 1; k <= grid_.SheetCount(); ++k)
    if (grid_.sheet(k).visible) wanted.emplace_back(k, ToQt(grid_.sheet(k).name));
  // The tabs are rebuilt only when the list of visible sheets or their names differs.
  if (wanted != tabSheets_) {
    while (tabs_->count() > 0) tabs_->removeTab(tabs_->count() - 1);
    for (const auto& [k, name] : wanted) {
      // An unnamed sheet is shown as "Sheet" and its number.
      int i = tabs_->addTab(name.isEmpty() ? QStringLiteral("Sheet%1").arg(k) : name);
      tabs_->setTabData(i, k);
    }
    tabSheets_ = wanted;
  }
  // If the active sheet has no tab, no tab matches and the current tab stays as it was.
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->tabData(i).toInt() == grid_.ActiveSheet()) tabs_->setCurrentIndex(i);
  // ShowTabs counts every sheet, hidden ones too.
  tabs_->setVisible(grid_.ShowTabs());
}

}  // namespace kf::view
