// The application session: the one owner of what every window shares. The
// link thread and its questions, the wait dialog, the serial-port catalogue,
// the settings and their file, the export folder, the device title, and the
// windows opened, closed newest first at shut-down.
//
// Windows post their sequences here, naming themselves, and hold the run
// handed back (session/run.h): the sequence's questions open over the posting
// window, its results reach that window through a view channel, the run's
// stop reaches only that sequence, and the run tells its window when the
// sequence has returned. A window that goes while its run is live stops it and
// receives nothing more.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "journal/journal.h"
#include "link/frame_peer.h"
#include "link/link_service.h"
#include "link/request_cycle.h"
#include "platform/system/serial_port_catalog.h"
#include "session/journal_keeper.h"
#include "session/run.h"
#include "session/session_settings.h"

class QWidget;

namespace pq {
class ExportUi;
class SpreadsheetGrid;
class WaitDialog;
class Workbook;
struct ExportRequest;
}  // namespace pq

namespace pq::app {

class GuiPrompter;
class PortDirectory;

struct SessionOptions {
  // "para.vts" beside the program when empty.
  QString settings_path;
  // The serial ports found at start; the catalogue's list when empty.
  std::function<std::vector<SerialPortEntry>()> list_ports;
  // An instrument in this process instead of the serial line.
  std::shared_ptr<FramePeer> peer;
  // Every window's cycle options start from these (tests shorten the reply timer).
  CycleOptions cycle;
  int keep_alive_ms = 30000;
  int wait_dialog_close_ms = 1000;
  // The save dialog and messages of the exports; the real dialogs when empty.
  std::function<std::unique_ptr<ExportUi>(QWidget* parent)> export_ui;
  // The time polls and exports are stamped with; the system clock when
  // empty. May be called on the link thread.
  std::function<QDateTime()> clock;
  // The measurement journal's file (pqdesk: journal::default_journal_path());
  // none when empty.
  QString journal_path;
  journal::OpenOptions journal_options;
};

class Session : public QObject {
  Q_OBJECT

 public:
  explicit Session(SessionOptions options = {}, QObject* parent = nullptr);
  ~Session() override;

  // ---- runs
  // Runs `sequence` on the link thread for `poster`, which holds the run
  // handed back. Null, and nothing runs, while another run is live (or after
  // shut-down).
  std::shared_ptr<Run> post(QWidget* poster, std::shared_ptr<Sequence> sequence);
  // A run is live, this window's or another's: from its post until its
  // window has heard that it returned.
  bool busy() const;
  // A run of `poster` is live.
  bool running_for(const QWidget* poster) const;
  CycleOptions cycle_options() const { return options_.cycle; }
  QDateTime now() const;
  const std::function<QDateTime()>& clock() const { return options_.clock; }

  // ---- the link, as the connection panel and a traffic view have it
  LinkSettings link_settings() const;
  void set_link_settings(const SettingsEntries& entries, int port_position);
  bool network_mode() const { return network_mode_; }
  void set_network_mode(bool on);
  // The converter's host and port as the connection panel has them (kept in
  // the settings file with the mode).
  void set_network_address(const QString& host, const QString& port);
  // How the network mode speaks to the converter (kept with host and port);
  // the serial mode always speaks RTU.
  void set_network_framing(Framing framing);
  const std::vector<SerialPortEntry>& ports() const { return ports_found_; }
  // The network connection (network mode): its state follows tcp_connected,
  // tcp_closed and tcp_error.
  void connect_tcp(const QString& host, quint16 port);
  void close_tcp();
  // While a patrol runs its lost line is tried again with back-off; line_event
  // tells when it went and came back.
  void supervise_line(bool on);
  // An instrument picked in the search window: the connection panel takes
  // its address and baud rate (instrument_chosen).
  void choose_instrument(int address, int baud) { emit instrument_chosen(address, baud); }

