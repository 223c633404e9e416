// What the harmonics acquisition hands to its view (the harmonics window, the
// workbook pqlink exports, or a test double), in the order it fetches it.
#pragma once

#include <array>
#include <vector>

namespace pq::harmonics {

// The summary entries the table shows: THDu, fundamental voltage, voltage,
// THDi, fundamental current, current (the instrument's entries 0-2 and 4-6).
struct HarmonicSummary {
  std::array<double, 6> values{};
};

class AcquisitionView {
 public:
  virtual ~AcquisitionView() = default;
  // The acquisition starts, at progress 0; it cannot be left until it ends.
  virtual void acquisition_started() = 0;
  virtual void show_progress(int percent) = 0;
  virtual void put_summary(const HarmonicSummary& summary) = 0;
  // Orders 1-50 of both tables; the view writes them order by order, voltage
  // before current.
  virtual void put_harmonics(const std::vector<double>& voltage,
                             const std::vector<double>& current) = 0;
  // Converted samples first_index, first_index + 1, ... of one channel (0
  // voltage, 1 current), one block as it arrives.
  virtual void put_samples(int channel, int first_index, const std::vector<double>& values) = 0;
  virtual void redraw_charts() = 0;
  // The acquisition is over, whichever way: its progress is over, and it may
  // be left again.
  virtual void acquisition_ended() = 0;
};

}  // namespace pq::harmonics
