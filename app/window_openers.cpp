#include "app/window_openers.h"

#include "harmonics/frm_xb.h"
#include "journal_window/frm_journal.h"
#include "params/frm_qt.h"
#include "records/frm_data.h"
#include "search/frm_search.h"
#include "traffic/frm_traffic.h"

namespace pq::app {

WindowRegistry make_window_openers(Session& session, QWidget* main_window) {
  WindowRegistry openers;
  openers.add(kParametersWindow, modal_window<params::frm_qt>(session, main_window));
  openers.add(kHarmonicsWindow, single_window<harmonics::frm_xb>(session));
  openers.add(kRecordsWindow, single_window<records::frm_data>(session));
  openers.add(kTrafficWindow, single_window<traffic::frm_traffic>(session));
  openers.add(kJournalWindow, single_window<journal::frm_journal>(session));
  openers.add(kSearchWindow, single_window<search::frm_search>(session));
  return openers;
}

}  // namespace pq::app
