/*
 * Opens the journal once, during construction, and hands it to the RunKeeper base only when that
 * succeeded. With an empty path or a failed open the base keeps its null journal.
 */
#include "session/journal_keeper.h"

#include <QCoreApplication>

namespace pq::app {

QString journal_failing_message(const QString& why) {
  return QCoreApplication::translate(
             "pq::session", "测量日志写入失败(%1)，召测继续进行，数据暂存内存，恢复后自动写入！")
      .arg(why);
}

JournalKeeper::JournalKeeper(const QString& path,
                             std::function<journal::RunStart(const QString&)> describe,
                             std::function<QDateTime()> now, const journal::OpenOptions& options,
                             QObject* parent)
    : QObject(parent), RunKeeper(nullptr, std::move(describe), std::move(now)) {
  if (path.isEmpty()) return;
  QString error;
  // note_ can be filled by a successful open too; only a failure replaces it with the error.
  journal_ = journal::Journal::open(path, &note_, &error, options);
  if (!journal_) {
    note_ = error;
    return;
  }
  // Set before the base gets the journal, so no run can begin without it.
  journal_->on_writes_failing = [this](const QString& why) {
    emit writes_failing(journal_failing_message(why));
  };
  set_journal(journal_.get());
}

JournalKeeper::~JournalKeeper() = default;

}  // namespace pq::app
