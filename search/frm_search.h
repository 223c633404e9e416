// The search window "搜索仪表": finds the instrument whose address or baud
// rate nobody wrote down. The user gives an address range (1-247) and the
// baud rates to try (the connection panel's list), may ask to stop at the
// first instrument, and starts; progress and every instrument found (address,
// baud rate, identity) show as the search goes; "停止" ends it after the
// probe under way. Picking a found instrument ("使用所选仪表" or a double
// click) sets the connection panel's address and baud rate. A search is a run
// like any other: refused while another is live.
#pragma once

#include <QWidget>

#include "search/search_sequence.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressBar;
class QPushButton;

namespace pq::app {
class RunControls;
class Session;
}  // namespace pq::app

namespace pq::search {

class frm_search : public QWidget, private SearchView {
  Q_OBJECT
 public:
  explicit frm_search(app::Session& session, QWidget* parent = nullptr);

 private:
  void start();
  void use_selected();
  void update_controls();

  void search_progress(int done, int total, int address, int baud) override;
  void instrument_found(const SearchHit& hit) override;
  void search_ended(int probes, int found, bool stopped) override;

  app::Session& session_;
  app::RunControls* runs_ = nullptr;
  QLineEdit* addresses_ = nullptr;  // "地址范围"
  QLineEdit* bauds_ = nullptr;      // "波特率"
  QCheckBox* first_only_ = nullptr;
  QPushButton* start_button_ = nullptr;
  QPushButton* stop_button_ = nullptr;
  QPushButton* use_button_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QLabel* status_ = nullptr;
  QListWidget* hits_ = nullptr;
};

}  // namespace pq::search
