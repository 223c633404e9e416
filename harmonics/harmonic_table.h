// The harmonic table: which cell of the sheet holds which text. The window's
// grid and pqlink's export are both built from these cells, so that the two
// workbooks agree cell for cell.
//
// Rows 1-21: summary and the 1st-50th harmonic of voltage (rows 3-11) and
// current (rows 13-21), six orders a row in columns 2-7. Rows 23-356: the
// waveform, three voltage samples in columns 2-4 and three current samples in
// columns 5-7 a row.
#pragma once

#include <QString>
#include <vector>

#include "harmonics/acquisition_view.h"
#include "platform/workbook.h"

namespace pq::harmonics {

struct CellText {
  int row = 0;
  int column = 0;
  QString text;
  bool operator==(const CellText&) const = default;
};

struct CellPosition {
  int row = 0;
  int column = 0;
};

// Cell of harmonic order k + 1 (k = 0-49) of channel 0 (voltage) or 1 (current).
CellPosition harmonic_cell(int channel, int k);
// Cell of waveform sample n (0-999) of a channel.
CellPosition sample_cell(int channel, int n);

// "03:2.57": the order, a colon, the value with two decimals.
QString harmonic_text(int k, double value);
// "001:-311.25": sample number n + 1, a colon, the value with two decimals.
QString sample_text(int n, double value);
// What the charts plot for a harmonic or a sample: the value the cell shows.
float plotted_value(double value);

// The sheet as the window shows it before any acquisition: the labels, and
// the order and sample numbers ("07:   ", "012:   ") in every value cell.
std::vector<CellText> initial_cells();
std::vector<CellText> summary_cells(const HarmonicSummary& summary);
// Order by order, the voltage cell before the current cell.
std::vector<CellText> harmonic_cells(const std::vector<double>& voltage,
                                     const std::vector<double>& current);
std::vector<CellText> sample_cells(int channel, int first_index, const std::vector<double>& values);

void write_cells(Workbook& book, const std::vector<CellText>& cells);
// A one-sheet workbook holding the initial cells.
Workbook make_harmonic_workbook();

// An acquisition view that fills a workbook (pqlink's export, tests).
class HarmonicWorkbookView : public AcquisitionView {
 public:
  HarmonicWorkbookView() : book_(make_harmonic_workbook()) {}
  const Workbook& workbook() const { return book_; }
  int progress() const { return progress_; }
  bool charts_redrawn() const { return redrawn_; }

  void acquisition_started() override {}
  void show_progress(int percent) override { progress_ = percent; }
  void put_summary(const HarmonicSummary& summary) override;
  void put_harmonics(const std::vector<double>& voltage,
                     const std::vector<double>& current) override;
  void put_samples(int channel, int first_index, const std::vector<double>& values) override;
  void redraw_charts() override { redrawn_ = true; }
  void acquisition_ended() override {}

 private:
  Workbook book_;
  int progress_ = 0;
  bool redrawn_ = false;
};

}  // namespace pq::harmonics
