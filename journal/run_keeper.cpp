/*
 * Passes a run's data on to the journal under the id that begin returned. Id 0 stands for a run
 * that is not kept, and poll, gap, capture, block and end all ignore it, so callers need no check
 * of their own. Beginning and ending a run also announce the change; adding data does not.
 */
#include "journal/run_keeper.h"

#include <utility>

namespace pq::journal {

RunKeeper::RunKeeper(Journal* journal, std::function<RunStart(const QString&)> describe,
                     std::function<QDateTime()> now)
    : journal_(journal), describe_(std::move(describe)), now_(std::move(now)) {
  // now_ is called without a check from here on, so an empty one is replaced by the system clock.
  if (!now_) now_ = [] { return QDateTime::currentDateTime(); };
}

RunKeeper::~RunKeeper() = default;

RunStart RunKeeper::describe(const QString& kind) const {
  RunStart start = describe_ ? describe_(kind) : RunStart{};
  // Set after describe_ has run, so the kind asked for and the present time win over whatever it
  // filled in.
  start.kind = kind;
  start.start = now_();
  return start;
}

qint64 RunKeeper::begin(const QString& kind) { return begin(describe(kind)); }

qint64 RunKeeper::begin(const RunStart& start, const QString& group) {
  if (!journal_) return 0;
  const qint64 run = journal_->begin_run(start, group);
  announce_runs_changed();
  return run;
}

void RunKeeper::poll(qint64 run, const QDateTime& time, const std::vector<double>& values) {
  if (journal_ && run != 0) journal_->append_poll(run, time, values);
}

void RunKeeper::gap(qint64 run, const QDateTime& time) {
  if (journal_ && run != 0) journal_->append_gap(run, time);
}

// Stamped with the keeper's clock, whereas poll and gap take the time from their caller.
void RunKeeper::capture(qint64 run, const QString& what, const QByteArray& payload) {
  if (journal_ && run != 0) journal_->append_capture(run, now_(), what, payload);
}

void RunKeeper::block(qint64 run, int first_record, int count, const QByteArray& raw) {
  if (journal_ && run != 0) journal_->append_block(run, first_record, count, raw);
}

void RunKeeper::end(qint64 run, bool clean) {
  if (!journal_ || run == 0) return;
  journal_->end_run(run, clean, now_());
  // Announced after end_run, so a listener that reads the journal again does so after that call.
  announce_runs_changed();
}

// Without a journal begin gives 0, the next two calls do nothing, and the caller gets the 0.
qint64 RunKeeper::keep_one(const QString& kind, const QString& what, const QByteArray& payload) {
  const qint64 run = begin(kind);
  capture(run, what, payload);
  end(run, true);
  return run;
}

}  // namespace pq::journal
