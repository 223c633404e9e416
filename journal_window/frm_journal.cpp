/*
 * Lists the recorded runs, draws the chosen one, and starts exports, reports, event assessments
 * and deletions on it. The run id kept in each table cell links a row to runs_, which refresh()
 * replaces as a whole from the session's journal. A new selection or a new value to plot goes
 * through on_chosen(), which feeds the trend and the span line and ends in update_controls(). The
 * list and the deletion work on the session's journal, while exports and reports open connections
 * of their own from its path. Questions and jobs answer later through callbacks, so each of those
 * has to cope with what changed meanwhile.
 */
#include "journal_window/frm_journal.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "journal_window/events_dialog.h"
#include "journal_window/feed_controller.h"
#include "journal_window/feed_dialog.h"
#include "journal_window/quality_report_dialog.h"
#include "journal_window/shown_captions.h"
#include "journal_window/trend_marks.h"
#include "live/live_block.h"
#include "platform/dialogs/export_progress.h"
#include "platform/export/export_flow.h"
#include "platform/export/export_job.h"
#include "quality/run_assessment.h"
#include "quality/standards.h"
#include "report/journal_source.h"
#include "report/pdf_report.h"
#include "report/statistics_table.h"
#include "run_export/run_export.h"
#include "run_export/run_kinds.h"
#include "session/message_box.h"
#include "session/session.h"

namespace pq::journal_window {

using namespace pq::journal;
using namespace pq::run_export;

namespace {

// `offset` is the run's own distance from UTC in seconds, not this computer's, so a run shows the
// clock of the place where it was recorded. With 28800, ms 0 reads 1970-01-01 08:00:00.
QString local_text(qint64 ms, int offset) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Translated when the list is made.
const char* const kColumns[] = {QT_TRANSLATE_NOOP("pq::journal_window::frm_journal", "编号"),
                                QT_TRANSLATE_NOOP("pq::journal_window::frm_journal", "类型"),
                                QT_TRANSLATE_NOOP("pq::journal_window::frm_journal", "开始"),
                                QT_TRANSLATE_NOOP("pq::journal_window::frm_journal", "结束"),
                                QT_TRANSLATE_NOOP("pq::journal_window::frm_journal", "数据数"),
                                QT_TRANSLATE_NOOP("pq::journal_window::frm_journal", "中断"),
                                QT_TRANSLATE_NOOP("pq::journal_window::frm_journal", "正常结束")};

// Characters of a run's group shown in the list: a UUID's first block.
constexpr int kGroupShown = 8;

// The object name stays the same in every language, while the accessible name follows the
// translated caption.
QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAccessibleName(caption);
  return b;
}

}  // namespace

// ------------------------------------------------------------------ window

frm_journal::frm_journal(app::Session& session, QWidget* parent)
    : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("frm_journal"));
  setWindowTitle(tr("测量日志"));
  setWindowFlags(Qt::Window);
  // Closing destroys the window, so a callback that may come after the close has to check that it
  // still exists, as delete_run() does.
  setAttribute(Qt::WA_DeleteOnClose);
  build_ui();
  // The job is made after build_ui() because its progress is connected to progress_, which must
  // exist by then.
  export_job_ = new ExportJob(this);
  connect_export_progress(export_job_, progress_);
  connect(export_job_, &ExportJob::finished, this, &frm_journal::export_ended);
  // Runs added, changed or removed elsewhere reach the list through this signal, without "刷新"
  // being pressed.
  connect(&session_.journal(), &app::JournalKeeper::runs_changed, this, &frm_journal::refresh);
  refresh();
}

// The export job goes with the window: its write stops at the next row.
frm_journal::~frm_journal() = default;

// Needs the job made in the constructor; update_controls() tests the pointer itself instead of
// calling this.
bool frm_journal::exporting() const { return export_job_->running(); }

void frm_journal::closeEvent(QCloseEvent* event) {
  // Closed mid-export: the export stops rather than being waited for.
  closing_ = true;
  // closing_ is already set here, so export_ended() finds it however soon the stopped job reports
  // its end.
  export_job_->stop();
  QWidget::closeEvent(event);
}

