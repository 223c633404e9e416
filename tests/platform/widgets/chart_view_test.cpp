// The chart offscreen: data, shown series, axis grouping and axis styles,
// zoom by dragging and undo zoom, pointer to data, the scrolling window and
// the point labels on the point axis, the limit line.
#include "platform/chart/chart_view.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTime>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

namespace {

// Puts a shown 640 by 480 chart through its calls and checks the result twice: in the chart's own
// getters, and in the QCustomPlot axes, graphs and bars it draws with. GoogleTest builds a new
// fixture for each test, so no data, zoom or axis setting carries over from one to the next. Most
// tests fill in points, set up series or axes, call redraw() and then read ranges, samples or
// ticks. Pixel positions depend on the laid-out axis rectangle, so tests ask the plot for it
// instead of assuming it. Throughout, point p sits at x = p + 1.
class ChartViewTest : public ::testing::Test {
 protected:
  // Showing the widget and running the event loop once delivers the pending show and resize events
  // before a test asks for pixel positions.
  void SetUp() override {
    chart.resize(640, 480);
    chart.show();
    QApplication::processEvents();
  }

  // Two series of 10 points on very different scales: voltage and current.
  void fill_voltage_current() {
    chart.set_series_count(2);
    // The count comes before the values, because a value or label for a point outside the count is
    // refused.
    chart.set_point_count(10);
    for (int p = 0; p < 10; ++p) {
      // Series 0 runs from 220 to 229 and series 1 from 0 to 4.5, so on one shared axis the second
      // would lie almost flat at the bottom.
      chart.set_point_value(0, p, 220.0f + p);
      chart.set_point_value(1, p, 0.5f * p);
      // The seconds are padded to two digits: point 7 gets "10:00:07".
      chart.set_point_label(p, QStringLiteral("10:00:%1").arg(p, 2, 10, QChar('0')));
    }
    chart.set_series_label(0, "U");
    chart.set_series_label(1, "I");
  }

  // sendEvent() delivers before it returns, so a test can check the outcome on the next line.
  // `button` is the one that caused the event, `buttons` those still held after it, which is why a
  // release passes its button in the first and not in the second.
  void mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), chart.plot()->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(chart.plot(), &event);
  }

  // Both moves name no causing button but keep the left one held, as Qt reports a real drag. The
  // halfway move gives the chart a step between start and end.
  void drag(QPoint from, QPoint to) {
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }

  QCustomPlot* plot() { return chart.plot(); }

  pq::ChartView chart;
};

// The tolerance is absolute, which suits the small axis ranges compared here but would be too
// tight for very large coordinates.
bool same_range(const QCPRange& a, const QCPRange& b) {
  return std::abs(a.lower - b.lower) < 1e-9 && std::abs(a.upper - b.upper) < 1e-9;
}

TEST_F(ChartViewTest, PointsLabelsAndColoursReadBackAndOutOfRangeIsRefused) {
  chart.set_series_count(3);
  chart.set_point_count(50);
  EXPECT_EQ(chart.series_count(), 3);
  EXPECT_EQ(chart.point_count(), 50);
  EXPECT_TRUE(chart.set_point_value(2, 49, 1.25f));
  EXPECT_FLOAT_EQ(chart.point_value(2, 49), 1.25f);
  // A point that was never set reads 0.
  EXPECT_FLOAT_EQ(chart.point_value(1, 0), 0.0f);
  // The next three calls try the first series past the end, the first point past the end, and a
  // negative series.
  EXPECT_FALSE(chart.set_point_value(3, 0, 1.0f));
  EXPECT_FALSE(chart.set_point_value(0, 50, 1.0f));
  EXPECT_FALSE(chart.set_point_value(-1, 0, 1.0f));
  // Reading outside the points gives 0, the same as an unset point, so only the setters' return
  // value tells the two apart.
  EXPECT_FLOAT_EQ(chart.point_value(0, 50), 0.0f);

  EXPECT_TRUE(chart.set_point_label(7, "8"));
  EXPECT_EQ(chart.point_label(7), "8");
  EXPECT_FALSE(chart.set_point_label(50, "x"));
  EXPECT_TRUE(chart.point_label(50).isEmpty());

  EXPECT_TRUE(chart.set_series_color(1, QColor(0, 255, 0)));
  EXPECT_EQ(chart.series_color(1), QColor(0, 255, 0));
  EXPECT_TRUE(chart.set_series_label(1, "电流"));
  EXPECT_EQ(chart.series_label(1), "电流");

  // Shrinking keeps the first points, growing adds zeros.
  chart.set_point_count(8);
  // Point 49 held 1.25 before the count fell to 8. It has to come back as 0, so growing must not
  // uncover old values. Point 7 is the last one that a count of 8 keeps.
  chart.set_point_count(60);
  EXPECT_EQ(chart.point_label(7), "8");
  EXPECT_FLOAT_EQ(chart.point_value(2, 49), 0.0f);
}

