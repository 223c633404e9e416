#include "journal_window/frm_journal.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "live/live_block.h"
#include "platform/export/export_flow.h"
#include "platform/xls/xls_writer.h"
#include "quality/standards.h"
#include "report/journal_source.h"
#include "report/pdf_report.h"
#include "report/statistics_table.h"
#include "run_export/run_export.h"
#include "session/message_box.h"
#include "session/session.h"

namespace pq::journal {

namespace {

QString kind_text(const QString& kind) {
  if (kind == kPatrol) return QStringLiteral("巡检");
  if (kind == kRecords) return QStringLiteral("数据记录");
  if (kind == kHarmonics) return QStringLiteral("谐波");
  if (kind == kParams) return QStringLiteral("参数");
  return kind;
}

QString local_text(qint64 ms, int offset) {
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset)
      .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

const QStringList kColumns = {QStringLiteral("编号"),    QStringLiteral("类型"),
                              QStringLiteral("开始"),    QStringLiteral("结束"),
                              QStringLiteral("数据数"),  QStringLiteral("中断"),
                              QStringLiteral("正常结束")};

QPushButton* button(const QString& caption, const QString& name, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAccessibleName(caption);
  return b;
}

}  // namespace

// ------------------------------------------------------------------ trend

TrendView::TrendView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("picTrend"));
  setAccessibleName(QStringLiteral("趋势"));
  setMinimumSize(320, 200);
  setAutoFillBackground(true);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::white);
  setPalette(p);
}

void TrendView::show_run(Journal* journal, const std::optional<RunSummary>& run, int value) {
  journal_ = journal;
  run_ = run;
  value_ = value;
  reload();
}

void TrendView::reload() {
  bands_.clear();
  if (journal_ && run_ && run_->polls > 0 && width() > 0) {
    // The whole span, the last poll included (one at the end of time too).
    const qint64 to = std::min(run_->last_ms, std::numeric_limits<qint64>::max() - 1) + 1;
    bands_ = journal_->decimate(run_->id, value_, run_->first_ms, to, width());
  }
  joins_ = joins_across_empty_columns(bands_);
  low_ = INFINITY;
  high_ = -INFINITY;
  for (const Journal::Band& b : bands_) {
    if (b.min > b.max) continue;
    low_ = std::min(low_, b.min);
    high_ = std::max(high_, b.max);
  }
  update();
}

void TrendView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (run_) reload();
}

void TrendView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (bands_.empty() || low_ > high_) {
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("无数据"));
    return;
  }
  const double span = high_ > low_ ? high_ - low_ : 1.0;
  const int h = height() - 20;
  auto y = [&](float v) { return 10 + static_cast<int>((high_ - v) / span * h); };
  painter.setPen(QColor(255, 0, 0));
  for (std::size_t x = 0; x < bands_.size(); ++x) {
    const Journal::Band& b = bands_[x];
    if (b.min > b.max) continue;
    painter.drawLine(static_cast<int>(x), y(b.max), static_cast<int>(x), y(b.min));
  }
  // Polls sparser than the columns: the curve runs on across the empty
  // columns between them, from the middle of one column's values to the
  // next (a column of one poll: its value), unless it breaks there.
  auto middle = [&](int x) {
    const Journal::Band& b = bands_[static_cast<std::size_t>(x)];
    return y(b.min / 2 + b.max / 2);
  };
  for (const auto& [from, to] : joins_) painter.drawLine(from, middle(from), to, middle(to));
  painter.setPen(Qt::black);
  painter.drawText(4, 14, QString::number(high_, 'g', 6));
  painter.drawText(4, height() - 4, QString::number(low_, 'g', 6));
}

// ------------------------------------------------------------------ window

frm_journal::frm_journal(app::Session& session, QWidget* parent)
    : QWidget(parent), session_(session) {
  setObjectName(QStringLiteral("frm_journal"));
  setWindowTitle(QStringLiteral("测量日志"));
  setWindowFlags(Qt::Window);
  setAttribute(Qt::WA_DeleteOnClose);
  build_ui();
  connect(&session_.journal(), &app::JournalKeeper::runs_changed, this, &frm_journal::refresh);
  refresh();
}

frm_journal::~frm_journal() {
  alive_->store(false);
  if (worker_.joinable()) worker_.join();
}