void frm_journal::build_ui() {
  auto* top = new QHBoxLayout(this);
  list_ = new QTableWidget(0, static_cast<int>(std::size(kColumns)), this);
  list_->setObjectName(QStringLiteral("lstRuns"));
  list_->setAccessibleName(tr("测量记录"));
  QStringList headings;
  // tr() looks a text up under this class's name, so the context written in kColumns must be the
  // same or the heading stays untranslated.
  for (const char* column : kColumns) headings << tr(column);
  list_->setHorizontalHeaderLabels(headings);
  // Whole rows, one at a time: chosen_run() takes the first selected row as the only one.
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->verticalHeader()->hide();
  list_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  connect(list_, &QTableWidget::itemSelectionChanged, this, &frm_journal::on_chosen);
  top->addWidget(list_, 3);

  auto* right = new QVBoxLayout;
  auto* row = new QHBoxLayout;
  value_box_ = new QComboBox(this);
  value_box_->setObjectName(QStringLiteral("cboValue"));
  value_box_->setAccessibleName(tr("曲线"));
  for (const live::LiveValue& v : live::kLiveValues)
    value_box_->addItem(shown_caption(QString::fromUtf8(v.label).remove(QLatin1Char(':'))),
                        v.index);
  // Connected only after the box is filled: the first addItem() changes the current index, and
  // on_chosen() would then run while span_ and trend_ are still null.
  connect(value_box_, &QComboBox::currentIndexChanged, this, &frm_journal::on_chosen);
  row->addWidget(value_box_);
  span_ = new QLabel(this);
  span_->setObjectName(QStringLiteral("lblSpan"));
  row->addWidget(span_, 1);
  // At the row's end, in the room the span's line leaves: nothing moves.
  report_ = button(tr("电能质量报告"), QStringLiteral("cmdQualityReport"), this);
  connect(report_, &QPushButton::clicked, this, &frm_journal::ask_report);
  row->addWidget(report_);
  events_ = button(tr("事件与周评估"), QStringLiteral("cmdEvents"), this);
  connect(events_, &QPushButton::clicked, this, &frm_journal::open_events);
  row->addWidget(events_);
  right->addLayout(row);
  trend_ = new TrendView(this);
  right->addWidget(trend_, 1);
  tools_ = new TrendTools(trend_, this);
  // The kept text is set before values_chosen is connected, so restoring it cannot write it back
  // to the settings.
  tools_->set_values_text(session_.window_setting(app::kRowJournalTrendValues));
  connect(tools_, &TrendTools::values_chosen, this, [this](const QString& text) {
    session_.keep_window_setting(app::kRowJournalTrendValues, text);
  });
  connect(tools_, &TrendTools::export_span_requested, this,
          [this](qint64 from, qint64 to) { export_run(std::make_pair(from, to)); });
  right->addWidget(tools_);
  // The statistics under the trend once a report has been made.
  quality_label_ = new QLabel(this);
  quality_label_->setObjectName(QStringLiteral("lblQuality"));
  quality_label_->setWordWrap(true);
  // Label and table stay hidden until make_report() fills and shows them.
  quality_label_->hide();
  right->addWidget(quality_label_);
  quality_ = new QTableWidget(0, 0, this);
  quality_->setObjectName(QStringLiteral("tblQuality"));
  quality_->setAccessibleName(tr("电能质量统计"));
  quality_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  quality_->verticalHeader()->hide();
  quality_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  quality_->hide();
  right->addWidget(quality_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->hide();
  right->addWidget(progress_);
  // The feed of the plant's database: its state and its setting.
  right->addWidget(make_feed_row(FeedController::of(session_), this));
  auto* buttons = new QHBoxLayout;
  refresh_ = button(tr("刷新"), QStringLiteral("cmdRefresh"), this);
  export_ = button(tr("导出"), QStringLiteral("cmdExport"), this);
  delete_ = button(tr("删除"), QStringLiteral("cmdDelete"), this);
  auto* close = button(tr("返回主界面"), QStringLiteral("cmdClose"), this);
  connect(refresh_, &QPushButton::clicked, this, &frm_journal::refresh);
  // The lambda drops the bool that clicked carries and leaves the span empty, which means the
  // whole run.
  connect(export_, &QPushButton::clicked, this, [this] { export_run(); });
  connect(delete_, &QPushButton::clicked, this, &frm_journal::delete_run);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  for (QPushButton* b : {refresh_, export_, delete_, close}) buttons->addWidget(b);
  right->addLayout(buttons);
  top->addLayout(right, 4);
}

void frm_journal::refresh() {
  // Taken before the rows are replaced. The id is kept rather than the row number, because a new
  // run at the top moves the others down.
  const std::optional<qint64> chosen = chosen_run();
  Journal* j = session_.journal().journal();
  // Without an open journal the list is simply empty.
  runs_ = j ? j->runs() : std::vector<RunSummary>{};
  // Holds until the method returns, so neither the rebuilding of the rows nor selectRow() in
  // show_run() triggers on_chosen() against half-filled rows.
  const QSignalBlocker block(list_);
  list_->setRowCount(static_cast<int>(runs_.size()));
  // Runs begun together (a bus patrol's) share a group: a column "组" once the
  // journal holds such runs, the group's first characters in it, all of it as
  // the tooltip.
  const int group_column = static_cast<int>(std::size(kColumns));
  // One run with a group is enough to show the column for all; runs without one get an empty cell
  // in it.
  const bool groups = std::any_of(runs_.begin(), runs_.end(),
                                  [](const RunSummary& run) { return !run.group.isEmpty(); });
  // Set on each refresh, so the column also goes away again with the last grouped run. It must
  // exist before its heading can be set.
  list_->setColumnCount(group_column + (groups ? 1 : 0));
  if (groups) list_->setHorizontalHeaderItem(group_column, new QTableWidgetItem(tr("组")));
  // Newest first.
  for (int r = 0; r < static_cast<int>(runs_.size()); ++r) {
    // The rows run backwards through runs_: with 5 runs, row 0 takes runs_[4] and row 4 takes
    // runs_[0].
    const RunSummary& run = runs_[runs_.size() - 1 - static_cast<std::size_t>(r)];
    const QStringList cells = {
        QString::number(run.id),
        shown_caption(run_kind_caption(run.kind)),
        local_text(run.start_ms, run.utc_offset_s),
        run.end_ms ? local_text(*run.end_ms, run.utc_offset_s) : QStringLiteral("-"),
        QString::number(run_kept(run)),
        QString::number(run.gaps),
        shown_caption(run_state_text(run))};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      // The id goes into every cell of the row; chosen_run() and show_run() read it from column 0,
      // so that cell must always carry it.
      item->setData(Qt::UserRole, run.id);
      list_->setItem(r, c, item);
    }
    if (groups) {
      auto* item = new QTableWidgetItem(run.group.left(kGroupShown));
      item->setToolTip(run.group);
      item->setData(Qt::UserRole, run.id);
      list_->setItem(r, group_column, item);
    }
  }
  // on_chosen() has to be called by hand because the signals are blocked. It runs once on either
  // path: inside show_run() when the run is still listed, otherwise here, with whatever selection
  // the table has left.
  if (!chosen || !show_run(*chosen)) on_chosen();
}

