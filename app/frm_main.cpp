#include "app/frm_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSessionManager>
#include <QStackedLayout>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <type_traits>

#include "app/gui_prompter.h"
#include "app/live_panel_layout.h"
#include "app/message_box.h"
#include "app/port_box.h"
#include "app/queued_poll_view.h"
#include "live/live_block.h"
#include "live/log_table.h"
#include "live/patrol_rhythm.h"
#include "platform/chart/chart_view.h"
#include "platform/export/export_flow.h"
#include "platform/grid/spreadsheet_grid.h"
#include "platform/grid/workbook_table_model.h"
#include "platform/number_format.h"
#include "platform/vts_file.h"
#include "widgets/frm_press.h"

namespace pq::app {

namespace {

const QString kPoll = QStringLiteral("召测数据");
const QString kStop = QStringLiteral("停止");
const QString kConnect = QStringLiteral("连接");
const QString kDisconnect = QStringLiteral("断开");
const QString kDefaultHost = QStringLiteral("192.168.1.254");

QString indexed(const char* name, int index) {
  return QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(index);
}

template <typename W>
W* named(W* widget, const QString& name, const QString& caption = {}) {
  widget->setObjectName(name);
  if constexpr (std::is_base_of_v<QWidget, W>) {
    if (!caption.isEmpty()) widget->setAccessibleName(caption);
  }
  return widget;
}

QLabel* make_label(const QString& name, const QString& caption, QWidget* parent) {
  return named(new QLabel(caption, parent), name, caption);
}

QComboBox* make_box(const QString& name, const QStringList& items, const QString& text,
                    QWidget* parent) {
  auto* box = named(new QComboBox(parent), name);
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(items);
  box->setEditText(text);
  return box;
}

// A label whose run of spaces is drawn as a gap wide enough for a small
// text box placed over it.
class GapLabel : public QLabel {
 public:
  GapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}
  QSize sizeHint() const override {
    const QFontMetrics m(font());
    return {m.horizontalAdvance(before()) + kGap + m.horizontalAdvance(after()) + 4,
            m.height() + 10};
  }
  QRect gap_rect() const {
    return {QFontMetrics(font()).horizontalAdvance(before()) + 2, 0, kGap - 4, height()};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QFontMetrics m(font());
    const int x_after = m.horizontalAdvance(before()) + kGap;
    painter.drawText(QRect(0, 0, x_after, height()), Qt::AlignLeft | Qt::AlignVCenter, before());
    painter.drawText(QRect(x_after, 0, width() - x_after, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, after());
  }

 private:
  static constexpr int kGap = 56;
  QString before() const { return text().section(QLatin1Char(' '), 0, 0); }
  QString after() const { return text().section(QLatin1Char(' '), -1); }
};

}  // namespace

frm_main::frm_main(MainOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)) {
  setObjectName(QStringLiteral("frm_main"));
  // No close box: the window closes only through "退出".
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
  if (options_.settings_path.isEmpty()) options_.settings_path = settings_file_path();
  if (!options_.list_ports) options_.list_ports = [] { return list_serial_ports(); };
  if (!options_.system_font_height)
    options_.system_font_height = [] { return QFontMetrics(QApplication::font()).height(); };

  prompter_ = std::make_unique<GuiPrompter>(this);
  link_ = std::make_unique<LinkService>(prompter_->prompter());
  queued_view_ = std::make_unique<QueuedPollView>(this, static_cast<live::PollView&>(*this));
  wait_ = std::make_unique<WaitDialog>([this] { return press_front_caption(); },
                                       options_.wait_dialog_close_ms);
  wait_->set_on_open([this](QWidget* dialog) { note_window_opened(dialog); });

  build_ui();

  connect(link_.get(), &LinkService::busy_changed, this, &frm_main::on_busy_changed);
  connect(link_.get(), &LinkService::tcp_connected, this, [this] {
    tcp_connected_ = true;
    btnconect_->setText(kDisconnect);
    btnconect_->setAccessibleName(kDisconnect);
    for (QRadioButton* option : option1_) option->setEnabled(false);
    update_controls();
  });
  connect(link_.get(), &LinkService::tcp_closed, this, [this] { set_disconnected(); });
  connect(link_.get(), &LinkService::tcp_error, this, [this](const QString& description) {
    show_message(description);
    set_disconnected();
  });
  link_->set_keep_alive_interval(options_.keep_alive_ms);

  // The session ending or the application quitting closes the window like
  // "退出" does: the settings are saved and the close is not refused.
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { quit(); });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { shutdown(); });
  qApp->installEventFilter(this);

  // Creation, in order; a step that fails leaves its part as designed.
  display_check();
  get_all_port();
  if (options_.peer) {  // replaces the serial line that get_all_port set up
    link_->configure([peer = options_.peer](LinkCore& link) { link.attach_peer(peer); });
  }
  load_settings();
  take_port_from_box();
  setWindowTitle(device_title_);
  chart_init();
  log_row_.reset();
  push_link_settings();
  update_controls();
}

