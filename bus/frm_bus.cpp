/*
 * Runs a patrol from a window and shows what it tells. start() turns the typed addresses into a
 * plan, hands the patrol to the run controls and lays out one row per address; the BusView methods
 * then fill those rows, the trend and the status line until bus_ended() closes the journal. Rows
 * are found through addresses_polled_, the list as it was at the start, so later edits of the
 * address field do not disturb a running patrol. Good polls are also collected in polls_, from
 * which show_trend() and export_polls() work.
 */
#include "bus/frm_bus.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "bus/bus_patrol.h"
#include "bus/bus_plan.h"
#include "bus/bus_table.h"
#include "live/patrol_rhythm.h"
#include "platform/chart/chart_view.h"
#include "platform/export/export_flow.h"
#include "platform/workbook.h"
#include "session/message_box.h"
#include "session/run_controls.h"
#include "session/session.h"
#include "widgets/control_names.h"

namespace pq::bus {

namespace {

// A value of the live block shown in the table: its place and decimals.
struct TableValue {
  // The table column the value is written to.
  frm_bus::Column column;
  // Its place in PollResult::values; instrument_polled() skips it when the poll brought fewer
  // values.
  int index;
  int decimals;
};
// For example {I, 1, 5} writes values[1] to the current column with five decimals.
constexpr TableValue kTableValues[] = {
    {frm_bus::U, 0, 2},  {frm_bus::I, 1, 5}, {frm_bus::P, 2, 2},
    {frm_bus::PF, 5, 5}, {frm_bus::F, 7, 2}, {frm_bus::THDU, 17, 2},
};

// Translated when the table is made.
const char* const kHeadings[frm_bus::kColumns] = {
    QT_TRANSLATE_NOOP("pq::bus::frm_bus", "地址"),
    QT_TRANSLATE_NOOP("pq::bus::frm_bus", "名称"),
    QT_TRANSLATE_NOOP("pq::bus::frm_bus", "状态"),
    QT_TRANSLATE_NOOP("pq::bus::frm_bus", "最后正常召测"),
    QT_TRANSLATE_NOOP("pq::bus::frm_bus", "电压(V)"),
    QT_TRANSLATE_NOOP("pq::bus::frm_bus", "电流(A)"),
    QT_TRANSLATE_NOOP("pq::bus::frm_bus", "功率(W)"),
    QT_TRANSLATE_NOOP("pq::bus::frm_bus", "功率因数"),
    QT_TRANSLATE_NOOP("pq::bus::frm_bus", "频率(Hz)"),
    "THD-U(%)",
    QT_TRANSLATE_NOOP("pq::bus::frm_bus", "失败次数"),
};

// The identity as the search reads it and the journal keeps it, its words
// shown in the program's language.
QString shown_identity(QString identity) {
  // Each phrase is replaced wherever it occurs in the identity, and everything between, such as
  // the model itself, stays as read. The phrases must match the identity's wording exactly to be
  // found.
  const char* const words[] = {
      QT_TRANSLATE_NOOP("pq::bus::frm_bus", "仪表型号:"),
      QT_TRANSLATE_NOOP("pq::bus::frm_bus", "软件版本:"),
      QT_TRANSLATE_NOOP("pq::bus::frm_bus", "仪表已应答(不在参数页，型号未读出)"),
  };
  for (const char* word : words) identity.replace(QString::fromUtf8(word), frm_bus::tr(word));
  return identity;
}

// Creates the cell on first use and afterwards only changes its text, so flags and tooltip stay
// with the cell. Only the name column remains editable by the user. The table owns the item once
// it is set.
void set_cell(QTableWidget* table, int row, int column, const QString& text) {
  QTableWidgetItem* item = table->item(row, column);
  if (!item) {
    item = new QTableWidgetItem;
    if (column != frm_bus::Name) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    table->setItem(row, column, item);
  }
  item->setText(text);
}

}  // namespace

frm_bus::frm_bus(app::Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
  setObjectName(QStringLiteral("frm_bus"));
  // Closing the window destroys it, so whatever a running patrol still holds at the session has to
  // be released in the destructor.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(tr("多表巡检"));

  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  addresses_ = named(new QLineEdit(QString::number(session_.link_settings().address), this),
                     QStringLiteral("txtAddresses"), tr("地址："));
  addresses_->setToolTip(tr("例如：1,2,5 或 1-10；在“搜索仪表”中选用的仪表会加入此处"));
  delay_ = named(new QDoubleSpinBox(this), QStringLiteral("txtDelay"), tr("延时(秒)："));
  delay_->setRange(0, live::kMaxPatrolDelay);
  delay_->setDecimals(1);
  delay_->setValue(1);
  form->addRow(tr("地址："), addresses_);
  form->addRow(tr("延时(秒)："), delay_);
  root->addLayout(form);

  auto* buttons = new QHBoxLayout;
  auto button = [&](const char* name, const QString& text) {
    auto* b = named(new QPushButton(text, this), QString::fromUtf8(name), text);
    buttons->addWidget(b);
    return b;
  };
  start_button_ = button("cmdStart", tr("开始巡检"));
  stop_button_ = button("cmdStop", tr("停止"));
  export_button_ = button("cmdExport", tr("保存为Excel"));
  QPushButton* exit_button = button("cmdExit", tr("退出"));
  buttons->addStretch(1);
  root->addLayout(buttons);

  table_ = named(new QTableWidget(0, kColumns, this), QStringLiteral("tblInstruments"), tr("仪表"));
  QStringList headings;
  for (const char* h : kHeadings) headings << tr(h);
  table_->setHorizontalHeaderLabels(headings);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  root->addWidget(table_, 1);

  trend_ = named(new ChartView(this), QStringLiteral("chtTrend"), tr("所选仪表趋势"));
  trend_->set_series_count(2);
  trend_->set_series_label(0, QStringLiteral("U"));
  trend_->set_series_color(0, QColor(255, 0, 0));
  trend_->set_series_label(1, QStringLiteral("I"));
  trend_->set_series_color(1, QColor(0, 0, 255));
  // As the main window's trend: one axis each for voltage and current.
  trend_->set_axis_grouping({1, 1});
  // The title and colour calls that follow apply to the axis chosen here, so the order of these
  // lines matters.
  trend_->set_working_axis(0);
  trend_->set_axis_title(QStringLiteral("U"));
  trend_->set_axis_color(QColor(255, 0, 0));
  trend_->set_working_axis(1);
  trend_->set_axis_title(QStringLiteral("I"));
  trend_->set_axis_color(QColor(0, 0, 255));
  trend_->redraw();
  // The trend is redrawn a few times a second at most, however fast the polls.
  redraw_timer_ = new QTimer(this);
  redraw_timer_->setSingleShot(true);
  redraw_timer_->setInterval(kRedrawMs);
  connect(redraw_timer_, &QTimer::timeout, trend_, &ChartView::redraw);
  trend_->setMinimumHeight(180);
  root->addWidget(trend_, 1);
  status_ = named(new QLabel(this), QStringLiteral("lblStatus"));
  root->addWidget(status_);

  runs_ = new app::RunControls(session_, this, [this] { update_controls(); });
  connect(start_button_, &QPushButton::clicked, this, &frm_bus::start);
  connect(stop_button_, &QPushButton::clicked, this, [this] { runs_->stop(); });
  connect(export_button_, &QPushButton::clicked, this, &frm_bus::export_polls);
  connect(exit_button, &QPushButton::clicked, this, &QWidget::close);
  connect(table_, &QTableWidget::currentCellChanged, this, [this] { show_trend(); });
  // Names are stored by address, not by row, so they follow the instrument when the next patrol
  // has another list. The signal also comes when the program writes a cell, which is why start()
  // blocks it while filling the table.
  connect(table_, &QTableWidget::cellChanged, this, [this](int row, int column) {
    if (column == Name && row < static_cast<int>(addresses_polled_.size()))
      if (const QTableWidgetItem* item = table_->item(row, column))
        names_[addresses_polled_[static_cast<std::size_t>(row)]] = item->text();
  });
  connect(&session_, &app::Session::instrument_chosen, this,
          [this](int address, int) { add_chosen_address(address); });
  // Reads the run controls as well as the buttons and fields, so it can only be called once all of
  // them exist.
  update_controls();
}

frm_bus::~frm_bus() {
  // bus_ended() clears the flag when it ends the supervision, so this acts only when the window
  // goes before the patrol's end was told.
  if (supervising_) session_.supervise_line(false);
}

// Adds the address at the end unless it is listed: 1-3 with 5 chosen becomes the list 1, 2, 3, 5.
// Text that cannot be parsed counts as an empty list and is replaced by the chosen address alone.
void frm_bus::add_chosen_address(int address) {
  std::vector<int> list = parse_address_list(addresses_->text()).value_or(std::vector<int>{});
  if (std::find(list.begin(), list.end(), address) == list.end()) list.push_back(address);
  addresses_->setText(address_list_text(list));
}

// The row is the address's position in the started list: with 3, 7, 9 address 7 is row 1. This
// holds only while the table keeps that order, so sorting its rows would break it. An unknown
// address gives -1, which the callers must check before using the row.
int frm_bus::row_of(int address) const {
  const auto it = std::find(addresses_polled_.begin(), addresses_polled_.end(), address);
  return it == addresses_polled_.end() ? -1 : static_cast<int>(it - addresses_polled_.begin());
}

void frm_bus::start() {
  const auto addresses = parse_address_list(addresses_->text());
  if (!addresses) {
    app::open_message(this, tr("地址输入有误，例如：1,2,5 或 1-10（1-247）！"));
    return;
  }
  // The plan's tick count stays 0, so this patrol runs until it is stopped; lost_after keeps its
  // default as well.
  BusPlan plan;
  plan.addresses = *addresses;
  plan.delay_seconds = delay_->value();
  BusClock clock = BusClock::system();
  // The lambda captures the session and not the window, so the clock held by the patrol does not
  // depend on the window's life.
  clock.now = [&session = session_] { return session.now(); };  // polls stamped as the session's
  auto patrol =
      std::make_shared<BusPatrolSequence>(ViewChannel<BusView>(this, static_cast<BusView&>(*this)),
                                          plan, session_.cycle_options(), clock);
  auto journal = std::make_shared<BusJournal>(session_.journal());
  // The recorder has to be in place before the run starts, because the patrol uses it on the link
  // thread. The window keeps a share of the journal so that bus_ended() can end it.
  patrol->set_recorder(journal);
  if (!runs_->start(patrol)) return;  // another run is live: nothing happens
  // Only an accepted run gets here. A refused one leaves the previous patrol's table, polls and
  // trend as they were.
  journal_ = journal;
  session_.supervise_line(true);
  supervising_ = true;
  addresses_polled_ = plan.addresses;
  polls_.clear();
  // With signals on, clearing the name cell would reach the cellChanged handler and store an empty
  // name for the address before names_ is read back a few lines below.
  table_->blockSignals(true);
  table_->setRowCount(static_cast<int>(plan.addresses.size()));
  for (int row = 0; row < table_->rowCount(); ++row) {
    const int address = plan.addresses[static_cast<std::size_t>(row)];
    for (int column = 0; column < kColumns; ++column) set_cell(table_, row, column, {});
    set_cell(table_, row, Address, QString::number(address));
    set_cell(table_, row, Name, names_[address]);
    set_cell(table_, row, State, state_text(InstrumentState::Waiting));
    set_cell(table_, row, Failed, QStringLiteral("0"));
  }
  table_->blockSignals(false);
  table_->setCurrentCell(0, Address);
  status_->setText(tr("正在锁定页面并读取仪表型号…"));
  // Called directly because setCurrentCell() sends no signal when that cell was already the
  // current one, and the old trend would then stay.
  show_trend();
  update_controls();
}

void frm_bus::update_controls() {
  const bool own = runs_->own_live();
  start_button_->setEnabled(runs_->may_start());
  stop_button_->setEnabled(own);
  addresses_->setEnabled(!own);
  delay_->setEnabled(!own);
  // Follows the polls and not the run: the export is possible during a patrol and after it, but
  // not between a start and the first good poll.
  export_button_->setEnabled(!polls_.empty());
}

// Rebuilds the whole trend from polls_ for the row now chosen. Without a valid row the address is
// 0, outside the 1-247 that can be patrolled, so no poll matches and the trend is emptied.
void frm_bus::show_trend() {
  const int row = table_->currentRow();
  const int address = row >= 0 && row < static_cast<int>(addresses_polled_.size())
                          ? addresses_polled_[static_cast<std::size_t>(row)]
                          : 0;
  std::vector<std::vector<float>> values(2);
  QStringList labels;
  for (const Poll& poll : polls_) {
    if (poll.address != address) continue;
    values[0].push_back(static_cast<float>(poll.result.chart_voltage));
    values[1].push_back(static_cast<float>(poll.result.chart_current));
    labels << poll.result.chart_label;
  }
  trend_->set_points(std::move(values), labels);
  trend_->redraw();
}

void frm_bus::export_polls() {
  Workbook book;
  book.set_sheet_name(1, bus_sheet_name());
  // Sheet columns count from 1, so cell 0, the address, goes to column 1. A cell holding neither
  // text nor number is left unwritten.
  const auto put = [&](int row, const std::vector<TableCell>& cells) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const int column = static_cast<int>(c) + 1;
      if (const auto* text = std::get_if<QString>(&cells[c].value))
        book.set_text(1, row, column, *text);
      else if (const auto* number = std::get_if<double>(&cells[c].value))
        book.set_number(1, row, column, *number);
    }
  };
  put(1, bus_table_headings());
  // Row 1 has the headings. The polls follow in the order they came in, the instruments mixed;
  // with polls_ full at 65535 the last one lands in row 65536.
  int row = 2;
  for (const Poll& poll : polls_) put(row++, bus_table_row(poll.address, poll.result));
  ExportRequest request;
  request.prefix = tr("多表数据");
  request.success_message = tr("导出多表数据成功！");
  session_.export_workbook(book, request, this);
}

