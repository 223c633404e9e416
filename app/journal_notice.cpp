/*
 * Builds the start-up notices as message boxes over one parent widget: first a note the journal
 * keeper already holds, then a question about the last run left unclean. The connection for write
 * failures is made before both, so it stands even when there is no journal to ask about. On Ok the
 * question passes the run's id to the caller's callback.
 */
#include "app/journal_notice.h"

#include <QCoreApplication>
#include <QWidget>

#include "run_export/run_kinds.h"
#include "session/message_box.h"
#include "session/session.h"

namespace pq::app {

// A kind that run_kind does not know is named by its raw kind text.
QString unfinished_run_question(const journal::RunSummary& run) {
  const run_export::RunKind* kind = run_export::run_kind(run.kind);
  const QString what = kind ? kind->unfinished_caption : run.kind;
  return QCoreApplication::translate(
             "pq::app", "上次%1(%2开始)未正常结束，测量日志已保存%3个数据。是否在测量日志中查看？")
      .arg(what, run.start_local().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
      .arg(run_export::run_kept(run));
}

void start_journal_notices(Session& session, QWidget* parent,
                           std::function<void(qint64 run)> open_run) {
  JournalKeeper& keeper = session.journal();
  QObject::connect(&keeper, &JournalKeeper::writes_failing, parent,
                   [parent](const QString& message) { open_message(parent, message); });
  if (!keeper.open_note().isEmpty()) open_message(parent, keeper.open_note());
  journal::Journal* j = keeper.journal();
  if (!j) return;
  const auto run = j->last_unclean_run(run_export::noticed_run_kinds());
  // A run with nothing kept leaves here before it is marked, so it is neither asked about nor
  // counted as noticed.
  if (!run || run->noticed || run_export::run_kept(*run) == 0) return;
  j->mark_noticed(run->id);  // told once, whatever the answer
  open_message_box(parent, {unfinished_run_question(*run), PromptButtons::OkCancel, {}},
                   [id = run->id, open_run = std::move(open_run)](PromptAnswer answer) {
                     if (answer == PromptAnswer::Ok && open_run) open_run(id);
                   });
}

}  // namespace pq::app
