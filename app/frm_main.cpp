#include "app/frm_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSessionManager>
#include <QTimer>
#include <QVBoxLayout>

#include "app/connection_panel.h"
#include "app/language_choice.h"
#include "app/line_status_label.h"
#include "app/log_panel.h"
#include "app/window_openers.h"
#include "live/live_block.h"
#include "live/patrol_rhythm.h"
#include "platform/dialogs/export_dialogs.h"
#include "platform/number_format.h"
#include "session/message_box.h"
#include "session/run_controls.h"
#include "traffic/link_state_line.h"
#include "widgets/control_names.h"
#include "widgets/frm_press.h"

namespace pq::app {

namespace {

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

frm_main::frm_main(Session& session, MainOptions options, QWidget* parent)
    : QWidget(parent), session_(session), options_(std::move(options)) {
  setObjectName(QStringLiteral("frm_main"));
  // No close box: the window closes only through "退出".
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
  if (!options_.logical_dpi)
    options_.logical_dpi = [] { return QGuiApplication::primaryScreen()->logicalDotsPerInch(); };

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);
  connection_ = new ConnectionPanel(session_, this);
  root->addWidget(connection_);
  auto* body = new QHBoxLayout;
  log_ = new LogPanel(this);
  body->addWidget(log_, 1);
  body->addWidget(build_control_column(), 0);
  root->addLayout(body, 1);
  connection_->attach_connect_button(connect_button_);
  runs_ = new RunControls(session_, this, [this] { update_controls(); });
  patrol_ = new PatrolController(session_, *runs_, this, *this);

  connect(connection_, &ConnectionPanel::parameters_clicked, this,
          [this] { open_window(kParametersWindow); });
  connect(connection_, &ConnectionPanel::link_state_changed, this, &frm_main::update_controls);
  connect(connection_, &ConnectionPanel::message, this, &frm_main::show_message);
  connect(log_, &LogPanel::message, this, &frm_main::show_message);
  connect(patrol_, &PatrolController::state_changed, this, &frm_main::update_controls);

  // The session ending or the application quitting closes the window like
  // "退出" does: the settings are saved and the close is not refused.
  connect(qGuiApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { quit(); });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { shutdown(); });
  qApp->installEventFilter(this);

  // Creation, in order; a step that fails leaves its part as designed.
  display_check();
  connection_->load();
  if (!session_.settings_load_error().isEmpty()) show_message(session_.settings_load_error());
  setWindowTitle(session_.device_title());
  update_controls();
}

frm_main::~frm_main() {
  qApp->removeEventFilter(this);
  patrol_->stop();
}

// ---------------------------------------------------------------- layout

QWidget* frm_main::build_control_column() {
  auto* frame = named(new QGroupBox(tr("控制"), this), QStringLiteral("Frame1"), tr("控制"));
  auto* column = new QVBoxLayout(frame);

  connect_button_ = named(new QPushButton(frame), QStringLiteral("btnconect"));
  column->addWidget(connect_button_);

  patrol_box_ =
      named(new QCheckBox(tr("巡检数据"), frame), QStringLiteral("Check1"), tr("巡检数据"));
  patrol_box_->setChecked(true);
  column->addWidget(patrol_box_);

  // The delay box sits in the gap of its label "延时    s".
  auto* delay = new QWidget(frame);
  auto* delay_label =
      named(new GapLabel(tr("延时    s"), delay), QStringLiteral("Label1(8)"), tr("延时    s"));
  const QFontMetrics metrics(delay_label->font());
  const int height = metrics.height() + 10;
  delay_label->setGeometry(0, 0, delay_label->sizeHint().width(), height);
  delay_box_ =
      named(new QLineEdit(QStringLiteral("0"), delay), QStringLiteral("Text3"), tr("延时    s"));
  delay_box_->setAlignment(Qt::AlignRight);
  delay_box_->setGeometry(delay_label->gap_rect().adjusted(0, 2, 0, -2).x(), 2,
                          delay_label->gap_rect().width(), height - 4);
  delay->setFixedSize(delay_label->width(), height);
  column->addWidget(delay);

  auto button = [&](int index, const QString& text) {
    auto* b = named(new QPushButton(text, frame), QStringLiteral("Command1(%1)").arg(index), text);
    b->setMinimumHeight(32);
    column->addWidget(b);
    return b;
  };
  poll_button_ = button(0, tr("召测数据"));
  harmonics_button_ = button(5, tr("召测谐波、波形"));
  waveform_button_ = button(2, tr("召测波形数据"));
  records_button_ = button(3, tr("召测数据记录"));
  export_button_ = button(1, tr("保存为Excel"));
  quit_button_ = button(4, tr("退出"));
  waveform_button_->hide();
  records_button_->hide();
  column->addSpacing(12);
  // The tool windows' buttons go here (set_window_openers).
  tool_column_ = column;
  tool_buttons_at_ = column->count();
  line_status_ = new LineStatusLabel(session_, frame);
  column->addWidget(line_status_);
  // The patrol's harmonic tables, below the designed controls where the
  // column has room: read every so many minutes between two polls.
  auto* harmonics_label = named(new QLabel(tr("巡检读谐波："), frame),
                                QStringLiteral("lblHarmonicsEvery"), tr("巡检读谐波"));
  column->addWidget(harmonics_label);
  harmonics_every_box_ =
      named(new QComboBox(frame), QStringLiteral("cboHarmonicsEvery"), tr("巡检读谐波"));
  harmonics_every_box_->addItem(tr("不读"), 0);
  for (int minutes : {1, 5, 10, 15, 30, 60})
    harmonics_every_box_->addItem(tr("每%1分钟").arg(minutes), minutes);
  column->addWidget(harmonics_every_box_);
  column->addWidget(new LanguageChoice(session_, frame));
  column->addStretch(1);
  column->addWidget(new traffic::LinkStateLine(session_, frame));

  connect(poll_button_, &QPushButton::clicked, this, &frm_main::on_poll_button);
  connect(harmonics_button_, &QPushButton::clicked, this,
          [this] { open_window(kHarmonicsWindow); });
  connect(records_button_, &QPushButton::clicked, this, [this] { open_window(kRecordsWindow); });
  connect(export_button_, &QPushButton::clicked, this, &frm_main::export_log);
  connect(quit_button_, &QPushButton::clicked, this, &frm_main::quit);
  return frame;
}