TEST_F(ChartViewTest, OnlyShownSeriesAreDrawnInListOrder) {
  chart.set_series_count(3);
  chart.set_point_count(4);
  for (int s = 0; s < 3; ++s)
    for (int p = 0; p < 4; ++p) chart.set_point_value(s, p, 10.0f * s + p);
  chart.set_series_label(0, "U");
  chart.set_series_label(1, "I");
  chart.set_series_label(2, "P");
  chart.set_series_color(2, Qt::red);

  chart.redraw();
  EXPECT_EQ(plot()->plottableCount(), 3) << "all series before the first apply";

  // The list is emptied, filled by place and series, then applied: place 0 gets series 2 and place
  // 1 gets series 0. No redraw() follows, so applying must itself bring the plot up to date.
  chart.clear_shown_series();
  chart.add_shown_series(0, 2);
  chart.add_shown_series(1, 0);
  chart.apply_shown_series();
  EXPECT_EQ(chart.shown_series(), (std::vector<int>{2, 0}));
  ASSERT_EQ(plot()->plottableCount(), 2);
  auto* first = qobject_cast<QCPGraph*>(plot()->plottable(0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->name(), "P");
  EXPECT_EQ(first->pen().color(), QColor(Qt::red));
  ASSERT_EQ(first->data()->size(), 4);
  EXPECT_DOUBLE_EQ(first->data()->at(0)->key, 1.0) << "point 0 sits at x = 1";
  // Point 3 of series 2 was set to 10 * 2 + 3 = 23, which proves that the first graph carries the
  // data of series 2 and not just its name.
  EXPECT_DOUBLE_EQ(first->data()->at(3)->value, 23.0);
  EXPECT_EQ(plot()->plottable(1)->name(), "U");

  chart.clear_shown_series();
  chart.add_shown_series(0, 1);
  chart.apply_shown_series();
  ASSERT_EQ(plot()->plottableCount(), 1);
  EXPECT_EQ(plot()->plottable(0)->name(), "I");
}

// Each number in `grouping` is how many series the next value axis takes, in series order. Series
// left over join the last axis: {1, 1} with three series gives axes 0, 1, 1. An empty grouping
// puts them all on one axis.
struct GroupingCase {
  std::vector<int> grouping;
  std::vector<int> axis_of_series;  // for series 0, 1, 2
  int axes;
};

TEST_F(ChartViewTest, AxisGroupingSpreadsSeriesOverValueAxesInOrder) {
  const GroupingCase cases[] = {
      {{}, {0, 0, 0}, 1},     {{1, 1}, {0, 1, 1}, 2},    {{2}, {0, 0, 0}, 1},
      {{1, 2}, {0, 1, 1}, 2}, {{1, 1, 1}, {0, 1, 2}, 3}, {{2, 1}, {0, 0, 1}, 2},
  };
  chart.set_series_count(3);
  chart.set_point_count(5);
  // One chart goes through all the cases, so a regrouping must also remove axes: {1, 1, 1} needs
  // two on the right, and {2, 1} after it only one.
  for (const GroupingCase& c : cases) {
    chart.set_axis_grouping(c.grouping);
    chart.redraw();
    ASSERT_EQ(plot()->plottableCount(), 3);
    EXPECT_EQ(chart.value_axis_count(), c.axes);
    std::vector<QCPAxis*> axes;
    for (int s = 0; s < 3; ++s) {
      EXPECT_EQ(chart.axis_of_series(s), c.axis_of_series[s]) << "series " << s;
      axes.push_back(plot()->plottable(s)->valueAxis());
    }
    EXPECT_EQ(axes[0], plot()->yAxis) << "series 0 always on the left axis";
    for (int s = 1; s < 3; ++s)
      EXPECT_EQ(axes[s] == axes[s - 1], c.axis_of_series[s] == c.axis_of_series[s - 1]);
    // QCustomPlot creates yAxis2 by itself, so with a single value axis it is hidden, not absent.
    EXPECT_EQ(plot()->yAxis2->visible(), c.axes >= 2);
    // One axis is on the left and the others on the right, so three make 3 - 1 = 2. The minimum of
    // 1 is the hidden yAxis2.
    EXPECT_EQ(plot()->axisRect()->axisCount(QCPAxis::atRight), std::max(1, c.axes - 1));
  }
}

TEST_F(ChartViewTest, WorkingAxisSettingsApplyToThatAxisOnly) {
  fill_voltage_current();
  chart.set_axis_grouping({1, 1});
  // set_working_axis() chooses which axis the following title, colour and plot method calls
  // change, so their order matters.
  chart.set_working_axis(0);
  chart.set_axis_title("电压");
  chart.set_working_axis(1);
  chart.set_axis_title("电流");
  chart.set_plot_method(pq::PlotMethod::Bar);
  chart.set_axis_color(QColor(0, 255, 0));
  // Going back to axis 0 before the redraw shows that the styles stay with axis 1 and do not
  // follow the working axis.
  chart.set_working_axis(0);
  chart.redraw();

  EXPECT_EQ(plot()->yAxis->label(), "电压");
  EXPECT_EQ(plot()->yAxis2->label(), "电流");
  EXPECT_EQ(plot()->yAxis2->labelColor(), QColor(0, 255, 0));
  EXPECT_EQ(plot()->yAxis->labelColor(), QColor(Qt::black));
  EXPECT_NE(qobject_cast<QCPGraph*>(plot()->plottable(0)), nullptr);
  // The plot method decides the type of the plottable: the series on axis 1 becomes QCPBars, while
  // series 0 remains a QCPGraph.
  auto* bars = qobject_cast<QCPBars*>(plot()->plottable(1));
  ASSERT_NE(bars, nullptr);
  EXPECT_EQ(bars->valueAxis(), plot()->yAxis2);
  EXPECT_EQ(bars->data()->size(), 10);
  EXPECT_EQ(chart.plot_method(1), pq::PlotMethod::Bar);
  EXPECT_EQ(chart.plot_method(0), pq::PlotMethod::Line);
}

TEST_F(ChartViewTest, DragZoomsAndUndoZoomShowsEverythingAgain) {
  fill_voltage_current();
  chart.set_axis_grouping({1, 1});
  chart.redraw();
  // The unzoomed ranges are kept to compare with at the end, after zooming, appending and removing
  // a point.
  const QCPRange full_x = chart.point_range();
  const QCPRange full_y0 = chart.value_range(0);
  const QCPRange full_y1 = chart.value_range(1);
  EXPECT_LE(full_x.lower, 1.0);
  EXPECT_GE(full_x.upper, 10.0);
  EXPECT_TRUE(full_y0.contains(220.0) && full_y0.contains(229.0));
  EXPECT_TRUE(full_y1.contains(0.0) && full_y1.contains(4.5));

  int clicks = 0;
  QObject::connect(&chart, &pq::ChartView::pointer_clicked, [&clicks] { ++clicks; });
  const QRect area = plot()->axisRect()->rect();
  // The box is 120 by 80 pixels. Ranges under 0.6 of the full ones therefore need a plot area more
  // than 200 pixels wide and 133 high, which leaves ample room for axis margins.
  drag(area.center() - QPoint(60, 40), area.center() + QPoint(60, 40));
  EXPECT_TRUE(chart.zoomed());
  EXPECT_EQ(clicks, 0) << "a drag is no click";
  EXPECT_LT(chart.point_range().size(), full_x.size() * 0.6);
  EXPECT_LT(chart.value_range(0).size(), full_y0.size() * 0.6);
  EXPECT_LT(chart.value_range(1).size(), full_y1.size() * 0.6) << "every value axis zooms";

  // New data does not throw the user out of the zoom.
  const QCPRange zoomed_x = chart.point_range();
  // The new point lies at x = 11 with a value of 300, outside both full ranges, so any refitting
  // on redraw would show.
  chart.append_point({300.0f, 9.0f}, "10:00:10");
  chart.redraw();
  EXPECT_TRUE(same_range(chart.point_range(), zoomed_x));

  // No redraw() follows: undoing the zoom must itself fit the axes, including the point added
  // meanwhile.
  chart.undo_zoom();
  EXPECT_FALSE(chart.zoomed());
  EXPECT_GE(chart.point_range().upper, 11.0);
  EXPECT_TRUE(chart.value_range(0).contains(300.0));

  // With the eleventh point gone the ranges must match the first ones, so no extreme of a removed
  // point may linger.
  chart.set_point_count(10);
  chart.redraw();
  EXPECT_TRUE(same_range(chart.point_range(), full_x));
  EXPECT_TRUE(same_range(chart.value_range(0), full_y0));
  EXPECT_TRUE(same_range(chart.value_range(1), full_y1));
}

TEST_F(ChartViewTest, PointerToDataMapsPixelsToThePointAxisAndAxisZero) {
  fill_voltage_current();
  chart.set_axis_grouping({1, 1});
  chart.redraw();
  const QRect area = plot()->axisRect()->rect();
  const QCPRange x = chart.point_range();
  const QCPRange y0 = chart.value_range(0);

  const QPointF bottom_left = chart.pointer_to_data(area.left(), area.bottom());
  const QPointF top_right = chart.pointer_to_data(area.right(), area.top());
  // One and a half pixels in axis units. QRect::right() and bottom() name the last pixel inside,
  // one short of left + width and top + height, so the corners do not hit the range ends exactly.
  const double x_tolerance = x.size() / area.width() * 1.5;
  const double y_tolerance = y0.size() / area.height() * 1.5;
  EXPECT_NEAR(bottom_left.x(), x.lower, x_tolerance);
  EXPECT_NEAR(bottom_left.y(), y0.lower, y_tolerance);
  EXPECT_NEAR(top_right.x(), x.upper, x_tolerance);
  EXPECT_NEAR(top_right.y(), y0.upper, y_tolerance);

  // The pixel of point 5 (x = 6) of series 0 maps back to it.
  const double px = plot()->xAxis->coordToPixel(6.0);
  const double py = plot()->yAxis->coordToPixel(225.0);
  // The pixel position is passed on unrounded, so the way there and back is held to 1e-6 instead
  // of a pixel.
  const QPointF data = chart.pointer_to_data(px, py);
  EXPECT_NEAR(data.x(), 6.0, 1e-6);
  EXPECT_NEAR(data.y(), 225.0, 1e-6);
}

TEST_F(ChartViewTest, PointerMovesAndClicksAreReportedWithTheirPosition) {
  fill_voltage_current();
  chart.redraw();
  std::vector<std::array<int, 4>> moves;
  std::vector<std::array<int, 4>> clicks;
  QObject::connect(&chart, &pq::ChartView::pointer_moved, [&](int b, int m, int x, int y) {
    moves.push_back({b, m, x, y});
  });
  QObject::connect(&chart, &pq::ChartView::pointer_clicked, [&](int b, int m, int x, int y) {
    clicks.push_back({b, m, x, y});
  });

  mouse(QEvent::MouseMove, {200, 150}, Qt::NoButton, Qt::NoButton);
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0], (std::array<int, 4>{0, 0, 200, 150}));
  EXPECT_EQ(chart.last_pointer_position(), QPoint(200, 150));

  mouse(QEvent::MouseButtonPress, {210, 160}, Qt::RightButton, Qt::RightButton);
  // The release is one pixel away from the press and still counts as a click. The position
  // reported is that of the release, 211, not of the press.
  mouse(QEvent::MouseButtonRelease, {211, 160}, Qt::RightButton, Qt::NoButton);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0], (std::array<int, 4>{int(Qt::RightButton), 0, 211, 160}));
  EXPECT_EQ(chart.last_pointer_position(), QPoint(211, 160));
  EXPECT_FALSE(chart.zoomed());
}