void frm_journal::build_ui() {
  auto* top = new QHBoxLayout(this);
  list_ = new QTableWidget(0, static_cast<int>(kColumns.size()), this);
  list_->setObjectName(QStringLiteral("lstRuns"));
  list_->setAccessibleName(QStringLiteral("测量记录"));
  list_->setHorizontalHeaderLabels(kColumns);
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
  value_box_->setAccessibleName(QStringLiteral("曲线"));
  for (const live::LiveValue& v : live::kLiveValues)
    value_box_->addItem(QString::fromUtf8(v.label).remove(QLatin1Char(':')), v.index);
  connect(value_box_, &QComboBox::currentIndexChanged, this, &frm_journal::on_chosen);
  row->addWidget(value_box_);
  span_ = new QLabel(this);
  span_->setObjectName(QStringLiteral("lblSpan"));
  row->addWidget(span_, 1);
  // At the row's end, in the room the span's line leaves: nothing moves.
  report_ = button(QStringLiteral("电能质量报告"), QStringLiteral("cmdQualityReport"), this);
  connect(report_, &QPushButton::clicked, this, &frm_journal::ask_report);
  row->addWidget(report_);
  right->addLayout(row);
  trend_ = new TrendView(this);
  right->addWidget(trend_, 1);
  // The statistics under the trend once a report has been made.
  quality_label_ = new QLabel(this);
  quality_label_->setObjectName(QStringLiteral("lblQuality"));
  quality_label_->setWordWrap(true);
  quality_label_->hide();
  right->addWidget(quality_label_);
  quality_ = new QTableWidget(0, 0, this);
  quality_->setObjectName(QStringLiteral("tblQuality"));
  quality_->setAccessibleName(QStringLiteral("电能质量统计"));
  quality_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  quality_->verticalHeader()->hide();
  quality_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  quality_->hide();
  right->addWidget(quality_);
  progress_ = new QProgressBar(this);
  progress_->setObjectName(QStringLiteral("ProgressBar1"));
  progress_->hide();
  right->addWidget(progress_);
  auto* buttons = new QHBoxLayout;
  refresh_ = button(QStringLiteral("刷新"), QStringLiteral("cmdRefresh"), this);
  export_ = button(QStringLiteral("导出"), QStringLiteral("cmdExport"), this);
  delete_ = button(QStringLiteral("删除"), QStringLiteral("cmdDelete"), this);
  auto* close = button(QStringLiteral("返回主界面"), QStringLiteral("cmdClose"), this);
  connect(refresh_, &QPushButton::clicked, this, &frm_journal::refresh);
  connect(export_, &QPushButton::clicked, this, &frm_journal::export_run);
  connect(delete_, &QPushButton::clicked, this, &frm_journal::delete_run);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  for (QPushButton* b : {refresh_, export_, delete_, close}) buttons->addWidget(b);
  right->addLayout(buttons);
  top->addLayout(right, 4);
}

void frm_journal::refresh() {
  const std::optional<qint64> chosen = chosen_run();
  Journal* j = session_.journal().journal();
  runs_ = j ? j->runs() : std::vector<RunSummary>{};
  const QSignalBlocker block(list_);
  list_->setRowCount(static_cast<int>(runs_.size()));
  // Newest first.
  for (int r = 0; r < static_cast<int>(runs_.size()); ++r) {
    const RunSummary& run = runs_[runs_.size() - 1 - static_cast<std::size_t>(r)];
    // Acquisitions and parameter reads count one each.
    const qint64 count = run.kind == kRecords  ? run.records
                         : run.kind == kPatrol ? run.polls
                                               : run.captures;
    const QStringList cells = {
        QString::number(run.id),
        kind_text(run.kind),
        local_text(run.start_ms, run.utc_offset_s),
        run.end_ms ? local_text(*run.end_ms, run.utc_offset_s) : QStringLiteral("-"),
        QString::number(count),
        QString::number(run.gaps),
        run_state_text(run)};
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setData(Qt::UserRole, run.id);
      list_->setItem(r, c, item);
    }
  }
  if (!chosen || !show_run(*chosen)) on_chosen();
}

std::optional<qint64> frm_journal::chosen_run() const {
  const auto rows = list_->selectionModel()->selectedRows();
  if (rows.isEmpty()) return std::nullopt;
  return list_->item(rows.first().row(), 0)->data(Qt::UserRole).toLongLong();
}

bool frm_journal::show_run(qint64 id) {
  for (int r = 0; r < list_->rowCount(); ++r) {
    if (list_->item(r, 0)->data(Qt::UserRole).toLongLong() != id) continue;
    list_->selectRow(r);
    on_chosen();
    return true;
  }
  return false;
}