// Empty when no row is selected; callers must test it before using the id.
std::optional<qint64> frm_journal::chosen_run() const {
  const auto rows = list_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return list_->item(rows.first().row(), 0)->data(Qt::UserRole).toLongLong();
}

// Returns false and leaves the selection alone when no row holds `id`, for example after the run
// was deleted.
bool frm_journal::show_run(qint64 id) {
  for (int r = 0; r < list_->rowCount(); ++r) {
    if (list_->item(r, 0)->data(Qt::UserRole).toLongLong() != id) continue;
    list_->selectRow(r);
    // Called even though selectRow() may signal the change itself: that signal does not come when
    // the row was already selected or while refresh() blocks it.
    on_chosen();
    return true;
  }
  return false;
}

// Looks the chosen id up in runs_, the copy made by the last refresh(). With nothing chosen `run`
// stays empty and is passed on like that, so the trend also learns that there is no run to show.
void frm_journal::on_chosen() {
  const std::optional<qint64> id = chosen_run();
  std::optional<RunSummary> run;
  for (const RunSummary& r : runs_)
    if (id && r.id == *id) run = r;
  trend_->show_run(session_.journal().journal(), run, value_box_->currentData().toInt());
  // first_ms and last_ms are used only for a run that has polls; otherwise the line is cleared.
  span_->setText(run && run->polls > 0 ? tr("%1 至 %2")
                                             .arg(local_text(run->first_ms, run->utc_offset_s),
                                                  local_text(run->last_ms, run->utc_offset_s))
                                       : QString());
  update_controls();
}

