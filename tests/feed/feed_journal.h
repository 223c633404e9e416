// A journal with a patrol-like run for the feed's tests: polls at a steady
// pace with values that differ in every poll and field, every `gap_every`-th
// poll failed.
#pragma once

#include <QDateTime>
#include <vector>

#include "journal/journal.h"

namespace pq::test {

struct FedRun {
  qint64 id = 0;
  qint64 polls = 0, gaps = 0;
  qint64 first_ms = 0, last_ms = 0;  // of the good polls
};

inline std::vector<double> poll_values(qint64 i) {
  std::vector<double> v(journal::kPollValues);
  for (int k = 0; k < journal::kPollValues; ++k) v[k] = 220.0 + k * 10.0 + (i % 1000) * 0.013;
  return v;
}

inline FedRun add_run(journal::Journal& j, qint64 count, qint64 gap_every, const QString& line,
                      bool end = true, qint64 t0_ms = 1765000000000, qint64 step_ms = 100) {
  journal::RunStart s;
  s.kind = QStringLiteral("patrol");
  s.start = QDateTime::fromMSecsSinceEpoch(t0_ms, Qt::UTC);
  s.address = 7;
  s.line = line;
  s.identity = QStringLiteral("PQ-3000 v1.2");
  FedRun r;
  r.id = j.begin_run(s);
  for (qint64 i = 0; i < count; ++i) {
    const qint64 t = t0_ms + i * step_ms;
    const auto time = QDateTime::fromMSecsSinceEpoch(t, Qt::UTC);
    if (gap_every > 0 && i % gap_every == gap_every - 1) {
      j.append_gap(r.id, time);
      ++r.gaps;
    } else {
      j.append_poll(r.id, time, poll_values(i));
      if (r.polls++ == 0) r.first_ms = t;
      r.last_ms = t;
    }
  }
  if (end) j.end_run(r.id, true, QDateTime::fromMSecsSinceEpoch(t0_ms + count * step_ms));
  return r;
}

}  // namespace pq::test
