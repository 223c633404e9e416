// The parameter window: every parameter as a row with a selection box, the
// three presets, "召测" reading the selected rows and "设置" writing them,
// through the session's link thread. Opened modally from "仪表设置"; deletes
// itself when closed ("退出" or the close box), stopping its own sequence.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <array>
#include <memory>

#include "params/param_table.h"
#include "params/params_view.h"
#include "params/write_plan.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pq::app {
class Run;
class RunControls;
class Session;
}  // namespace pq::app

namespace pq::params {

class ParamsCapture;

// An enable box: the user toggles between clear and ticked; the greyed state
// (2) comes only from the instrument.
class EnableBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  void nextCheckState() override {
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
};

class frm_qt : public QDialog, public ParamsView {
  Q_OBJECT

 public:
  explicit frm_qt(pq::app::Session& session, QWidget* parent = nullptr);
  ~frm_qt() override;

  // ParamsView, called on the GUI thread.
  void transfer_progress(const QString& text) override;
  void transfer_over() override;
  void identity_read(const QString& line) override;
  void value_read(const ValueSlot* slot, const ControlUpdate& update) override;

  // The selected rows and what their controls hold now.
  ParamSnapshot snapshot() const;
  // The window's read or write, live or returned (null before the first).
  std::shared_ptr<pq::app::Run> run() const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void build_header();
  void build_settings_frame();
  void build_alarm_frame();
  void build_hidden_controls();
  void add_setting_row(QWidget* frame, int index, int x, int y, int caption_width,
                       int editor_width);
  void load_step();
  void apply_preset();
  void start_read();
  void start_write();
  void update_controls();

  pq::app::Session& session_;
  pq::app::RunControls* runs_ = nullptr;
  QLabel* progress_label_ = nullptr;  // Label2(1): the transfer's progress
  QLabel* identity_label_ = nullptr;  // Label4: the identity line
  QPushButton* read_button_ = nullptr;
  QPushButton* write_button_ = nullptr;
  QPushButton* exit_button_ = nullptr;
  std::array<QRadioButton*, 3> preset_options_{};
  std::array<QCheckBox*, kRowCount> selection_boxes_{};
  std::array<EnableBox*, kAlarmRows> enable_boxes_{};
  // False after a failed read of the enable value, until the user sets it.
  std::array<bool, kAlarmRows> enable_known_{};
  std::array<QLineEdit*, kAlarmRows> upper_boxes_{};
  std::array<QLineEdit*, kAlarmRows> lower_boxes_{};
  std::array<QComboBox*, kSettingRows + 1> editors_{};  // Combo2(0)..Combo2(33)
  // In front of the window for reads: each read kept whole in the
  // measurement journal.
  std::unique_ptr<pq::params::ParamsCapture> journal_view_;
};

}  // namespace pq::params
