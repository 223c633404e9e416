// Where the settings and the record list template are looked for: a copy in
// a writable folder keeps them beside itself, an installed one (folder not
// writable, or the installed data folder beside its folder) keeps its
// settings in the user's configuration folder and reads the template from the
// data folder. Folders are real, made in a scratch folder.
#include "platform/system/program_folders.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace pq {
namespace {

class ProgramFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(scratch_.isValid()); }
  QString at(const QString& relative) const { return QDir::cleanPath(scratch_.filePath(relative)); }
  void make_folder(const QString& relative) { ASSERT_TRUE(QDir().mkpath(at(relative))); }
  void make_file(const QString& relative) {
    QFile file(at(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  QTemporaryDir scratch_;
};

TEST_F(ProgramFoldersTest, SettingsBesideTheProgramOnlyWhenItsFolderIsItsOwnAndWritable) {
  make_folder("build/bin");  // a build folder: no data folder beside it
  make_folder("usr/bin");    // an installed layout
  make_folder("usr/share/pqdesk");
  struct Case {
    const char* name;
    const char* folder;
    bool writable;
    const char* xdg_config_home;  // null: unset; "/x" stands for the scratch folder's x
    const char* expected;         // relative to the scratch folder
  };
  const Case cases[] = {
      {"writable build folder", "build/bin", true, nullptr, "build/bin/para.vts"},
      {"writable build folder, XDG set", "build/bin", true, "/cfg", "build/bin/para.vts"},
      {"read-only folder", "build/bin", false, nullptr, "home/.config/pqdesk/para.vts"},
      {"read-only folder, XDG set", "build/bin", false, "/cfg", "cfg/pqdesk/para.vts"},
      {"installed, folder writable (root)", "usr/bin", true, nullptr,
       "home/.config/pqdesk/para.vts"},
      {"installed, read-only", "usr/bin", false, nullptr, "home/.config/pqdesk/para.vts"},
      {"installed, XDG set", "usr/bin", false, "/cfg", "cfg/pqdesk/para.vts"},
      {"installed, XDG relative (ignored)", "usr/bin", false, "relative/cfg",
       "home/.config/pqdesk/para.vts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QString xdg = QString::fromUtf8(c.xdg_config_home);
    if (xdg.startsWith(QLatin1Char('/'))) xdg = at(xdg.mid(1));
    EXPECT_EQ(settings_path_for({at(c.folder), c.writable}, xdg, at("home")).toStdString(),
              at(c.expected).toStdString());
  }
}

TEST_F(ProgramFoldersTest, TemplateBesideTheProgramElseInTheInstalledDataFolder) {
  make_folder("build/bin");
  make_file("build/bin/data.vts");
  make_folder("usr/bin");
  make_folder("usr/share/pqdesk");
  make_file("usr/share/pqdesk/data.vts");
  make_folder("lone/bin");  // neither: the message names the place beside the program
  struct Case {
    const char* folder;
    const char* expected;
  };
  const Case cases[] = {
      {"build/bin", "build/bin/data.vts"},
      {"usr/bin", "usr/share/pqdesk/data.vts"},
      {"lone/bin", "lone/bin/data.vts"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    EXPECT_EQ(data_file_path_for(at(c.folder), QStringLiteral("data.vts")).toStdString(),
              at(c.expected).toStdString());
  }
  EXPECT_EQ(installed_data_folder(at("usr/bin")).toStdString(),
            at("usr/share/pqdesk").toStdString());
}

// This test runs from the build folder, which it may write into: its own
// settings are beside it, whatever XDG_CONFIG_HOME says.
TEST_F(ProgramFoldersTest, AProgramInTheBuildFolderKeepsItsSettingsBesideItself) {
  qputenv("XDG_CONFIG_HOME", at("cfg").toUtf8());
  EXPECT_EQ(settings_path().toStdString(),
            QDir(QCoreApplication::applicationDirPath()).filePath("para.vts").toStdString());
  qunsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace pq
