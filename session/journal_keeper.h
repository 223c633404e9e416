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
#include "journal/run_keeper.h"

namespace pq::app {

// Told once when the journal cannot write (the reason in the message).
QString journal_failing_message(const QString& why);

class JournalKeeper : public QObject, public journal::RunKeeper {
  Q_OBJECT

 public:
  // `path` empty: no journal. `describe` fills in the link's facts of a new run.
  JournalKeeper(const QString& path, std::function<journal::RunStart(const QString& kind)> describe,
                std::function<QDateTime()> now, const journal::OpenOptions& options = {},
                QObject* parent = nullptr);
  ~JournalKeeper() override;

  // What opening said: the file set aside, or why there is no journal.
  const QString& open_note() const { return note_; }

 signals:
  void writes_failing(const QString& message);
  // A run began or ended, or was deleted: a list of runs is out of date.
  void runs_changed();

 protected:
  void announce_runs_changed() override { emit runs_changed(); }

 private:
  std::unique_ptr<journal::Journal> journal_;
  QString note_;
};

}  // namespace pq::app
