// The journal window "测量日志": the runs kept in the measurement journal
// (kind, start, end, polls, gaps, clean end) on the left, the trend of the
// chosen run on the right (journal_window/trend_view.h) with its tools under
// it (trend_tools.h), and the buttons "刷新", "导出", "删除".
//
// An export goes through the save dialog of every export and is written by an
// export job from a connection of its own, row by row: the window stays live
// and memory flat however long the run. Closing the window stops the export;
// the chosen file stays as it was.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "journal/journal.h"
#include "journal_window/trend_tools.h"
#include "journal_window/trend_view.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace pq {
class ExportJob;
}

namespace pq::app {
class Session;
}

namespace pq::quality {
struct Standard;
}

namespace pq::journal_window {

// Told when "删除" is pressed for a run that a program is recording (the
// window translates it when it tells it).
inline constexpr const char* kLiveRunNotDeleted =
    QT_TRANSLATE_NOOP("pq::journal_window::frm_journal", "该记录正在记录中，不能删除！");

class frm_journal : public QWidget {
  Q_OBJECT

 public:
  explicit frm_journal(app::Session& session, QWidget* parent = nullptr);
  ~frm_journal() override;

  // Reads the runs again, keeping the chosen one where it still is.
  void refresh();
  // Chooses the run `id` in the list and shows its trend.
  bool show_run(qint64 id);
  std::optional<qint64> chosen_run() const;

  QTableWidget* run_list() const { return list_; }
  TrendView* trend() const { return trend_; }
  TrendTools* trend_tools() const { return tools_; }
  bool exporting() const;
  // The power-quality report of the chosen patrol run: "电能质量报告" asks
  // the nominal voltage and the standards (dlgQualityReport), shows the
  // statistics in tblQuality, then offers the PDF through a save dialog
  // (dlgSavePdf).
  QPushButton* report_button() const { return report_; }
  // "事件与周评估": the chosen patrol run's weekly verdict and slow events in
  // a dialog of its own (dlgEvents, journal_window/events_dialog.h).
  QPushButton* events_button() const { return events_; }
  QTableWidget* quality_table() const { return quality_; }

 signals:
  // The report's PDF has been written (or not: `error`).
  void report_written(const QString& path, bool written, const QString& error);

  // An export has ended (written or not).
  void export_finished(bool written);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_ui();
  void on_chosen();
  // The whole run, or its polls with from <= t < to.
  void export_run(std::optional<std::pair<qint64, qint64>> span = std::nullopt);
  void delete_run();
  void update_controls();
  void export_ended(bool written, const QString& error);
  void ask_report();
  void make_report(qint64 run, double nominal_v, const quality::Standard& set);
  void open_events();

  app::Session& session_;
  std::vector<journal::RunSummary> runs_;
  QTableWidget* list_ = nullptr;
  TrendView* trend_ = nullptr;
  TrendTools* tools_ = nullptr;
  QComboBox* value_box_ = nullptr;
  QLabel* span_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* delete_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* report_ = nullptr;
  QPushButton* events_ = nullptr;
  QTableWidget* quality_ = nullptr;
  QLabel* quality_label_ = nullptr;
  ExportJob* export_job_ = nullptr;
  QString export_path_;  // the file being written
  bool closing_ = false;
};

}  // namespace pq::journal_window
