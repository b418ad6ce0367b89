/*
 * FormView builds one Qt widget (or one QTimer) per control model of a Form and keeps them paired
 * in items_. Agent actions go to the models through Run, which wraps the handler in Form::Fire,
 * brackets it with eventBounds and then refreshes through afterEvent or Refresh. Refresh copies
 * the models into the widgets while syncing_ is set, so the change signals those writes raise are
 * not taken back as edits. Typed keys and edits flow the other way through TypeCharacter and
 * SyncTextFromWidget. PlacedRect computes every rectangle from the designed twips plus the room
 * the agent added around growControl, and both resizeEvent and RefreshItem apply it. SetBusy holds
 * buttons and grids while the host works, and the status line shows the wait text, the progress or
 * the waiting notice.
 */
#include "forms/view/form_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTextCursor>
#include <QTimer>
#include <algorithm>
#include <set>

#include "common/view/view_support.h"
#include "grid/view/grid_view.h"

namespace kf::view {

namespace {

// Refresh uses this to skip resizing and moving the window unless the model's geometry differs
// from what was last applied.
bool SameGeometry(const Geometry& a, const Geometry& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

constexpr char kWaitingText[] = "Waiting for the host...";

// The font's line height plus 8 pixels of padding, so a 13-pixel line gives a 21-pixel status
// line.
int StatusHeight(const QFont& font) { return QFontMetrics(font).height() + 8; }

// A multi-line box's Qt text as the model keeps it: CR LF line ends.
std::string ModelLines(const QString& qt) {
  QString s = qt;
  // QPlainTextEdit separates lines with "\n", so "A\nB" becomes "A\r\nB" for the model.
  s.replace(QChar('\n'), QStringLiteral("\r\n"));
  return FromQt(s);
}

}  // namespace

FormView::FormView(Form& form, std::function<void()> afterEvent, std::function<void()> programEnded,
                   std::function<void(int)> eventBounds)
    : QWidget(nullptr),
      form_(form),
      afterEvent_(std::move(afterEvent)),
      programEnded_(std::move(programEnded)),
      eventBounds_(std::move(eventBounds)) {
  // Build must run before the Escape shortcut and Refresh, because both find controls through
  // items_. The status label is made after Build, so it never becomes an item.
  setObjectName(QString::fromStdString(form.Name()));
  setFont(FontFor("MS Sans Serif", 0, false));
  Build();
  // Escape presses the window's cancel button, where it has one.
  if (!form_.cancelButton.empty()) {
    // With the window context, Escape fires anywhere in this window. The button is looked up at
    // press time and is clicked only while enabled and visible, so a busy or hidden cancel button
    // ignores Escape.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, [this] {
      auto* b = qobject_cast<QPushButton*>(WidgetFor(form_.cancelButton));
      if (b && b->isEnabled() && b->isVisible()) b->click();
    });
  }
  // The status line under the controls: progress of host work and the window's wait text.
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("statusLine"));
  status_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  status_->setTextFormat(Qt::PlainText);
  status_->setContentsMargins(4, 0, 4, 0);
  status_->setAutoFillBackground(true);
  Refresh();
}

QSize FormView::DesignedSize() const {
  // The lower bound of 1 keeps the size positive even when the model's width or height is zero.
  return {std::max(1, TwipsToPx(form_.geo.width)), std::max(1, TwipsToPx(form_.geo.height))};
}

