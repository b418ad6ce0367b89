#include "app/gui/gui_desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "app/frm_main.h"
#include "common/codepage.h"
#include "common/view/view_support.h"
#include "forms/form.h"
#include "forms/view/form_view.h"

namespace kf {

namespace {

QMessageBox::StandardButton StandardButtonOf(const std::string& name) {
  switch (ButtonFromName(name)) {
    case vbOK:
      return QMessageBox::Ok;
    case vbCancel:
      return QMessageBox::Cancel;
    case vbAbort:
      return QMessageBox::Abort;
    case vbRetry:
      return QMessageBox::Retry;
    case vbIgnore:
      return QMessageBox::Ignore;
    case vbYes:
      return QMessageBox::Yes;
    case vbNo:
      return QMessageBox::No;
    default:
      return QMessageBox::Ok;
  }
}

int ResultOf(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Ok:
      return vbOK;
    case QMessageBox::Cancel:
      return vbCancel;
    case QMessageBox::Abort:
      return vbAbort;
    case QMessageBox::Retry:
      return vbRetry;
    case QMessageBox::Ignore:
      return vbIgnore;
    case QMessageBox::Yes:
      return vbYes;
    case QMessageBox::No:
      return vbNo;
    default:
      return 0;
  }
}

QMessageBox::Icon IconOf(int code) {
  switch (code & 0x70) {
    case 16:
      return QMessageBox::Critical;
    case 32:
      return QMessageBox::Question;
    case 48:
      return QMessageBox::Warning;
    case 64:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

// While the host works: the agent's mouse and key input to the program's windows is
// dropped (message boxes still take theirs).
class InputGuard : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::DragEnter:
      case QEvent::Drop: {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && dynamic_cast<view::FormView*>(w->window())) return true;
        return false;
      }
      default:
        return false;
    }
  }
};

}  // namespace

GuiDesktop::GuiDesktop() = default;

GuiDesktop::~GuiDesktop() = default;

int GuiDesktop::ShowMessageBox(QWidget* parent, const std::string& text, int code, const std::string& title) {
  QMessageBox box(parent);
  box.setWindowTitle(title.empty() ? QStringLiteral("Kelm Fare") : view::ToQt(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(view::ToQtLines(text));
  box.setIcon(IconOf(code));
  int count = 0;
  const char* const* names = ButtonsOf(code, count);
  const int byDefault = DefaultButton(code);
  // Escape answers as the way out of the box: Cancel, No, or (Abort, Retry, Ignore) Retry,
  // which goes back to the window; a lone button is its own way out.
  const int escapeAnswer = count == 1                                     ? ButtonFromName(names[0])
                           : ButtonFromName(names[count - 1]) == vbIgnore ? vbRetry
                                                                          : ButtonFromName(names[count - 1]);
  QAbstractButton* escape = nullptr;
  for (int i = 0; i < count; ++i) {
    QMessageBox::StandardButton sb = StandardButtonOf(names[i]);
    QPushButton* b = box.addButton(sb);
    if (ButtonFromName(names[i]) == byDefault) box.setDefaultButton(b);
    if (ButtonFromName(names[i]) == escapeAnswer) escape = b;
  }
  box.setEscapeButton(escape);
  // The box is wide enough for its whole title (with the frame's icon and buttons).
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int titleWidth =
        QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(box.windowTitle());
    grid->addItem(new QSpacerItem(titleWidth + 140, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
                  0, 1, grid->columnCount());
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  if (!clicked) return escapeAnswer;
  int r = ResultOf(box.standardButton(clicked));
  return r ? r : byDefault;
}

QWidget* GuiDesktop::OwnerWindow() const {
  QWidget* active = QApplication::activeWindow();
  for (const auto& [form, v] : views_)
    if (v.get() == active && v->isVisible()) return active;
  if (lastShown_ && lastShown_->isVisible()) return lastShown_;
  for (const auto& [form, v] : views_)
    if (v->isVisible()) return v.get();
  return nullptr;
}

int GuiDesktop::MsgBox(const std::string& text, int code, const std::string& title) {
  // The windows show what the event did so far before the box waits for the agent.
  RefreshViews();
  // The box takes the agent's answer with the ordinary pointer, even in the middle of host work.
  if (busy_) QApplication::setOverrideCursor(Qt::ArrowCursor);
  ++boxDepth_;
  for (const auto& [form, v] : views_) v->SetAskingAgent(true);
  int answer = ShowMessageBox(OwnerWindow(), text, code, title);
  --boxDepth_;
  for (const auto& [form, v] : views_) v->SetAskingAgent(boxDepth_ > 0);
  if (busy_) QApplication::restoreOverrideCursor();
  return answer;
}

view::FormView* GuiDesktop::ViewOf(const Form& form) const {
  auto it = views_.find(&form);
  return it == views_.end() ? nullptr : it->second.get();
}

void GuiDesktop::FormShown(Form& form) {
  view::FormView* v = ViewOf(form);
  if (!v) {
    auto made = std::make_unique<view::FormView>(
        form, [this] { RefreshViews(); }, [this] { ProgramEndedInEvent(); }, [this](int delta) { EventBounds(delta); });
    v = made.get();
    views_[&form] = std::move(made);
    // F1 opens the guide at this window's section; the menu also offers the About box.
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), v);
    help->setContext(Qt::WindowShortcut);
    QObject::connect(help, &QShortcut::activated, v, [this, &form] { ShowHelp(form); });
    // The main menu is hidden while a task window is open: Ctrl+Shift+R saves the problem
    // report from any window, as the menu's button does.
    auto* report = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), v);
    report->setContext(Qt::WindowShortcut);
    QObject::connect(report, &QShortcut::activated, v, [&form] {
      if (auto* menu = dynamic_cast<FrmMain*>(form.ctx().forms.Get("FrmMain")))
        form.Fire([menu] { menu->cmdReport_Click(); });
    });
    if (auto* menu = dynamic_cast<FrmMain*>(&form)) {
      auto* about = new QPushButton(QStringLiteral("&About"), v);
      about->setObjectName(QStringLiteral("cmdAbout"));
      about->setGeometry(view::TwipsToPx(255), view::TwipsToPx(menu->AboutTop()), view::TwipsToPx(2265),
                         view::TwipsToPx(405));
      about->setFocusPolicy(Qt::TabFocus);
      about->installEventFilter(v);  // Return presses it, as every command button
      QObject::connect(about, &QPushButton::clicked, v, [this] { ShowAbout(); });
      // The host the windows work on, at the bottom of the menu.
      auto* host = new QLabel(
          view::ToQt("Host: " + (about_.host.empty() ? std::string("training host") : Utf8ToCp1252(about_.host))), v);
      host->setObjectName(QStringLiteral("hostLine"));
      host->setWordWrap(true);
      host->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
      host->setGeometry(view::TwipsToPx(120), view::TwipsToPx(menu->HostTop()), view::TwipsToPx(2580),
                        view::TwipsToPx(menu->geo.height - menu->HostTop() - 60));
    }
    // Every window opens in the middle of the screen, at its designed size.
    v->CentreOnScreen();
    v->Refresh();
    if (busy_) v->SetBusy(true);
  }
  v->Refresh();
  v->show();
  v->raise();
  v->activateWindow();
  lastShown_ = v;
  // The window's activation runs after this; show its outcome once the event is over.
  QTimer::singleShot(0, v, [this] { RefreshViews(); });
}