TEST_F(ChartViewTest, AppendGoesAfterTheLastAndTheWindowDropsTheOldest) {
  chart.set_series_count(2);
  // Appending needs no point count beforehand. The fifth append becomes point 4, with 50 in series
  // 1.
  for (int i = 1; i <= 5; ++i) chart.append_point({float(i), float(10 * i)}, QString::number(i));
  EXPECT_EQ(chart.point_count(), 5);
  EXPECT_FLOAT_EQ(chart.point_value(1, 4), 50.0f);

  chart.set_window_length(3);
  // Six points were given and three are kept, so points 0 to 2 are now those labelled "4", "5" and
  // "6".
  chart.append_point({6.0f}, "6");  // the missing value counts 0
  EXPECT_EQ(chart.point_count(), 3);
  EXPECT_EQ(chart.point_label(0), "4");
  EXPECT_EQ(chart.point_label(2), "6");
  EXPECT_FLOAT_EQ(chart.point_value(0, 0), 4.0f);
  EXPECT_FLOAT_EQ(chart.point_value(0, 2), 6.0f);
  EXPECT_FLOAT_EQ(chart.point_value(1, 2), 0.0f);
  // Point 1 is the one labelled "5": values of both series and the labels have to move together
  // when old points drop out.
  EXPECT_FLOAT_EQ(chart.point_value(1, 1), 50.0f);

  chart.redraw();
  auto* graph = qobject_cast<QCPGraph*>(plot()->plottable(0));
  ASSERT_NE(graph, nullptr);
  ASSERT_EQ(graph->data()->size(), 3);
  EXPECT_DOUBLE_EQ(graph->data()->at(0)->value, 4.0);
}

