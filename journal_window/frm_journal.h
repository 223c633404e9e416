// The journal window "测量日志": the runs kept in the measurement journal
// (kind, start, end, polls, gaps, clean end) on the left, the trend of the
// chosen run over its whole span on the right (one value, its minimum and
// maximum per pixel column), and the buttons "刷新", "导出", "删除".
//
// An export goes through the save dialog of every export and is written on a
// thread of its own from a connection of its own, row by row: the window
// stays live and memory flat however long the run.
#pragma once

#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "journal/journal.h"

class QComboBox;
class QDialog;
class QFileDialog;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace pq::app {
class Session;
}

namespace pq::quality {
struct Standard;
}

namespace pq::journal {

// Told when "删除" is pressed for a run that a program is recording.
inline const QString kLiveRunNotDeleted = QStringLiteral("该记录正在记录中，不能删除！");

// The decimated trend of one value of a run.
class TrendView : public QWidget {
  Q_OBJECT

 public:
  explicit TrendView(QWidget* parent = nullptr);
  // Reads the bands of `value` of `run` for the view's width (no run: empty).
  void show_run(Journal* journal, const std::optional<RunSummary>& run, int value);
  const std::vector<Journal::Band>& bands() const { return bands_; }
  const std::vector<std::pair<int, int>>& joins() const { return joins_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void reload();
  Journal* journal_ = nullptr;
  std::optional<RunSummary> run_;
  int value_ = 0;
  std::vector<Journal::Band> bands_;
  std::vector<std::pair<int, int>> joins_;  // columns joined across empty ones
  float low_ = 0, high_ = 0;
};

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
  bool exporting() const { return exporting_; }
  // The power-quality report of the chosen patrol run: "电能质量报告" asks
  // the nominal voltage and the standards (dlgQualityReport), shows the
  // statistics in tblQuality, then offers the PDF through a save dialog
  // (dlgSavePdf).
  QPushButton* report_button() const { return report_; }
  QTableWidget* quality_table() const { return quality_; }

 signals:
  // The report's PDF has been written (or not: `error`).
  void report_written(const QString& path, bool written, const QString& error);

  // An export has ended (written or not).
  void export_finished(bool written);

 private:
  void build_ui();
  void on_chosen();
  void export_run();
  void delete_run();
  void update_controls();
  void ask_report();
  void make_report(qint64 run, double nominal_v, const quality::Standard& set);

  app::Session& session_;
  std::vector<RunSummary> runs_;
  QTableWidget* list_ = nullptr;
  TrendView* trend_ = nullptr;
  QComboBox* value_box_ = nullptr;
  QLabel* span_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QPushButton* export_ = nullptr;
  QPushButton* delete_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* report_ = nullptr;
  QTableWidget* quality_ = nullptr;
  QLabel* quality_label_ = nullptr;
  bool exporting_ = false;
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace pq::journal
