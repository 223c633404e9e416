// The report fed from the journal: a patrol run's polls (failed polls
// leaving their pause as a gap) and the harmonic acquisition in its span.
#include "report/journal_source.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "harmonics/acquisition_capture.h"
#include "live/patrol_journal.h"
#include "tests/report/journal_fill.h"

namespace pq {
namespace {

using journal::Journal;
using test::acquisition;
using test::kStart;

// Takes the same dozen polls through the library instead of the program, so the figures can be
// checked unrounded.
TEST(JournalReport, StatisticsOfARunsPollsAndTheAcquisitionInItsSpan) {
  QTemporaryDir dir;
  QString note, error;
  auto j = Journal::open(dir.filePath(QStringLiteral("j.sqlite")), &note, &error);
  ASSERT_TRUE(j) << error.toStdString();
  const qint64 run = test::fill_dozen(*j);
  ASSERT_GT(run, 0);
  const auto summary = j->run(run);
  ASSERT_TRUE(summary);

  report::JournalPollSource source(*j, run);
  quality::PollStatisticsOptions options;  // 220 V, GB
  const quality::PollReport r = report::gather(source, options);
  EXPECT_EQ(source.failed(), 2);
  EXPECT_EQ(r.polls, 12);
  // The last poll is at 200 + 5 x 10 = 250 s; the failed polls do not move either end.
  EXPECT_EQ(r.last_ms - r.first_ms, 250000);
  EXPECT_EQ(r.gaps, 1);
  // From the sixth poll at 50 s to the seventh at 200 s. The failed polls at 60 s and 70 s lie
  // inside this pause and must not split it.
  EXPECT_EQ(r.gap_total_ms, 150000);
  // Deviations 0, +5, -5, eight times 0 and +9.0909 %.
  EXPECT_EQ(r.voltage.count, 12);
  EXPECT_NEAR(r.voltage.min, -5.0, 1e-6);
  EXPECT_NEAR(r.voltage.max, 20.0 / 2.2, 1e-4);
  // The +5 and -5 cancel, so only the 240 V poll is left to share among twelve.
  EXPECT_NEAR(r.voltage.mean, 20.0 / 2.2 / 12, 1e-4);
  EXPECT_NEAR(r.voltage.p95, 20.0 / 2.2, 1e-3);
  EXPECT_NEAR(*r.voltage.share_within, 11.0 / 12, 1e-9);
  EXPECT_EQ(r.voltage.verdict, quality::Verdict::kExceeds);
  EXPECT_NEAR(r.frequency.max, 0.1, 1e-5);
  EXPECT_EQ(r.frequency.verdict, quality::Verdict::kComplies);
  // Eleven polls at 2 % and one at 3 % add up to 25.
  EXPECT_NEAR(r.thd.mean, 25.0 / 12, 1e-6);
  EXPECT_EQ(r.thd.verdict, quality::Verdict::kComplies);
  // One quantity over its limit is enough to fail the whole report.
  EXPECT_FALSE(r.complies);

  const auto snap = report::harmonics_in_span(*j, *summary);
  ASSERT_TRUE(snap);
  // The capture's own time, 100 + 5 s, not the start of its run at 100 s. The other capture, at
  // 905 s, is past the last poll.
  EXPECT_EQ(snap->time.toMSecsSinceEpoch(), kStart.addSecs(105).toMSecsSinceEpoch());
  EXPECT_DOUBLE_EQ(snap->thd_u, 5.0);
  ASSERT_EQ(snap->voltage.size(), 50U);
  // Index 0 holds order 1, so order 3 is at index 2.
  EXPECT_DOUBLE_EQ(snap->voltage[2], 4.5);

  const report::ReportTitle t = report::title_of(*summary);
  EXPECT_EQ(t.instrument, QStringLiteral("PA-100 #42"));
  EXPECT_EQ(t.connection, QStringLiteral("/dev/ttyUSB0, 9600"));
  EXPECT_EQ(t.address, 7);
}

TEST(JournalReport, NoAcquisitionOutsideARunsSpanNorForARunWithoutPolls) {
  QTemporaryDir dir;
  QString note, error;
  auto j = Journal::open(dir.filePath(QStringLiteral("j.sqlite")), &note, &error);
  ASSERT_TRUE(j);
  journal::RunStart s{live::kPatrolRun, kStart, 1, QStringLiteral("h:502"), 0, {}, {}};
  const qint64 empty = j->begin_run(s);
  s.kind = harmonics::kHarmonicsRun;
  const qint64 h = j->begin_run(s);
  // The capture is stamped with the very start of the patrol run, so it is the lack of polls, not
  // the time, that leaves nothing to find.
  ASSERT_TRUE(j->append_capture(h, kStart, harmonics::kAcquisitionCapture, acquisition(3, 2)));
  EXPECT_FALSE(report::harmonics_in_span(*j, *j->run(empty)));
  // With a baud rate of 0 the connection is the port alone, without the comma and number seen in
  // the test above.
  EXPECT_EQ(report::title_of(*j->run(empty)).connection, QStringLiteral("h:502"));
  report::JournalPollSource source(*j, empty);
  quality::PolledValues p;
  EXPECT_FALSE(source.next(p));
}

}  // namespace
}  // namespace pq