TEST_F(ChartViewTest, PointLabelsStandUnderTheirPoints) {
  fill_voltage_current();
  chart.redraw();
  const QVector<double> ticks = plot()->xAxis->tickVector();
  const QVector<QString> labels = plot()->xAxis->tickVectorLabels();
  ASSERT_FALSE(ticks.isEmpty());
  ASSERT_EQ(ticks.size(), labels.size());
  for (int i = 0; i < ticks.size(); ++i) {
    // The cast cuts off any fraction, and the next check catches it: a tick at 2.5 would give
    // point 1, whose place is 2.0.
    const int point = int(ticks[i]) - 1;
    EXPECT_DOUBLE_EQ(ticks[i], point + 1.0) << "ticks only at points";
    EXPECT_EQ(labels[i], chart.point_label(point));
  }
  EXPECT_GE(ticks.size(), 3);
}

TEST_F(ChartViewTest, LongSeriesGetAsManyTickLabelsAsFitSideBySide) {
  chart.set_series_count(2);
  // 65536 seconds is less than a day, so no time label occurs twice.
  for (int i = 0; i < 65536; ++i)
    chart.append_point({float(i % 100), 1.0f},
                       QTime(0, 0).addSecs(i).toString(QStringLiteral("hh:mm:ss")));
  for (const int width : {300, 640, 1600}) {
    chart.resize(width, 300);
    chart.redraw();
    const QVector<double> ticks = plot()->xAxis->tickVector();
    const QVector<QString> labels = plot()->xAxis->tickVectorLabels();
    EXPECT_GE(ticks.size(), 2) << width;
    const QFontMetrics metrics(plot()->xAxis->tickLabelFont());
    int label_width = 0;
    for (const QString& label : labels) label_width += metrics.horizontalAdvance(label);
    // Labels side by side need at least the sum of their widths, so a sum reaching the axis width
    // would mean overlap.
    EXPECT_LT(label_width, plot()->axisRect()->width()) << width << ": labels overlap";
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_EQ(labels.front(), chart.point_label(int(ticks.front()) - 1));
  }
  // Drawn from the first point to the last, as many samples as pixels show.
  auto* graph = qobject_cast<QCPGraph*>(plot()->plottable(0));
  ASSERT_NE(graph, nullptr);
  ASSERT_FALSE(graph->data()->isEmpty());
  EXPECT_DOUBLE_EQ(graph->data()->constBegin()->key, 1.0);
  EXPECT_DOUBLE_EQ((graph->data()->constEnd() - 1)->key, 65536.0);
  // The width is that of the last resize, to 1600. The bound is two samples a pixel column,
  // counting at least 100 columns.
  EXPECT_LE(graph->data()->size(), 2 * std::max(plot()->axisRect()->width(), 100));
}