// Works out every button from the selection, runs_ and the state of the job, so it must be called
// again after any of the three changes.
void frm_journal::update_controls() {
  const bool chosen = chosen_run().has_value();
  const bool exporting = export_job_ && export_job_->running();
  export_->setEnabled(chosen && !exporting);
  bool patrol = false, live = false;
  if (const std::optional<qint64> id = chosen_run())
    for (const RunSummary& r : runs_)
      if (r.id == *id) {
        const RunKind* kind = run_kind(r.kind);
        // Reports and assessments need a kind that run_kind() knows and marks as reported, and at
        // least one poll.
        patrol = kind && kind->reported && r.polls > 0;
        // This is the state at the last refresh(), good enough to grey a button; delete_run() asks
        // the journal itself.
        live = r.live;
      }
  report_->setEnabled(patrol);
  events_->setEnabled(patrol);
  // A run being recorded (here or by another program) keeps its rows.
  delete_->setEnabled(chosen && !exporting && !live);
  // Only the button is held back: runs_changed still refreshes the list during an export.
  refresh_->setEnabled(!exporting);
}

// Chooses the file first, then hands the reading and writing to the job and returns while it runs.
// export_ended() takes over from there.
void frm_journal::export_run(std::optional<std::pair<qint64, qint64>> span) {
  const std::optional<qint64> id = chosen_run();
  Journal* j = session_.journal().journal();
  if (!id || !j || exporting()) return;
  // Read afresh from the journal, since the entry in runs_ may be older than a run that is still
  // growing; a run deleted meanwhile ends it here.
  const std::optional<RunSummary> run = j->run(*id);
  if (!run) return;
  std::unique_ptr<ExportUi> ui = session_.make_export_ui(this);
  const std::optional<ExportTarget> target = choose_export_target(
      *ui, session_.export_folder(), proposed_export_name(tr("测量日志"), session_.now()), [&] {
        if (!span) return run_export_rows(*run);
        // The count starts at 1, so a span with 3 polls gives 4. The callback's result is true for
        // each poll, as rows is positive from the start.
        qint64 rows = 1;  // asked only for .XLS: counted then
        j->read_polls(run->id, span->first, span->second,
                      [&](const PollRow&) { return ++rows > 0; });
        return rows;
      });
  // Without a target no job is started and the controls stay as they are.
  if (!target) return;
  // A connection of its own on a thread of its own: reading a week of polls
  // never stalls the window.
  export_job_->start([journal_path = j->path(), run = *run, target = *target, span](
                         ExportJob::Control& control, QString* error) {
    // When the open fails `reader` is null, both returns below are passed over or give false, and
    // `error` keeps what open_read() put there.
    const std::unique_ptr<Journal> reader = Journal::open_read(journal_path, error);
    const auto progress = [&control](qint64 done, qint64 total) { control.progress(done, total); };
    if (reader && span)
      return export_polls_between(*reader, run, span->first, span->second, target.path, target.type,
                                  error, progress, control.stop());
    // Qualified because the member function export_run() would otherwise hide the one that writes
    // the file.
    return reader && run_export::export_run(*reader, run, target.path, target.type, error, progress,
                                            control.stop());
  });
  // Kept for export_ended(), which takes the folder to remember from it.
  export_path_ = target->path;
  start_export_progress(progress_, true);
  // With the job running this greys "导出", "删除" and "刷新" until export_ended() calls it again.
  update_controls();
}

void frm_journal::export_ended(bool written, const QString& error) {
  update_controls();
  // export_finished is not emitted in this case either.
  if (closing_) return;  // stopped by the close: nothing to tell
  if (written) {
    // The folder becomes the next export's starting point only after a file was really written
    // there.
    session_.keep_export_folder(QFileInfo(export_path_).absolutePath());
    app::open_message(this, tr("导出测量日志成功！"));
  } else {
    app::open_message(this, error);
  }
  emit export_finished(written);
}

void frm_journal::ask_report() {
  const std::optional<qint64> id = chosen_run();
  if (!id) return;
  // The id is fixed when the question is asked, so the report is about that run whatever is
  // selected when the answer comes.
  ask_quality_report(this, [this, id = *id](double nominal_v, const quality::Standard& set) {
    make_report(id, nominal_v, set);
  });
}

void frm_journal::open_events() {
  const std::optional<qint64> id = chosen_run();
  Journal* j = session_.journal().journal();
  if (!id || !j) return;
  auto* dialog = new EventsDialog(this, j->path(), *id);
  // The assessment may end after another run was chosen. Its marks are put on the trend only if
  // that still shows the assessed run.
  dialog->set_on_assessed([this](qint64 run, const quality::RunAssessment& a) {
    if (trend_->run() && trend_->run()->id == run) trend_->set_extra_marks(assessment_marks(a));
  });
  dialog->show();
  // Started last, so that the callback is in place before a result can arrive.
  dialog->assess();
}

