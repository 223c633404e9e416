// The harmonics window "谐波数据": the harmonic table on the right, the
// waveform chart and the harmonic bar chart on the left. "召测数据" runs the
// acquisition on the link thread; its results fill the table and the charts'
// data as they come, while the progress bar advances. Closed only by "退出"
// (no close box), which stays disabled while the acquisition runs.
#pragma once

#include <QWidget>

#include "harmonics/acquisition_view.h"

class QAbstractButton;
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

inline const QString kWindowCaption = QStringLiteral("谐波数据");
inline const QString kExportPrefix = QStringLiteral("谐波数据");
inline const QString kExportMessage = QStringLiteral("导出谐波数据成功！");

class frm_xb : public QWidget, private AcquisitionView {
  Q_OBJECT

 public:
  explicit frm_xb(app::Session& session, QWidget* parent = nullptr);
  ~frm_xb() override;

  // The two display modes of the waveform chart.
  enum class WaveformMode { OwnAxes, SharedAxis };  // 方式一, 方式二

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_controls();
  void set_up_charts();
  void start_acquisition();
  void export_table();
  void apply_waveform_mode(WaveformMode mode);
  void check_table_position();
  void update_controls();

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
  int last_table_position_ = 0;
  bool exit_pressed_ = false;
};

}  // namespace pq::harmonics