frm_main::~frm_main() {
  qApp->removeEventFilter(this);
  timer2_->stop();
  stop_link();
  wait_->close();
}

// ---------------------------------------------------------------- layout

void frm_main::build_ui() {
  command1_.fill(nullptr);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);
  root->addWidget(build_top_strip());
  auto* body = new QHBoxLayout;
  body->addWidget(build_left_side(), 1);
  body->addWidget(build_control_column(), 0);
  root->addLayout(body, 1);

  settings_grid_ = named(new SpreadsheetGrid(this), indexed("F1Book1", 2));
  settings_grid_->hide();

  timer2_ = named(new QTimer(this), QStringLiteral("Timer2"));
  connect(timer2_, &QTimer::timeout, this, &frm_main::on_patrol_tick);
}

QWidget* frm_main::build_top_strip() {
  auto* strip = named(new QFrame(this), indexed("Picture1", 0));
  static_cast<QFrame*>(strip)->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(6, 4, 6, 4);

  curt_button2_ = named(new QPushButton(QStringLiteral("仪表设置"), strip),
                        QStringLiteral("CurtButton2"), QStringLiteral("仪表设置"));
  curt_button2_->setStyleSheet(QStringLiteral(
      "QPushButton { background: #2f5597; color: white; padding: 4px 14px; font-weight: bold; }"));
  connect(curt_button2_, &QPushButton::clicked, this, [this] { open_window(openers_.parameters); });
  row->addWidget(curt_button2_);
  row->addWidget(make_label(indexed("Label2", 0), {}, strip));
  auto* phase = make_label(indexed("Label2", 1), QStringLiteral("相序"), strip);
  phase->hide();
  row->addWidget(phase);
  option1_[0] = named(new QRadioButton(QStringLiteral("串口"), strip), indexed("Option1", 0),
                      QStringLiteral("串口"));
  option1_[1] = named(new QRadioButton(QStringLiteral("网口"), strip), indexed("Option1", 1),
                      QStringLiteral("网口"));
  option1_[0]->setChecked(true);
  for (QRadioButton* option : option1_) {
    option->hide();
    connect(option, &QRadioButton::clicked, this, &frm_main::on_mode_selected);
    row->addWidget(option);
  }

  row->addWidget(make_label(indexed("Label2", 17), QStringLiteral("地址："), strip));
  combo1_[0] = make_box(indexed("Combo1", 0), design_time_port_list(), QStringLiteral("1"), strip);
  row->addWidget(combo1_[0]);

  // The serial and network panels share one place; the mode decides which is in front.
  auto* panels = new QWidget(strip);
  auto* stack = new QStackedLayout(panels);
  stack->setStackingMode(QStackedLayout::StackAll);
  stack->setContentsMargins(0, 0, 0, 0);

  serial_panel_ = named(new QWidget(panels), indexed("Picture1", 1));
  serial_panel_->setAutoFillBackground(true);
  auto* serial = new QHBoxLayout(serial_panel_);
  serial->setContentsMargins(0, 0, 0, 0);
  serial->addWidget(make_label(indexed("Label2", 18), QStringLiteral("通讯端口："), serial_panel_));
  combo1_[1] =
      make_box(indexed("Combo1", 1), design_time_port_list(), QStringLiteral("1"), serial_panel_);
  combo1_[1]->setMinimumContentsLength(18);
  combo1_[1]->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  serial->addWidget(combo1_[1]);
  serial->addWidget(make_label(indexed("Label2", 19), QStringLiteral("波特率："), serial_panel_));
  combo1_[2] = make_box(indexed("Combo1", 2),
                        {QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                         QStringLiteral("57600"), QStringLiteral("115200")},
                        QStringLiteral("9600"), serial_panel_);
  serial->addWidget(combo1_[2]);
  command1_[6] = named(new QPushButton(QStringLiteral(" 设置.."), serial_panel_),
                       indexed("Command1", 6), QStringLiteral(" 设置.."));
  command1_[7] = named(new QPushButton(QStringLiteral("联机"), serial_panel_),
                       indexed("Command1", 7), QStringLiteral("联机"));
  serial->addWidget(command1_[6]);
  serial->addWidget(command1_[7]);
  serial->addWidget(make_label(indexed("Label2", 2), {}, serial_panel_));
  serial->addStretch(1);

  network_panel_ = named(new QWidget(panels), indexed("Picture1", 2));
  network_panel_->setAutoFillBackground(true);
  auto* network = new QHBoxLayout(network_panel_);
  network->setContentsMargins(0, 0, 0, 0);
  network->addWidget(make_label(indexed("Label2", 4), QStringLiteral("IP："), network_panel_));
  text2_[0] = named(new QLineEdit(kDefaultHost, network_panel_), indexed("Text2", 0),
                    QStringLiteral("IP："));
  network->addWidget(text2_[0]);
  network->addWidget(make_label(indexed("Label2", 5), QStringLiteral("Port："), network_panel_));
  text2_[1] = named(new QLineEdit(QStringLiteral("30000"), network_panel_), indexed("Text2", 1),
                    QStringLiteral("Port："));
  network->addWidget(text2_[1]);
  command1_[8] = named(new QPushButton(QStringLiteral("联机"), network_panel_),
                       indexed("Command1", 8), QStringLiteral("联机"));
  command1_[9] = named(new QPushButton(QStringLiteral(" 设置.."), network_panel_),
                       indexed("Command1", 9), QStringLiteral(" 设置.."));
  network->addWidget(command1_[8]);
  network->addWidget(command1_[9]);
  network->addWidget(make_label(indexed("Label2", 3), {}, network_panel_));
  network->addStretch(1);

  stack->addWidget(network_panel_);
  stack->addWidget(serial_panel_);
  serial_panel_->raise();  // the window starts in serial mode
  for (int i = 6; i <= 9; ++i) command1_[i]->hide();

  row->addWidget(panels, 1);

  for (int i = 0; i < 3; ++i) {
    QComboBox* box = combo1_[i];
    connect(box, &QComboBox::activated, this, [this, i] { on_box_changed(i); });
    connect(box->lineEdit(), &QLineEdit::editingFinished, this, [this, i] { on_box_changed(i); });
  }
  return strip;
}