// A line of many points: a slow swing with spikes now and then, so that
// columns differ in their lowest and highest.
float wavy(int p) {
  // The upward spike is tested first, so point 0, a multiple of both numbers, gets +50.
  const float spike = p % 997 == 0 ? 50.0f : (p % 1499 == 0 ? -40.0f : 0.0f);
  // The product stays within a 32-bit int up to p = 271181, which covers the 200000 points used
  // here. A longer line would need a wider type.
  return 100.0f + 10.0f * std::sin(p * 0.001f) + float((p * 7919) % 13) * 0.1f + spike;
}

TEST_F(ChartViewTest, ALongLineKeepsEveryPixelColumnsLowestAndHighest) {
  constexpr int kPoints = 200000;
  chart.set_series_count(1);
  for (int p = 0; p < kPoints; ++p) chart.append_point({wavy(p)}, QString());
  chart.redraw();
  auto* graph = qobject_cast<QCPGraph*>(plot()->plottable(0));
  ASSERT_NE(graph, nullptr);
  const int width = plot()->axisRect()->width();
  // Two samples a column are enough for its lowest and highest value; the 4 allows for a few
  // extra.
  EXPECT_LE(graph->data()->size(), 2 * std::max(width, 100) + 4) << "what the pixels show";

  // Per pixel column of the axis: the points falling there against the
  // samples drawn there (a pixel of slack either side for the column edges).
  const int left = plot()->axisRect()->left();
  // Slot column + 1 belongs to a column, so columns -1 to width fit. The starting values leave an
  // empty column with its highest below its lowest.
  std::vector<float> low(width + 2, 1e9f), high(width + 2, -1e9f);
  for (int p = 0; p < kPoints; ++p) {
    const int column = int(std::floor(plot()->xAxis->coordToPixel(p + 1.0))) - left;
    ASSERT_GE(column, -1);
    ASSERT_LE(column, width);
    low[column + 1] = std::min(low[column + 1], wavy(p));
    high[column + 1] = std::max(high[column + 1], wavy(p));
  }
  std::vector<float> drawn_low(width + 2, 1e9f), drawn_high(width + 2, -1e9f);
  for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
    const int column = int(std::floor(plot()->xAxis->coordToPixel(it->key))) - left;
    for (int c = std::max(column, -1); c <= std::min(column + 2, width); ++c) {
      drawn_low[c + 1] = std::min<float>(drawn_low[c + 1], it->value);
      drawn_high[c + 1] = std::max<float>(drawn_high[c + 1], it->value);
    }
    // Every sample is a point of the line at its place.
    const int p = int(std::llround(it->key)) - 1;
    ASSERT_TRUE(p >= 0 && p < kPoints);
  }
  int columns_with_points = 0;
  for (int c = 0; c < width + 2; ++c) {
    // No point fell in this column, so there is nothing to compare.
    if (high[c] < low[c]) continue;
    ++columns_with_points;
    EXPECT_LE(drawn_low[c], low[c]) << "column " << c;
    EXPECT_GE(drawn_high[c], high[c]) << "column " << c;
  }
  // Guards against the comparison passing because nearly every column was skipped.
  EXPECT_GT(columns_with_points, width / 2);
  // The spikes set the value axis: the whole data is in sight.
  EXPECT_TRUE(chart.value_range(0).contains(150.0 + 9.0));
  // A downward spike takes 40 off the swing around 100. Point 67455 = 45 * 1499 falls near the
  // bottom of the swing: about 90.0 + 0.9 - 40 = 50.9.
  EXPECT_TRUE(chart.value_range(0).contains(60.0 - 9.0));
}

