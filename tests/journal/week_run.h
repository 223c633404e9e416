// A patrol of a week polled once a second, written through the journal's API
// as a patrol writes it (a commit a poll): from 2026-12-07 00:00 at +08:00,
// a sag to about 150 V for six polls, a failed poll, and a ten-minute outage
// whose tries back off (1, 2, 4 ... s) as the link's do; a harmonic
// acquisition within the span. The trend's tests, its benchmark and the
// README's picture read it. Writing it takes minutes a commit a poll: it is
// kept in the tests' data folder and written again only when it is not there.
#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cmath>
#include <memory>
#include <vector>

#include "harmonics/acquisition_capture.h"
#include "journal/journal.h"
#include "live/patrol_journal.h"

namespace pq::test {

struct WeekRun {
  qint64 run = 0;
  int utc_offset_s = 8 * 3600;
  qint64 start_ms = 0;
  qint64 sag_ms = 0;         // the sag's first poll (six polls)
  qint64 gap_ms = 0;         // the failed poll
  qint64 outage_ms = 0;      // the outage's first failed try
  qint64 outage_end_ms = 0;  // the first poll after it
  qint64 acquisition_ms = 0;
};

inline constexpr int kWeekPolls = 604800;
inline constexpr int kSagPoll = 2 * 86400 + 13 * 3600 + 17 * 60 + 5;  // day 3, 13:17:05
inline constexpr int kSagPolls = 6;
inline constexpr int kGapPoll = 86400 + 8 * 3600;          // day 2, 08:00:00
inline constexpr int kOutagePoll = 4 * 86400 + 10 * 3600;  // day 5, 10:00:00
inline constexpr int kOutagePolls = 600;                   // ten minutes

// The values of poll i (all 27): voltage, current, frequency and the rest move
// slowly; the sag takes the voltage down.
inline std::vector<double> week_values(int i) {
  std::vector<double> v(journal::kPollValues);
  const double x = i;
  for (int k = 0; k < journal::kPollValues; ++k)
    v[static_cast<std::size_t>(k)] = k + (i % 1000) * 0.001;
  v[0] = 220 + 3 * std::sin(x / 5000) + 0.1 * (i % 7);
  if (i >= kSagPoll && i < kSagPoll + kSagPolls) v[0] = 150 + 2 * (i - kSagPoll);
  v[1] = 5 + std::sin(x / 777) + (i >= kSagPoll && i < kSagPoll + kSagPolls ? 3 : 0);
  v[7] = 50 + 0.02 * std::sin(x / 600);
  return v;
}

inline const QDateTime kWeekStart(QDate(2026, 12, 7), QTime(0, 0), Qt::OffsetFromUTC, 8 * 3600);

// Where the week's moments fall, for the patrol run `run`.
inline WeekRun week_layout(qint64 run) {
  WeekRun w;
  w.run = run;
  w.start_ms = kWeekStart.toMSecsSinceEpoch();
  w.sag_ms = w.start_ms + kSagPoll * 1000LL;
  w.gap_ms = w.start_ms + kGapPoll * 1000LL;
  w.outage_ms = w.start_ms + kOutagePoll * 1000LL;
  w.outage_end_ms = w.outage_ms + kOutagePolls * 1000LL;
  w.acquisition_ms = w.sag_ms + 3600 * 1000LL;
  return w;
}

inline WeekRun fill_week(journal::Journal& j, int polls = kWeekPolls) {
  const QDateTime start = kWeekStart;
  WeekRun w = week_layout(j.begin_run({live::kPatrolRun, start, 1, QStringLiteral("/dev/ttyUSB0"),
                                       9600, QStringLiteral("PA-100"), QStringLiteral("test")}));
  int next_try = kOutagePoll, wait = 1;
  for (int i = 0; i < polls; ++i) {
    const QDateTime t = start.addSecs(i);
    if (i == kGapPoll) {
      j.append_gap(w.run, t);
    } else if (i >= kOutagePoll && i < kOutagePoll + kOutagePolls) {
      // Only the tries to bring the line back poll, and fail.
      if (i == next_try) {
        j.append_gap(w.run, t);
        next_try += wait;
        wait = std::min(wait * 2, 30);
      }
    } else {
      j.append_poll(w.run, t, week_values(i));
    }
  }
  j.end_run(w.run, true, start.addSecs(polls));
  // An acquisition an hour after the sag, kept as the harmonics window keeps one.
  const QDateTime acquired =
      QDateTime::fromMSecsSinceEpoch(w.acquisition_ms, Qt::OffsetFromUTC, w.utc_offset_s);
  const qint64 h = j.begin_run({harmonics::kHarmonicsRun,
                                acquired,
                                1,
                                QStringLiteral("/dev/ttyUSB0"),
                                9600,
                                {},
                                QStringLiteral("test")});
  j.append_capture(h, acquired, harmonics::kAcquisitionCapture,
                   QByteArrayLiteral("{\"summary\":[3.0],\"voltage_harmonics\":[100.0]}"));
  j.end_run(h, true, acquired);
  return w;
}

// The week's journal opened for reading, written first when it is not kept
// yet (into a file of its own, renamed into place once whole). Null with
// *error when it can be neither read nor written.
inline std::unique_ptr<journal::Journal> open_week(WeekRun* week, QString* error) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                         QStringLiteral("/pqdesk-tests");
  QDir().mkpath(folder);
  const QString path = folder + QStringLiteral("/week-1s-v1.sqlite");
  auto kept = [&]() -> std::unique_ptr<journal::Journal> {
    if (!QFile::exists(path)) return nullptr;
    QString why;
    auto j = journal::Journal::open_read(path, &why);
    if (!j) return nullptr;
    for (const journal::RunSummary& r : j->runs())
      if (r.kind == live::kPatrolRun && r.clean && r.polls == kWeekPolls - 1 - kOutagePolls) {
        *week = week_layout(r.id);
        return j;
      }
    return nullptr;
  };
  if (auto j = kept()) return j;
  // A part of this process's own: a benchmark may be writing the week beside a test.
  const QString part = path + QStringLiteral(".part-%1").arg(QCoreApplication::applicationPid());
  for (const char* side : {"", "-wal", "-shm", "-live"}) QFile::remove(part + side);
  {
    QString note;
    auto j = journal::Journal::open(part, &note, error);
    if (!j) return nullptr;
    fill_week(*j);
  }
  for (const char* side : {"", "-wal", "-shm", "-live"}) QFile::remove(path + side);
  if (!QFile::rename(part, path)) {
    for (const char* side : {"", "-wal", "-shm", "-live"}) QFile::remove(part + side);
    if (auto j = kept()) return j;  // another process kept the same week first
    *error = QStringLiteral("cannot keep %1").arg(path);
    return nullptr;
  }
  for (const char* side : {"-wal", "-shm", "-live"}) QFile::remove(part + side);
  auto j = kept();
  if (!j) *error = QStringLiteral("the week written to %1 cannot be read").arg(path);
  return j;
}

}  // namespace pq::test
