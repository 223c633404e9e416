#include "records/frm_data.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "link/view_channel.h"
#include "platform/dialogs/export_progress.h"
#include "platform/grid/spreadsheet_grid.h"
#include "platform/grid/workbook_table_model.h"
#include "records/data_call.h"
#include "records/detail_panel.h"
#include "records/download_journal.h"
#include "records/list_export.h"
#include "records/record_chart.h"
#include "records/record_list.h"
#include "session/message_box.h"
#include "session/run_controls.h"
#include "session/session.h"
#include "widgets/command_button.h"
#include "widgets/control_names.h"
#include "widgets/window_fonts.h"

namespace pq::records {

namespace {

// The list is the template's first sheet, whichever sheet the user looks at.
constexpr int kListSheet = 1;
// How often the list scrolls to the last row written while a download runs.
constexpr int kScrollIntervalMs = 40;

}  // namespace

frm_data::frm_data(app::Session& session, QWidget* parent)
    : QWidget(parent), session_(session), template_path_(record_template_path()) {
  setObjectName(QStringLiteral("frm_data"));
  setWindowTitle(tr("数据记录"));
  // No close box, no system menu, no minimize button: the window closes
  // through its own buttons.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setAttribute(Qt::WA_DeleteOnClose);

  build_ui();

  scroll_timer_ = new QTimer(this);
  scroll_timer_->setSingleShot(true);
  scroll_timer_->setInterval(kScrollIntervalMs);
  connect(scroll_timer_, &QTimer::timeout, this, &frm_data::scroll_to_last_row);

  export_ = new ListExport(this);
  connect_export_progress(export_->job(), progress_);
  connect(export_, &ListExport::finished, this, [this] {
    progress_->hide();
    progress_->setRange(0, 100);
    update_controls();
    if (close_pending_ && state_ == State::Idle) close();
  });
  runs_ = new app::RunControls(session_, this, [this] { update_controls(); });
  connect(runs_, &app::RunControls::finished, this, &frm_data::on_download_returned);
  journal_ = std::make_unique<records::DownloadJournal>(session_.journal(),
                                                        static_cast<DownloadView&>(*this));
  update_controls();
}

frm_data::~frm_data() {
  // Shut-down closes the window while its download may still run.
  runs_->stop_now();
  // Its last calls will not reach the window: the run ends here.
  journal_->abandon();
}

std::shared_ptr<app::Run> frm_data::run() const { return runs_->run(); }

// ---------------------------------------------------------------- layout

void frm_data::build_ui() {
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);

  auto* top = new QHBoxLayout;
  top->addStretch(1);
  exit_button_ = named(new QPushButton(tr("退出"), this), QStringLiteral("Command2"), tr("退出"));
  exit_button_->setStyleSheet(QStringLiteral(
      "QPushButton { background: #2f5597; color: white; padding: 4px 18px; font-weight: bold; }"
      "QPushButton:disabled { background: #8a9bbd; color: #e0e0e0; }"));
  connect(exit_button_, &QPushButton::clicked, this, &QWidget::close);
  top->addWidget(exit_button_);
  root->addLayout(top);

  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  chart_ = new RecordChart(this);
  left->addWidget(chart_, 2);

  auto* lower = new QHBoxLayout;
  list_ = named(new SpreadsheetGrid(this), QStringLiteral("F1Book1"));
  Workbook blank = blank_record_list();
  translate_list_sheet_name(blank);
  list_->set_workbook(std::move(blank));
  list_->set_shown_extent(65536, kListColumns);
  lower->addWidget(list_, 1);
  panel_ = new DetailPanel(this);
  lower->addWidget(panel_, 1);
  left->addLayout(lower, 3);
  body->addLayout(left, 1);
  body->addWidget(build_control_column(), 0);
  root->addLayout(body, 1);

  connect(list_, &SpreadsheetGrid::cell_clicked, this,
          [this](int row, int) { panel_->show_list_row(*list_, row); });
  connect(chart_, &RecordChart::record_picked, this, [this](int row) {
    list_->select_cell(row, 1);
    list_->show_active_cell();
  });
  connect(chart_, &RecordChart::message, this, &frm_data::show_message);
}

