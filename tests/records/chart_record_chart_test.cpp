// The record chart: filled from the list, the curve boxes, "100%", the
// pointer readout at and between the points, the record a click picks (the
// first one included), and a field the instrument sent as no number.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "link/codec.h"
#include "platform/chart/chart_view.h"
#include "records/detail_panel.h"
#include "records/record_chart.h"
#include "records/record_decode.h"
#include "records/record_list.h"

namespace pq::records {
namespace {

// A list of `records` rows: voltage 220 + r, current r / 4, power 100 * r.
Workbook list_of(int records) {
  Workbook list = blank_record_list();
  for (int r = 1; r <= records; ++r) {
    list.set_number(1, r, 2, 220 + r);
    list.set_number(1, r, 3, r / 4.0);
    list.set_number(1, r, 4, 100.0 * r);
  }
  if (records > 0) list.set_row_count(1, records);
  return list;
}

class RecordChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart_.resize(900, 400);
    chart_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart_));
  }

  QWidget* plot() const { return chart_.chart()->plot(); }
  // The pixel of the plot at point-axis value x, inside the plot area.
  QPoint pixel_at(double x) const {
    const QCustomPlot* p = chart_.chart()->plot();
    const int px = static_cast<int>(std::ceil(p->xAxis->coordToPixel(x)));
    return {px, p->axisRect()->center().y()};
  }
  void move_to(QPoint at) { QTest::mouseMove(plot(), at); }
  void click_at(QPoint at) { QTest::mouseClick(plot(), Qt::LeftButton, {}, at); }

  std::vector<int> shown() const { return chart_.chart()->shown_series(); }
  QStringList value_texts() const {
    return {chart_.value_label(0)->text(), chart_.value_label(1)->text(),
            chart_.value_label(2)->text()};
  }

  RecordChart chart_;
};

TEST_F(RecordChartTest, StartsAsDesigned) {
  ChartView* c = chart_.chart();
  EXPECT_EQ(c->objectName(), "Pego1");
  EXPECT_EQ(c->series_count(), 3);
  EXPECT_EQ(c->point_count(), 3);
  EXPECT_EQ(c->series_color(0), QColor(255, 255, 0));
  EXPECT_EQ(c->series_color(1), QColor(0, 255, 0));
  EXPECT_EQ(c->series_color(2), QColor(255, 0, 0));
  EXPECT_EQ(c->plot_method(0), PlotMethod::Line);
  EXPECT_TRUE(chart_.curve_box(0)->isChecked());
  EXPECT_FALSE(chart_.curve_box(1)->isChecked());
  EXPECT_FALSE(chart_.curve_box(2)->isChecked());
  EXPECT_EQ(chart_.curve_box(1)->text(), "I:");
  EXPECT_EQ(chart_.record_label()->text(), "06-09-22 10:00:00");
  EXPECT_EQ(chart_.zoom_button()->text(), "100%");
  // "100%" sits on the chart's upper right corner.
  const QRect button = chart_.zoom_button()->geometry();
  EXPECT_EQ(chart_.zoom_button()->parentWidget(), c);
  EXPECT_LT(c->width() - button.right(), 20);
  EXPECT_LT(button.top(), 20);
}

TEST_F(RecordChartTest, RedrawTakesEveryRowOfTheListAndTheTickedCurves) {
  chart_.re_chart(list_of(10), 1);
  ChartView* c = chart_.chart();
  ASSERT_EQ(c->point_count(), 10);
  EXPECT_FLOAT_EQ(c->point_value(0, 0), 221.0f);
  EXPECT_FLOAT_EQ(c->point_value(1, 3), 1.0f);
  EXPECT_FLOAT_EQ(c->point_value(2, 9), 1000.0f);
  EXPECT_EQ(c->point_label(0), "1");
  EXPECT_EQ(c->point_label(9), "10");
  EXPECT_EQ(shown(), std::vector<int>{0});

  // A list whose row count the template set, without records: that many
  // points, all zero.
  Workbook empty = blank_record_list();
  empty.set_row_count(1, 4);
  chart_.re_chart(empty, 1);
  EXPECT_EQ(c->point_count(), 4);
  EXPECT_FLOAT_EQ(c->point_value(0, 3), 0.0f);
  EXPECT_EQ(c->point_label(3), "4");
}