void frm_journal::on_chosen() {
  const std::optional<qint64> id = chosen_run();
  std::optional<RunSummary> run;
  for (const RunSummary& r : runs_)
    if (id && r.id == *id) run = r;
  trend_->show_run(session_.journal().journal(), run, value_box_->currentData().toInt());
  span_->setText(run && run->polls > 0 ? QStringLiteral("%1 至 %2")
                                             .arg(local_text(run->first_ms, run->utc_offset_s),
                                                  local_text(run->last_ms, run->utc_offset_s))
                                       : QString());
  update_controls();
}

void frm_journal::update_controls() {
  const bool chosen = chosen_run().has_value();
  export_->setEnabled(chosen && !exporting_);
  bool patrol = false, live = false;
  if (const std::optional<qint64> id = chosen_run())
    for (const RunSummary& r : runs_)
      if (r.id == *id) {
        patrol = r.kind == kPatrol && r.polls > 0;
        live = r.live;
      }
  report_->setEnabled(patrol);
  // A run being recorded (here or by another program) keeps its rows.
  delete_->setEnabled(chosen && !exporting_ && !live);
  refresh_->setEnabled(!exporting_);
}

void frm_journal::export_run() {
  const std::optional<qint64> id = chosen_run();
  Journal* j = session_.journal().journal();
  if (!id || !j || exporting_) return;
  const std::optional<RunSummary> run = j->run(*id);
  if (!run) return;
  std::unique_ptr<ExportUi> ui = session_.make_export_ui(this);
  QString folder = session_.export_folder();
  QString proposed = proposed_export_name(QStringLiteral("测量日志"), session_.now());
  SaveChoice choice;
  for (;;) {
    const std::optional<SaveChoice> chosen = ui->choose_file(folder, proposed);
    if (!chosen || chosen->path.isEmpty()) return;
    choice = *chosen;
    const FileType type = export_type_for(choice);
    if (type == FileType::Excel97 && run_export_rows(*run) > kXlsMaxRows) {
      ui->show_message(too_many_rows_for_xls_message(static_cast<int>(run_export_rows(*run))));
      return;
    }
    const QFileInfo file(choice.path);
    if (!file.exists() || ui->confirm_overwrite(choice.path)) break;
    folder = file.absolutePath();
    proposed = file.fileName();
  }
  exporting_ = true;
  progress_->setRange(0, 1000);
  progress_->setValue(0);
  progress_->show();
  update_controls();
  // A connection of its own on a thread of its own: reading a week of polls
  // never stalls the window.
  const QString journal_path = j->path();
  const FileType type = export_type_for(choice);
  QPointer<frm_journal> self(this);
  auto alive = alive_;
  worker_ = std::thread([=] {
    QString error;
    bool written = false;
    if (auto reader = Journal::open_read(journal_path, &error)) {
      written = journal::export_run(*reader, *run, choice.path, type, &error,
                                    [&](qint64 done, qint64 total) {
                                      if (!alive->load()) return;
                                      const int permille = static_cast<int>(done * 1000 / total);
                                      QMetaObject::invokeMethod(
                                          qApp,
                                          [self, permille] {
                                            if (self) self->progress_->setValue(permille);
                                          },
                                          Qt::QueuedConnection);
                                    });
    }
    if (!alive->load()) return;
    QMetaObject::invokeMethod(
        qApp,
        [self, written, path = choice.path, error] {
          if (!self) return;
          self->worker_.join();
          self->exporting_ = false;
          self->progress_->hide();
          self->update_controls();
          if (written) {
            self->session_.keep_export_folder(QFileInfo(path).absolutePath());
            app::open_message(self, QStringLiteral("导出测量日志成功！"));
          } else {
            app::open_message(self, error);
          }
          emit self->export_finished(written);
        },
        Qt::QueuedConnection);
  });
}