QWidget* frm_data::build_control_column() {
  auto* column_widget = new QWidget(this);
  auto* column = new QVBoxLayout(column_widget);
  column->setContentsMargins(4, 0, 0, 0);

  // Download modes: only "全加速" is ever used; the choice is not shown.
  const QString modes[] = {tr("常规"), tr("全加速"), tr("块加速")};
  for (int i = 0; i < 3; ++i) {
    const QString& caption = modes[i];
    auto* option = named(new QRadioButton(caption, column_widget), indexed("Option1", i), caption);
    option->setChecked(i == 1);
    option->hide();
  }

  progress_ = named(new QProgressBar(column_widget), QStringLiteral("ProgressBar2"));
  progress_->setTextVisible(false);
  progress_->hide();
  column->addWidget(progress_);

  auto make_button = [&](int index, const QString& caption, QStyle::StandardPixmap icon) {
    return command_button(column_widget, indexed("Command1", index), caption, icon, 10.5, 110);
  };
  start_button_ = make_button(0, tr("召测数据"), QStyle::SP_ArrowDown);
  export_button_ = make_button(2, tr("保存为Excel"), QStyle::SP_DialogSaveButton);
  return_button_ = make_button(3, tr("返回主界面"), QStyle::SP_ArrowBack);
  column->addWidget(start_button_);
  column->addWidget(export_button_);
  column->addWidget(return_button_);
  connect(start_button_, &QToolButton::clicked, this, &frm_data::on_start_stop);
  connect(export_button_, &QToolButton::clicked, this, &frm_data::export_list);
  connect(return_button_, &QToolButton::clicked, this, &QWidget::close);

  // Printing and saving the picture were never offered.
  auto* print =
      named(new QPushButton(tr("打    印"), column_widget), indexed("Command1", 1), tr("打    印"));
  print->hide();
  auto* picture =
      named(new QPushButton(tr("保存图片"), column_widget), indexed("Command1", 4), tr("保存图片"));
  picture->setEnabled(false);
  picture->hide();
  column->addStretch(1);
  return column_widget;
}

// ---------------------------------------------------------------- download

void frm_data::on_start_stop() {
  if (state_ == State::Idle)
    offer_resume();
  else if (state_ == State::Running)
    stop_download();
}

QString frm_data::resume_question(int kept, int total) {
  return tr("上次召测数据记录未完成(已保存%1条，共%2条)，是否从第%3条接续召测？\n"
            "选择“取消”从第1条重新召测。")
      .arg(kept)
      .arg(total)
      .arg(kept + 1);
}

void frm_data::offer_resume() {
  if (!runs_->may_start() || export_->running()) return;
  if (const auto kept = journal_->resumable()) {
    QPointer<frm_data> self(this);
    app::open_message_box(this,
                          {resume_question(kept->first, kept->second), PromptButtons::OkCancel, {}},
                          [self](PromptAnswer answer) {
                            if (self) self->start_download(answer == PromptAnswer::Ok);
                          });
    return;
  }
  start_download(false);
}

void frm_data::start_download(bool resume) {
  if (!runs_->may_start() || export_->running()) return;
  DownloadOptions options;
  options.cycle = records_cycle(session_.cycle_options());
  if (resume) options.resume = journal_->resume();
  // The journal hears of each block before the window does.
  auto download = std::make_shared<DataCallSequence>(
      ViewChannel<DownloadView>(this, static_cast<DownloadView&>(*journal_)), options);
  // Refused while any run is live: a new download never starts before the
  // previous one has returned.
  if (!runs_->start(download)) return;
  state_ = State::Running;
  last_row_ = 0;
  // The download's first results are queued behind this handler, so the list
  // is started from the template before any row arrives.
  QString note;
  list_->set_workbook(start_record_list(template_path_, &note));
  chart_->clear_gathered();
  if (!note.isEmpty()) qWarning("pqdesk: record list template: %s", qPrintable(note));
  update_controls();
}

void frm_data::stop_download() {
  if (!runs_->own_live()) return;
  // The block under way is read and written, then the download ends.
  runs_->stop();
  state_ = State::Stopping;
  update_controls();
}

void frm_data::on_download_returned() {
  state_ = State::Idle;
  update_controls();
  if (close_pending_ && !export_->running()) close();
}