QRect FormView::PlacedRect(const Control& c) const {
  const Geometry& g = c.geo;
  QRect r(TwipsToPx(g.left), TwipsToPx(g.top), TwipsToPx(g.width), TwipsToPx(g.height));
  // A window without a growing control, or whose growing control is not found, keeps every
  // designed rectangle.
  if (form_.growControl.empty()) return r;
  const Control* grow = form_.Find(form_.growControl);
  if (!grow) return r;
  const QSize designed = DesignedSize();
  // These are the pixels the window exceeds its design by, with the status line left out and never
  // below zero. A 400x300 design in a 500x381 window with a 21-pixel status line gives dx 100 and
  // dy 60.
  const int dx = std::max(0, width() - designed.width());
  const int dy = std::max(0, height() - StatusRoom() - designed.height());
  if (dx == 0 && dy == 0) return r;
  const Geometry& gg = grow->geo;
  // A visible box below the grid, as wide as it and inside the window (the log, or the entry
  // preview in its place), takes a third of the added height; the grid the rest.
  auto isLog = [&](const Control& x) {
    return x.kind == ControlKind::TextBox && x.visible && x.geo.left == gg.left && x.geo.width == gg.width &&
           x.geo.top >= gg.top + gg.height && x.geo.top < form_.geo.height;
  };
  bool hasLog = false;
  for (const auto& owned : form_.Controls()) hasLog = hasLog || isLog(*owned);
  // With dy 60 and a log present, the log gets 20 and the grid 40. Without a log the grid gets all
  // 60.
  const int logDy = hasLog ? dy / 3 : 0, gridDy = dy - logDy;
  // The growing control itself takes the whole added width and the grid's share of the added
  // height.
  if (&c == grow) return r.adjusted(0, 0, dx, gridDy);
  const int growRight = TwipsToPx(gg.left + gg.width), growBottom = TwipsToPx(gg.top + gg.height);
  // Controls that start at or right of the grid's right edge move right by the added width.
  if (r.left() >= growRight) r.translate(dx, 0);
  if (r.top() >= growBottom) {
    // Controls that start at or below the grid's bottom move down by the grid's added height.
    r.translate(0, hasLog ? gridDy : dy);
    // A control below the grid and as wide as it (the log) widens with it.
    if (g.left == gg.left && g.width == gg.width) r.setWidth(r.width() + dx);
    if (isLog(c)) r.setHeight(r.height() + logDy);
  }
  return r;
}

void FormView::Build() {
  // Reserving up front keeps items_ from reallocating while Build adds the items.
  items_.reserve(form_.Controls().size());
  std::vector<QWidget*> frames;
  for (const auto& owned : form_.Controls()) {
    Control* c = owned.get();
    Item item;
    item.control = c;
    QString name = QString::fromStdString(c->name);
    // Each kind gets its own widget; a timer gets a QTimer and no widget.
    switch (c->kind) {
      case ControlKind::Button: {
        auto* b = static_cast<Button*>(c);
        auto* w = new QPushButton(this);
        // Without auto-default Qt does not turn a focused button into the default; Return is
        // handled in eventFilter instead.
        w->setAutoDefault(false);
        w->installEventFilter(this);  // Return presses a focused button
        // The click runs as a window event through Run, so the refresh follows it. onClick may be
        // empty.
        connect(w, &QPushButton::clicked, this, [this, b] {
          Run([b] {
            if (b->onClick) b->onClick();
          });
        });
        item.widget = w;
        break;
      }
      case ControlKind::CheckBox: {
        auto* cb = static_cast<CheckBox*>(c);
        auto* w = new QCheckBox(this);
        connect(w, &QCheckBox::clicked, this,
                [this, cb](bool checked) { Run([cb, checked] { cb->SetValue(checked ? 1 : 0); }); });
        item.widget = w;
        break;
      }
      case ControlKind::TextBox: {
        auto* tb = static_cast<TextBox*>(c);
        if (tb->multiLine) {
          auto* w = new QPlainTextEdit(this);
          w->setLineWrapMode(QPlainTextEdit::WidgetWidth);
          w->setTabChangesFocus(true);  // Tab goes on to the next control
          // textChanged also fires for setPlainText during Refresh. The syncing_ test drops those,
          // so only the agent's own edits reach the model.
          connect(w, &QPlainTextEdit::textChanged, this, [this, w] {
            if (!syncing_)
              if (Item* it = ItemOfWidget(w)) SyncTextFromWidget(*it);
          });
          item.widget = w;
        } else {
          auto* w = new QLineEdit(this);
          // textEdited fires only for edits the agent makes, not for setText.
          connect(w, &QLineEdit::textEdited, this, [this, w] {
            if (!syncing_)
              if (Item* it = ItemOfWidget(w)) SyncTextFromWidget(*it);
          });
          item.widget = w;
        }
        // Both kinds of box are filtered, so printable keys go through TypeCharacter and the box's
        // key filter.
        item.widget->installEventFilter(this);
        break;
      }
      case ControlKind::Label: {
        auto* w = new QLabel(this);
        w->setWordWrap(true);
        // Plain text format shows markup characters in a caption literally.
        w->setTextFormat(Qt::PlainText);
        w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        item.widget = w;
        break;
      }
      case ControlKind::ComboBox: {
        auto* cb = static_cast<ComboBox*>(c);
        auto* w = new QComboBox(this);
        // activated fires only for the agent's choice, not for setCurrentIndex in RefreshItem.
        connect(w, &QComboBox::activated, this, [this, cb](int i) { Run([cb, i] { cb->SetListIndex(i); }); });
        item.widget = w;
        break;
      }
      case ControlKind::Frame: {
        auto* w = new QGroupBox(this);
        // Frames are collected so they can be lowered once every sibling widget exists.
        frames.push_back(w);
        item.widget = w;
        break;
      }
      case ControlKind::Grid: {
        auto* gc = static_cast<GridControl*>(c);
        item.widget = new GridView(
            gc->grid, [this](const std::function<void()>& h) { Run(h); }, this);
        break;
      }
      case ControlKind::Timer: {
        auto* t = static_cast<Timer*>(c);
        item.timer = new QTimer(this);
        item.timer->setObjectName(name);
        connect(item.timer, &QTimer::timeout, this, [this, t] {
          Run([t] {
            if (t->onTimer) t->onTimer();
          });
        });
        break;
      }
    }
    // Timers already got their name above; only widgets are named here.
    if (item.widget) item.widget->setObjectName(name);
    items_.push_back(item);
  }
  // Frames lie behind the controls they hold.
  for (QWidget* f : frames) f->lower();
}