void frm_journal::ask_report() {
  const std::optional<qint64> id = chosen_run();
  if (!id) return;
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("dlgQualityReport"));
  dialog->setWindowTitle(QStringLiteral("电能质量报告"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* form = new QFormLayout(dialog);
  auto* nominal = new QLineEdit(QStringLiteral("220"), dialog);
  nominal->setObjectName(QStringLiteral("txtNominal"));
  nominal->setAccessibleName(QStringLiteral("标称相电压(V)"));
  auto* validator = new QDoubleValidator(0.001, 1e7, 3, nominal);
  validator->setNotation(QDoubleValidator::StandardNotation);
  nominal->setValidator(validator);
  form->addRow(QStringLiteral("标称相电压(V)："), nominal);
  auto* standard = new QComboBox(dialog);
  standard->setObjectName(QStringLiteral("cboStandard"));
  standard->setAccessibleName(QStringLiteral("标准"));
  for (const quality::StandardItem& item : quality::standard_items(quality::Judgement::kReportSet))
    standard->addItem(item.caption, item.id);
  standard->setCurrentIndex(
      standard->findData(quality::default_standard(quality::Judgement::kReportSet).id));
  form->addRow(QStringLiteral("标准："), standard);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  form->addRow(buttons);
  // A nominal voltage that is not a positive number keeps "确定" disabled.
  auto check = [nominal, buttons] {
    buttons->button(QDialogButtonBox::Ok)
        ->setEnabled(nominal->hasAcceptableInput() && nominal->text().toDouble() > 0);
  };
  connect(nominal, &QLineEdit::textChanged, dialog, check);
  connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  connect(dialog, &QDialog::accepted, this, [this, id = *id, nominal, standard] {
    make_report(id, nominal->text().toDouble(),
                *quality::find_standard(quality::Judgement::kReportSet,
                                        standard->currentData().toString()));
  });
  dialog->open();
}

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
  input.options.standards = &set;
  input.title = report::title_of(*run);
  input.title.generated = session_.now();
  input.harmonics = report::harmonics_in_span(*j, *run);
  report::JournalPollSource source(*j, id);
  const auto r = std::make_shared<quality::PollReport>(report::gather(source, input.options));

  quality_label_->setText(quality::polled_values_label() + QStringLiteral("\n") +
                          report::coverage_line(*r, run->utc_offset_s));
  quality_label_->show();
  const QStringList headings = report::statistics_headings();
  const std::vector<QStringList> rows = report::statistics_rows(*r);
  quality_->clear();
  quality_->setColumnCount(static_cast<int>(headings.size()));
  quality_->setHorizontalHeaderLabels(headings);
  quality_->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i)
    for (int c = 0; c < headings.size(); ++c)
      quality_->setItem(i, c, new QTableWidgetItem(rows[static_cast<std::size_t>(i)][c]));
  quality_->setFixedHeight(quality_->horizontalHeader()->height() +
                           quality_->rowHeight(0) * static_cast<int>(rows.size()) +
                           2 * quality_->frameWidth());
  quality_->show();

  auto* save = new QFileDialog(this, QStringLiteral("保存电能质量报告"), session_.export_folder());
  save->setObjectName(QStringLiteral("dlgSavePdf"));
  save->setAttribute(Qt::WA_DeleteOnClose);
  save->setOption(QFileDialog::DontUseNativeDialog);
  save->setAcceptMode(QFileDialog::AcceptSave);
  save->setNameFilter(QStringLiteral("PDF (*.pdf)"));
  save->setDefaultSuffix(QStringLiteral("pdf"));
  save->selectFile(proposed_export_name(QStringLiteral("电能质量报告"), session_.now()) +
                   QStringLiteral(".pdf"));
  connect(save, &QFileDialog::fileSelected, this, [this, input, r](const QString& path) {
    if (path.isEmpty()) return;
    QString error;
    const bool written = report::write_pdf_report(path, input, *r, &error);
    if (written) {
      session_.keep_export_folder(QFileInfo(path).absolutePath());
      app::open_message(this, QStringLiteral("电能质量报告已保存！"));
    } else {
      app::open_message(this, error);
    }
    emit report_written(path, written, error);
  });
  save->open();
}

void frm_journal::delete_run() {
  const std::optional<qint64> id = chosen_run();
  if (!id || exporting_) return;
  if (Journal* j = session_.journal().journal(); j && j->live(*id)) {
    app::open_message(this, kLiveRunNotDeleted);
    return;
  }
  QPointer<frm_journal> self(this);
  app::open_message_box(this,
                        {QStringLiteral("确定删除第%1次测量记录？删除后无法恢复！").arg(*id),
                         PromptButtons::OkCancel,
                         {}},
                        [self, id = *id](PromptAnswer answer) {
                          if (!self || answer != PromptAnswer::Ok) return;
                          Journal* j = self->session_.journal().journal();
                          // It may have become live while the question was open.
                          if (j && !j->delete_run(id) && j->live(id))
                            app::open_message(self, kLiveRunNotDeleted);
                          self->refresh();
                        });
}

}  // namespace pq::journal
