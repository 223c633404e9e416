// The main window: connection panel along the top, live panel, log table and
// trend chart on the left, the control column "控制" on the right. It is
// wiring: the session owns the link, the settings and the other windows; the
// parts own their widgets; the poll is a sequence posted through the session
// whose results come back as queued calls.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "app/patrol_controller.h"
#include "app/window_registry.h"
#include "live/poll_result.h"
#include "live/poll_sequence.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace pq {
class ChartView;
class SpreadsheetGrid;
class WaitDialog;
}  // namespace pq

namespace pq::app {

class ConnectionPanel;
class LineStatusLabel;
class LogPanel;
class RunControls;

// What the session needs, and what only the main window needs.
struct MainOptions : SessionOptions {
  // "退出" ends the application's event loop.
  bool quit_application = true;
  // The display's logical dots per inch; the primary screen's when empty.
  std::function<double()> logical_dpi;
};

class frm_main : public QWidget, private live::PollView {
  Q_OBJECT

 public:
  using Patrol = PatrolController::State;

  frm_main(Session& session, MainOptions options = {}, QWidget* parent = nullptr);
  ~frm_main() override;

  // Stops the patrol and shuts the session down: settings saved, network
  // connection closed, link thread stopped, opened windows closed newest
  // first. Runs once; also runs when the session ends or the application
  // quits, and the window then lets itself be closed.
  void shutdown();

  // The windows its buttons open: kParametersWindow ("仪表设置"),
  // kHarmonicsWindow ("召测谐波、波形"), kRecordsWindow ("召测数据记录")
  // (app/window_openers.h); below "退出" a button for each of the openers'
  // tool windows, shown when it has an opener.
  void set_window_openers(WindowRegistry openers);
  void note_window_opened(QWidget* window) { session_.note_window_opened(window); }

  // State, for tests.
  Session& session() { return session_; }
  LinkSettings link_settings() const { return session_.link_settings(); }
  bool network_mode() const { return session_.network_mode(); }
  QString device_title() const { return session_.device_title(); }
  QString export_folder() const { return session_.export_folder(); }
  Patrol patrol_state() const { return patrol_->state(); }
  bool polls_pending() const { return !pending_polls_.empty(); }
  int patrol_interval_ms() const { return patrol_->interval_ms(); }
  QTimer* patrol_timer() const { return patrol_->timer(); }
  int log_row() const;
  SpreadsheetGrid* live_panel() const;
  SpreadsheetGrid* log_table() const;
  ChartView* trend_chart() const;
  WaitDialog& wait_dialog() { return session_.wait_dialog(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* build_control_column();
  void display_check();

  void on_poll_button();
  void start_patrol();
  void export_log();
  void quit();
  void open_window(const QString& name);
  void update_controls();
  void show_message(const QString& text);

  // The poll's results, on the GUI thread.
  void poll_status(const QString& text) override;
  void poll_failed(const QString& text) override;
  void poll_succeeded(const live::PollResult& result) override;
  void patrol_armed(bool confirmed) override;
  void show_pending_polls();

  Session& session_;
  MainOptions options_;
  WindowRegistry openers_;
  RunControls* runs_ = nullptr;
  bool quitting_ = false;
  bool shut_down_ = false;

  ConnectionPanel* connection_ = nullptr;
  LogPanel* log_ = nullptr;
  PatrolController* patrol_ = nullptr;

  // The control column; objectNames are the design's ("Command1(0)" ...).
  QPushButton* poll_button_ = nullptr;           // "召测数据" / "停止"
  QPushButton* export_button_ = nullptr;         // "保存为Excel"
  QPushButton* waveform_button_ = nullptr;       // "召测波形数据", hidden, no action
  QPushButton* records_button_ = nullptr;        // "召测数据记录", hidden
  QPushButton* quit_button_ = nullptr;           // "退出"
  QPushButton* harmonics_button_ = nullptr;      // "召测谐波、波形"
  QPushButton* connect_button_ = nullptr;        // "连接" / "断开", network mode only
  QCheckBox* patrol_box_ = nullptr;              // "巡检数据"
  QLineEdit* delay_box_ = nullptr;               // the delay in seconds
  QComboBox* harmonics_every_box_ = nullptr;     // the patrol's harmonic reads, minutes
  QVBoxLayout* tool_column_ = nullptr;           // the control column
  int tool_buttons_at_ = 0;                      // where the tool windows' buttons start in it
  std::vector<QPushButton*> tool_buttons_;       // below "退出", one per tool window
  std::vector<live::PollResult> pending_polls_;  // not yet drawn
  LineStatusLabel* line_status_ = nullptr;  // "正在重新建立连接…" while a lost line is retried
};

}  // namespace pq::app