// The rows a download gathered as it wrote them stand in for reading the
// whole list, only when they are exactly the list's rows.
TEST_F(RecordChartTest, GatheredRowsGiveTheSameChartAsTheList) {
  const Workbook list = list_of(10);
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> gathered;  // row ranges, in order
  };
  const Case cases[] = {
      {"every row, block by block", {{1, 4}, {5, 10}}},
      {"a gap", {{1, 4}, {6, 10}}},
      {"the first rows only", {{1, 4}}},
      {"not from row 1", {{3, 10}}},
      {"more rows than the list", {{1, 12}}},
  };
  const Workbook longer = list_of(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chart_.clear_gathered();
    for (auto [first, last] : c.gathered) chart_.gather_rows(longer, 1, first, last);
    chart_.re_chart(list, 1);
    ChartView* view = chart_.chart();
    ASSERT_EQ(view->point_count(), 10);
    for (int p = 0; p < 10; ++p) {
      for (int s = 0; s < 3; ++s)
        EXPECT_FLOAT_EQ(view->point_value(s, p), static_cast<float>(list.number(1, p + 1, s + 2)));
      EXPECT_EQ(view->point_label(p), QString::number(p + 1));
    }
  }

  // Gathered rows serve one redraw: the next list is read for itself.
  chart_.clear_gathered();
  chart_.gather_rows(list, 1, 1, 10);
  chart_.re_chart(list, 1);
  Workbook other = list_of(10);
  other.set_number(1, 5, 2, -7.5);
  chart_.re_chart(other, 1);
  EXPECT_FLOAT_EQ(chart_.chart()->point_value(0, 4), -7.5f);
}

TEST_F(RecordChartTest, CurveBoxesChooseTheCurvesInSeriesOrder) {
  QSignalSpy messages(&chart_, &RecordChart::message);
  chart_.curve_box(2)->click();
  chart_.curve_box(1)->click();
  chart_.curve_box(0)->click();
  EXPECT_EQ(shown(), (std::vector<int>{1, 2}));
  EXPECT_EQ(messages.count(), 0);

  chart_.curve_box(1)->click();
  chart_.curve_box(2)->click();  // the last ticked box: refused
  EXPECT_TRUE(chart_.curve_box(2)->isChecked());
  EXPECT_EQ(shown(), std::vector<int>{2});
  ASSERT_EQ(messages.count(), 1);
  EXPECT_EQ(messages.at(0).at(0).toString(), "至少应选择一条曲线！");

  // A redraw that finds no ticked box shows the voltage and ticks its box.
  for (int i = 0; i < 3; ++i) chart_.curve_box(i)->setChecked(false);
  chart_.re_chart(list_of(3), 1);
  EXPECT_TRUE(chart_.curve_box(0)->isChecked());
  EXPECT_EQ(shown(), std::vector<int>{0});
  EXPECT_EQ(messages.count(), 2);
}

TEST_F(RecordChartTest, HundredPercentShowsEverythingAgainAndKeepsTheCurves) {
  chart_.re_chart(list_of(10), 1);
  chart_.curve_box(1)->click();
  ChartView* c = chart_.chart();
  const QRect area = c->plot()->axisRect()->rect();
  c->zoom_to(QRect(area.center(), area.bottomRight()));
  ASSERT_TRUE(c->zoomed());
  ASSERT_GT(c->point_range().lower, 2.0);
  QTest::mouseClick(chart_.zoom_button(), Qt::LeftButton);
  EXPECT_FALSE(c->zoomed());
  EXPECT_LE(c->point_range().lower, 1.0);
  EXPECT_GE(c->point_range().upper, 10.0);
  EXPECT_EQ(shown(), (std::vector<int>{0, 1}));
}

struct ReadoutCase {
  double x;
  const char* record;  // "" : the values are cleared and the number stays
  const char* voltage;
};

TEST_F(RecordChartTest, ReadoutOfTenRecords) {
  chart_.re_chart(list_of(10), 1);
  const ReadoutCase cases[] = {
      {0.9, "", ""},          {1.0, "1", "221.00"}, {9.5, "9", "229.00"},
      {10.0, "10", "230.00"}, {10.7, "", ""},
  };
  for (const ReadoutCase& c : cases) {
    chart_.record_label()->setText("before");
    chart_.readout_at(c.x);
    const QString record = QString::fromUtf8(c.record);
    EXPECT_EQ(chart_.record_label()->text(), record.isEmpty() ? "before" : record) << c.x;
    EXPECT_EQ(chart_.value_label(0)->text(), QString::fromUtf8(c.voltage)) << c.x;
    if (!record.isEmpty()) {
      const int r = record.toInt();
      EXPECT_EQ(chart_.value_label(1)->text(), QString::number(r / 4.0, 'f', 2)) << c.x;
      EXPECT_EQ(chart_.value_label(2)->text(), QString::number(100.0 * r, 'f', 2)) << c.x;
    } else {
      EXPECT_EQ(value_texts(), QStringList({"", "", ""})) << c.x;
    }
  }
}

