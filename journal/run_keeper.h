// The one way a program keeps its runs in the journal: pqdesk's session and
// each pqlink verb hold one, and every domain writes through it (a patrol's
// polls, a download's blocks, an acquisition or a parameter read as a
// capture). Without a journal every call does nothing and a run is 0, so the
// work goes on unjournaled.
//
// Thread-safe as the journal is: a patrol keeps its polls from the link thread.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

#include "journal/journal.h"

namespace pq::journal {

class RunKeeper {
 public:
  // `describe` fills in the facts of a new run of a kind (the line, the
  // address, the program); `now` is the time runs are kept with.
  RunKeeper(Journal* journal, std::function<RunStart(const QString& kind)> describe,
            std::function<QDateTime()> now);
  virtual ~RunKeeper();
  RunKeeper(const RunKeeper&) = delete;
  RunKeeper& operator=(const RunKeeper&) = delete;

  // Null when no journal is kept.
  Journal* journal() const { return journal_; }
  QDateTime now() const { return now_(); }
  // A new run of `kind` as the keeper's link has it now.
  RunStart describe(const QString& kind) const;

  // 0 when nothing is kept for this run.
  qint64 begin(const QString& kind);
  // A run begun with facts of its own (`start.kind` set); runs begun with
  // the same `group` belong together.
  qint64 begin(const RunStart& start, const QString& group = {});
  void poll(qint64 run, const QDateTime& time, const std::vector<double>& values);
  void gap(qint64 run, const QDateTime& time);
  void capture(qint64 run, const QString& what, const QByteArray& payload);
  void block(qint64 run, int first_record, int count, const QByteArray& raw);
  void end(qint64 run, bool clean);
  // A run of `kind` that is one capture (an acquisition, a parameter read):
  // begun, kept and ended cleanly at once.
  qint64 keep_one(const QString& kind, const QString& what, const QByteArray& payload);

 protected:
  void set_journal(Journal* journal) { journal_ = journal; }
  // A run began or ended: lists of runs are out of date.
  virtual void announce_runs_changed() {}

 private:
  Journal* journal_;
  std::function<RunStart(const QString&)> describe_;
  std::function<QDateTime()> now_;
};

}  // namespace pq::journal
