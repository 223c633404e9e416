// The instrument search: every address of a range at every baud rate of a
// list, probed with a short read of the identity under a probe timer derived
// from the wire time (search/probe_timer.h), one attempt each. Any answer
// that is the answer to the probe (an exception reply too) is an instrument;
// silence, a bad reply or one from another address is not. A probe only
// reads: nothing is ever written. The search stops at the user's word (the
// probe under way ends first) or, when asked, at the first instrument found.
// The link's settings are put back at the end.
//
// Over the network the converter's serial side keeps its own baud rate: the
// addresses are probed once, at the first baud rate of the list. Behind a
// Modbus TCP gateway they are unit ids, and the gateway's own exceptions
// (10, 11: nobody at that unit id) are no instrument.
#pragma once

#include <QString>
#include <algorithm>
#include <vector>

#include "link/link_types.h"
#include "link/sequence.h"
#include "link/view_channel.h"

namespace pq::search {

// The connection panel's baud rates.
const std::vector<int>& standard_bauds();

struct SearchPlan {
  int first_address = 1;
  int last_address = 247;
  std::vector<int> bauds = standard_bauds();
  bool stop_at_first = false;
  int margin_ms = -1;  // the probe timer's margin; < 0: kProbeMarginMs

  int address_count() const { return std::max(last_address - first_address + 1, 0); }
  int probe_count() const { return address_count() * static_cast<int>(bauds.size()); }
};

struct SearchHit {
  int address = 0;
  int baud = 0;
  QString identity;  // "仪表型号:...软件版本:...", or the exception the instrument answered
};

class SearchView {
 public:
  virtual ~SearchView() = default;
  // Before each probe: probes done so far, of `total`.
  virtual void search_progress(int done, int total, int address, int baud) = 0;
  virtual void instrument_found(const SearchHit& hit) = 0;
  // The search has ended: probes made, instruments found, whether it was stopped.
  virtual void search_ended(int probes, int found, bool stopped) = 0;
};

class SearchSequence final : public Sequence {
 public:
  SearchSequence(ViewChannel<SearchView> view, SearchPlan plan);
  void run(SequenceContext& context) override;
  bool stops_softly() const override { return true; }

  const std::vector<SearchHit>& hits() const { return hits_; }
  int probes() const { return probes_; }
  // The probe timer used at each baud rate, in probing order (for tests and benchmarks).
  const std::vector<int>& timers_used() const { return timers_used_; }

 private:
  ViewChannel<SearchView> view_;
  SearchPlan plan_;
  std::vector<SearchHit> hits_;
  std::vector<int> timers_used_;
  int probes_ = 0;
};

// "仪表型号:" + the model + "软件版本:" + the software version, from the
// 12 data bytes of the probe's reply; bytes that are no text (the instrument
// on another page) say only that it answered.
QString probe_identity(const QByteArray& data);

// Parses "1-247" (or one address "5"); false when it is not a range within 1-247.
bool parse_address_range(const QString& text, int* first, int* last);
// Parses "9600,115200"; false when any entry is not a baud rate.
bool parse_baud_list(const QString& text, std::vector<int>* bauds);

}  // namespace pq::search