TEST_F(RecordChartTest, PointerMovesReadOutTheRecordUnderThePointer) {
  chart_.re_chart(list_of(10), 1);
  move_to(pixel_at(9.5));
  EXPECT_EQ(chart_.record_label()->text(), "9");
  EXPECT_EQ(chart_.value_label(0)->text(), "229.00");
  move_to(pixel_at(1.0));  // the first pixel at or right of the first point
  EXPECT_EQ(chart_.record_label()->text(), "1");
  move_to(pixel_at(9.9));
  EXPECT_EQ(chart_.record_label()->text(), "9");
  move_to(pixel_at(10.7));
  EXPECT_EQ(value_texts(), QStringList({"", "", ""}));
  EXPECT_EQ(chart_.record_label()->text(), "9");
  move_to(pixel_at(0.6));
  EXPECT_EQ(value_texts(), QStringList({"", "", ""}));
}

TEST_F(RecordChartTest, AClickPicksTheRecordUnderThePointerTheFirstOneToo) {
  chart_.re_chart(list_of(10), 1);
  QSignalSpy picked(&chart_, &RecordChart::record_picked);
  click_at(pixel_at(1.2));
  ASSERT_EQ(picked.count(), 1);
  EXPECT_EQ(picked.at(0).at(0).toInt(), 1);
  EXPECT_EQ(chart_.record_label()->text(), "1");
  click_at(pixel_at(2.3));
  ASSERT_EQ(picked.count(), 2);
  EXPECT_EQ(picked.at(1).at(0).toInt(), 2);
  click_at(pixel_at(0.7));  // left of the first point: nothing picked
  click_at(pixel_at(10.8));
  EXPECT_EQ(picked.count(), 2);
}

// A field that is not finite is an empty list cell, no point of the chart
// (read off as nothing) and no value of the detail panel: never a 0 the
// instrument did not send.
TEST_F(RecordChartTest, AFieldThatIsNotFiniteIsNoValueAnywhere) {
  for (const double sent : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    SCOPED_TRACE(sent);
    // Four records as the instrument logs them; record 3's voltage (field
    // 0, list column 2) is not finite.
    const LayoutGeometry& g = geometry(RecordLayout::Large);
    QByteArray data;
    for (int r = 0; r < 4; ++r) {
      QByteArray record;
      for (int f = 0; f < g.fields - 1; ++f)
        record += float_to_bytes(r == 2 && f == 0 ? float(sent) : float(220 + r));
      std::int32_t sum = 0;
      for (char byte : record) sum += quint8(byte);
      data += record + long_to_bytes(sum);
    }
    const RecordBlock block = decode_records(RecordLayout::Large, data.constData(), 4, 1);
    EXPECT_EQ(std::isnan(block.value(2, 0)), std::isnan(sent));
    EXPECT_FALSE(block.bad(2));
    ASSERT_EQ(value_column(block.layout, 0), 2);
    Workbook list = blank_record_list();
    SheetCells cells(list);
    write_record_rows(cells, block);
    finish_record_list(cells, block.count);
    EXPECT_EQ(list.kind(1, 3, 2), CellKind::Empty);
    EXPECT_EQ(list.kind(1, 3, 3), CellKind::Number);

    for (bool gathered : {false, true}) {
      SCOPED_TRACE(gathered ? "gathered" : "read from the list");
      chart_.clear_gathered();
      if (gathered) chart_.gather_rows(list, 1, 1, 4);
      chart_.re_chart(list, 1);
      ChartView* c = chart_.chart();
      ASSERT_EQ(c->point_count(), 4);
      EXPECT_TRUE(std::isnan(c->point_value(0, 2)));
      EXPECT_FLOAT_EQ(c->point_value(0, 3), 223.0f);
      // The axis is fitted to the values that were sent.
      const QCPRange range = c->plot()->yAxis->range();
      EXPECT_TRUE(std::isfinite(range.lower) && std::isfinite(range.upper));
      EXPECT_GT(range.lower, 150.0);
      EXPECT_EQ(chart_.readout_at(3.0), 2);
      EXPECT_TRUE(chart_.value_label(0)->text().isEmpty());
      EXPECT_FALSE(chart_.value_label(1)->text().isEmpty());
    }

    DetailPanel panel;
    panel.show_row(read_list_row(list, 1, 4));
    EXPECT_EQ(panel.text(2, 3), "223.00");
    panel.show_row(read_list_row(list, 1, 3));
    EXPECT_TRUE(panel.text(2, 3).isEmpty());
  }
}

}  // namespace
}  // namespace pq::records
