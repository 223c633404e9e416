// "通讯监视": every frame on the session's link, one row each, decoded and
// judged; refused replies stand out. Pause, clear, a verdict filter, a hex
// search, "保存为Excel" of the rows shown, and the link counters with their
// reset. Not modal; opened once from the main window, closed with the others.
#pragma once

#include <QWidget>

#include "traffic/traffic_log.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QPushButton;
class QTableView;

namespace pq::app {
class Session;
}

namespace pq::traffic {

class frm_traffic : public QWidget {
  Q_OBJECT
 public:
  explicit frm_traffic(app::Session& session, QWidget* parent = nullptr,
                       int capacity = TrafficLog::kDefaultCapacity);

  TrafficLog& log() { return *log_; }
  // The counters as the window shows them.
  QString counters_text() const;

 private:
  void build_controls();
  void update_status();
  void apply_search();
  void export_rows();

  app::Session& session_;
  TrafficLog* log_;
  QTableView* table_ = nullptr;
  QPushButton* pause_ = nullptr;
  QComboBox* filter_ = nullptr;
  QSpinBox* address_ = nullptr;
  QLineEdit* search_ = nullptr;
  QLabel* search_error_ = nullptr;
  QLabel* counters_ = nullptr;
  QLabel* ring_ = nullptr;
  bool follow_ = true;  // the view keeps to the newest row
};

}  // namespace pq::traffic