TEST_F(ChartViewTest, ZoomingIntoAnyStretchShowsEveryPointThere) {
  constexpr int kPoints = 200000;
  chart.set_series_count(2);
  for (int p = 0; p < kPoints; ++p)
    chart.append_point({wavy(p), float(p % 5)}, QTime(0, 0).addSecs(p).toString("hh:mm:ss"));
  chart.redraw();
  const QRect area = plot()->axisRect()->rect();
  // A narrow strip left of the middle, zoomed again until few points remain.
  for (int i = 0; i < 4 && chart.point_range().size() > 300; ++i)
    chart.zoom_to(QRect(area.center().x() - 30, area.top(), 8, area.height()));
  const QCPRange shown = chart.point_range();
  // The zoom loop gives up after four rounds, so this makes sure it really got down to a short
  // stretch.
  ASSERT_LT(shown.size(), 300);
  for (int series : {0, 1}) {
    auto* graph = qobject_cast<QCPGraph*>(plot()->plottable(series));
    ASSERT_NE(graph, nullptr);
    // Keyed by x and not by sample index, because the graph may also hold samples outside the
    // stretch in sight.
    std::map<int, double> drawn;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
      drawn[int(std::llround(it->key))] = it->value;
    int checked = 0;
    for (int x = int(std::ceil(shown.lower)); x <= int(std::floor(shown.upper)); ++x, ++checked) {
      ASSERT_TRUE(drawn.count(x)) << "point at x = " << x;
      EXPECT_FLOAT_EQ(float(drawn[x]), chart.point_value(series, x - 1));
    }
    // An empty stretch would pass the loop without checking anything.
    EXPECT_GT(checked, 2);
  }
  // The tick labels there are the points' own.
  const QVector<double> ticks = plot()->xAxis->tickVector();
  const QVector<QString> labels = plot()->xAxis->tickVectorLabels();
  ASSERT_FALSE(ticks.isEmpty());
  // The label is worked out anew from the place. addSecs() wraps at midnight: a tick at 90001 is
  // point 90000 and reads "01:00:00".
  for (int i = 0; i < ticks.size(); ++i)
    EXPECT_EQ(labels[i], QTime(0, 0).addSecs(int(ticks[i]) - 1).toString("hh:mm:ss"));

  // A single undo leads back to the whole chart, however many zooms came before.
  chart.undo_zoom();
  EXPECT_GE(chart.point_range().upper, kPoints);
  EXPECT_LE(chart.point_range().lower, 1.0);
}

