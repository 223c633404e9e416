/*
 * Builds the traffic window around a TrafficLog, which it owns and uses as the table's model. The
 * session's traffic signal feeds the log, and the log takes frames into the table in batches; its
 * changed signal comes back here and refreshes the two status labels. The controls act on the log,
 * which decides the rows to show, but the search text is parsed here first. The labels must exist
 * before the first status update, so the constructor builds the controls before it connects
 * anything to the log.
 */
#include "traffic/frm_traffic.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/export/export_flow.h"
#include "platform/workbook.h"
#include "session/session.h"
#include "widgets/control_names.h"

namespace pq::traffic {

namespace {

// One entry of the filter box. The box is filled in the order of kFilters, so an index in the box
// is also an index into that array.
struct FilterChoice {
  const char* caption;
  VerdictFilter filter;
};
// Translated when the box is filled.
constexpr FilterChoice kFilters[] = {
    {QT_TRANSLATE_NOOP("pq::traffic::frm_traffic", "全部"), VerdictFilter::All},
    {QT_TRANSLATE_NOOP("pq::traffic::frm_traffic", "正常应答"), VerdictFilter::Good},
    {QT_TRANSLATE_NOOP("pq::traffic::frm_traffic", "拒收应答"), VerdictFilter::Refused},
    {QT_TRANSLATE_NOOP("pq::traffic::frm_traffic", "超时"), VerdictFilter::TimeOut},
    {QT_TRANSLATE_NOOP("pq::traffic::frm_traffic", "异常应答"), VerdictFilter::Exception},
};

// Pixel widths in the order of TrafficLog::Column. The last one gives way to the header's
// stretched last section.
constexpr int kColumnWidths[TrafficLog::ColumnCount] = {90, 40,  40,  40,  50, 80,
                                                        50, 260, 330, 160, 70};

QString ms(double v) { return QString::number(v, 'f', 1); }

}  // namespace

// The log is a child of the window and the window deletes itself on close, so rows and counters
// end with it and the next window starts from zero.
frm_traffic::frm_traffic(app::Session& session, QWidget* parent, int capacity)
    : QWidget(parent, Qt::Window), session_(session), log_(new TrafficLog(capacity, this)) {
  setObjectName(QStringLiteral("frm_traffic"));
  setWindowTitle(tr("通讯监视"));
  setAttribute(Qt::WA_DeleteOnClose);
  build_controls();
  connect(&session_, &app::Session::traffic, log_, &TrafficLog::add);
  connect(log_, &TrafficLog::changed, this, &frm_traffic::update_status);
  // No signal has come yet, so the labels are filled once by hand.
  update_status();
  resize(1100, 600);
}

void frm_traffic::build_controls() {
  auto* layout = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout;
  pause_ = named(new QPushButton(tr("暂停"), this), QStringLiteral("cmdPause"), tr("暂停"));
  auto* clear = named(new QPushButton(tr("清除"), this), QStringLiteral("cmdClear"), tr("清除"));
  filter_ = named(new QComboBox(this), QStringLiteral("cboFilter"), tr("判定"));
  // The context written in kFilters is the one tr() looks in for this class; with another context
  // the captions would stay untranslated.
  for (const FilterChoice& f : kFilters) filter_->addItem(tr(f.caption));
  // Several instruments on one line: the frames of one address.
  address_ = named(new QSpinBox(this), QStringLiteral("spnAddress"), tr("地址"));
  // At the minimum, 0, the box shows the special text instead of a number, and set_address() takes
  // 0 as every address. 247 is the highest device address of Modbus on a serial line.
  address_->setRange(0, 247);
  address_->setSpecialValueText(tr("全部"));
  search_ = named(new QLineEdit(this), QStringLiteral("txtSearch"), tr("查找"));
  search_->setPlaceholderText(tr("查找十六进制，如 01 03"));
  auto* find = named(new QPushButton(tr("查找"), this), QStringLiteral("cmdFind"), tr("查找"));
  auto* save = named(new QPushButton(tr("保存为Excel"), this), QStringLiteral("cmdExport"),
                     tr("保存为Excel"));
  tools->addWidget(pause_);
  tools->addWidget(clear);
  tools->addWidget(named(new QLabel(tr("判定："), this), QStringLiteral("lblFilter")));
  tools->addWidget(filter_);
  tools->addWidget(named(new QLabel(tr("地址："), this), QStringLiteral("lblAddress")));
  tools->addWidget(address_);
  tools->addWidget(search_, 1);
  tools->addWidget(find);
  tools->addWidget(save);
  layout->addLayout(tools);
  search_error_ = named(new QLabel(this), QStringLiteral("lblSearchError"));
  search_error_->setStyleSheet(QStringLiteral("color: #b00000"));
  search_error_->hide();
  layout->addWidget(search_error_);

  table_ = named(new QTableView(this), QStringLiteral("grdTraffic"), tr("通讯监视"));
  table_->setModel(log_);
  table_->verticalHeader()->hide();
  // With one fixed height the view need not measure rows by their content.
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->horizontalHeader()->setStretchLastSection(true);
  for (int c = 0; c < TrafficLog::ColumnCount; ++c) table_->setColumnWidth(c, kColumnWidths[c]);
  table_->setWordWrap(false);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(table_, 1);

  auto* bottom = new QHBoxLayout;
  counters_ = named(new QLabel(this), QStringLiteral("lblCounters"));
  counters_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* reset = named(new QPushButton(tr("计数清零"), this), QStringLiteral("cmdResetCounters"),
                      tr("计数清零"));
  bottom->addWidget(counters_, 1);
  bottom->addWidget(reset, 0, Qt::AlignTop);
  layout->addLayout(bottom);
  ring_ = named(new QLabel(this), QStringLiteral("lblRing"));
  layout->addWidget(ring_);

  connect(pause_, &QPushButton::clicked, this, [this] {
    // The caption names what the next click does, so it is chosen after the switch: a paused log
    // shows 继续.
    log_->set_paused(!log_->paused());
    set_caption(pause_, log_->paused() ? tr("继续") : tr("暂停"));
  });
  connect(clear, &QPushButton::clicked, log_, &TrafficLog::clear);
  // Connected after the box was filled, so the change to index 0 on the first addItem() does not
  // arrive here. The log starts with VerdictFilter::All, which is entry 0. Qt reports -1 when a
  // box has no current item.
  connect(filter_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (i >= 0 && i < int(std::size(kFilters))) log_->set_filter(kFilters[i].filter);
  });
  connect(address_, &QSpinBox::valueChanged, this, [this](int a) { log_->set_address(a); });
  connect(search_, &QLineEdit::returnPressed, this, &frm_traffic::apply_search);
  connect(find, &QPushButton::clicked, this, &frm_traffic::apply_search);
  connect(save, &QPushButton::clicked, this, &frm_traffic::export_rows);
  connect(reset, &QPushButton::clicked, log_, &TrafficLog::reset_counters);
  // The view follows the newest row while it is scrolled to the end.
  connect(log_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] {
    // Read before the rows go in: afterwards the maximum may have grown, and a view that stood at
    // the end would seem scrolled up. When all rows fit, value and maximum are equal and the view
    // follows.
    const QScrollBar* bar = table_->verticalScrollBar();
    follow_ = bar->value() >= bar->maximum();
  });
  connect(log_, &QAbstractItemModel::rowsInserted, this, [this] {
    if (follow_) table_->scrollToBottom();
  });
}