// A linear search that returns nullptr for any widget not built from a control, such as the status
// label.
FormView::Item* FormView::ItemOfWidget(QObject* w) {
  for (Item& it : items_)
    if (it.widget == w) return &it;
  return nullptr;
}

// Returns the first item with that name; for a timer that item has no widget, so the result is
// nullptr.
QWidget* FormView::WidgetFor(const std::string& controlName) const {
  for (const Item& it : items_)
    if (it.control->name == controlName) return it.widget;
  return nullptr;
}

GridView* FormView::GridFor(const std::string& controlName) const {
  // dynamic_cast yields nullptr when the named control is not a grid.
  return dynamic_cast<GridView*>(WidgetFor(controlName));
}

QTimer* FormView::TimerFor(const std::string& controlName) const {
  for (const Item& it : items_)
    if (it.control->name == controlName) return it.timer;
  return nullptr;
}

void FormView::Run(const std::function<void()>& handler) {
  // Each +1 is matched by a -1 on both the normal path and the ProgramEnded path.
  if (eventBounds_) eventBounds_(+1);
  try {
    form_.Fire(handler);
  } catch (const ProgramEnded&) {
    // The program has ended; nothing of the windows may run on.
    if (eventBounds_) eventBounds_(-1);
    // After ProgramEnded nothing is refreshed; only programEnded is told.
    if (programEnded_) programEnded_();
    return;
  }
  if (eventBounds_) eventBounds_(-1);
  // afterEvent may refresh several views; without one, only this view refreshes.
  if (afterEvent_)
    afterEvent_();
  else
    Refresh();
}

void FormView::CentreOnScreen() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect avail = screen->availableGeometry();
  int w = TwipsToPx(form_.geo.width), h = TwipsToPx(form_.geo.height);
  // The window is centred in the available area, with max(0) pinning a window wider than the
  // screen to its left edge. With an available width of 1920 starting at 0 and a 600-pixel window,
  // left becomes 660 px. The window only moves at the next Refresh, when form_.geo differs from
  // applied_.
  form_.geo.left = PxToTwips(avail.left() + std::max(0, (avail.width() - w) / 2));
  form_.geo.top = PxToTwips(avail.top() + std::max(0, (avail.height() - h) / 2));
}