  // ---- settings kept in the settings file
  const SessionSettings& settings() const { return settings_; }
  // The settings file as loaded, for rows a part keeps of its own (the feed's);
  // written back with the rest at exit.
  Workbook& settings_book() { return settings_.book; }
  // Empty, or why the settings file that exists could not be read.
  const QString& settings_load_error() const { return load_error_; }
  const QString& settings_path() const { return options_.settings_path; }
  QString device_title() const { return settings_.device_title; }
  // A row of the settings file a window keeps for itself (settings_workbook.h
  // names them), written back with the other settings.
  QString window_setting(int row) const { return settings_.book.text(1, row, 1); }
  void keep_window_setting(int row, const QString& text) {
    settings_.book.set_text(1, row, 1, text);
  }
  // The export folder: every export's save dialog opens here, and an export
  // that wrote its file hands back the folder it ended in (keep_export_folder).
  QString export_folder() const { return settings_.export_folder; }
  void keep_export_folder(const QString& folder) { settings_.export_folder = folder; }
  std::unique_ptr<ExportUi> make_export_ui(QWidget* parent) const;
  // "保存为Excel" of a grid's workbook for `window`, the folder kept when the
  // file is written. True when it was.
  bool export_grid(const SpreadsheetGrid& grid, const ExportRequest& request, QWidget* window);
  // The same for a workbook that is not a grid's (a grid's with sheets added).
  bool export_workbook(const Workbook& workbook, const ExportRequest& request, QWidget* window);

  // ---- the measurement journal (session/journal_keeper.h)
  JournalKeeper& journal() { return *journal_; }

  // ---- the wait dialog and the windows
  WaitDialog& wait_dialog() { return *wait_; }
  // Puts `window` last in the order of opened windows (again if it was there).
  void note_window_opened(QWidget* window);
  std::vector<QWidget*> opened_windows() const;

  // Saves the settings, closes the network connection, stops the link thread
  // (the live run first, its questions answered Cancel) and closes
  // the opened windows newest first, stopping at one that stays open. Runs
  // once.
  void shutdown();
  bool shutting_down() const { return shutting_down_; }

 signals:
  // A run became live, or none is live any more: the controls that would
  // start a run follow this (session/run_controls.h). Emitted once the run
  // is known, so running_for() already answers for it; the end comes after
  // the run's own finished().
  void live_changed(bool live);
  // Every frame the link sends or receives (link thread, queued).
  void traffic(const pq::TrafficEvent& event);
  void tcp_connected();
  void tcp_closed();
  void tcp_error(const QString& description);
  void line_event(const pq::LineEvent& event);
  void instrument_chosen(int address, int baud);

 private:
  struct Running {
    std::shared_ptr<Run> run;
    const QObject* poster_key = nullptr;  // compared only, never used
    std::unique_ptr<GuiPrompter> prompter;
  };
  void on_sequence_finished(quint64 ticket);
  // The link frames by the network choice in network mode, RTU on a serial port.
  void apply_framing();
  void on_idle(bool busy);
  void on_poster_gone(QObject* poster);
  void on_port_denied(const QString& device);
  void load_settings();
  void save_settings();
  journal::RunStart journal_run_start(const QString& kind) const;
  void abort_questions();
  QString wait_front_caption() const;

  SessionOptions options_;
  std::unique_ptr<LinkService> link_;
  std::unique_ptr<WaitDialog> wait_;
  std::unique_ptr<PortDirectory> ports_;
  std::vector<SerialPortEntry> ports_found_;
  std::map<quint64, Running> running_;  // by ticket; the returned ones leave
  SessionSettings settings_;
  QString load_error_;
  bool settings_damaged_ = false;
  std::set<QString> ports_denied_;  // told already
  bool network_mode_ = false;
  bool shutting_down_ = false;
  std::vector<QPointer<QWidget>> opened_;  // oldest first
  std::unique_ptr<JournalKeeper> journal_;
};

}  // namespace pq::app
