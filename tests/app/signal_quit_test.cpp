// pqdesk itself ended by a logout's signal (SIGTERM, SIGHUP) quits as "退出"
// does: it ends normally with 0 and writes its settings, as it holds them,
// into para.vts.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

#include "platform/system/program_folders.h"
#include "session/session_settings.h"

namespace pq::test {
namespace {

// The pid a lock file names (first line), 0 when none.
qint64 lock_owner(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return QString::fromLatin1(file.readLine()).trimmed().toLongLong();
}

class SignalQuit : public ::testing::TestWithParam<int> {
 protected:
  // An installed copy of pqdesk (its data folder beside it), so that it
  // keeps para.vts in the scratch configuration folder, not in the build.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const QString bin = dir_.filePath("bin");
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QDir().mkpath(installed_data_folder(bin)));
    program_ = bin + "/pqdesk";
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("PQ_BIN_DIR") + "/pqdesk", program_));
    settings_ = settings_path_for({bin, true}, dir_.filePath("config"), dir_.filePath("home"));
    for (const char* folder : {"config", "home", "data", "run"})
      ASSERT_TRUE(QDir().mkpath(dir_.filePath(folder)));
    QFile::setPermissions(dir_.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("HOME", dir_.filePath("home"));
    env_.insert("XDG_CONFIG_HOME", dir_.filePath("config"));
    env_.insert("XDG_DATA_HOME", dir_.filePath("data"));
    env_.insert("XDG_RUNTIME_DIR", dir_.filePath("run"));
  }
  void TearDown() override {
    if (pqdesk_.state() == QProcess::NotRunning) return;
    pqdesk_.kill();
    pqdesk_.waitForFinished(5000);
  }

  QTemporaryDir dir_;
  QString program_;
  QString settings_;
  QProcessEnvironment env_;
  QProcess pqdesk_;
};

TEST_P(SignalQuit, QuitsAsTheQuitButtonDoesAndSavesTheSettings) {
  // Settings of a user, written long ago.
  app::SessionSettings planted;
  planted.entries.address = 7;
  planted.network.host = QStringLiteral("10.1.2.3");
  planted.network.port = QStringLiteral("4001");
  QString error;
  ASSERT_TRUE(app::save_session_settings(planted, settings_, false, &error)) << error.toStdString();
  const QDateTime long_ago = QDateTime::currentDateTime().addYears(-1);
  {
    QFile file(settings_);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(long_ago, QFileDevice::FileModificationTime));
  }

  pqdesk_.setProcessEnvironment(env_);
  pqdesk_.setWorkingDirectory(dir_.path());
  pqdesk_.start(program_, {});
  ASSERT_TRUE(pqdesk_.waitForStarted(30000));
  // It takes its lock once it catches the signals.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return lock_owner(dir_.filePath("run/pqdesk.lock")) == pqdesk_.processId(); }, 30000));

  ::kill(static_cast<pid_t>(pqdesk_.processId()), GetParam());
  ASSERT_TRUE(pqdesk_.waitForFinished(30000));
  EXPECT_EQ(pqdesk_.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(pqdesk_.exitCode(), 0) << pqdesk_.readAllStandardError().toStdString();

  // Written again at the end, with what the window held.
  EXPECT_GT(QFileInfo(settings_).lastModified(), long_ago.addSecs(60));
  const app::SessionSettings saved = app::load_session_settings(settings_, &error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(saved.found);
  EXPECT_EQ(saved.entries.address, 7);
  EXPECT_EQ(saved.network.host, "10.1.2.3");
  EXPECT_EQ(saved.network.port, "4001");
  EXPECT_FALSE(QFile::exists(dir_.filePath("run/pqdesk.lock"))) << "the lock is given back";
}

INSTANTIATE_TEST_SUITE_P(Logout, SignalQuit, ::testing::Values(SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "Sigterm" : "Sighup");
                         });

}  // namespace
}  // namespace pq::test