QWidget* frm_main::build_left_side() {
  auto* left = new QWidget(this);
  auto* column = new QVBoxLayout(left);
  column->setContentsMargins(0, 0, 0, 0);

  live_grid_ = named(new SpreadsheetGrid(left), indexed("F1Book1", 0));
  live_grid_->set_shown_extent(kLivePanelRows, kLivePanelColumns);
  for (const live::CellText& label : live_panel_labels())
    live_grid_->set_text(label.row, label.col, label.text);
  // A panel, not a sheet: no headers, every row in sight.
  QTableView* panel = live_grid_->view();
  panel->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  panel->horizontalHeader()->hide();
  panel->verticalHeader()->hide();
  panel->verticalHeader()->setDefaultSectionSize(panel->fontMetrics().height() + 3);
  panel->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  live_grid_->setFixedHeight(kLivePanelRows * panel->verticalHeader()->defaultSectionSize() +
                             2 * panel->frameWidth() + 2);
  column->addWidget(live_grid_, 0);

  auto* clear_row = new QHBoxLayout;
  command1_[10] = named(new QPushButton(QStringLiteral("清除"), left), indexed("Command1", 10),
                        QStringLiteral("清除"));
  clear_row->addStretch(1);
  clear_row->addWidget(command1_[10]);
  column->addLayout(clear_row);

  log_grid_ = named(new SpreadsheetGrid(left), indexed("F1Book1", 1));
  Workbook log_book;
  live::init_log_sheet(log_book);
  log_grid_->set_workbook(std::move(log_book));
  log_grid_->set_shown_extent(live::kLogLastRow, live::kLogColumns);
  log_grid_->view()->setColumnWidth(
      0, QFontMetrics(font()).horizontalAdvance(QStringLiteral("00-00 00:00:00")) + 16);
  column->addWidget(log_grid_, 4);

  auto* chart_row = new QHBoxLayout;
  chart_ = named(new ChartView(left), QStringLiteral("Pego1"));
  chart_row->addWidget(chart_, 1);
  auto* chart_controls = new QVBoxLayout;
  check2_[0] =
      named(new QCheckBox(QStringLiteral("U:"), left), indexed("Check2", 0), QStringLiteral("U:"));
  check2_[1] =
      named(new QCheckBox(QStringLiteral("I:"), left), indexed("Check2", 1), QStringLiteral("I:"));
  for (int i = 0; i < 2; ++i) {
    check2_[i]->setChecked(true);
    connect(check2_[i], &QCheckBox::clicked, this, [this, i] { on_curve_box(i); });
    chart_controls->addWidget(check2_[i]);
  }
  command4_ = named(new QPushButton(QStringLiteral("100%"), left), QStringLiteral("Command4"),
                    QStringLiteral("100%"));
  connect(command4_, &QPushButton::clicked, this, [this] { chart_->undo_zoom(); });
  chart_controls->addWidget(command4_);
  chart_controls->addStretch(1);
  chart_row->addLayout(chart_controls);
  column->addLayout(chart_row, 4);
  return left;
}

