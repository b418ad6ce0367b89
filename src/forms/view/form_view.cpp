#include "forms/view/form_view.h"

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
#include <QTextCursor>
#include <QTimer>

#include "forms/view/view_support.h"
#include "grid/view/grid_view.h"

namespace kf::view {

namespace {

bool SameGeometry(const Geometry& a, const Geometry& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

// A multi-line box's Qt text as the model keeps it: CR LF line ends.
std::string ModelLines(const QString& qt) {
  QString s = qt;
  s.replace(QChar('\n'), QStringLiteral("\r\n"));
  return FromQt(s);
}

}  // namespace

FormView::FormView(Form& form, std::function<void()> afterEvent, std::function<void()> programEnded)
    : QWidget(nullptr), form_(form), afterEvent_(std::move(afterEvent)), programEnded_(std::move(programEnded)) {
  setObjectName(QString::fromStdString(form.Name()));
  setFont(FontFor("MS Sans Serif", 0, false));
  Build();
  Refresh();
}

void FormView::Build() {
  items_.reserve(form_.Controls().size());
  std::vector<QWidget*> frames;
  for (const auto& owned : form_.Controls()) {
    Control* c = owned.get();
    Item item;
    item.control = c;
    QString name = QString::fromStdString(c->name);
    switch (c->kind) {
      case ControlKind::Button: {
        auto* b = static_cast<Button*>(c);
        auto* w = new QPushButton(this);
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
          connect(w, &QPlainTextEdit::textChanged, this, [this, w] {
            if (!syncing_)
              if (Item* it = ItemOfWidget(w)) SyncTextFromWidget(*it);
          });
          item.widget = w;
        } else {
          auto* w = new QLineEdit(this);
          connect(w, &QLineEdit::textEdited, this, [this, w] {
            if (!syncing_)
              if (Item* it = ItemOfWidget(w)) SyncTextFromWidget(*it);
          });
          item.widget = w;
        }
        item.widget->installEventFilter(this);
        break;
      }
      case ControlKind::Label: {
        auto* w = new QLabel(this);
        w->setWordWrap(true);
        w->setTextFormat(Qt::PlainText);
        w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        item.widget = w;
        break;
      }
      case ControlKind::ComboBox: {
        auto* cb = static_cast<ComboBox*>(c);
        auto* w = new QComboBox(this);
        connect(w, &QComboBox::activated, this, [this, cb](int i) { Run([cb, i] { cb->SetListIndex(i); }); });
        item.widget = w;
        break;
      }
      case ControlKind::Frame: {
        auto* w = new QGroupBox(this);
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
    if (item.widget) item.widget->setObjectName(name);
    items_.push_back(item);
  }
  // Frames lie behind the controls they hold.
  for (QWidget* f : frames) f->lower();
}

FormView::Item* FormView::ItemOfWidget(QObject* w) {
  for (Item& it : items_)
    if (it.widget == w) return &it;
  return nullptr;
}

QWidget* FormView::WidgetFor(const std::string& controlName) const {
  for (const Item& it : items_)
    if (it.control->name == controlName) return it.widget;
  return nullptr;
}

GridView* FormView::GridFor(const std::string& controlName) const {
  return dynamic_cast<GridView*>(WidgetFor(controlName));
}

QTimer* FormView::TimerFor(const std::string& controlName) const {
  for (const Item& it : items_)
    if (it.control->name == controlName) return it.timer;
  return nullptr;
}

void FormView::Run(const std::function<void()>& handler) {
  try {
    form_.Fire(handler);
  } catch (const ProgramEnded&) {
    // The program has ended; nothing of the windows may run on.
    if (programEnded_) programEnded_();
    return;
  }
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
  form_.geo.left = PxToTwips(avail.left() + std::max(0, (avail.width() - w) / 2));
  form_.geo.top = PxToTwips(avail.top() + std::max(0, (avail.height() - h) / 2));
}

bool FormView::ContainerVisible(const Control& c) const {
  if (c.container.empty()) return true;
  const Control* f = form_.Find(c.container);
  return !f || f->visible;
}

bool FormView::ContainerEnabled(const Control& c) const {
  if (c.container.empty()) return true;
  const Control* f = form_.Find(c.container);
  return !f || f->enabled;
}

void FormView::Refresh() {
  syncing_ = true;
  QString title = ToQt(form_.caption);
  if (windowTitle() != title) setWindowTitle(title);
  if (!SameGeometry(form_.geo, applied_)) {
    const Geometry& g = form_.geo;
    setFixedSize(std::max(1, TwipsToPx(g.width)), std::max(1, TwipsToPx(g.height)));
    if (g.left != applied_.left || g.top != applied_.top) move(TwipsToPx(g.left), TwipsToPx(g.top));
    applied_ = g;
  }
  for (Item& it : items_) {
    if (it.timer)
      RefreshTimer(it);
    else
      RefreshItem(it);
  }
  syncing_ = false;
}

void FormView::RefreshTimers() {
  for (Item& it : items_)
    if (it.timer) RefreshTimer(it);
}

void FormView::RefreshTimer(Item& it) {
  auto* t = static_cast<Timer*>(it.control);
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
  const Geometry& g = c.geo;
  QRect r(TwipsToPx(g.left), TwipsToPx(g.top), TwipsToPx(g.width), TwipsToPx(g.height));
  if (w->geometry() != r) w->setGeometry(r);
  QFont font = FontFor(c.fontName, 0, c.bold);
  if (w->font() != font) w->setFont(font);
  w->setEnabled(c.enabled && ContainerEnabled(c));

  switch (c.kind) {
    case ControlKind::Button: {
      auto* b = static_cast<QPushButton*>(w);
      QString t = ToQt(static_cast<Button&>(c).caption);
      if (b->text() != t) b->setText(t);
      break;
    }
    case ControlKind::CheckBox: {
      auto& m = static_cast<CheckBox&>(c);
      auto* b = static_cast<QCheckBox*>(w);
      QString t = ToQt(m.caption);
      if (b->text() != t) b->setText(t);
      b->setChecked(m.value != 0);
      break;
    }
    case ControlKind::TextBox: {
      auto& m = static_cast<TextBox&>(c);
      if (auto* e = qobject_cast<QLineEdit*>(w)) {
        QString t = ToQt(m.Text());
        if (e->text() != t) e->setText(t);
        e->setReadOnly(m.locked);
      } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        p->setReadOnly(m.locked);
        const std::string& text = m.Text();
        if (text != it.shownText) {
          const std::string& old = it.shownText;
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
          // The log shows its latest lines.
          p->moveCursor(QTextCursor::End);
          p->verticalScrollBar()->setValue(p->verticalScrollBar()->maximum());
        }
      }
      break;
    }
    case ControlKind::Label: {
      auto* l = static_cast<QLabel*>(w);
      QString t = ToQtLines(static_cast<Label&>(c).caption);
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
      if (shown != items) {
        b->clear();
        b->addItems(items);
      }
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
      static_cast<GridView*>(w)->Refresh();
      break;
    case ControlKind::Timer:
      break;
  }
  bool visible = c.visible && ContainerVisible(c);
  if (w->isVisibleTo(this) != visible) w->setVisible(visible);
}

void FormView::SyncTextFromWidget(Item& it) {
  auto* tb = static_cast<TextBox*>(it.control);
  std::string text;
  if (auto* e = qobject_cast<QLineEdit*>(it.widget)) {
    text = FromQt(e->text());
  } else if (auto* p = qobject_cast<QPlainTextEdit*>(it.widget)) {
    text = ModelLines(p->toPlainText());
    it.shownText = text;
  }
  if (text == tb->Text()) return;
  Run([tb, text] { tb->SetText(text); });
}

void FormView::TypeCharacter(Item& it, char typed) {
  auto* tb = static_cast<TextBox*>(it.control);
  QWidget* w = it.widget;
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
        TypeCharacter(*it, cp.empty() ? '?' : cp[0]);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FormView::closeEvent(QCloseEvent* event) {
  // The window's own unload decides: for every window of this program it ends the program.
  event->ignore();
  Run([this] { form_.ctx().forms.Close(form_); });
}

void FormView::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (syncing_ || !isVisible()) return;
  // A move by the agent (or the window manager) becomes the window's position; a move that
  // only echoes the position the model asked for leaves the model's exact twips alone.
  QPoint p = pos();
  if (p.x() != TwipsToPx(form_.geo.left)) form_.geo.left = PxToTwips(p.x());
  if (p.y() != TwipsToPx(form_.geo.top)) form_.geo.top = PxToTwips(p.y());
  applied_.left = form_.geo.left;
  applied_.top = form_.geo.top;
}

}  // namespace kf::view