bool FormView::ContainerVisible(const Control& c) const {
  // Only the direct container is consulted. A container name that is not found counts as visible.
  if (c.container.empty()) return true;
  const Control* f = form_.Find(c.container);
  return !f || f->visible;
}

bool FormView::ContainerEnabled(const Control& c) const {
  // Only the direct container is consulted. A container name that is not found counts as enabled.
  if (c.container.empty()) return true;
  const Control* f = form_.Find(c.container);
  return !f || f->enabled;
}

void FormView::Refresh() {
  // syncing_ stays set until the widgets match the models, so textChanged and moveEvent ignore the
  // changes made here.
  syncing_ = true;
  QString title = ToQt(form_.caption);
  if (windowTitle() != title) setWindowTitle(title);
  if (!SameGeometry(form_.geo, applied_)) {
    const Geometry& g = form_.geo;
    const QSize designed = DesignedSize() + QSize(0, StatusRoom());
    if (form_.growControl.empty()) {
      // Without a growing control the window cannot be resized by the agent.
      setFixedSize(designed);
    } else {
      // The agent may enlarge the window; the program's own size changes keep what the agent
      // added to the designed size.
      QSize added(0, 0);
      // added is what the agent gave beyond the previously applied design. Take an old 400x300
      // design, a 21-pixel status line and a 500x381 window: added is 100x60, so a new 450x300
      // design gives 550x381.
      if (applied_.width >= 0 && isVisible())
        added = (size() - QSize(TwipsToPx(applied_.width), TwipsToPx(applied_.height) + StatusRoom()))
                    .expandedTo(QSize(0, 0));
      setMinimumSize(designed);
      // Removes any earlier fixed maximum so the agent can enlarge the window.
      setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      // The window resizes only when the model's size changed, so a change of position alone keeps
      // the agent's size.
      if (g.width != applied_.width || g.height != applied_.height) resize(designed + added);
    }
    if (g.left != applied_.left || g.top != applied_.top) move(TwipsToPx(g.left), TwipsToPx(g.top));
    // Remembering what was applied keeps the next Refresh from resizing or moving again until the
    // model changes.
    applied_ = g;
  }
  // Mnemonics come first because RefreshItem reads mnemonicText_.
  AssignMnemonics();
  for (Item& it : items_) {
    if (it.timer)
      RefreshTimer(it);
    else
      RefreshItem(it);
  }
  RefreshStatus();
  // Tab order comes after RefreshItem, since it reads the geometry RefreshItem set.
  ApplyTabOrder();
  syncing_ = false;
  // The focus request is applied after syncing_ is cleared.
  ApplyFocusRequest();
}

void FormView::ApplyFocusRequest() {
  // The request stays pending while the window is hidden or busy. Once tried, it is cleared even
  // if the widget cannot take the focus.
  if (form_.focusRequest.empty() || !isVisible() || busy_) return;
  QWidget* w = WidgetFor(form_.focusRequest);
  form_.focusRequest.clear();
  if (!w || !w->isVisible() || !w->isEnabled()) return;
  // A grid passes the focus to its first stop rather than taking it itself.
  if (auto* grid = dynamic_cast<GridView*>(w))
    grid->FocusFirstStop();
  else
    w->setFocus(Qt::OtherFocusReason);
}

int FormView::StatusRoom() const { return form_.statusLine ? StatusHeight(font()) : 0; }

void FormView::RefreshStatus() {
  if (!status_) return;
  // Visibility is touched only when it differs from the model.
  if (status_->isVisibleTo(this) != form_.statusLine) status_->setVisible(form_.statusLine);
  const int h = StatusHeight(font());
  // A strip the full width of the window along its bottom edge.
  QRect r(0, height() - h, width(), h);
  if (status_->geometry() != r) status_->setGeometry(r);
  QString text;
  if (!form_.statusControl.empty())
    if (const auto* wait = dynamic_cast<const TextBox*>(form_.Find(form_.statusControl)); wait && wait->visible)
      text = ToQt(wait->Text());
  // A visible wait box's text comes first, then the progress after three spaces, so "Pricing" and
  // "2 of 5" show as "Pricing   2 of 5". The waiting notice shows only when the window is busy, no
  // message box is asking the agent and there is nothing else to show.
  if (!progress_.empty()) text = text.isEmpty() ? ToQt(progress_) : text + QStringLiteral("   ") + ToQt(progress_);
  if (text.isEmpty() && busy_ && !asking_) text = QString::fromLatin1(kWaitingText);
  if (status_->text() != text) status_->setText(text);
}