QGroupBox* frm_main::build_control_column() {
  auto* frame = named(new QGroupBox(QStringLiteral("控制"), this), QStringLiteral("Frame1"),
                      QStringLiteral("控制"));
  auto* column = new QVBoxLayout(frame);

  btnconect_ = named(new QPushButton(kConnect, frame), QStringLiteral("btnconect"), kConnect);
  btnconect_->hide();
  connect(btnconect_, &QPushButton::clicked, this, &frm_main::on_connect_button);
  column->addWidget(btnconect_);

  check1_ = named(new QCheckBox(QStringLiteral("巡检数据"), frame), QStringLiteral("Check1"),
                  QStringLiteral("巡检数据"));
  check1_->setChecked(true);
  column->addWidget(check1_);

  // The delay box sits in the gap of its label "延时    s".
  auto* delay = new QWidget(frame);
  auto* delay_label = named(new GapLabel(QStringLiteral("延时    s"), delay), indexed("Label1", 8),
                            QStringLiteral("延时    s"));
  const QFontMetrics metrics(delay_label->font());
  const int height = metrics.height() + 10;
  delay_label->setGeometry(0, 0, delay_label->sizeHint().width(), height);
  text3_ = named(new QLineEdit(QStringLiteral("0"), delay), QStringLiteral("Text3"),
                 QStringLiteral("延时    s"));
  text3_->setAlignment(Qt::AlignRight);
  text3_->setGeometry(delay_label->gap_rect().adjusted(0, 2, 0, -2).x(), 2,
                      delay_label->gap_rect().width(), height - 4);
  delay->setFixedSize(delay_label->width(), height);
  column->addWidget(delay);

  const std::pair<int, const char*> buttons[] = {{0, "召测数据"},     {5, "召测谐波、波形"},
                                                 {2, "召测波形数据"}, {3, "召测数据记录"},
                                                 {1, "保存为Excel"},  {4, "退出"}};
  for (const auto& [index, caption] : buttons) {
    const QString text = QString::fromUtf8(caption);
    command1_[index] = named(new QPushButton(text, frame), indexed("Command1", index), text);
    command1_[index]->setMinimumHeight(32);
    column->addWidget(command1_[index]);
  }
  command1_[2]->hide();
  command1_[3]->hide();
  column->addStretch(1);

  for (int i = 0; i < int(command1_.size()); ++i)
    connect(command1_[i], &QPushButton::clicked, this, [this, i] { on_command(i); });
  return frame;
}

// ---------------------------------------------------------------- creation

