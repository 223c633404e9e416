// pqdesk itself, started twice: the second start ends at once and quietly;
// after the first copy is killed, a new start runs again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>

namespace {

QString program() { return qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/pqdesk"); }

// The pid a lock file names (first line), 0 when none.
qint64 lock_owner(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  return QString::fromLatin1(file.readLine()).trimmed().toLongLong();
}

class PqdeskProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::exists(program())) << program().toStdString();
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("XDG_RUNTIME_DIR", dir_.filePath("run"));
    env_.insert("XDG_DATA_HOME", dir_.filePath("data"));
    QDir().mkpath(dir_.filePath("run"));
    QFile::setPermissions(dir_.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void TearDown() override {
    for (QProcess* p : started_) {
      if (p->state() != QProcess::NotRunning) {
        p->kill();
        p->waitForFinished(5000);
      }
      delete p;
    }
  }
  QProcess* start() {
    auto* p = new QProcess;
    p->setProcessEnvironment(env_);
    p->setWorkingDirectory(dir_.path());
    p->start(program(), {});
    started_.push_back(p);
    return p;
  }
  QString lock() const { return dir_.filePath("run/pqdesk.lock"); }

  QTemporaryDir dir_;
  QProcessEnvironment env_;
  std::vector<QProcess*> started_;
};

TEST_F(PqdeskProcess, SecondStartEndsAtOnceAndAStaleLockIsTakenOver) {
  QProcess* first = start();
  ASSERT_TRUE(first->waitForStarted(30000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return lock_owner(lock()) == first->processId(); }, 20000));

  QProcess* second = start();
  ASSERT_TRUE(second->waitForFinished(20000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_TRUE(second->readAllStandardOutput().isEmpty());
  EXPECT_EQ(first->state(), QProcess::Running);

  // A copy that dies leaves its lock file; the next start takes it over.
  ::kill(pid_t(first->processId()), SIGKILL);
  ASSERT_TRUE(first->waitForFinished(30000));
  ASSERT_TRUE(QFile::exists(lock()));
  QProcess* third = start();
  ASSERT_TRUE(third->waitForStarted(30000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return lock_owner(lock()) == third->processId(); }, 20000));
  EXPECT_EQ(third->state(), QProcess::Running);
}

}  // namespace
