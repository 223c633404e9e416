// Power cuts in the middle of a patrol, on a disk whose write cache only
// reaches the platter when synced: when the power returns, the journal opens
// as it is, whole, and keeps every poll that was committed before the last
// sync that reached the disk, in order, with nothing after a hole.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <string>
#include <thread>

#include "journal/journal.h"
#include "journal/power_cut_vfs.h"
#include "live/patrol_journal.h"

namespace pq::test {
namespace {

using journal::Journal;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A patrol at delay 0 against a quick instrument.
constexpr auto kPace = 3ms;
// Polls the program still writes after the power went.
constexpr int kAfterCut = 20;
constexpr int kEarlierPolls = 50;
constexpr int kLanes = 4;

const QDateTime kEarlier(QDate(2026, 2, 28), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600);
const QDateTime kStart(QDate(2026, 3, 1), QTime(8, 0), Qt::OffsetFromUTC, 8 * 3600);

// Poll `seq`'s values, exact in float32.
std::vector<double> values_of(qint64 seq) {
  std::vector<double> v(journal::kPollValues);
  for (int i = 0; i < journal::kPollValues; ++i)
    v[static_cast<std::size_t>(i)] = static_cast<double>(seq % 4096) * 0.5 + i * 0.25 - 3.0;
  return v;
}

qint64 begin_patrol(Journal& j, const QDateTime& start) {
  journal::RunStart s;
  s.kind = live::kPatrolRun;
  s.start = start;
  s.address = 7;
  s.line = QStringLiteral("/dev/ttyUSB0");
  s.baud = 9600;
  s.identity = QStringLiteral("PA-100 #42");
  s.program_version = QStringLiteral("0.1");
  return j.begin_run(s);
}

// One patrol and the power cut that ends it.
struct Cut {
  Clock::duration at{};  // from the journal's opening
  // Or as this sync (the nth of the file from the opening) begins.
  std::optional<std::pair<SyncedFile, int>> on_sync;
  Clock::duration pace = kPace;
  bool end_first = false;  // the run ends cleanly just before the cut
  std::unique_ptr<QTemporaryDir> dir;
  QString path;
  qint64 earlier = 0, run = 0;
  Clock::time_point opened, run_begun, cut;
  std::vector<Clock::time_point> committed;  // poll i's append returned
  std::vector<DiskSync> syncs;
  QString failure;  // the patrol itself could not be run
};

// An earlier run, ended and closed, that no cut may touch.
qint64 write_earlier_run(const QString& path, QString* failure) {
  QString note, error;
  auto j = Journal::open(path, &note, &error, {power_cut_vfs()});
  if (!j) {
    *failure = error;
    return 0;
  }
  const qint64 run = begin_patrol(*j, kEarlier);
  for (int i = 0; i < kEarlierPolls; ++i)
    j->append_poll(run, kEarlier.addMSecs(i), values_of(100000 + i));
  j->end_run(run, true, kEarlier.addSecs(60));
  return run;
}

void patrol(Cut& c) {
  c.dir = std::make_unique<QTemporaryDir>();
  // As SQLite names the file: the VFS knows its disk by that name.
  c.path = QDir(c.dir->path()).canonicalPath() + QStringLiteral("/journal.sqlite");
  c.earlier = write_earlier_run(c.path, &c.failure);
  if (!c.earlier) return;
  QString note, error;
  auto j = Journal::open(c.path, &note, &error, {power_cut_vfs()});
  if (!j) {
    c.failure = error;
    return;
  }
  c.opened = Clock::now();
  if (c.on_sync) cut_power_on_sync(c.path, c.on_sync->first, c.on_sync->second);
  c.run = begin_patrol(*j, kStart);
  c.run_begun = Clock::now();
  qint64 seq = 0;
  for (;; ++seq) {
    const auto due = c.opened + seq * c.pace;
    if (!c.on_sync && due >= c.opened + c.at) break;
    if (c.on_sync && power_cut_at(c.path)) break;
    if (c.on_sync && due >= c.opened + 10s) {
      c.failure = QStringLiteral("the sync the power was to go on never came");
      return;
    }
    std::this_thread::sleep_until(due);
    if (!j->append_poll(c.run, kStart.addMSecs(seq), values_of(seq))) {
      c.failure = QStringLiteral("poll %1 not written").arg(seq);
      return;
    }
    c.committed.push_back(Clock::now());
  }
  if (c.end_first) {
    j->end_run(c.run, true, kStart.addMSecs(seq));
  }
  c.cut = c.on_sync ? *power_cut_at(c.path) : cut_power(c.path);
  // The program runs on into the dark; nothing of this reaches the disk.
  if (!c.end_first) {
    for (int k = 0; k < kAfterCut; ++k, ++seq) {
      std::this_thread::sleep_for(c.pace);
      j->append_poll(c.run, kStart.addMSecs(seq), values_of(seq));
    }
  }
  j.reset();
  c.syncs = disk_syncs(c.path);
  restore_power(c.path);
}

// The patrols side by side, longest first, each on its own disk.
void patrol_all(std::vector<Cut>& cuts) {
  power_cut_vfs();
  std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.at > b.at; });
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> lanes;
  for (int l = 0; l < kLanes; ++l)
    lanes.emplace_back([&] {
      for (std::size_t i; (i = next++) < cuts.size();) patrol(cuts[i]);
    });
  for (std::thread& t : lanes) t.join();
  std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.at < b.at; });
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Polls of `run` read back: sequence numbers in order, values checked.
struct Kept {
  qint64 polls = 0;
  qint64 out_of_order = 0;  // a poll not the next of the sequence (a hole, a repeat)
  qint64 wrong_values = 0;
};