void frm_data::download_begun() {
  progress_->setRange(0, 100);
  progress_->setValue(0);
  progress_->show();
}

void frm_data::download_sized(int total, RecordLayout) {
  progress_->setRange(0, std::max(total, 0));
  progress_->setValue(0);
}

void frm_data::rows_decoded(const RecordBlock& block) {
  // Straight into the list's workbook: the view hears of the whole block as
  // one changed rectangle.
  SheetCells cells(list_->model()->workbook(), kListSheet);
  write_record_rows(cells, block);
  list_->model()->mark_range_changed(block.first_row, 1, block.last_row(), kListColumns);
  chart_->gather_rows(list_->workbook(), kListSheet, block.first_row, block.last_row());
  last_row_ = block.last_row();
  // A scroll redraws the whole list, dearer than writing a block: the list
  // follows the download a few times a second, not block by block.
  if (!scroll_timer_->isActive()) scroll_timer_->start();
}

void frm_data::scroll_to_last_row() {
  scroll_timer_->stop();
  if (last_row_ < 1) return;
  list_->select_cell(last_row_, 1);
  list_->show_active_cell();
}

void frm_data::progress(int done, int total) {
  if (progress_->maximum() != total) progress_->setRange(0, std::max(total, 0));
  progress_->setValue(done);
}

void frm_data::download_finished(const DownloadSummary& summary) {
  SheetCells cells(list_->model()->workbook(), kListSheet);
  finish_record_list(cells, summary.rows);
  list_->model()->mark_changed(1, 1);
  if (scroll_timer_->isActive()) scroll_to_last_row();
  chart_->re_chart(list_->workbook(), kListSheet);
  download_ended();
  emit list_completed(summary.rows);
}

void frm_data::download_aborted() {
  chart_->clear_gathered();
  download_ended();
}

void frm_data::download_ended() {
  progress_->hide();
  // The caption goes back now; the buttons come back when the sequence has
  // returned (its last message may still be open).
  if (state_ == State::Running || state_ == State::Stopping) state_ = State::Ending;
  update_controls();
}

// ---------------------------------------------------------------- export

bool frm_data::exporting() const { return export_->running(); }

void frm_data::export_list() {
  if (state_ != State::Idle || export_->running()) return;
  ListExport::Setup setup;
  setup.ui = session_.make_export_ui(this);
  setup.request.prefix = tr("记录");
  setup.request.success_message = tr("导出记录成功！");
  setup.request.follow_folder = true;  // before the message
  setup.folder = session_.export_folder();
  setup.now = session_.now();
  setup.follow_folder = [this](const QString& folder) { session_.keep_export_folder(folder); };
  // The file is written from a copy, so that the list stays free to show.
  if (!export_->start(list_->workbook(), std::move(setup))) return;
  start_export_progress(progress_, false);  // busy until the file is written
  update_controls();
}

// ---------------------------------------------------------------- state

void frm_data::update_controls() {
  const bool exporting = export_ && export_->running();
  const bool idle = state_ == State::Idle;
  set_caption(start_button_,
              state_ == State::Running || state_ == State::Stopping ? tr("停止") : tr("召测数据"));
  switch (state_) {
    case State::Idle:
      start_button_->setEnabled(runs_->may_start() && !exporting);
      break;
    case State::Running:
      start_button_->setEnabled(true);
      break;
    case State::Stopping:
    case State::Ending:
      start_button_->setEnabled(false);
      break;
  }
  exit_button_->setEnabled(idle && !exporting);
  export_button_->setEnabled(idle && !exporting);
}

void frm_data::closeEvent(QCloseEvent* event) {
  // An export under way stops rather than being waited for: the chosen file
  // stays as it was.
  export_->stop();
  if (session_.shutting_down() || state_ == State::Idle) {
    runs_->stop_now();
    event->accept();
    return;
  }
  // Stop first; the window closes once the download has really ended.
  close_pending_ = true;
  if (state_ == State::Running || state_ == State::Stopping) {
    runs_->stop_now();
    state_ = State::Stopping;
    update_controls();
  }
  event->ignore();
}

void frm_data::show_message(const QString& text) { app::open_message(this, text); }

}  // namespace pq::records