// Blank text parses to an empty pattern, which lifts the search. Text that is not hex leaves the
// previous search in force.
void frm_traffic::apply_search() {
  const std::optional<QByteArray> pattern = parse_hex_pattern(search_->text());
  if (!pattern) {
    // The rows stay as they are; the text stays for correcting.
    search_error_->setText(tr("查找内容须为十六进制字节，如 01 03 00 00"));
    search_error_->show();
    return;
  }
  search_error_->hide();
  log_->set_search(*pattern);
}

QString frm_traffic::counters_text() const {
  const LinkCounters& c = log_->counters();
  QString refused;
  for (AttemptVerdict reason : LinkCounters::refusal_reasons()) {
    if (!refused.isEmpty()) refused += tr("，");
    // The 0 fills the exception code, which verdict_caption() reads only for
    // AttemptVerdict::Exception.
    refused += verdict_caption({reason, 0}) + QLatin1Char(' ') + QString::number(c.refused(reason));
  }
  QString exceptions;
  for (const auto& [code, n] : c.exceptions_by_code()) {
    // The first code opens the bracket and later ones get a comma: code 2 three times and code 4
    // once give （异常码2：3，异常码4：1）. Without exceptions the text stays empty and %9 vanishes.
    exceptions += exceptions.isEmpty() ? tr("（") : tr("，");
    exceptions += tr("异常码%1：%2").arg(code).arg(n);
  }
  if (!exceptions.isEmpty()) exceptions += tr("）");
  // Each arg() fills the lowest marker still left, so the calls must keep the order of %1 to %15.
  return tr("请求 %1　正常应答 %2　尝试 %3　超时 %4　CRC错误 %5\n"
            "拒收应答 %6（%7）　异常应答 %8%9\n"
            "往返(ms) 最小 %10 平均 %11 P95 %12 最大 %13　发送 %14 字节　接收 %15 字节")
      .arg(c.requests())
      .arg(c.good_replies())
      .arg(c.attempts())
      .arg(c.time_outs())
      .arg(c.crc_errors())
      .arg(c.refused_total())
      .arg(refused)
      .arg(c.exceptions())
      .arg(exceptions)
      .arg(ms(c.round_trip_min_ms()))
      .arg(ms(c.round_trip_mean_ms()))
      .arg(ms(c.round_trip_p95_ms()))
      .arg(ms(c.round_trip_max_ms()))
      .arg(c.bytes_sent())
      .arg(c.bytes_received());
}

void frm_traffic::update_status() {
  counters_->setText(counters_text());
  QString ring = tr("共 %1 帧（最多保留 %2 帧）").arg(log_->frames()).arg(log_->capacity());
  if (log_->dropped() > 0) ring += tr("，已丢弃较早的 %1 帧").arg(log_->dropped());
  // The number adds up over several pauses until the log is cleared.
  if (log_->paused()) ring += tr("，已暂停：未记录 %1 帧").arg(log_->passed_while_paused());
  ring_->setText(ring);
  ring_->setAccessibleName(ring);
}

void frm_traffic::export_rows() {
  // Brings in frames still waiting for the batch timer, so that the sheet has them; while paused
  // they are only counted.
  log_->flush();
  ExportRequest request;
  request.prefix = tr("通讯记录");
  request.success_message = tr("导出通讯记录成功！");
  request.follow_folder = true;
  const std::unique_ptr<ExportUi> ui = session_.make_export_ui(this);
  QString folder = session_.export_folder();
  // The folder goes back to the session only when export_workbook() returns true.
  if (export_workbook(log_->shown_rows(), request, folder, *ui, session_.now()))
    session_.keep_export_folder(folder);
}

}  // namespace pq::traffic
