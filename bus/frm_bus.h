// The window "多表巡检": several instruments on one line patrolled side by
// side. The user types the addresses (1,2,5 or 1-10; an instrument chosen in
// the search window is added), may name each, and starts; a table shows one
// row per instrument (state, last good poll, U, I, P, PF, f, THD-U, failed
// polls), the trend below follows the instrument chosen in the table, and
// "保存为Excel" writes every instrument's polls as one table with the
// address first. The patrol is one run like any other: refused while another
// run is live, and other runs are refused while it is.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "bus/bus_journal.h"
#include "bus/bus_view.h"

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace pq {
class ChartView;
}

namespace pq::app {
class RunControls;
class Session;
}  // namespace pq::app

namespace pq::bus {

class frm_bus : public QWidget, private BusView {
  Q_OBJECT
 public:
  explicit frm_bus(app::Session& session, QWidget* parent = nullptr);
  ~frm_bus() override;

  // Table columns.
  enum Column { Address, Name, State, LastGood, U, I, P, PF, F, THDU, Failed, kColumns };

  // Polls kept for the export and the trend (the log table's ceiling).
  static constexpr int kKeptPolls = 65535;
  static constexpr int kRedrawMs = 200;

 private:
  void start();
  void export_polls();
  void update_controls();
  void add_chosen_address(int address);
  void show_trend();
  int row_of(int address) const;

  void bus_armed(const std::vector<BusInstrument>& instruments) override;
  void instrument_polled(int address, const live::PollResult& result) override;
  void instrument_failed(int address, const QDateTime& time, int failed_polls,
                         InstrumentState state) override;
  void tick_done(const BusTick& tick) override;
  void bus_ended(bool stopped) override;

  app::Session& session_;
  app::RunControls* runs_ = nullptr;
  QLineEdit* addresses_ = nullptr;
  QDoubleSpinBox* delay_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QPushButton* stop_button_ = nullptr;
  QPushButton* export_button_ = nullptr;
  QTableWidget* table_ = nullptr;
  ChartView* trend_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* redraw_timer_ = nullptr;
  std::vector<int> addresses_polled_;
  std::map<int, QString> names_;  // kept across patrols
  struct Poll {
    int address;
    live::PollResult result;
  };
  std::vector<Poll> polls_;
  std::shared_ptr<BusJournal> journal_;
  bool supervising_ = false;
};

}  // namespace pq::bus
