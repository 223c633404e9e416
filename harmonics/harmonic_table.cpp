/*
 * Turns a summary, harmonics and waveform samples into text cells and writes them to sheet 1 of a
 * workbook. The two position functions decide where an order or a sample goes. The starting
 * placeholders and the later values both use them, so a value lands on its own numbered
 * placeholder. The cell builders only return lists, and write_cells puts a list into the book. The
 * view joins the two steps as each part of an acquisition arrives; the parts fill separate cells,
 * so their order does not matter.
 */
#include "harmonics/harmonic_table.h"

#include <QCoreApplication>
#include <algorithm>

#include "harmonics/harmonic_registers.h"
#include "platform/number_format.h"

namespace pq::harmonics {

namespace {

const QString kValue2 = QStringLiteral("######0.00");
const QString kValue3 = QStringLiteral("######0.000");
const QString kSampleValue = QStringLiteral("####0.00");

}  // namespace

// For k = 7 (order 8), 7 / 6 = 1 and 7 % 6 = 1: voltage goes to row 4, column 3 and current to row
// 14, column 3. A channel other than 0 counts as current, and k is not range-checked.
CellPosition harmonic_cell(int channel, int k) {
  return {k / 6 + (channel == 0 ? 3 : 13), k % 6 + 2};
}

// For n = 100, 100 / 3 = 33 and 100 % 3 = 1: row 56, column 3 for voltage or column 6 for current.
CellPosition sample_cell(int channel, int n) {
  return {n / 3 + 23, n % 3 + (channel == 0 ? 2 : 5)};
}

QString harmonic_text(int k, double value) {
  return format_number(k + 1, QStringLiteral("00:")) + format_number(value, kValue2);
}

QString sample_text(int n, double value) {
  return format_number(n + 1, QStringLiteral("000:")) + format_number(value, kSampleValue);
}

// Rounds by formatting and parsing back, so 1.234 is plotted as 1.23. The sample pattern serves
// harmonics too, because both patterns keep two decimals.
float plotted_value(double value) {
  return static_cast<float>(format_number(value, kSampleValue).toDouble());
}

std::vector<CellText> initial_cells() {
  // The headings follow the program's language: nothing reads them back.
  std::vector<CellText> cells = {
      {1, 1, QCoreApplication::translate("pq::harmonics", "1~~50次谐波数据 %   ")},
      {2, 1, QCoreApplication::translate("pq::harmonics", "电压谐波")},
      {2, 2, QCoreApplication::translate("pq::harmonics", "THDu：")},
      {2, 4, QCoreApplication::translate("pq::harmonics", "基波电压：")},
      {2, 6, QCoreApplication::translate("pq::harmonics", "电压：")},
      {12, 1, QCoreApplication::translate("pq::harmonics", "电流谐波")},
      {12, 2, QCoreApplication::translate("pq::harmonics", "THDi：")},
      {12, 4, QCoreApplication::translate("pq::harmonics", "基波电流：")},
      {12, 6, QCoreApplication::translate("pq::harmonics", "电流：")},
      {22, 2, QCoreApplication::translate("pq::harmonics", "电压波形数据")},
      {22, 5, QCoreApplication::translate("pq::harmonics", "电流波形数据")},
  };
  for (int k = 0; k < kOrders; ++k) {
    const QString order = format_number(k + 1, QStringLiteral("00:   "));
    for (int channel = 0; channel < kChannels; ++channel) {
      const CellPosition at = harmonic_cell(channel, k);
      cells.push_back({at.row, at.column, order});
    }
  }
  for (int n = 0; n < kSamplesPerChannel; ++n) {
    const QString number = format_number(n + 1, QStringLiteral("000:   "));
    for (int channel = 0; channel < kChannels; ++channel) {
      const CellPosition at = sample_cell(channel, n);
      cells.push_back({at.row, at.column, number});
    }
  }
  return cells;
}

// The index skips the unused fourth float of the register block: v[3] is already THDi. Currents
// get three decimals, voltages two.
std::vector<CellText> summary_cells(const HarmonicSummary& summary) {
  const auto& v = summary.values;
  // The percentages carry "%" as text: the number pattern's "%" would
  // multiply by 100.
  return {
      {2, 3, format_number(v[0], kValue2) + QStringLiteral("%")},
      {2, 5, format_number(v[1], kValue2)},
      {2, 7, format_number(v[2], kValue2)},
      {12, 3, format_number(v[3], kValue2) + QStringLiteral("%")},
      {12, 5, format_number(v[4], kValue3)},
      {12, 7, format_number(v[5], kValue3)},
  };
}

std::vector<CellText> harmonic_cells(const std::vector<double>& voltage,
                                     const std::vector<double>& current) {
  std::vector<CellText> cells;
  // The shorter list sets the count: with 50 voltages and 48 currents, orders 49 and 50 are left
  // as they were for both channels.
  const std::size_t orders = std::min(voltage.size(), current.size());
  cells.reserve(2 * orders);
  for (std::size_t i = 0; i < orders; ++i) {
    const int k = static_cast<int>(i);
    const CellPosition u = harmonic_cell(0, k);
    const CellPosition c = harmonic_cell(1, k);
    cells.push_back({u.row, u.column, harmonic_text(k, voltage[i])});
    cells.push_back({c.row, c.column, harmonic_text(k, current[i])});
  }
  return cells;
}

std::vector<CellText> sample_cells(int channel, int first_index,
                                   const std::vector<double>& values) {
  std::vector<CellText> cells;
  cells.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    // first_index is the block's offset within its channel. Entry 5 of a block starting at 200 is
    // n = 205, which is labelled 206 and goes to row 91.
    const int n = first_index + static_cast<int>(i);
    const CellPosition at = sample_cell(channel, n);
    cells.push_back({at.row, at.column, sample_text(n, values[i])});
  }
  return cells;
}

void write_cells(Workbook& book, const std::vector<CellText>& cells) {
  for (const CellText& cell : cells) book.set_text(1, cell.row, cell.column, cell.text);
}

// The placeholders have to go in before any values, since both share the same cells.
Workbook make_harmonic_workbook() {
  Workbook book;
  write_cells(book, initial_cells());
  return book;
}

void HarmonicWorkbookView::put_summary(const HarmonicSummary& summary) {
  write_cells(book_, summary_cells(summary));
}

void HarmonicWorkbookView::put_harmonics(const std::vector<double>& voltage,
                                         const std::vector<double>& current) {
  write_cells(book_, harmonic_cells(voltage, current));
}

void HarmonicWorkbookView::put_samples(int channel, int first_index,
                                       const std::vector<double>& values) {
  write_cells(book_, sample_cells(channel, first_index, values));
}

}  // namespace pq::harmonics
