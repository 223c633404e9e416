// A parameter view that keeps everything a read or write shows.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "params/params_view.h"

namespace pq::params {

// Stores what a parameter read or write reports, in order of arrival, for a test to compare
// afterwards. The optional callbacks run after their data is stored, so a test can step in at a
// known point, for instance to silence the instrument.
class RecordingView : public ParamsView {
 public:
  void transfer_progress(const QString& text) override {
    progress << text;
    progress_shown = true;
    if (on_progress) on_progress(text);
  }
  void transfer_over() override { progress_shown = false; }
  void identity_read(const QString& line) override {
    identity = line;
    if (on_identity) on_identity();
  }
  void value_read(const ValueSlot* slot, const ControlUpdate& update) override {
    updates.push_back({slot, update});
    // A repeated register replaces its entry here, while updates keeps both.
    last[slot->reg] = update;
  }

  QStringList progress;
  bool progress_shown = false;
  QString identity;
  std::vector<std::pair<const ValueSlot*, ControlUpdate>> updates;
  std::map<int, ControlUpdate> last;  // by register
  std::function<void(const QString&)> on_progress;
  std::function<void()> on_identity;
};

}  // namespace pq::params