void FormView::SetAskingAgent(bool asking) {
  asking_ = asking;
  RefreshStatus();
}

void FormView::SetProgress(const std::string& text) {
  progress_ = text;
  RefreshStatus();
}

void FormView::SetBusy(bool busy) {
  // Repeating the current state does nothing, so the saved focus is not overwritten.
  if (busy_ == busy) return;
  if (busy) {
    QWidget* f = QApplication::focusWidget();
    // The focused widget is kept only if it lies in this window. QPointer turns it to null if that
    // widget is deleted meanwhile.
    focusBeforeBusy_ = f && isAncestorOf(f) ? f : nullptr;
  }
  busy_ = busy;
  for (Item& it : items_) {
    if (!it.widget) continue;
    const Control& c = *it.control;
    // Only buttons and grids follow the busy state; RefreshItem applies the same rule, so a
    // refresh while busy keeps them disabled.
    if (c.kind == ControlKind::Button || c.kind == ControlKind::Grid)
      it.widget->setEnabled(!busy_ && c.enabled && ContainerEnabled(c));
  }
  if (!busy_) {
    progress_.clear();
    // The focus goes back only to a widget that is still enabled and visible.
    if (focusBeforeBusy_ && focusBeforeBusy_->isEnabled() && focusBeforeBusy_->isVisible())
      focusBeforeBusy_->setFocus(Qt::OtherFocusReason);
    focusBeforeBusy_ = nullptr;
  }
  RefreshStatus();
}

void FormView::AssignMnemonics() {
  // Word starts first, then any letter or digit; the letters already taken are skipped.
  // Command buttons choose first, so a check box never takes a button's letter.
  std::set<QChar> used;
  // The letters are chosen afresh at every Refresh, so a changed caption can move them.
  mnemonicText_.clear();
  // A label naming a text box comes last: it gives the box a letter of its own.
  std::vector<const Control*> order;
  // Buttons choose first, then check boxes, then labels that have a buddy; labels without a buddy
  // get no letter.
  for (ControlKind kind : {ControlKind::Button, ControlKind::CheckBox, ControlKind::Label})
    for (const auto& owned : form_.Controls())
      if (owned->kind == kind && (kind != ControlKind::Label || !static_cast<const Label&>(*owned).buddy.empty()))
        order.push_back(owned.get());
  for (const Control* c : order) {
    const QString caption = ToQt(c->kind == ControlKind::Button     ? static_cast<const Button&>(*c).caption
                                 : c->kind == ControlKind::CheckBox ? static_cast<const CheckBox&>(*c).caption
                                                                    : static_cast<const Label&>(*c).caption);
    int pick = -1;
    // Pass 0 accepts only characters at the start or after a space; pass 1 accepts any letter or
    // digit. For "Save" and then "Send", Save takes S, and Send finds S taken in pass 0 and gets
    // "S&end" in pass 1.
    for (int pass = 0; pass < 2 && pick < 0; ++pass)
      for (int i = 0; i < caption.size(); ++i) {
        const QChar ch = caption[i];
        if (!ch.isLetterOrNumber() || used.count(ch.toUpper())) continue;
        if (pass == 0 && i > 0 && !caption[i - 1].isSpace()) continue;
        pick = i;
        break;
      }
    QString text;
    for (int i = 0; i < caption.size(); ++i) {
      if (i == pick) text += QChar('&');
      text += caption[i];
      // A literal "&" is doubled so Qt shows it instead of reading it as a marker, so "Fare & Tax"
      // becomes "&Fare && Tax".
      if (caption[i] == QChar('&')) text += QChar('&');
    }
    // A caption with no free letter is still stored, just without a marker.
    if (pick >= 0) used.insert(caption[pick].toUpper());
    mnemonicText_[c] = text;
  }
}