void GuiDesktop::FormHidden(Form& form) {
  if (view::FormView* v = ViewOf(form)) v->hide();
}

bool GuiDesktop::OpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

std::string GuiDesktop::GuideSection(const std::string& formName) {
  if (formName == "frmquote") return "quote";
  if (formName == "FrmFF") return "modify";
  if (formName == "frmexch") return "exchange";
  if (formName == "FrmHistory") return "history";
  if (formName == "FrmSettings") return "settings";
  return "main-menu";
}

QUrl GuiDesktop::GuideUrl(const std::string& section) const {
  QUrl url = QUrl::fromLocalFile(QFileInfo(QString::fromStdString(guide_)).absoluteFilePath());
  url.setFragment(QString::fromStdString(section));
  return url;
}

bool GuiDesktop::OpenGuide(const std::string& section) {
  if (guide_.empty() || !QFileInfo::exists(QString::fromStdString(guide_))) {
    MsgBox("The user guide was not found" + (guide_.empty() ? "" : " at " + Utf8ToCp1252(guide_)) + ".",
           mb::kExclamation, "Kelm Fare help");
    return false;
  }
  if (OpenUrl(GuideUrl(section))) return true;
  // No web browser: the guide opens in a window of the program's own.
  ShowGuideWindow(section);
  return true;
}

void GuiDesktop::ShowGuideWindow(const std::string& section) {
  if (!guideWindow_) {
    guideWindow_ = std::make_unique<QWidget>();
    guideWindow_->setObjectName(QStringLiteral("guideWindow"));
    guideWindow_->setWindowTitle(QStringLiteral("Kelm Fare help"));
    auto* browser = new QTextBrowser(guideWindow_.get());
    browser->setObjectName(QStringLiteral("guideBrowser"));
    browser->setOpenExternalLinks(true);
    auto* close = new QPushButton(QStringLiteral("&Close"), guideWindow_.get());
    QObject::connect(close, &QPushButton::clicked, guideWindow_.get(), &QWidget::close);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), guideWindow_.get());
    QObject::connect(escape, &QShortcut::activated, guideWindow_.get(), &QWidget::close);
    auto* layout = new QVBoxLayout(guideWindow_.get());
    layout->addWidget(browser, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    guideWindow_->resize(760, 640);
  }
  auto* browser = guideWindow_->findChild<QTextBrowser*>(QStringLiteral("guideBrowser"));
  browser->setSource(GuideUrl(section));
  browser->setFocus();
  guideWindow_->show();
  guideWindow_->raise();
  guideWindow_->activateWindow();
}

