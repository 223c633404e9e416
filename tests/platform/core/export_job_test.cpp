// The export job: its write runs on a thread of its own, its progress and
// end come back to the job's thread, and a stop, or the job going away, ends
// the write at its next row with the target as it was and nothing left
// beside it.
#include "platform/export/export_job.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <thread>

#include "platform/workbook_io.h"

namespace {

using pq::ExportJob;

QByteArray contents(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A sheet long enough that writing it takes many rows' worth of stop checks.
const pq::Workbook& long_sheet() {
  static const pq::Workbook wb = [] {
    pq::Workbook w;
    for (int r = 1; r <= 65536; ++r)
      for (int c = 1; c <= 8; ++c) w.set_number(1, r, c, r * 0.5 + c);
    return w;
  }();
  return wb;
}

TEST(ExportJob, ProgressAndTheEndComeBackToTheJobsThread) {
  ExportJob job;
  QSignalSpy progress(&job, &ExportJob::progress);
  QSignalSpy finished(&job, &ExportJob::finished);
  QThread* worker = nullptr;
  ASSERT_TRUE(job.start([&](ExportJob::Control& control, QString*) {
    worker = QThread::currentThread();
    for (qint64 done = 1; done <= 100; ++done) control.progress(done, 100);
    return true;
  }));
  EXPECT_TRUE(job.running());
  EXPECT_FALSE(job.start([](ExportJob::Control&, QString*) { return true; }));
  ASSERT_TRUE(finished.wait(30000));
  EXPECT_FALSE(job.running());
  EXPECT_NE(worker, QThread::currentThread());
  EXPECT_EQ(finished.at(0).at(0).toBool(), true);
  // However many rows were told, the last news is the end, and few calls carried them.
  ASSERT_GE(progress.count(), 1);
  EXPECT_LE(progress.count(), 100);
  EXPECT_EQ(progress.last().at(0).toLongLong(), 100);
  EXPECT_EQ(progress.last().at(1).toLongLong(), 100);
}

class ExportJobStop : public ::testing::TestWithParam<const char*> {
 protected:
  QString target() const { return dir_.filePath(QStringLiteral("out.") + GetParam()); }
  QStringList files() const {
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
  }
  // Starts writing the long sheet over a file holding "old"; returns once
  // the write is under way, held at its 100th row until it is told to stop.
  void start_over_old_file(ExportJob& job) {
    QFile old(target());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    const QString path = target();
    ASSERT_TRUE(job.start([path, rows = rows_](ExportJob::Control& control, QString* error) {
      const pq::WriteStop stop = control.stop();
      return pq::write_workbook(long_sheet(), path, pq::file_type_for_path(path), error, [&] {
        if (rows->fetch_add(1) + 1 == kHeldRow)
          while (!stop()) std::this_thread::yield();
        return stop();
      });
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rows_->load() >= kHeldRow; }, 30000));
  }
  static constexpr int kHeldRow = 100;
  QTemporaryDir dir_;
  std::shared_ptr<std::atomic<int>> rows_ = std::make_shared<std::atomic<int>>(0);
};

TEST_P(ExportJobStop, AStoppedWriteLeavesTheTargetAsItWas) {
  ExportJob job;
  QSignalSpy finished(&job, &ExportJob::finished);
  start_over_old_file(job);
  job.stop();
  ASSERT_TRUE(finished.wait(30000));
  EXPECT_FALSE(finished.at(0).at(0).toBool());
  EXPECT_EQ(finished.at(0).at(1).toString(), pq::write_stopped_message(target()));
  EXPECT_EQ(rows_->load(), kHeldRow);
  EXPECT_EQ(contents(target()), "old");
  EXPECT_EQ(files(), QStringList{QStringLiteral("out.") + GetParam()});
}

TEST_P(ExportJobStop, AJobThatGoesAwayStopsItsWriteRatherThanFinishingIt) {
  {
    ExportJob job;
    start_over_old_file(job);
  }
  EXPECT_EQ(rows_->load(), kHeldRow);
  EXPECT_EQ(contents(target()), "old");
  EXPECT_EQ(files(), QStringList{QStringLiteral("out.") + GetParam()});
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ExportJobStop, ::testing::Values("xlsx", "csv", "XLS"));

}  // namespace
