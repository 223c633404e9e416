/*
 * Derives paths from the program's own folder and a few probes of the file system, and creates
 * nothing. settings_path() and data_file_path() gather the running program's surroundings and hand
 * them to the *_for functions, which do the choosing. No answer is kept, so a later call can
 * differ once a folder appears.
 */
#include "platform/system/program_folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "pq_build_info.h"

namespace pq {

namespace {

const QString kSettingsName = QStringLiteral("para.vts");

QString program_folder() { return QCoreApplication::applicationDirPath(); }

}  // namespace

QString installed_data_folder(const QString& program_folder) {
  // filePath() leaves an absolute constant as it is; cleanPath() folds any ".." as text, without
  // following links.
  return QDir::cleanPath(
      QDir(program_folder).filePath(QStringLiteral(PQ_DATA_FOLDER_FROM_PROGRAMS)));
}

QString settings_path_for(const ProgramFolder& program, const QString& xdg_config_home,
                          const QString& home) {
  const bool installed =
      !program.writable || QFileInfo(installed_data_folder(program.path)).isDir();
  if (!installed) return QDir(program.path).filePath(kSettingsName);
  // An unset variable arrives as an empty string, which is not absolute: home "/home/u" then gives
  // "/home/u/.config/pqdesk/para.vts".
  const QString config = QDir::isAbsolutePath(xdg_config_home)
                             ? xdg_config_home
                             : QDir(home).filePath(QStringLiteral(".config"));
  return QDir::cleanPath(config + QStringLiteral("/pqdesk/") + kSettingsName);
}

QString data_file_path_for(const QString& program_folder, const QString& name) {
  const QString beside = QDir(program_folder).filePath(name);
  if (QFileInfo::exists(beside)) return beside;
  const QString data_folder = installed_data_folder(program_folder);
  return QFileInfo(data_folder).isDir() ? QDir(data_folder).filePath(name) : beside;
}

QString settings_path() {
  const QString folder = program_folder();
  return settings_path_for({folder, QFileInfo(folder).isWritable()},
                           qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
}

QString data_file_path(const QString& name) { return data_file_path_for(program_folder(), name); }

}  // namespace pq
