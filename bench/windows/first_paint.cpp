// First paint of the main menu, as kelmfare.exe starts it on the training host, against a
// bare Qt window built with the same Qt: the time from the process's creation (loading the
// DLLs included) to the first paint of the window, in milliseconds, on standard output.
//   bench_first_paint menu | bare
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <cstring>

#include "app/command_line.h"
#include "app/frm_main.h"
#include "app/gui/busy_host.h"
#include "app/gui/gui_desktop.h"
#include "forms/form.h"
#include "history/recording_host.h"

// After the program's headers: its macros (RGB) would clash with theirs.
#include <windows.h>

namespace {

double MsSinceProcessStart() {
  FILETIME created, exited, kernel, user, now;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  GetSystemTimePreciseAsFileTime(&now);
  auto ticks = [](const FILETIME& f) {
    return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  return static_cast<double>(ticks(now) - ticks(created)) / 10000.0;
}

// Prints the time at the first paint of any window, then ends the program.
class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && !done_ && o->isWidgetType()) {
      done_ = true;
      std::printf("%.1f\n", MsSinceProcessStart());
      std::fflush(stdout);
      QMetaObject::invokeMethod(
          qApp, [] { QApplication::exit(0); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  bool menu = argc > 1 && std::strcmp(argv[1], "menu") == 0;
  QApplication app(argc, argv);
  FirstPaint watch;
  app.installEventFilter(&watch);
  if (!menu) {
    QWidget w;
    w.setWindowTitle(QStringLiteral("Kelm Fare"));
    auto* layout = new QVBoxLayout(&w);
    layout->addWidget(new QLabel(QStringLiteral("Choose a task")));
    for (const char* caption : {"Quote fare", "Modify fare", "Exchange"})
      layout->addWidget(new QPushButton(QString::fromLatin1(caption)));
    w.show();
    return app.exec();
  }
  // As kelmfare.exe starts: the training host behind the session recorder, the main menu.
  QApplication::setApplicationName(QStringLiteral("kelmfare"));
  QApplication::setQuitOnLastWindowClosed(false);
  kf::Environment env = kf::Environment::System();
  env.programFolder = QCoreApplication::applicationDirPath().toStdString();
  env.workingDirectory = env.logFolder = QDir::tempPath().toStdString();
  kf::GuiDesktop desktop;
  kf::Options options;
  std::string error;
  auto host = kf::CreateGuiHost(
      options, env, [&desktop] { desktop.Idle(); }, error);
  if (!host) {
    std::fprintf(stderr, "bench_first_paint: %s\n", error.c_str());
    return 1;
  }
  kf::BusyHostFactory busyHost(*host, [&desktop] { desktop.HostWork(); });
  kf::Context ctx(busyHost, desktop, env);
  ctx.actions = dynamic_cast<kf::RecordingHost*>(host.get());
  kf::RegisterForms(ctx);
  ctx.forms.Show("FrmMain");
  desktop.RefreshViews();
  int rc = app.exec();
  desktop.DropViews();
  return rc;
}
