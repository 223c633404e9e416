// The records window "数据记录": the record chart with its curve boxes (upper
// left), the record list "F1Book1" (lower left), the detail panel "F1Book2"
// (lower right), and the control column: progress bar, "召测数据"/"停止",
// "保存为Excel", "返回主界面", with "退出" in the top right corner.
//
// The download runs on the link thread through the session; its results come
// back block by block as queued calls. The start button and "退出" follow the
// sequence: "停止" asks the download to end after the block under way, and
// the caption goes back to "召测数据" when it has ended; "退出" comes back, and
// a new download can start, only once the sequence has really returned.
// Closing the window while its download runs stops the download first and
// closes when it has returned; closing it while the list is exported stops
// the export at once, leaving the chosen file as it was.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "records/download_view.h"

class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;

namespace pq {
class SpreadsheetGrid;
}

namespace pq::app {
class Run;
class RunControls;
class Session;
}  // namespace pq::app

namespace pq::records {

class DownloadJournal;

class DetailPanel;
class ListExport;
class RecordChart;

class frm_data : public QWidget, private DownloadView {
  Q_OBJECT

 public:
  enum class State {
    Idle,      // no download of this window runs
    Running,   // "停止"
    Stopping,  // "停止" was clicked; the download ends after the block under way
    Ending,    // the download has ended, its last message may still be open
  };

  explicit frm_data(app::Session& session, QWidget* parent = nullptr);

  // Asked before "召测数据" takes up a download the journal kept in part.
  static QString resume_question(int kept, int total);
  ~frm_data() override;

  // The template loaded into the list before each download ("data.vts"
  // beside the program by default).
  void set_template_path(const QString& path) { template_path_ = path; }
  const QString& template_path() const { return template_path_; }

  State state() const { return state_; }
  bool exporting() const;
  // The window's download, live or returned (null before the first).
  std::shared_ptr<app::Run> run() const;

  SpreadsheetGrid* record_list() const { return list_; }
  DetailPanel* detail_panel() const { return panel_; }
  RecordChart* record_chart() const { return chart_; }
  QProgressBar* progress_bar() const { return progress_; }

 signals:
  // The list received the download's last rows and the chart was redrawn.
  void list_completed(int rows);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_ui();
  QWidget* build_control_column();

  void on_start_stop();
  // Offers to resume a download the journal kept in part, then starts.
  void offer_resume();
  void start_download(bool resume = false);
  void stop_download();
  void export_list();
  void on_download_returned();
  void update_controls();
  void show_message(const QString& text);

  // DownloadView, on the GUI thread.
  void download_begun() override;
  void download_sized(int total, RecordLayout layout) override;
  void rows_decoded(const RecordBlock& block) override;
  void progress(int done, int total) override;
  void download_finished(const DownloadSummary& summary) override;
  void download_aborted() override;
  void download_ended();
  void scroll_to_last_row();

  app::Session& session_;
  QString template_path_;
  State state_ = State::Idle;
  bool close_pending_ = false;
  app::RunControls* runs_ = nullptr;
  int last_row_ = 0;  // list row of the last record written

  RecordChart* chart_ = nullptr;
  SpreadsheetGrid* list_ = nullptr;
  DetailPanel* panel_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QToolButton* start_button_ = nullptr;   // Command1(0)
  QToolButton* export_button_ = nullptr;  // Command1(2)
  QToolButton* return_button_ = nullptr;  // Command1(3)
  QPushButton* exit_button_ = nullptr;    // Command2
  ListExport* export_ = nullptr;
  QTimer* scroll_timer_ = nullptr;  // the list follows the download
  // Keeps the download's blocks in the measurement journal before the window
  // shows them (nothing without a journal).
  std::unique_ptr<records::DownloadJournal> journal_;
};

}  // namespace pq::records