TEST_F(ChartViewTest, LabelsOfAWeekScrollingThroughReadBackAsGiven) {
  // Times of day are kept compactly, any other label as it is: each reads
  // back as given, also after the oldest points scrolled out many times.
  chart.set_series_count(2);
  chart.set_window_length(70000);
  constexpr int kPoints = 604800;
  // Mixes the kinds of label by p % 7: plain numbers, times of day, and for remainder 5 either an
  // empty text or "24:00:00", which looks like a time but is not a valid one.
  auto label_of = [](int p) {
    switch (p % 7) {
      case 3:
        return QString::number(p);
      case 5:
        return p % 2 ? QStringLiteral("24:00:00") : QString();
      default:
        return QTime(0, 0).addSecs(p).toString("hh:mm:ss");
    }
  };
  // The values stay below 2^24, so a float holds each of them exactly.
  for (int p = 0; p < kPoints; ++p) chart.append_point({float(p), -float(p)}, label_of(p));
  ASSERT_EQ(chart.point_count(), 70000);
  // The first seven points cover every remainder of 7. Point 0 is p = 534800, so point 5 (p =
  // 534805) has "24:00:00", and point 69998 (p = 604798) has the empty label.
  for (int i : {0, 1, 2, 3, 4, 5, 6, 40000, 69998, 69999}) {
    const int p = kPoints - 70000 + i;
    EXPECT_EQ(chart.point_label(i), label_of(p)) << i;
    EXPECT_FLOAT_EQ(chart.point_value(0, i), float(p));
    EXPECT_FLOAT_EQ(chart.point_value(1, i), -float(p));
  }
  // Without its leading zero this must come back as written, not as "07:00:00". The full time set
  // next must then replace it in the same place.
  EXPECT_TRUE(chart.set_point_label(1, "7:00:00"));
  EXPECT_EQ(chart.point_label(1), "7:00:00");
  EXPECT_TRUE(chart.set_point_label(1, "23:59:59"));
  EXPECT_EQ(chart.point_label(1), "23:59:59");
  // Values set in the middle of a stretch count in its lowest and highest.
  EXPECT_TRUE(chart.set_point_value(0, 40000, 1e7f));
  chart.redraw();
  EXPECT_TRUE(chart.value_range(0).contains(1e7));
  // 534800 is the value of the oldest point kept, the lowest of series 0.
  EXPECT_TRUE(chart.value_range(0).contains(kPoints - 70000));
}

}  // namespace

