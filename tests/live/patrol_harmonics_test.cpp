// The harmonic tables read through a patrol against the virtual instrument:
// requests counted per tick (one poll; the summary and two tables when due),
// the tables handed to the recorder as an acquisition keeps them.
#include "live/patrol_harmonics.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "live/poll_sequence.h"
#include "support/sequence_harness.h"

namespace pq::test {
namespace {

// Ignores all it is told; the tests judge a tick by its request count and by what reaches the
// recorder.
struct NullView : live::PollView {
  void poll_status(const QString&) override {}
  void poll_failed(const QString&) override {}
  void poll_succeeded(const live::PollResult&) override {}
};

struct TablesRecorder : live::PollRecorder {
  void poll_kept(const live::PollResult&) override { ++polls; }
  // A missed poll is not counted, so a tick that fails leaves `polls` short of the number of ticks
  // run.
  void poll_missed(const QDateTime&) override {}
  void tables_read(const QByteArray& t) override { tables.push_back(t); }
  int polls = 0;
  std::vector<QByteArray> tables;
};

struct TickCase {
  const char* what;
  int every_min;
  // Its length also sets how many ticks the test runs.
  std::vector<long long> requests;  // per tick, a minute apart
};

class PatrolHarmonicsTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(PatrolHarmonicsTicks, RequestsPerTick) {
  const TickCase& c = GetParam();
  SequenceHarness harness;
  NullView view;
  auto recorder = std::make_shared<TablesRecorder>();
  auto harmonics = std::make_shared<live::PatrolHarmonics>(c.every_min * 60000LL);
  // Built from the view alone, the channel is direct: its calls need no window or event loop.
  live::PollSequence tick(ViewChannel<live::PollView>(view), live::PollSequence::Mode::PatrolTick);
  tick.set_recorder(recorder);
  tick.set_harmonics(harmonics);
  QDateTime now(QDate(2026, 3, 1), QTime(0, 0, 30), Qt::UTC);
  // The lambda reads `now` by reference, so the step at the end of each pass is the time the next
  // tick sees.
  tick.set_clock([&] { return now; });
  std::vector<long long> requests;
  int due = 0;
  for (std::size_t i = 0; i < c.requests.size(); ++i) {
    // The harness keeps a running total, so a tick's own requests are the difference across its
    // run.
    const long long before = harness.requests();
    harness.run(tick);
    requests.push_back(harness.requests() - before);
    // A poll alone is one request; more than one means the harmonics were read too. For {4, 1, 1,
    // 4, 1, 1, 4} this gives 3.
    due += requests.back() > 1 ? 1 : 0;
    now = now.addSecs(60);
  }
  EXPECT_EQ(requests, c.requests) << c.what;
  EXPECT_EQ(recorder->polls, static_cast<int>(c.requests.size()));
  ASSERT_EQ(static_cast<int>(recorder->tables.size()), due);
  EXPECT_EQ(harmonics->reads(), due);
  EXPECT_EQ(harmonics->failures(), 0);
  for (const QByteArray& t : recorder->tables) {
    const QJsonObject o = QJsonDocument::fromJson(t).object();
    // A missing key or unreadable JSON gives an empty array here, so it fails as size 0.
    EXPECT_EQ(o.value(QStringLiteral("summary")).toArray().size(), 8);
    EXPECT_EQ(o.value(QStringLiteral("voltage_harmonics")).toArray().size(), 50);
    EXPECT_EQ(o.value(QStringLiteral("current_harmonics")).toArray().size(), 50);
  }
}

// The first tick is due at once. With 3 minutes, the reads fall at minutes 0, 3 and 6; with 10, at
// 0 and 10, and the twelfth tick shows the count back at 1.
INSTANTIATE_TEST_SUITE_P(
    Interleaved, PatrolHarmonicsTicks,
    ::testing::Values(TickCase{"every minute: every tick", 1, {4, 4, 4}},
                      TickCase{"every 3 minutes", 3, {4, 1, 1, 4, 1, 1, 4}},
                      TickCase{"every 10 minutes", 10, {4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 4, 1}}));

TEST(PatrolHarmonics, AFailedReadIsTriedAtTheNextDueGoodPollAndKeepsNothing) {
  SequenceHarness harness;
  NullView view;
  auto recorder = std::make_shared<TablesRecorder>();
  auto harmonics = std::make_shared<live::PatrolHarmonics>(60000);
  live::PollSequence tick(ViewChannel<live::PollView>(view), live::PollSequence::Mode::PatrolTick);
  tick.set_recorder(recorder);
  tick.set_harmonics(harmonics);
  QDateTime now(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
  tick.set_clock([&] { return now; });
  // The instrument refuses the second request: the poll is good, the
  // summary refused (no second attempt at a refusal), the tables not asked.
  harness.instrument->update_faults([](sim::FaultSettings& f) { f.exception_every = 2; });
  const long long before = harness.requests();
  harness.run(tick);
  // The good poll and the refused summary; a retry or a table request would make it 3 or more.
  EXPECT_EQ(harness.requests() - before, 2);
  EXPECT_EQ(harmonics->failures(), 1);
  EXPECT_TRUE(recorder->tables.empty());
}

}  // namespace
}  // namespace pq::test