void frm_main::display_check() {
  if (options_.system_font_height() > 16)
    show_message(QStringLiteral("请将显示设置为小字体(96dpi)!,避免显示不正确！"));
}

void frm_main::get_all_port() {
  std::vector<SerialPortEntry> entries = options_.list_ports();
  ports_ = std::make_unique<PortDirectory>(entries);
  if (!entries.empty()) {
    combo1_[1]->clear();
    for (const SerialPortEntry& entry : entries) combo1_[1]->addItem(entry.box_text());
  }
  link_->configure([ports = ports_.get()](LinkCore& link) {
    link.set_port_resolver([ports](int number) { return ports->device_for(number); });
  });
}

void frm_main::load_settings() {
  const bool found = QFileInfo::exists(options_.settings_path);
  Workbook book;
  QString error;
  if (found && !load_vts(options_.settings_path, &book, &error)) {
    // A damaged file starts like a missing one; at exit it is kept aside
    // before the new settings replace it.
    settings_damaged_ = true;
    show_message(
        QStringLiteral("无法读取设置文件 \"%1\"：%2。已使用默认设置；退出时原文件另存为 \"%3\"。")
            .arg(QDir::toNativeSeparators(options_.settings_path), error,
                 QDir::toNativeSeparators(damaged_copy_path(options_.settings_path))));
    book = Workbook();
  } else if (found) {
    settings_grid_->set_workbook(book);
    const SettingsEntries read = read_entries(book);
    entries_ = read;
    combo1_[0]->setEditText(QString::number(entries_[0]));
    int position = std::max(entries_[1], 0);
    // A position past the end of today's list selects the first port.
    if (position >= combo1_[1]->count()) position = 0;
    combo1_[1]->setCurrentIndex(position);
    on_box_changed(1);
    if (entries_[2] == 0) entries_[2] = 9600;
    combo1_[2]->setEditText(QString::number(entries_[2]));
    export_folder_ = read_export_folder(book);
    return;
  }
  settings_grid_->set_workbook(std::move(book));
  for (int i = 0; i < 3; ++i) {
    combo1_[i]->setCurrentIndex(0);
    on_box_changed(i);
  }
  device_title_.clear();
  export_folder_ = default_export_folder();
}

void frm_main::take_port_from_box() {
  if (const std::optional<int> number = port_number_from_name(combo1_[1]->currentText()))
    entries_[1] = *number;
}

void frm_main::chart_init() {
  chart_->set_series_count(2);
  chart_->set_point_count(0);
  chart_->set_series_label(0, QStringLiteral("U"));
  chart_->set_series_color(0, QColor(255, 0, 0));
  chart_->set_series_label(1, QStringLiteral("I"));
  chart_->set_series_color(1, QColor(0, 0, 255));
  // Voltage and current differ by two orders of magnitude: one axis each.
  chart_->set_axis_grouping({1, 1});
  chart_->set_working_axis(0);
  chart_->set_axis_title(QStringLiteral("U"));
  chart_->set_axis_color(QColor(255, 0, 0));
  chart_->set_working_axis(1);
  chart_->set_axis_title(QStringLiteral("I"));
  chart_->set_axis_color(QColor(0, 0, 255));
  chart_->set_window_length(live::kLogLastRow);
  chart_->redraw();
}

// ---------------------------------------------------------------- handlers

void frm_main::on_command(int index) {
  switch (index) {
    case 0:
      if (patrol_ != Patrol::Idle)
        stop_patrol();
      else
        start_poll_or_patrol();
      break;
    case 1:
      export_log();
      break;
    case 3:
      open_window(openers_.records);
      break;
    case 4:
      quit();
      break;
    case 5:
      open_window(openers_.harmonics);
      break;
    case 10:
      clear_log();
      break;
    default:
      break;  // 2 and 6 to 9 have no action
  }
}

void frm_main::on_box_changed(int index) {
  entries_[index] = box_value(combo1_[index]->currentText());
  take_port_from_box();
  push_link_settings();
}

void frm_main::on_mode_selected() {
  link_->close_tcp();
  btnconect_->setText(kConnect);
  btnconect_->setAccessibleName(kConnect);
  tcp_connected_ = false;
  network_mode_ = !option1_[0]->isChecked();
  link_->set_network_mode(network_mode_);
  (network_mode_ ? network_panel_ : serial_panel_)->raise();
  btnconect_->setVisible(network_mode_);
  update_controls();
}

