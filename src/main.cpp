// kelmfare: the interactive program, or a headless script run.
#include <QApplication>
#include <QDate>
#include <QDir>
#include <QIcon>
#include <QLocale>
#include <QMessageBox>
#include <iostream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/frm_main.h"
#include "app/gui/busy_host.h"
#include "app/gui/gui_desktop.h"
#include "app/script_runner.h"
#include "common/codepage.h"
#include "common/environment.h"
#include "common/platform.h"
#include "common/text.h"
#include "forms/agency_settings.h"
#include "forms/desktop.h"
#include "forms/form.h"
#include "history/recording_host.h"
#include "net/remote_host.h"
#include "training/training_host.h"

namespace {

// The system's decimal separator and short-date order, as the windows need them.
void ApplySystemLocale(kf::Environment& env) {
  QLocale locale = QLocale::system();
  QString point = locale.decimalPoint();
  env.decimalSeparator = point == QStringLiteral(",") ? ',' : '.';
  QString format = locale.dateFormat(QLocale::ShortFormat);
  qsizetype day = format.indexOf(QChar('d')), month = format.indexOf(QChar('M'));
  env.dateOrder = day >= 0 && month >= 0 && day < month ? kf::DateOrder::DayFirst : kf::DateOrder::MonthFirst;
}

int RunGui(int argc, char** argv, const kf::Options& chosen) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kelmfare"));
  QGuiApplication::setDesktopFileName(QStringLiteral("kelmfare"));
  QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("kelmfare")));
  // The program ends only through its windows (closing one ends the program).
  QApplication::setQuitOnLastWindowClosed(false);

  kf::Environment env = kf::Environment::System();
  ApplySystemLocale(env);
  env.programFolder = QCoreApplication::applicationDirPath().toStdString();
  if (env.workingDirectory.empty()) env.workingDirectory = QDir::currentPath().toStdString();
  env.logFolder = env.workingDirectory;
  kf::SetLogFolders(chosen, env);
  const kf::Options options = kf::WithDefaultHost(chosen);
  env.historyFolder = kf::DefaultHistoryFolder();
  std::string guideFolder = kf::BundledFolder("guide");
  if (!guideFolder.empty()) env.helpFile = kf::JoinPath(guideFolder, "index.html");

  // The agency's settings: the file named, else kelmfare.ini in the settings folder.
  const std::string agencyFile = options.settingsFile.empty() ? kf::DefaultProgramIni() : options.settingsFile;
  const kf::AgencySettingsRead agency = kf::ReadAgencySettings(agencyFile);

  kf::GuiDesktop desktop;
  desktop.SetGuide(env.helpFile);
  kf::GuiDesktop::AboutInfo about;
  about.version = KF_VERSION;
  about.host = kf::HostDescription(options);
  about.folders = {{"Program", kf::ExecutableFolder()}, {"Settings (dat32com.ini)", kf::DefaultSettingsFolder()},
                   {"Agency settings", agencyFile},     {"Logs", env.logFolder},
                   {"Fare history", env.historyFolder}, {"Scenarios", kf::BundledFolder("scenarios")},
                   {"User guide", guideFolder}};
  if (options.hostKind == "training")
    about.folders.emplace_back("Training state", kf::DefaultTrainingStateFile(options.hostFile));
  desktop.SetAbout(std::move(about));
  std::string error;
  auto host = kf::CreateGuiHost(
      options, env, [&desktop] { desktop.Idle(); }, error,
      [&desktop](const std::string& text) { desktop.MsgBox(text, kf::mb::kExclamation, "Kelm Fare"); });
  if (!host) {
    kf::GuiDesktop::ShowMessageBox(nullptr, error, kf::mb::kCritical, "Kelm Fare");
    std::cerr << "kelmfare: " << error << "\n";
    return 2;
  }

  // Every host call from a window's event makes that window busy until the event ends.
  kf::BusyHostFactory busyHost(*host, [&desktop] { desktop.HostWork(); });
  kf::Context ctx(busyHost, desktop, env);
  ctx.actions = dynamic_cast<kf::RecordingHost*>(host.get());
  ctx.agency = agency.settings;
  ctx.agencySettingsFile = agencyFile;
  kf::HostFactory* inner = ctx.actions ? &static_cast<kf::RecordingHost*>(ctx.actions)->Inner() : host.get();
  if (auto* remote = dynamic_cast<kf::RemoteHost*>(inner)) {
    ctx.exerciseTitle = remote->ExerciseTitle();
    ctx.exerciseInstructions = remote->ExerciseInstructions();
  }
  kf::RegisterForms(ctx);
  ctx.forms.Show("FrmMain");
  desktop.RefreshViews();
  // A refused value keeps its default until the agent corrects it in the Settings window.
  if (!agency.problems.empty())
    desktop.MsgBox(kf::Utf8ToCp1252(agencyFile) + ":\r" + kf::Join(agency.problems, "\r") +
                       "\rThe defaults are used instead; correct them in Settings.",
                   kf::mb::kExclamation, "Kelm Fare Settings");
  int rc = app.exec();
  desktop.DropViews();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  kf::PrepareStandardStreams();
  std::vector<std::string> args(argv + 1, argv + argc);
  kf::Options options = kf::ParseCommandLine(args);
  switch (options.mode) {
    case kf::Options::Mode::Help:
      std::cout << kf::HelpText();
      return 0;
    case kf::Options::Mode::Version:
      std::cout << kf::VersionText();
      return 0;
    case kf::Options::Mode::Error:
      std::cerr << "kelmfare: " << options.error << "\n";
      return 2;
    case kf::Options::Mode::Script:
      return kf::RunScript(options.script, std::cout, std::cerr, options.tokenFile, options.recordFile,
                           options.settingsFile);
    case kf::Options::Mode::History: {
      std::string warnings;
      std::cout << kf::HistoryText(kf::DefaultHistoryFolder(), options.historyLocator, warnings);
      std::cerr << warnings;
      return 0;
    }
    case kf::Options::Mode::ResetTraining: {
      std::string state = kf::DefaultTrainingStateFile(options.hostFile);
      if (!kf::ResetTrainingState(state)) {
        std::cerr << "kelmfare: could not remove " << state << "\n";
        return 1;
      }
      std::cout << "The training booking starts afresh next time.\n";
      return 0;
    }
    case kf::Options::Mode::Gui:
      break;
  }
  return RunGui(argc, argv, options);
}