QWidget* GuiDesktop::GuideWindow() const { return guideWindow_.get(); }

const Form* GuiDesktop::FormOfWidget(const QWidget* w) const {
  for (const auto& [form, v] : views_)
    if (v.get() == w) return form;
  return nullptr;
}

void GuiDesktop::ShowHelp(const Form& form) { OpenGuide(GuideSection(form.Name())); }

std::string GuiDesktop::AboutText() const {
  std::string text = "Kelm Fare " + about_.version + "\n";
  text += "Prices, files, modifies and reissues airline tickets.\n\n";
  text += "Host: " + (about_.host.empty() ? std::string("training host") : Utf8ToCp1252(about_.host)) + "\n";
  for (const auto& [label, path] : about_.folders)
    text += label + ": " + (path.empty() ? std::string("(not found)") : Utf8ToCp1252(path)) + "\n";
  return text;
}

void GuiDesktop::ShowAbout() { MsgBox(AboutText(), mb::kInformation, "About Kelm Fare"); }

void GuiDesktop::LogSaved(const std::string& path) {
  MsgBox("The log was saved to " + Utf8ToCp1252(path) + ".", mb::kInformation, "Save log");
}

std::string GuiDesktop::ChooseNewFolder(const std::string& title, const std::string& proposed) {
  // The folder is made by the caller, which refuses an existing one: the dialog asks nothing
  // about overwriting. The folder it is proposed in is made first: the dialog would otherwise
  // open in the working folder and the report land there.
  QDir().mkpath(QFileInfo(QString::fromStdString(proposed)).absolutePath());
  QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(title),
                                                QString::fromStdString(proposed), QString(), nullptr,
                                                QFileDialog::DontConfirmOverwrite);
  return QDir::toNativeSeparators(chosen).toStdString();  // the system's own separators, as shown to the agent
}

bool GuiDesktop::OpenDocument(const std::string& path) {
  if (!guide_.empty() && path == guide_) {
    // As F1 does: the browser, else the program's own guide window. The window reports a
    // missing guide itself.
    const Form* form = FormOfWidget(OwnerWindow());
    const std::string section = GuideSection(form ? form->Name() : std::string());
    if (!OpenUrl(GuideUrl(section))) ShowGuideWindow(section);
    return true;
  }
  QString file = view::ToQt(path);
  if (!QFileInfo::exists(file)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

int GuiDesktop::ScreenHeightTwips() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? view::PxToTwips(s->geometry().height()) : Desktop::ScreenHeightTwips();
}

void GuiDesktop::Idle() { HostWork(); }

void GuiDesktop::HostWork() {
  if (eventDepth_ > 0 && !busy_ && boxDepth_ == 0) BeginBusy();
  Pump();
}

void GuiDesktop::Pump() {
  // Repaint at most every 40 ms: host calls may come in quick runs.
  if (!idleClock_.isValid() || idleClock_.elapsed() >= 40) {
    RefreshViews();
    idleClock_.restart();
  }
  // Outside an agent's event (no guard on the input) the input waits for the event loop.
  QCoreApplication::processEvents(busy_ ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
}

void GuiDesktop::Progress(Form& form, const std::string& text) {
  view::FormView* v = ViewOf(form);
  if (!v || !v->isVisible()) v = dynamic_cast<view::FormView*>(OwnerWindow());
  if (v) v->SetProgress(text);
  HostWork();
}

void GuiDesktop::EventBounds(int delta) {
  eventDepth_ += delta;
  if (eventDepth_ == 0 && busy_) EndBusy();
}

void GuiDesktop::BeginBusy() {
  busy_ = true;
  if (!inputGuard_) inputGuard_ = std::make_unique<InputGuard>();
  qApp->installEventFilter(inputGuard_.get());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const auto& [form, v] : views_) v->SetBusy(true);
  idleClock_.invalidate();
}

void GuiDesktop::EndBusy() {
  if (ending_) return;
  ending_ = true;
  // Input that arrived while the host worked is taken off the queue and dropped.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  qApp->removeEventFilter(inputGuard_.get());
  QApplication::restoreOverrideCursor();
  busy_ = false;
  for (const auto& [form, v] : views_) v->SetBusy(false);
  ending_ = false;
}

void GuiDesktop::RefreshViews() {
  for (const auto& [form, v] : views_) {
    if (v->isVisible())
      v->Refresh();
    else
      v->RefreshTimers();
  }
}

void GuiDesktop::DropViews() {
  lastShown_ = nullptr;
  views_.clear();
}

void GuiDesktop::OnEndProgram() {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  std::_Exit(0);
}

}  // namespace kf
