// One running copy: a second guard fails while the first holds the lock, also
// from another process; a copy killed while holding it leaves a lock that the
// next start takes over.
#include "platform/system/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

constexpr char kHoldEnv[] = "PQ_TEST_HOLD_INSTANCE_LOCK";

TEST(SingleInstance, SecondGuardFailsWhileTheFirstHolds) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pqdesk.lock");
  pq::SingleInstance first(path);
  ASSERT_TRUE(first.acquire());
  EXPECT_TRUE(first.acquire());  // holding it already

  pq::SingleInstance second(path);
  EXPECT_FALSE(second.acquire());
  EXPECT_FALSE(second.held());

  first.release();
  EXPECT_TRUE(second.acquire());
}

TEST(SingleInstance, LockInAFolderThatCannotExistFails) {
  QTemporaryDir dir;
  QFile plain(dir.filePath("plain"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();
  pq::SingleInstance guard(dir.filePath("plain/pqdesk.lock"));
  EXPECT_FALSE(guard.acquire());
}

TEST(SingleInstance, DefaultLockLivesInAnExistingFolder) {
  const QFileInfo lock(pq::SingleInstance::default_lock_path());
  EXPECT_EQ(lock.fileName(), "pqdesk.lock");
  EXPECT_TRUE(lock.absoluteDir().exists());
}

// Runs in the child process of the next test: holds the lock until killed.
TEST(SingleInstance, HolderChild) {
  if (qEnvironmentVariableIsEmpty(kHoldEnv)) GTEST_SKIP() << "helper of LockOfAKilledCopy";
  pq::SingleInstance guard(qEnvironmentVariable(kHoldEnv));
  ASSERT_TRUE(guard.acquire());
  std::printf("held\n");
  std::fflush(stdout);
  std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(SingleInstance, LockOfAKilledCopyIsTakenOver) {
  QTemporaryDir dir;
  const QString path = dir.filePath("pqdesk.lock");
  QProcess holder;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kHoldEnv, path);
  holder.setProcessEnvironment(env);
  holder.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=SingleInstance.HolderChild"});
  ASSERT_TRUE(holder.waitForStarted(5000));
  QByteArray out;
  while (!out.contains("held") && holder.waitForReadyRead(10000)) out += holder.readAll();
  ASSERT_TRUE(out.contains("held")) << out.toStdString();

  pq::SingleInstance second(path);
  EXPECT_FALSE(second.acquire()) << "another process holds it";

  holder.kill();  // a crash: the lock file stays behind
  ASSERT_TRUE(holder.waitForFinished(5000));
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_TRUE(second.acquire());
}

}  // namespace