void frm_main::on_connect_button() {
  if (btnconect_->text() != kDisconnect) {
    const int port = box_value(text2_[1]->text());
    if (port < 0 || port > 65535) {
      link_->close_tcp();
      return;
    }
    link_->connect_tcp(text2_[0]->text(), quint16(port));
    return;
  }
  link_->close_tcp();
  set_disconnected();
  for (QRadioButton* option : option1_) option->setEnabled(true);
}

void frm_main::set_disconnected() {
  tcp_connected_ = false;
  btnconect_->setText(kConnect);
  btnconect_->setAccessibleName(kConnect);
  update_controls();
}

void frm_main::on_curve_box(int index) {
  chart_->clear_shown_series();
  int slot = 0;
  for (int i = 0; i < 2; ++i)
    if (check2_[i]->isChecked()) chart_->add_shown_series(slot++, i);
  if (slot == 0) {
    chart_->add_shown_series(0, index);
    check2_[index]->setChecked(true);
    show_message(QStringLiteral("至少应选择一条曲线！"));
  }
  chart_->apply_shown_series();
  chart_->redraw();
}

void frm_main::start_poll_or_patrol() {
  using live::PollSequence;
  if (!check1_->isChecked()) {
    link_->post(make_poll(PollSequence::Mode::SinglePoll));
    return;
  }
  double delay = vb_val(text3_->text());
  if (delay > live::kMaxPatrolDelay) {
    show_message(QStringLiteral("延时时间最大1分钟！"));
    return;
  }
  // A negative delay counts as none, like a non-numeric one.
  timer2_->setInterval(live::patrol_interval_ms(delay));
  patrol_ = Patrol::Arming;
  update_controls();
  if (!link_->post(make_poll(PollSequence::Mode::PatrolStart))) {
    patrol_ = Patrol::Idle;  // the link is busy with something else: nothing started
    update_controls();
  }
}

void frm_main::patrol_armed(bool confirmed) {
  if (patrol_ != Patrol::Arming) return;  // stopped while the page was being checked
  patrol_ = confirmed ? Patrol::Running : Patrol::Refused;
  if (confirmed) timer2_->start();
  update_controls();
}

void frm_main::on_patrol_tick() {
  // A tick that falls due while a poll runs is skipped.
  if (link_->busy()) return;
  link_->post(make_poll(live::PollSequence::Mode::PatrolTick));
}

std::shared_ptr<live::PollSequence> frm_main::make_poll(live::PollSequence::Mode mode) {
  auto poll = std::make_shared<live::PollSequence>(*queued_view_, mode, options_.cycle);
  if (options_.clock) poll->set_clock(options_.clock);
  return poll;
}

void frm_main::stop_patrol() {
  timer2_->stop();
  patrol_ = Patrol::Idle;
  update_controls();
}

void frm_main::on_busy_changed(bool busy) {
  busy_ = busy;
  update_controls();
}

void frm_main::update_controls() {
  const bool idle = patrol_ == Patrol::Idle;
  const bool link_up = !network_mode_ || tcp_connected_;
  const QString caption = idle ? kPoll : kStop;
  command1_[0]->setText(caption);
  command1_[0]->setAccessibleName(caption);
  // "停止" stays live; a new poll waits until the link is free.
  command1_[0]->setEnabled(idle ? link_up && !busy_ : true);
  command1_[3]->setEnabled(idle && link_up);
  command1_[5]->setEnabled(idle && link_up);
  command1_[1]->setEnabled(idle);
  command1_[2]->setEnabled(idle);
  command1_[4]->setEnabled(idle);
  check1_->setEnabled(idle);
}

// ---------------------------------------------------------------- the poll

void frm_main::poll_status(const QString& text) { wait_->set_message(text); }

void frm_main::poll_failed(const QString& text) {
  wait_->set_message(text);
  wait_->enable_ok();
  wait_->start_close_timer();
}

