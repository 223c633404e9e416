// "事件与周评估": the chosen patrol run assessed as the standards assess a
// survey, in a dialog of its own opened from the journal window: the nominal
// voltage, the standard set and the supply asked for above, then the weekly
// verdict of 10-minute values (tblVerdict), the slow events (tblEvents) and
// a line on what was counted and what was left out (lblAssessment).
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace pq::quality {
struct RunAssessment;
}

namespace pq::journal_window {

class EventsDialog : public QDialog {
  Q_OBJECT

 public:
  // Reads the journal at `journal_path` (a connection of its own) for run `run`.
  EventsDialog(QWidget* parent, QString journal_path, qint64 run);

  QTableWidget* verdict_table() const { return verdict_; }
  QTableWidget* events_table() const { return events_; }
  // Assesses the run with the values the dialog holds.
  void assess();
  // Told each assessment made (the window marks it on the run's trend).
  void set_on_assessed(std::function<void(qint64 run, const quality::RunAssessment&)> told) {
    on_assessed_ = std::move(told);
  }

 private:
  QString journal_path_;
  qint64 run_;
  QLineEdit* nominal_ = nullptr;
  QComboBox* standard_ = nullptr;
  QCheckBox* single_phase_ = nullptr;
  QPushButton* assess_ = nullptr;
  QLabel* summary_ = nullptr;
  QTableWidget* verdict_ = nullptr;
  QTableWidget* events_ = nullptr;
  std::function<void(qint64, const quality::RunAssessment&)> on_assessed_;
};

}  // namespace pq::journal_window