void FormView::ApplyTabOrder() {
  struct Stop {
    QRect r;
    QWidget* w;
  };
  std::vector<Stop> stops;
  // The key records every stop's name and position, so the tab order is rebuilt only when one of
  // them changes.
  std::string key;
  for (Item& it : items_) {
    if (!it.widget) continue;
    const ControlKind k = it.control->kind;
    // Labels and frames take no focus, so they are not stops.
    if (k == ControlKind::Label || k == ControlKind::Frame) continue;
    const QRect r = it.widget->geometry();
    stops.push_back({r, it.widget});
    key += it.control->name + ":" + std::to_string(r.top()) + "," + std::to_string(r.left()) + ";";
  }
  if (key == tabOrderKey_) return;
  tabOrderKey_ = key;
  // Rows of controls whose tops lie close together, each row from left to right.
  std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.r.top() < b.r.top(); });
  constexpr int kRowSlack = 10;
  size_t start = 0;
  while (start < stops.size()) {
    size_t end = start + 1;
    while (end < stops.size() && stops[end].r.top() - stops[start].r.top() <= kRowSlack) ++end;
    std::stable_sort(stops.begin() + static_cast<long>(start), stops.begin() + static_cast<long>(end),
                     [](const Stop& a, const Stop& b) { return a.r.left() < b.r.left(); });
    start = end;
  }
  // Chaining the pairs fixes the order of the whole list.
  for (size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1].w, stops[i].w);
}

bool FormView::PressDefaultButton() {
  // Returns false when no enabled, visible default button exists, so the key goes on to the box.
  if (form_.defaultButton.empty()) return false;
  auto* b = qobject_cast<QPushButton*>(WidgetFor(form_.defaultButton));
  if (!b || !b->isEnabled() || !b->isVisible()) return false;
  b->click();
  return true;
}

void FormView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  for (Item& it : items_)
    if (it.widget) {
      // Each resize places every widget again from its designed rectangle and the new added room.
      const QRect r = PlacedRect(*it.control);
      if (it.widget->geometry() != r) it.widget->setGeometry(r);
      GiveAddedWidth(it);
    }
  RefreshStatus();
}

void FormView::GiveAddedWidth(Item& it) {
  auto* grid = dynamic_cast<GridView*>(it.widget);
  if (!grid) return;
  const bool grows = !form_.growControl.empty() && it.control->name == form_.growControl;
  // Only the growing grid is given the added width; every other grid gets 0.
  grid->SetAddedWidth(grows ? std::max(0, width() - DesignedSize().width()) : 0);
}

void FormView::RefreshTimers() {
  for (Item& it : items_)
    if (it.timer) RefreshTimer(it);
}

void FormView::RefreshTimer(Item& it) {
  auto* t = static_cast<Timer*>(it.control);
  // The timer runs only while enabled with a positive interval. An interval of 0 stops it and
  // leaves the QTimer's last interval.
  bool on = t->enabled && t->interval > 0;
  if (t->interval > 0 && it.timer->interval() != t->interval) it.timer->setInterval(t->interval);
  if (on && !it.timer->isActive())
    it.timer->start();
  else if (!on && it.timer->isActive())
    it.timer->stop();
}