Kept read_back(Journal& j, qint64 run, const QDateTime& start, qint64 seq_base) {
  Kept k;
  const qint64 t0 = start.toMSecsSinceEpoch();
  j.read_polls(run, t0, t0 + 86400000, [&](const journal::PollRow& row) {
    const qint64 seq = row.t_ms - t0;
    if (row.gap || seq != k.polls) ++k.out_of_order;
    const std::vector<double> want = values_of(seq_base + seq);
    for (int i = 0; i < journal::kPollValues; ++i)
      if (row.values[i] != static_cast<float>(want[static_cast<std::size_t>(i)])) {
        ++k.wrong_values;
        break;
      }
    ++k.polls;
    return true;
  });
  return k;
}

struct Figures {
  qint64 appended = 0, kept = 0, owed = 0;
  bool run_kept = false;
  double since_sync_ms = -1;  // last sync of the log that reached the disk to the cut
};

// The power has returned: the journal opens as it is, whole, with what had
// reached the disk.
Figures check_after_power_returns(const Cut& c) {
  Figures f;
  // A poll that returned after the cut may have been written before it, but
  // no sync took it to the disk.
  f.appended = std::count_if(c.committed.begin(), c.committed.end(),
                             [&](Clock::time_point t) { return t < c.cut; });
  // Every write before the last sync of the log began is on the disk.
  std::optional<Clock::time_point> synced, synced_done;
  for (const DiskSync& s : c.syncs) {
    EXPECT_LE(s.done, c.cut);
    if (s.file == SyncedFile::Wal && (!synced || s.began > *synced)) {
      synced = s.began;
      synced_done = s.done;
    }
  }
  if (synced) {
    f.owed = std::count_if(c.committed.begin(), c.committed.end(),
                           [&](Clock::time_point t) { return t < *synced; });
    // Of this patrol's syncs; the earlier run's do not count.
    if (*synced > c.opened) f.since_sync_ms = ms(c.cut - *synced_done);
  }

  QString note, error;
  auto j = Journal::open(c.path, &note, &error);
  if (!j) {
    ADD_FAILURE() << error.toStdString();
    return f;
  }
  EXPECT_TRUE(note.isEmpty()) << note.toStdString();
  EXPECT_EQ(j->check(), QStringLiteral("ok"));

  const auto earlier = j->run(c.earlier);
  EXPECT_TRUE(earlier && earlier->end_ms && earlier->clean) << "the earlier run lost its end";
  const Kept e = read_back(*j, c.earlier, kEarlier, 100000);
  EXPECT_EQ(e.polls, kEarlierPolls);
  EXPECT_EQ(e.out_of_order + e.wrong_values, 0);

  const auto run = j->run(c.run);
  if (!run) {
    EXPECT_FALSE(synced && c.run_begun < *synced) << "the run was synced, yet it is gone";
    EXPECT_EQ(f.owed, 0);
    return f;
  }
  f.run_kept = true;
  const Kept k = read_back(*j, c.run, kStart, 0);
  f.kept = k.polls;
  EXPECT_EQ(k.out_of_order, 0) << "the polls kept are not the first ones, in order";
  EXPECT_EQ(k.wrong_values, 0);
  EXPECT_GE(f.kept, f.owed) << "polls committed before the last sync are missing";
  EXPECT_LE(f.kept, f.appended) << "writes after the cut reached the disk";
  if (c.end_first) {
    EXPECT_TRUE(run->end_ms) << "the end of the run did not survive";
    EXPECT_TRUE(run->clean);
    EXPECT_EQ(f.kept, f.appended);
    EXPECT_EQ(run->polls, f.appended);
  } else {
    EXPECT_FALSE(run->end_ms);
  }
  return f;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

TEST(JournalPowerCut, KeepsEveryPollCommittedBeforeTheLastSync) {
  // On the syncer's ticks, just before and after them, and at random between.
  std::vector<int> at_ms = {300, 700, 990, 1000, 1010, 1500, 1990, 2000, 2010, 2500, 3000, 4000};
  std::mt19937 random(20260301);
  std::uniform_int_distribution<int> between(300, 4000);
  for (int i = 0; i < 16; ++i) at_ms.push_back(between(random));
  std::vector<Cut> cuts(at_ms.size());
  for (std::size_t i = 0; i < cuts.size(); ++i) cuts[i].at = std::chrono::milliseconds(at_ms[i]);
  // A checkpoint cut short. The log's first sync is its header's, as the
  // run begins; the syncer's checkpoints follow. The file is synced only by
  // a checkpoint no commit overtook, which a patrol of polls 3 ms apart never
  // lets happen: those cuts come at a slower pace.
  for (const auto& on :
       {std::pair{SyncedFile::Wal, 1}, std::pair{SyncedFile::Wal, 2}, std::pair{SyncedFile::Wal, 3},
        std::pair{SyncedFile::Db, 1}, std::pair{SyncedFile::Db, 2}}) {
    Cut& c = cuts.emplace_back();
    c.on_sync = on;
    if (on.first == SyncedFile::Db) c.pace = 40ms;
    c.at = on.second * 1000ms;  // for the order of the lanes only
  }
  patrol_all(cuts);

  std::vector<double> lost, lost_ms, since_sync;
  int lost_runs = 0;
  std::printf("%8s %9s %6s %6s %6s %13s  %s\n", "cut ms", "appended", "kept", "lost", "owed",
              "sync->cut ms", "cut on");
  for (const Cut& c : cuts) {
    SCOPED_TRACE(testing::Message() << "cut at " << ms(c.cut - c.opened) << " ms");
    ASSERT_TRUE(c.failure.isEmpty()) << c.failure.toStdString();
    const Figures f = check_after_power_returns(c);
    if (!f.run_kept) ++lost_runs;
    lost.push_back(static_cast<double>(f.appended - f.kept));
    if (f.kept < f.appended)
      lost_ms.push_back(ms(c.cut - c.committed[static_cast<std::size_t>(f.kept)]));
    if (f.since_sync_ms >= 0) since_sync.push_back(f.since_sync_ms);
    const std::string on =
        !c.on_sync ? "time"
                   : (c.on_sync->first == SyncedFile::Wal ? "log sync " : "file sync ") +
                         std::to_string(c.on_sync->second);
    std::printf("%8.0f %9lld %6lld %6lld %6lld %13.1f  %s\n", ms(c.cut - c.opened),
                static_cast<long long>(f.appended), static_cast<long long>(f.kept),
                static_cast<long long>(f.appended - f.kept), static_cast<long long>(f.owed),
                f.since_sync_ms, on.c_str());
  }
  const double max_lost = lost.empty() ? 0 : *std::max_element(lost.begin(), lost.end());
  const double max_lost_ms =
      lost_ms.empty() ? 0 : *std::max_element(lost_ms.begin(), lost_ms.end());
  std::printf(
      "%zu cuts: polls lost max %.0f median %.0f; the oldest poll lost was committed at most "
      "%.0f ms (median %.0f ms) before the cut; last sync to cut median %.0f ms; "
      "runs lost whole %d\n",
      cuts.size(), max_lost, median(lost), max_lost_ms, median(lost_ms), median(since_sync),
      lost_runs);
  RecordProperty("cuts", static_cast<int>(cuts.size()));
  RecordProperty("max_polls_lost", static_cast<int>(max_lost));
  RecordProperty("median_polls_lost", static_cast<int>(median(lost)));
  RecordProperty("max_ms_lost", static_cast<int>(max_lost_ms));
}

TEST(JournalPowerCut, ARunEndedJustBeforeTheCutKeepsItsEndAndEveryPoll) {
  // Before the syncer's first tick, and between ticks.
  std::vector<Cut> cuts(3);
  cuts[0].at = 200ms;
  cuts[1].at = 1500ms;
  cuts[2].at = 2600ms;
  for (Cut& c : cuts) c.end_first = true;
  patrol_all(cuts);
  for (const Cut& c : cuts) {
    SCOPED_TRACE(testing::Message() << "ended at " << ms(c.at) << " ms");
    ASSERT_TRUE(c.failure.isEmpty()) << c.failure.toStdString();
    const Figures f = check_after_power_returns(c);
    EXPECT_GT(f.appended, 0);
    std::printf("ended and cut at %.0f ms: %lld polls appended, %lld kept\n", ms(c.cut - c.opened),
                static_cast<long long>(f.appended), static_cast<long long>(f.kept));
  }
}

}  // namespace
}  // namespace pq::test
