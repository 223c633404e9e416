#include "session/journal_keeper.h"

#include "live/poll_result.h"

namespace pq::app {

QString journal_failing_message(const QString& why) {
  return QStringLiteral("测量日志写入失败(%1)，召测继续进行，数据暂存内存，恢复后自动写入！")
      .arg(why);
}

JournalKeeper::JournalKeeper(const QString& path,
                             std::function<journal::RunStart(const QString&)> describe,
                             std::function<QDateTime()> now, const journal::OpenOptions& options,
                             QObject* parent)
    : QObject(parent), describe_(std::move(describe)), now_(std::move(now)) {
  if (path.isEmpty()) return;
  QString error;
  journal_ = journal::Journal::open(path, &note_, &error, options);
  if (!journal_) {
    note_ = error;
    return;
  }
  journal_->on_writes_failing = [this](const QString& why) {
    emit writes_failing(journal_failing_message(why));
  };
}

JournalKeeper::~JournalKeeper() = default;

journal::RunStart JournalKeeper::describe(const QString& kind) const {
  journal::RunStart start = describe_ ? describe_(kind) : journal::RunStart{};
  start.kind = kind;
  start.start = now_();
  return start;
}

qint64 JournalKeeper::begin(const QString& kind) {
  if (!journal_) return 0;
  const journal::RunStart start = describe(kind);
  const qint64 run = journal_->begin_run(start);
  emit runs_changed();
  return run;
}

void JournalKeeper::poll(qint64 run, const live::PollResult& result) {
  if (journal_ && run != 0) journal_->append_poll(run, result.time, result.values);
}

void JournalKeeper::gap(qint64 run) { gap(run, now_()); }

void JournalKeeper::gap(qint64 run, const QDateTime& time) {
  if (journal_ && run != 0) journal_->append_gap(run, time);
}

void JournalKeeper::capture(qint64 run, const QString& what, const QByteArray& payload) {
  if (journal_ && run != 0) journal_->append_capture(run, now_(), what, payload);
}

void JournalKeeper::block(qint64 run, int first_record, int count, const QByteArray& raw) {
  if (journal_ && run != 0) journal_->append_block(run, first_record, count, raw);
}

void JournalKeeper::end(qint64 run, bool clean) {
  if (!journal_ || run == 0) return;
  journal_->end_run(run, clean, now_());
  emit runs_changed();
}

}  // namespace pq::app
