// A harmonics view for tests: fills the same workbook pqlink exports and
// keeps what else the acquisition told it, with a hook after each block.
#pragma once

#include <functional>
#include <vector>

#include "harmonics/harmonic_table.h"

namespace pq::test {

class RecordingView : public harmonics::HarmonicWorkbookView {
 public:
  void acquisition_started() override { ++started; }
  void show_progress(int percent) override {
    HarmonicWorkbookView::show_progress(percent);
    progress_steps.push_back(percent);
  }
  void put_summary(const harmonics::HarmonicSummary& summary) override {
    HarmonicWorkbookView::put_summary(summary);
    summaries.push_back(summary);
  }
  void put_samples(int channel, int first_index, const std::vector<double>& values) override {
    HarmonicWorkbookView::put_samples(channel, first_index, values);
    blocks.push_back({channel, first_index});
    if (channel == 0)
      voltage.insert(voltage.end(), values.begin(), values.end());
    else
      current.insert(current.end(), values.begin(), values.end());
    if (after_block) after_block(channel, first_index);
  }
  void acquisition_ended() override { ++ended; }

  QString cell(int row, int column) const { return workbook().text(1, row, column); }

  int started = 0;
  int ended = 0;
  std::vector<int> progress_steps;
  std::vector<harmonics::HarmonicSummary> summaries;
  std::vector<std::pair<int, int>> blocks;  // channel, first sample
  std::vector<double> voltage, current;     // samples as handed over
  std::function<void(int channel, int first_index)> after_block;
};

}  // namespace pq::test