void FormView::RefreshItem(Item& it) {
  Control& c = *it.control;
  QWidget* w = it.widget;
  const QRect r = PlacedRect(c);
  if (w->geometry() != r) w->setGeometry(r);
  // Each control has its own font and bold flag, replacing the window font set in the constructor.
  QFont font = FontFor(c.fontName, 0, c.bold);
  if (w->font() != font) w->setFont(font);
  // The busy state holds buttons and grids whatever their model says.
  const bool heldByHost = busy_ && (c.kind == ControlKind::Button || c.kind == ControlKind::Grid);
  w->setEnabled(c.enabled && ContainerEnabled(c) && !heldByHost);

  switch (c.kind) {
    case ControlKind::Button: {
      auto* b = static_cast<QPushButton*>(w);
      auto m = mnemonicText_.find(&c);
      // The marked caption is used when AssignMnemonics produced one, otherwise the plain caption.
      QString t = m != mnemonicText_.end() ? m->second : ToQt(static_cast<Button&>(c).caption);
      if (b->text() != t) b->setText(t);
      break;
    }
    case ControlKind::CheckBox: {
      auto& m = static_cast<CheckBox&>(c);
      auto* b = static_cast<QCheckBox*>(w);
      auto mn = mnemonicText_.find(&c);
      QString t = mn != mnemonicText_.end() ? mn->second : ToQt(m.caption);
      if (b->text() != t) b->setText(t);
      // setChecked does not emit clicked, so this write never comes back as the agent's click.
      b->setChecked(m.value != 0);
      break;
    }
    case ControlKind::TextBox: {
      auto& m = static_cast<TextBox&>(c);
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        QString t = ToQt(m.Text());
        // Writing only on a difference keeps the cursor and selection of an unchanged box.
        if (e->text() != t) e->setText(t);
        e->setReadOnly(m.locked);
      } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setReadOnly(m.locked);
        const std::string& text = m.Text();
        // Comparing with shownText rather than the widget avoids converting the whole text at
        // every refresh.
        if (text != it.shownText) {
          const std::string& old = it.shownText;
          // Text is appended only when the new text extends the old one and the old does not end
          // in CR, so a CR LF pair is never split across the two parts. Going from "A\r\nB" to
          // "A\r\nB\r\nC" appends just "\r\nC".
          bool appended =
              !old.empty() && old.back() != '\r' && text.size() > old.size() && text.compare(0, old.size(), old) == 0;
          if (appended) {
            QTextCursor cur(p->document());
            cur.movePosition(QTextCursor::End);
            cur.insertText(ToQtLines(text.substr(old.size())));
          } else {
            p->setPlainText(ToQtLines(text));
          }
          it.shownText = text;
          // A log shows its latest lines; a text read from the top, its first.
          if (m.showEnd) {
            // Scrolling happens only when the text changed, so the agent's own scrolling survives
            // an unchanged refresh.
            p->moveCursor(QTextCursor::End);
            p->verticalScrollBar()->setValue(p->verticalScrollBar()->maximum());
          } else {
            p->moveCursor(QTextCursor::Start);
            p->verticalScrollBar()->setValue(0);
          }
        }
      }
      break;
    }
    case ControlKind::Label: {
      auto* l = static_cast<QLabel*>(w);
      const Label& m = static_cast<Label&>(c);
      // A buddy that is not found leaves the label without one.
      QWidget* buddy = m.buddy.empty() ? nullptr : WidgetFor(m.buddy);
      auto mn = mnemonicText_.find(&c);
      // The buddy first: the label reads its access letter only once it has one.
      if (l->buddy() != buddy) l->setBuddy(buddy);
      // The marked caption is shown only while a buddy exists to receive the focus.
      QString t = buddy && mn != mnemonicText_.end() ? mn->second : ToQtLines(m.caption);
      if (l->text() != t) l->setText(t);
      break;
    }
    case ControlKind::ComboBox: {
      auto& m = static_cast<ComboBox&>(c);
      auto* b = static_cast<QComboBox*>(w);
      QStringList items;
      for (const std::string& s : m.items) items << ToQt(s);
      QStringList shown;
      for (int i = 0; i < b->count(); ++i) shown << b->itemText(i);
      // The list is rebuilt only when its items differ. clear drops the selection, which the index
      // below sets again.
      if (shown != items) {
        b->clear();
        b->addItems(items);
      }
      // An index outside the list shows no selection (-1).
      int idx = m.listIndex >= 0 && m.listIndex < b->count() ? m.listIndex : -1;
      if (b->currentIndex() != idx) b->setCurrentIndex(idx);
      break;
    }
    case ControlKind::Frame: {
      auto* f = static_cast<QGroupBox*>(w);
      QString t = ToQt(static_cast<Frame&>(c).caption);
      if (f->title() != t) f->setTitle(t);
      break;
    }
    case ControlKind::Grid:
      GiveAddedWidth(it);
      // The grid refreshes itself after its added width is set.
      static_cast<GridView*>(w)->Refresh();
      break;
    case ControlKind::Timer:
      break;
  }
  // The window's wait text shows in the status line, never over the grids.
  bool visible = c.visible && ContainerVisible(c) && c.name != form_.statusControl;
  if (w->isVisibleTo(this) != visible) w->setVisible(visible);
}

