// The user's folders of the program are the system's own, as Qt knows them: on Windows the
// roaming AppData folder for the settings and the local one for logs, history and training
// state; on Linux the XDG folders.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include "app/command_line.h"
#include "history/recording_host.h"
#include "training/training_host.h"

namespace {

QString Clean(const std::string& path) {
  return QDir::cleanPath(QDir::fromNativeSeparators(QString::fromStdString(path)));
}

TEST(UserFolders, AreTheSystemsOwn) {
  if (qEnvironmentVariableIsSet("KELMFARE_HISTORY_DIR")) GTEST_SKIP() << "KELMFARE_HISTORY_DIR names another folder";
  QString name = QApplication::applicationName();
  QApplication::setApplicationName(QStringLiteral("kelmfare"));
#ifdef _WIN32
  QString settings = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
  QString settings = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/kelmfare";
#endif
  QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/kelmfare";
  QApplication::setApplicationName(name);
  EXPECT_EQ(Clean(kf::DefaultSettingsFolder()), settings);
  EXPECT_EQ(Clean(kf::DefaultProgramIni()), settings + "/kelmfare.ini");
  EXPECT_EQ(Clean(kf::DesktopLogFolder()), data + "/logs");
  EXPECT_EQ(Clean(kf::DefaultHistoryFolder()), data + "/history");
  EXPECT_EQ(Clean(kf::DefaultTrainingStateFile("")), data + "/default.state.json");
}

}  // namespace
