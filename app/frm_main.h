// The main window: connection panel along the top, live panel, log table and
// trend chart on the left, the control column "控制" on the right. It is thin:
// every exchange with the instrument is a sequence posted to the link thread,
// whose results come back as queued calls.
#pragma once

#include <QDateTime>
#include <QPointer>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "app/settings_workbook.h"
#include "link/frame_peer.h"
#include "link/link_service.h"
#include "link/request_cycle.h"
#include "live/poll_result.h"
#include "live/poll_sequence.h"
#include "platform/system/serial_port_catalog.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace pq {
class ChartView;
class ExportUi;
class SpreadsheetGrid;
class WaitDialog;
}  // namespace pq

namespace pq::app {

class GuiPrompter;
class PortDirectory;
class QueuedPollView;

struct MainOptions {
  // "para.vts" beside the program when empty.
  QString settings_path;
  // The serial ports found at start; the catalogue's list when empty.
  std::function<std::vector<SerialPortEntry>()> list_ports;
  // Height in pixels of the system font's character cell.
  std::function<int()> system_font_height;
  // An instrument in this process instead of the serial line.
  std::shared_ptr<FramePeer> peer;
  CycleOptions cycle;
  int keep_alive_ms = 30000;
  int wait_dialog_close_ms = 1000;
  // The save dialog and messages of the export; the real dialogs when empty.
  std::function<std::unique_ptr<ExportUi>(QWidget* parent)> export_ui;
  // "退出" ends the application's event loop.
  bool quit_application = true;
  // The time a poll is logged with; the system clock when empty. Called on
  // the link thread.
  std::function<QDateTime()> clock;
};

// Windows opened from the main window's buttons, supplied by their owners.
// Each returns the window it opened (nullptr for none), so that shut-down can
// close the windows the most recently opened first. A modal window is closed
// again before its opener returns: its opener calls note_window_opened()
// before it runs the dialog's loop.
struct WindowOpeners {
  std::function<QWidget*()> parameters;  // "仪表设置", modal
  std::function<QWidget*()> harmonics;   // "召测谐波、波形"
  std::function<QWidget*()> records;     // "召测数据记录"
};

class frm_main : public QWidget, private live::PollView {
  Q_OBJECT

 public:
  enum class Patrol { Idle, Arming, Running, Refused };

  explicit frm_main(MainOptions options = {}, QWidget* parent = nullptr);
  ~frm_main() override;

  // Saves the settings, closes the network connection, stops the link thread
  // (a running sequence first) and closes the windows it opened, the most
  // recently opened first, stopping at one that stays open. Runs once; also
  // runs when the session ends or the application quits, and the window then
  // lets itself be closed.
  void shutdown();

  void set_window_openers(WindowOpeners openers) { openers_ = std::move(openers); }
  // Puts `window` last in the order of opened windows (again if it was there).
  void note_window_opened(QWidget* window);

  // State, for the other windows and for tests.
  LinkService& link() { return *link_; }
  LinkSettings link_settings() const;
  const SettingsEntries& settings_entries() const { return entries_; }
  bool network_mode() const { return network_mode_; }
  QString device_title() const { return device_title_; }
  QString export_folder() const { return export_folder_; }
  Patrol patrol_state() const { return patrol_; }
  int log_row() const { return log_row_.row(); }
  SpreadsheetGrid* live_panel() const { return live_grid_; }
  SpreadsheetGrid* log_table() const { return log_grid_; }
  SpreadsheetGrid* settings_grid() const { return settings_grid_; }
  ChartView* trend_chart() const { return chart_; }
  WaitDialog& wait_dialog() { return *wait_; }
  QTimer* patrol_timer() const { return timer2_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Window creation.
  void build_ui();
  QWidget* build_top_strip();
  QWidget* build_left_side();
  QGroupBox* build_control_column();
  void display_check();
  void get_all_port();
  void load_settings();
  void take_port_from_box();
  void chart_init();

  // Handlers.
  void on_command(int index);
  void on_box_changed(int index);
  void on_mode_selected();
  void on_connect_button();
  void on_curve_box(int index);
  void on_patrol_tick();
  void on_busy_changed(bool busy);

  void start_poll_or_patrol();
  void stop_patrol();
  void clear_log();
  void export_log();
  void quit();
  void open_window(const std::function<QWidget*()>& opener);
  void close_opened_windows();
  void save_settings();
  int port_position() const;
  std::shared_ptr<live::PollSequence> make_poll(live::PollSequence::Mode mode);
  void stop_link();
  void push_link_settings();
  void update_controls();
  void set_disconnected();
  void show_message(const QString& text);
  QString press_front_caption() const;

  // The poll's results, on the GUI thread.
  void poll_status(const QString& text) override;
  void poll_failed(const QString& text) override;
  void poll_succeeded(const live::PollResult& result) override;
  void patrol_armed(bool confirmed) override;

  MainOptions options_;
  WindowOpeners openers_;
  std::unique_ptr<GuiPrompter> prompter_;
  std::unique_ptr<LinkService> link_;
  std::unique_ptr<QueuedPollView> queued_view_;
  std::unique_ptr<WaitDialog> wait_;
  std::unique_ptr<PortDirectory> ports_;

  SettingsEntries entries_{};
  bool network_mode_ = false;
  bool tcp_connected_ = false;
  bool busy_ = false;
  QString device_title_;
  QString export_folder_;
  Patrol patrol_ = Patrol::Idle;
  live::LogRowCounter log_row_;
  bool quitting_ = false;
  bool shut_down_ = false;
  // "para.vts" existed but could not be read: kept aside before it is replaced.
  bool settings_damaged_ = false;
  std::vector<QPointer<QWidget>> opened_;  // oldest first

  // Controls, named as the window's design names them.
  std::array<QPushButton*, 11> command1_{};
  std::array<QComboBox*, 3> combo1_{};
  std::array<QRadioButton*, 2> option1_{};
  std::array<QLineEdit*, 2> text2_{};
  std::array<QCheckBox*, 2> check2_{};
  QWidget* serial_panel_ = nullptr;
  QWidget* network_panel_ = nullptr;
  QPushButton* curt_button2_ = nullptr;
  QPushButton* btnconect_ = nullptr;
  QPushButton* command4_ = nullptr;
  QCheckBox* check1_ = nullptr;
  QLineEdit* text3_ = nullptr;
  SpreadsheetGrid* live_grid_ = nullptr;
  SpreadsheetGrid* log_grid_ = nullptr;
  SpreadsheetGrid* settings_grid_ = nullptr;
  ChartView* chart_ = nullptr;
  QTimer* timer2_ = nullptr;
};

}  // namespace pq::app