void FormView::SyncTextFromWidget(Item& it) {
  // Edits the filter lets through, such as deleting or pasting, reach the model here. shownText is
  // updated first, so the next refresh does not rewrite the box it came from.
  auto* tb = static_cast<TextBox*>(it.control);
  std::string text;
  if (auto* e = qobject_cast<QLineEdit*>(it.widget)) {
    text = FromQt(e->text());
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(it.widget)) {
    text = ModelLines(p->toPlainText());
    it.shownText = text;
  }
  // Unchanged text raises no event.
  if (text == tb->Text()) return;
  Run([tb, text] { tb->SetText(text); });
}

void FormView::TypeCharacter(Item& it, char typed) {
  auto* tb = static_cast<TextBox*>(it.control);
  QWidget* w = it.widget;
  // onKeyPress may replace the key or refuse it by returning 0. The character is inserted at the
  // cursor under syncing_, so the widget's change signal does not sync a second time, and then the
  // model takes the widget's whole text. The reference to the item stays valid because items_ is
  // not resized after Build.
  Run([this, tb, w, typed, &it] {
    char c = tb->onKeyPress ? tb->onKeyPress(typed) : typed;
    if (c == 0) return;  // the window refused the key
    QString q = ToQt(std::string(1, c));
    std::string text;
    syncing_ = true;
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
      e->insert(q);
      text = FromQt(e->text());
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
      p->insertPlainText(q);
      text = ModelLines(p->toPlainText());
      it.shownText = text;
    }
    syncing_ = false;
    tb->SetText(text);
  });
}

bool FormView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Return or keypad Enter, with no modifier other than Shift or keypad.
    const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                       !(key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
    // Return presses a focused command button, as Space does.
    if (auto* b = qobject_cast<QPushButton*>(watched); b && enter) {
      // The key is consumed even when the button is disabled.
      if (b->isEnabled()) b->click();
      return true;
    }
    // Return in a one-line text box presses the window's default button (Quote).
    if (enter && qobject_cast<QLineEdit*>(watched) && ItemOfWidget(watched) && PressDefaultButton()) return true;
    Item* it = ItemOfWidget(watched);
    if (it && it->control->kind == ControlKind::TextBox) {
      auto* ke = static_cast<QKeyEvent*>(event);
      QString t = ke->text();
      bool readOnly = static_cast<TextBox*>(it->control)->locked;
      // Printable characters go through the box's key filter one by one; editing keys,
      // shortcuts and pasting are left to the widget, whose change is then taken over.
      if (!readOnly && t.size() == 1 && t[0].isPrint() &&
          !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        std::string cp = FromQt(t);
        // The first byte of the converted character is used, or "?" when the conversion gives
        // nothing.
        TypeCharacter(*it, cp.empty() ? '?' : cp[0]);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FormView::closeEvent(QCloseEvent* event) {
  // The window's own unload decides: for every window of this program it ends the program.
  // While the host works, closing waits for the agent to try again.
  event->ignore();
  if (busy_) return;
  Run([this] { form_.ctx().forms.Close(form_); });
}

void FormView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // Moves made by Refresh (syncing_) or while the window is hidden are not written back.
  if (syncing_ || !isVisible()) return;
  // A move by the agent (or the window manager) becomes the window's position; a move that
  // only echoes the position the model asked for leaves the model's exact twips alone.
  QPoint p = pos();
  // Each axis is rewritten only when its pixel differs, so the twips the model set more finely
  // than a pixel survive an echoed move.
  if (p.x() != TwipsToPx(form_.geo.left)) form_.geo.left = PxToTwips(p.x());
  if (p.y() != TwipsToPx(form_.geo.top)) form_.geo.top = PxToTwips(p.y());
  // Matching applied_ keeps the next Refresh from moving the window back.
  applied_.left = form_.geo.left;
  applied_.top = form_.geo.top;
}

}  // namespace kf::view