void frm_bus::bus_armed(const std::vector<BusInstrument>& instruments) {
  QStringList silent;
  for (const BusInstrument& i : instruments) {
    const int row = row_of(i.address);
    if (row < 0) continue;
    // The cell exists because start() filled every column of every row. Identity and page check
    // are judged separately: an instrument may have one without the other.
    if (!i.identity.isEmpty()) table_->item(row, Address)->setToolTip(shown_identity(i.identity));
    if (!i.confirmed) silent << QString::number(i.address);
  }
  status_->setText(silent.isEmpty() ? tr("巡检中")
                                    : tr("巡检中；地址 %1 未应答页面锁定").arg(silent.join(',')));
}

void frm_bus::instrument_polled(int address, const live::PollResult& result) {
  const int row = row_of(address);
  if (row < 0) return;
  set_cell(table_, row, State, state_text(InstrumentState::Answering));
  set_cell(table_, row, LastGood, result.time.toString(QStringLiteral("HH:mm:ss")));
  // A value missing from this poll leaves the cell with its earlier text.
  for (const TableValue& v : kTableValues)
    if (v.index < static_cast<int>(result.values.size()))
      set_cell(table_, row, v.column,
               QString::number(result.values[static_cast<std::size_t>(v.index)], 'f', v.decimals));
  // Once the limit is reached, new polls still update the table but are no longer kept for the
  // export or for a rebuilt trend.
  if (static_cast<int>(polls_.size()) < kKeptPolls) polls_.push_back({address, result});
  if (row == table_->currentRow())
    trend_->append_point(
        {static_cast<float>(result.chart_voltage), static_cast<float>(result.chart_current)},
        result.chart_label);
  export_button_->setEnabled(true);
}