namespace {

// A limit over the bars: one step a point, a gap where a point has none and
// between different levels, kept through redraws, drawn on its axis, gone
// once cleared.
TEST_F(ChartViewTest, ALimitLineStepsOverItsPointsAndSurvivesRedraws) {
  fill_voltage_current();
  chart.set_axis_grouping({1, 1});
  // NaN stands for a point without a limit.
  const float none = std::nanf("");
  // One level for each of the ten points, on value axis 1.
  chart.set_limit_line(1, {none, 3, 3, 1.5f, none, none, none, none, none, 2}, "limit", Qt::red);
  chart.redraw();
  QCPGraph* line = chart.drawn_limit_line();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->valueAxis(), plot()->yAxis2) << "on axis 1, the current's";
  EXPECT_EQ(line->name(), QStringLiteral("limit"));
  // Drawn stretches (key from, key to, level), split at every NaN.
  std::vector<std::tuple<double, double, double>> stretches;
  double from = 0, level = 0;
  bool open = false;
  for (auto it = line->data()->constBegin(); it != line->data()->constEnd(); ++it) {
    // A NaN sample ends the run, so the next sample opens a new one instead of being joined to the
    // last.
    if (std::isnan(it->value)) {
      open = false;
      continue;
    }
    if (!open) {
      from = it->key;
      level = it->value;
      open = true;
      continue;
    }
    // Joined samples must share one level. A change from 3 to 1.5 without a NaN between them would
    // draw a sloping line and fail here.
    EXPECT_EQ(it->value, level);
    stretches.emplace_back(from, it->key, level);
    // The end of one stretch is the start of the next, so samples at 1.5, 2.5 and 3.5 give two
    // stretches.
    from = it->key;
  }
  // Points 1 and 2 (x 2 and 3) at 3 join; point 3 at 1.5 stands alone; point 9 at 2.
  const std::vector<std::tuple<double, double, double>> expected = {
      {1.5, 2.5, 3}, {2.5, 3.5, 3}, {3.5, 4.5, 1.5}, {9.5, 10.5, 2}};
  // Comparing doubles exactly works because these halves and levels have exact binary values.
  EXPECT_EQ(stretches, expected);
  EXPECT_GE(plot()->yAxis2->range().upper, 3.0) << "the axis fits the limit too";

  chart.redraw();
  ASSERT_NE(chart.drawn_limit_line(), nullptr) << "a redraw keeps the limit";
  chart.clear_limit_line();
  chart.redraw();
  EXPECT_EQ(chart.drawn_limit_line(), nullptr);
  // Looks through the graphs by name as well, so that a limit line left in the plot is found even
  // though the getter returns null.
  for (int g = 0; g < plot()->graphCount(); ++g)
    EXPECT_NE(plot()->graph(g)->name(), QStringLiteral("limit"));
}

}  // namespace
