// The harmonics window "谐波数据": the harmonic table on the right, the
// waveform chart and the harmonic bar chart on the left. "召测数据" runs the
// acquisition on the link thread; its results fill the table and the charts'
// data as they come, while the progress bar advances. Closed only by "退出"
// (no close box), which stays disabled while the acquisition runs.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "harmonics/acquisition_capture.h"
#include "harmonics/acquisition_view.h"
#include "quality/harmonic_limits.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QProgressBar;
class QRadioButton;

namespace pq {
class ChartView;
class SpreadsheetGrid;
namespace app {
class RunControls;
class Session;
}  // namespace app
}  // namespace pq

namespace pq::harmonics {

class frm_xb : public QWidget, private AcquisitionView {
  Q_OBJECT

 public:
  explicit frm_xb(app::Session& session, QWidget* parent = nullptr);
  ~frm_xb() override;

  // The two display modes of the waveform chart.
  enum class WaveformMode { OwnAxes, SharedAxis };  // 方式一, 方式二

  // The cell colour of a value over its limit.
  static QColor over_limit_color();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // Texts of the window, translated when the window is made.
  static QString window_caption() { return tr("谐波数据"); }
  static QString export_prefix() { return tr("谐波数据"); }
  static QString export_message() { return tr("导出谐波数据成功！"); }
  // The standard the voltage harmonics are judged against: "不判定" (none) at
  // first, so the window shows exactly its table and charts until one is chosen.
  static QString no_limits() { return tr("不判定"); }
  static QString limits_caption() { return tr("限值标准"); }
  static QString limit_line_label() { return tr("限值"); }

  void build_controls();
  void set_up_charts();
  void start_acquisition();
  void export_table();
  void apply_waveform_mode(WaveformMode mode);
  void check_table_position();
  void update_controls();
  QWidget* build_limit_choice();
  // The standard chosen in the box (none: the window as designed).
  void apply_limits();
  // Marks, verdict line: the last harmonics against the chosen standard.
  void judge();

  // What the acquisition hands over (on the GUI thread, queued).
  void acquisition_started() override;
  void show_progress(int percent) override;
  void put_summary(const HarmonicSummary& summary) override;
  void put_harmonics(const std::vector<double>& voltage,
                     const std::vector<double>& current) override;
  void put_samples(int channel, int first_index, const std::vector<double>& values) override;
  void redraw_charts() override;
  void acquisition_ended() override;

  app::Session& session_;
  app::RunControls* runs_ = nullptr;
  QAbstractButton* acquire_button_ = nullptr;
  QAbstractButton* export_button_ = nullptr;
  QAbstractButton* exit_button_ = nullptr;
  QAbstractButton* unzoom_button_ = nullptr;
  QRadioButton* own_axes_option_ = nullptr;
  QRadioButton* shared_axis_option_ = nullptr;
  QProgressBar* progress_ = nullptr;
  SpreadsheetGrid* table_ = nullptr;
  ChartView* waveform_chart_ = nullptr;
  ChartView* harmonic_chart_ = nullptr;
  QComboBox* limits_box_ = nullptr;
  QLabel* verdict_line_ = nullptr;
  std::optional<quality::HarmonicLimits> limits_;
  // The last acquisition's THDu and voltage harmonics (orders 1..50), for the judgement.
  double thd_u_ = 0;
  std::vector<double> voltage_;
  int last_table_position_ = 0;
  bool exit_pressed_ = false;
  // Between the acquisition and this window: keeps each whole acquisition
  // in the measurement journal.
  std::unique_ptr<harmonics::AcquisitionCapture> journal_view_;
};

}  // namespace pq::harmonics