void frm_bus::instrument_failed(int address, const QDateTime& time, int failed_polls,
                                InstrumentState state) {
  const int row = row_of(address);
  if (row < 0) return;
  // The measured values and the time of the last good poll are left standing, so the row shows the
  // last known readings beside the failing or lost state.
  set_cell(table_, row, State, state_text(state));
  set_cell(table_, row, Failed, QString::number(failed_polls));
  if (row == table_->currentRow()) {
    trend_->append_gap(time.toString(QStringLiteral("HH:mm:ss")));
    // A timer already running is not started again, since that would push the redraw back each
    // time. Gaps at 0, 50 and 150 ms are all drawn by the one redraw at 200 ms.
    if (!redraw_timer_->isActive()) redraw_timer_->start();
  }
}

void frm_bus::tick_done(const BusTick& tick) {
  // With an interval of 1000 ms, a tick of 1300 ms gives the first text and one of 1000 ms the
  // second. Either replaces the list of silent addresses that bus_armed() put there.
  if (tick.stretched())
    status_->setText(tr("第 %1 轮用时 %2 ms，超过间隔 %3 ms：线路太慢，巡检周期已延长")
                         .arg(tick.index)
                         .arg(tick.took_ms)
                         .arg(tick.interval_ms));
  else
    status_->setText(tr("巡检中：第 %1 轮，用时 %2 ms").arg(tick.index).arg(tick.took_ms));
}

void frm_bus::bus_ended(bool stopped) {
  // The journal is ended before the window gives up its share. Clearing supervising_ below keeps
  // the destructor from ending the supervision a second time.
  if (journal_) journal_->end();
  journal_.reset();
  if (supervising_) session_.supervise_line(false);
  supervising_ = false;
  status_->setText(stopped ? tr("巡检已停止") : tr("巡检结束"));
  update_controls();
}

}  // namespace pq::bus
