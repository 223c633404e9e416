// The session's measurement journal: opened once at start (a file that
// cannot be used is set aside and a fresh one started), shared by the
// windows that keep their runs there. Its calls may come from the link
// thread too (a patrol's polls). A window begins a run, hands its
// results over as they come, and ends it; writes that fail are told once and
// the work goes on.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "journal/journal.h"

namespace pq::live {
struct PollResult;
}

namespace pq::app {

// Told once when the journal cannot write (the reason in the message).
QString journal_failing_message(const QString& why);

class JournalKeeper : public QObject {
  Q_OBJECT

 public:
  // `path` empty: no journal. `describe` fills in the link's facts of a new run.
  JournalKeeper(const QString& path, std::function<journal::RunStart(const QString& kind)> describe,
                std::function<QDateTime()> now, const journal::OpenOptions& options = {},
                QObject* parent = nullptr);
  ~JournalKeeper() override;

  // Null when there is none (none chosen, or it could not be had).
  journal::Journal* journal() const { return journal_.get(); }
  // What opening said: the file set aside, or why there is no journal.
  const QString& open_note() const { return note_; }

  // A new run of `kind` as the session's link has it now.
  journal::RunStart describe(const QString& kind) const;
  // 0 when nothing is kept for this run.
  qint64 begin(const QString& kind);
  void poll(qint64 run, const live::PollResult& result);
  void gap(qint64 run);
  void gap(qint64 run, const QDateTime& time);
  void capture(qint64 run, const QString& what, const QByteArray& payload);
  void block(qint64 run, int first_record, int count, const QByteArray& raw);
  void end(qint64 run, bool clean);

 signals:
  void writes_failing(const QString& message);
  // A run began or ended, or was deleted: a list of runs is out of date.
  void runs_changed();

 private:
  std::unique_ptr<journal::Journal> journal_;
  std::function<journal::RunStart(const QString&)> describe_;
  std::function<QDateTime()> now_;
  QString note_;
};

}  // namespace pq::app