void frm_main::poll_succeeded(const live::PollResult& result) {
  for (const live::CellText& cell : result.live_cells)
    live_grid_->set_text(cell.row, cell.col, cell.text);
  chart_->append_point({float(result.chart_voltage), float(result.chart_current)},
                       result.chart_label);
  chart_->redraw();
  const int row = log_row_.advance();
  live::write_log_row(log_grid_->model()->workbook(), row, result);
  log_grid_->model()->mark_range_changed(row, 1, row, live::kLogColumns);
  log_grid_->select_cell(row, 1);
  log_grid_->show_active_cell();
}

// ---------------------------------------------------------------- log, export

void frm_main::clear_log() {
  log_grid_->clear_range(2, 1, live::kLogLastRow, live::kLogColumns);
  log_row_.reset();
}

void frm_main::export_log() {
  std::unique_ptr<ExportUi> ui =
      options_.export_ui ? options_.export_ui(this) : std::make_unique<QtExportUi>(this);
  ExportRequest request;
  request.prefix = QStringLiteral("数据");
  request.success_message = QStringLiteral("导出常规数据成功！");
  request.follow_folder = false;  // the main window's export keeps the folder
  export_grid(*log_grid_, request, export_folder_, *ui);
}

// ---------------------------------------------------------------- shut-down

void frm_main::quit() {
  quitting_ = true;
  shutdown();
  close();
  // Ends the program even when a window stayed open in shut-down.
  if (options_.quit_application) QCoreApplication::exit(0);
}

void frm_main::closeEvent(QCloseEvent* event) {
  if (!quitting_) {
    event->ignore();  // the close box does not close it; "退出" and the platform do
    return;
  }
  event->accept();
}

bool frm_main::eventFilter(QObject* watched, QEvent* event) {
  // The application is asked to quit (by the platform, or anyone calling
  // quit()): it closes every window next, and this one must not refuse.
  if (event->type() == QEvent::Quit && watched == QCoreApplication::instance() && !quitting_)
    quit();
  return QWidget::eventFilter(watched, event);
}

void frm_main::open_window(const std::function<QWidget*()>& opener) {
  if (!opener) return;
  if (QWidget* window = opener()) note_window_opened(window);
}

void frm_main::note_window_opened(QWidget* window) {
  if (!window || window == this) return;
  std::erase_if(opened_, [window](const QPointer<QWidget>& w) { return !w || w == window; });
  opened_.emplace_back(window);
}

void frm_main::close_opened_windows() {
  // The most recently opened first; one that stays open ends the round.
  const std::vector<QPointer<QWidget>> windows = opened_;
  for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
    QWidget* window = *it;
    if (!window) continue;
    if (!window->close()) return;
  }
}

void frm_main::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  timer2_->stop();
  save_settings();
  link_->close_tcp();
  stop_link();
  close_opened_windows();
}

void frm_main::stop_link() {
  link_->shutdown([this] { prompter_->abort(); });
  prompter_->abort();
}

void frm_main::save_settings() {
  Workbook book = settings_grid_->workbook();
  SettingsToSave settings;
  settings.device_title = device_title_;
  settings.entries = entries_;
  settings.port_position = port_position();
  settings.export_folder = export_folder_;
  write_settings(book, settings);
  settings_grid_->set_workbook(book);
  QString error;
  if (settings_damaged_ && !keep_damaged_copy(options_.settings_path, &error)) {
    // Rather keep the damaged file than lose what it holds.
    qWarning("pqdesk: settings not saved: %s", qPrintable(error));
    return;
  }
  settings_damaged_ = false;
  if (!save_vts(book, options_.settings_path, &error))
    qWarning("pqdesk: settings not saved: %s", qPrintable(error));
}

int frm_main::port_position() const {
  // A typed text that names no entry of the list selects none.
  const QComboBox* box = combo1_[1];
  const int index = box->currentIndex();
  if (index >= 0 && box->itemText(index) == box->currentText()) return index;
  return box->findText(box->currentText(), Qt::MatchExactly);
}

// ---------------------------------------------------------------- helpers

LinkSettings frm_main::link_settings() const {
  return LinkSettings{entries_[0], entries_[1], entries_[2]};
}

void frm_main::push_link_settings() { link_->set_settings(link_settings()); }

void frm_main::show_message(const QString& text) { open_message(this, text); }

QString frm_main::press_front_caption() const {
  return QStringLiteral("电能质量分析-") + device_title_;
}

}  // namespace pq::app