// Gathers the statistics, shows them under the trend, then offers the PDF. The table stays filled
// even if the user declines the file.
void frm_journal::make_report(qint64 id, double nominal_v, const quality::Standard& set) {
  Journal* session_journal = session_.journal().journal();
  if (!session_journal) return;
  // Read on a connection of its own: the link thread keeps writing polls.
  QString error;
  const std::unique_ptr<Journal> reader = Journal::open_read(session_journal->path(), &error);
  if (!reader) {
    app::open_message(this, error);
    return;
  }
  Journal* j = reader.get();
  const std::optional<RunSummary> run = j->run(id);
  if (!run) return;
  report::ReportInput input;
  input.options.nominal_v = nominal_v;
  // Only the pointer is stored, and the callback below copies it with `input`. The Standard must
  // therefore outlive the save dialog, not just this call.
  input.options.standards = &set;
  input.title = report::title_of(*run);
  input.title.generated = session_.now();
  input.harmonics = report::harmonics_in_span(*j, *run);
  report::JournalPollSource source(*j, id);
  // Shared with the callback that writes the PDF later. The reader closes when this method
  // returns, so that callback may use only `input` and this result, never `j` or `source`.
  const auto r = std::make_shared<quality::PollReport>(report::gather(source, input.options));

  quality_label_->setText(quality::polled_values_label() + QStringLiteral("\n") +
                          report::coverage_line(*r, run->utc_offset_s));
  quality_label_->show();
  const QStringList headings = report::statistics_headings();
  const std::vector<QStringList> rows = report::statistics_rows(*r);
  // Drops the headings along with the cells of an earlier report, which is why the headings are
  // set anew each time.
  quality_->clear();
  quality_->setColumnCount(static_cast<int>(headings.size()));
  quality_->setHorizontalHeaderLabels(headings);
  quality_->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    for (int c = 0; c < headings.size(); ++c)
      quality_->setItem(i, c, new QTableWidgetItem(rows[static_cast<std::size_t>(i)][c]));
  // Makes the table just high enough to need no vertical scrolling, taking every row to be as high
  // as the first. A heading of 25, 4 rows of 30 and a frame of 1 give 25 + 120 + 2 = 147.
  quality_->setFixedHeight(quality_->horizontalHeader()->height() +
                           quality_->rowHeight(0) * static_cast<int>(rows.size()) +
                           2 * quality_->frameWidth());
  quality_->show();

  ask_pdf_file(this, session_.export_folder(),
               proposed_export_name(tr("电能质量报告"), session_.now()) + QStringLiteral(".pdf"),
               [this, input, r](const QString& path) {
                 // No file chosen: nothing is written and report_written is not emitted.
                 if (path.isEmpty()) return;
                 QString error;
                 const bool written = report::write_pdf_report(path, input, *r, &error);
                 if (written) {
                   session_.keep_export_folder(QFileInfo(path).absolutePath());
                   app::open_message(this, tr("电能质量报告已保存！"));
                 } else {
                   app::open_message(this, error);
                 }
                 // Emitted after a failure too, with `written` false and the reason in `error`.
                 emit report_written(path, written, error);
               });
}

void frm_journal::delete_run() {
  const std::optional<qint64> id = chosen_run();
  if (!id || exporting()) return;
  // Refused before the question is even asked; the journal is consulted because the button's state
  // may be out of date.
  if (Journal* j = session_.journal().journal(); j && j->live(*id)) {
    app::open_message(this, tr(kLiveRunNotDeleted));
    return;
  }
  // The answer arrives in a callback, and by then the window may have been closed and deleted. The
  // guarded pointer turns null in that case, where a plain `this` would dangle.
  QPointer<frm_journal> self(this);
  app::open_message_box(
      this, {tr("确定删除第%1次测量记录？删除后无法恢复！").arg(*id), PromptButtons::OkCancel, {}},
      [self, id = *id](PromptAnswer answer) {
        if (!self || answer != PromptAnswer::Ok) return;
        // Fetched again instead of captured, so that no pointer to a journal is held while the
        // question is open.
        Journal* j = self->session_.journal().journal();
        // It may have become live while the question was open.
        if (j && !j->delete_run(id) && j->live(id)) app::open_message(self, tr(kLiveRunNotDeleted));
        // Done whether or not the deletion succeeded, so the list shows what the journal holds
        // now.
        self->refresh();
      });
}

}  // namespace pq::journal_window