void frm_main::display_check() {
  // The window is laid out for the standard 96 dots per inch; a display set
  // larger (for example 120) would crowd it.
  if (options_.logical_dpi() > 96.0)
    show_message(tr("请将显示设置为小字体(96dpi)!,避免显示不正确！"));
}

// ---------------------------------------------------------------- handlers

void frm_main::on_poll_button() {
  if (patrol_->state() != Patrol::Idle) {
    patrol_->stop();
    return;
  }
  if (!patrol_box_->isChecked()) {
    patrol_->poll_once();
    return;
  }
  start_patrol();
}

void frm_main::start_patrol() {
  const double delay = vb_val(delay_box_->text());
  if (delay > live::kMaxPatrolDelay) {
    show_message(tr("延时时间最大1分钟！"));
    return;
  }
  patrol_->start(delay, harmonics_every_box_->currentData().toInt());
}

void frm_main::update_controls() {
  const bool idle = patrol_->state() == Patrol::Idle;
  line_status_->set_patrol_running(!idle);
  const bool link_up = connection_->link_up();
  set_caption(poll_button_, idle ? tr("召测数据") : tr("停止"));
  // "停止" stays live; a new poll waits until the link is free.
  poll_button_->setEnabled(idle ? link_up && runs_->may_start() : true);
  records_button_->setEnabled(idle && link_up);
  harmonics_button_->setEnabled(idle && link_up);
  export_button_->setEnabled(idle);
  waveform_button_->setEnabled(idle);
  quit_button_->setEnabled(idle);
  patrol_box_->setEnabled(idle);
  harmonics_every_box_->setEnabled(idle);
  connection_->set_patrolling(!idle);
}

// ---------------------------------------------------------------- the poll

void frm_main::poll_status(const QString& text) { wait_dialog().set_message(text); }

void frm_main::poll_failed(const QString& text) {
  wait_dialog().set_message(text);
  wait_dialog().enable_ok();
  wait_dialog().start_close_timer();
  // A failed poll of the patrol is a gap in the trend, after the polls
  // before it, at the time it came back (the journal's gap has the same).
  if (patrol_->state() == Patrol::Running) {
    show_pending_polls();
    log_->show_gap(session_.clock() ? session_.clock()() : QDateTime::currentDateTime());
  }
}

void frm_main::poll_succeeded(const live::PollResult& result) {
  // Drawn once the queue has passed the news that came with it: polls that
  // come in faster than they are drawn are shown in one pass, in order.
  pending_polls_.push_back(result);
  if (pending_polls_.size() == 1)
    QMetaObject::invokeMethod(this, &frm_main::show_pending_polls, Qt::QueuedConnection);
}

void frm_main::show_pending_polls() {
  std::vector<live::PollResult> polls;
  polls.swap(pending_polls_);
  for (const live::PollResult& poll : polls) log_->show_poll(poll);
}

void frm_main::patrol_armed(bool confirmed) { patrol_->armed(confirmed); }

int frm_main::log_row() const { return log_->log_row(); }
SpreadsheetGrid* frm_main::live_panel() const { return log_->live_panel(); }
SpreadsheetGrid* frm_main::log_table() const { return log_->log_table(); }
ChartView* frm_main::trend_chart() const { return log_->trend_chart(); }

// ---------------------------------------------------------------- export

void frm_main::export_log() {
  show_pending_polls();  // every poll that came back is in the file
  ExportRequest request;
  request.prefix = tr("数据");
  request.success_message = tr("导出常规数据成功！");
  request.follow_folder = false;  // the main window's export keeps the folder
  session_.export_grid(*log_->log_table(), request, this);
}

// ---------------------------------------------------------------- shut-down

void frm_main::quit() {
  quitting_ = true;
  shutdown();
  close();
  // Ends the program even when a window stayed open in shut-down.
  if (options_.quit_application) QCoreApplication::exit(0);
}

void frm_main::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  patrol_->stop();
  session_.shutdown();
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

void frm_main::set_window_openers(WindowRegistry openers) {
  openers_ = std::move(openers);
  for (QPushButton* b : tool_buttons_) delete b;
  tool_buttons_.clear();
  QWidget* frame = tool_column_->parentWidget();
  for (const ToolWindow& tool : openers_.tool_windows()) {
    auto* b = named(new QPushButton(tool.caption, frame), tool.object_name, tool.caption);
    b->setMinimumHeight(32);
    tool_column_->insertWidget(tool_buttons_at_ + static_cast<int>(tool_buttons_.size()), b);
    connect(b, &QPushButton::clicked, this, [this, name = tool.name] { open_window(name); });
    b->setVisible(openers_.has(tool.name));
    tool_buttons_.push_back(b);
  }
}

void frm_main::open_window(const QString& name) { openers_.open(name, session_); }

void frm_main::show_message(const QString& text) { open_message(this, text); }

}  // namespace pq::app
