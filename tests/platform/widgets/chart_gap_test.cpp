// Gaps in the chart (points without values, as failed polls leave them):
// offscreen, real widgets. Whatever the stretch shown and however many points
// a pixel column holds, no line segment spans a gap, every gap in sight lies
// under a band, the value axes fit the values only, and a gap keeps its
// place and label on the point axis.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QImage>
#include <QTime>
#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <set>
#include <vector>

#include "platform/chart/chart_view.h"

namespace {

// Values far from 0, so that a gap counted as a value of 0 would show in the
// axis ranges.
float voltage(int p) { return 1000.0f + 20.0f * std::sin(p * 0.01f) + float(p % 7); }
float current(int p) { return 5.0f + 0.5f * std::cos(p * 0.003f) + 0.01f * float(p % 5); }

QString time_label(int p) { return QTime(0, 0).addSecs(p % 86400).toString("HH:mm:ss"); }

struct GapCase {
  const char* name;
  int points;
  std::function<bool(int)> gap;
  // Zoomed to x = zoom_from .. zoom_to when zoom_to > zoom_from.
  double zoom_from = 0, zoom_to = 0;
  // A value standing alone between gaps is in sight.
  bool lone_value = false;
};

void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

bool in(int p, int from, int to) { return p >= from && p <= to; }

const GapCase kCases[] = {
    {"gaps at the start", 50, [](int p) { return p < 3; }},
    {"one gap in the middle", 50, [](int p) { return p == 20; }},
    {"gaps at the end", 50, [](int p) { return p >= 47; }},
    {"runs of gaps", 50, [](int p) { return in(p, 5, 9) || p == 15 || in(p, 30, 34); }},
    {"a value alone between gaps", 50, [](int p) { return p == 9 || p == 11; }, 0, 0, true},
    {"every point a gap", 10, [](int) { return true; }},
    // Far more points than pixel columns: columns hold hundreds of points.
    {"a long line with a gap at start, middle and end", 200000,
     [](int p) { return p == 0 || p == 100000 || p == 199999; }},
    {"a long line with a long outage", 200000, [](int p) { return in(p, 150000, 150999); }},
    {"a pixel column mixing gaps and points", 200000,
     [](int p) { return in(p, 50000, 50100) && p % 2 == 0; }},
    {"zoomed into a stretch around a gap", 200000, [](int p) { return in(p, 100000, 100002); },
     99900.0, 100100.0},
    {"zoomed into values alone between gaps", 200000,
     [](int p) { return in(p, 50000, 50100) && p % 2 == 0; }, 49980.0, 50060.0, true},
};

class ChartGapTest : public ::testing::TestWithParam<GapCase> {
 protected:
  void SetUp() override {
    chart.resize(640, 480);
    chart.show();
    QApplication::processEvents();
    chart.set_series_count(2);
    chart.set_axis_grouping({1, 1});
  }

  QCustomPlot* plot() { return chart.plot(); }

  pq::ChartView chart;
};

TEST_P(ChartGapTest, LinesBreakAtGapsBandsMarkThemAndAxesFitTheValues) {
  const GapCase& c = GetParam();
  for (int p = 0; p < c.points; ++p) {
    if (c.gap(p))
      chart.append_gap(time_label(p));
    else
      chart.append_point({voltage(p), current(p)}, time_label(p));
  }
  chart.redraw();
  // Zoomed as the user drags, again and again until the stretch is in view.
  for (int i = 0; i < 8 && c.zoom_to > c.zoom_from &&
                  chart.point_range().size() > 1.5 * (c.zoom_to - c.zoom_from);
       ++i) {
    const QRect area = plot()->axisRect()->rect();
    const double middle = plot()->xAxis->coordToPixel((c.zoom_from + c.zoom_to) / 2);
    const double half = std::max(
        4.0,
        (plot()->xAxis->coordToPixel(c.zoom_to) - plot()->xAxis->coordToPixel(c.zoom_from)) / 2);
    chart.zoom_to(QRect(int(middle - half), area.top(), int(2 * half), area.height()));
  }
  plot()->replot();
  const QCPRange shown = chart.point_range();
  ASSERT_EQ(chart.point_count(), c.points);

  // A gap is a point of its own: its place, its label, no value.
  std::vector<int> gaps_in_sight;
  for (int p = 0; p < c.points; ++p) {
    ASSERT_EQ(chart.is_gap(p), c.gap(p)) << p;
    if (c.gap(p) && shown.contains(p + 1.0)) gaps_in_sight.push_back(p);
  }
  EXPECT_EQ(chart.point_label(c.points - 1), time_label(c.points - 1));
  ASSERT_FALSE(gaps_in_sight.empty()) << "the case shows a gap";

  const int width = plot()->axisRect()->width();
  for (int series : {0, 1}) {
    auto* graph = qobject_cast<QCPGraph*>(plot()->plottable(series));
    ASSERT_NE(graph, nullptr);
    const auto& data = *graph->data();
    EXPECT_LE(data.size(), 4 * std::max(width, 100) + 4) << "what the pixels show";
    bool any_break = false;
    std::vector<std::pair<double, double>> lone;
    for (int i = 0; i < data.size(); ++i) {
      const double key = data.at(i)->key, value = data.at(i)->value;
      if (std::isnan(value)) {
        any_break = true;
        continue;
      }
      const bool joined_before = i > 0 && !std::isnan(data.at(i - 1)->value);
      const bool joined_after = i + 1 < data.size() && !std::isnan(data.at(i + 1)->value);
      if (!joined_before && !joined_after) lone.emplace_back(key, value);
      if (!joined_after) continue;
      // A segment from here to the next sample: no gap lies in between.
      const double next = data.at(i + 1)->key;
      for (int p = int(std::ceil(key - 1)); p <= int(std::floor(next - 1)); ++p)
        ASSERT_FALSE(p >= 0 && p < c.points && c.gap(p))
            << "series " << series << ": a line from x " << key << " to " << next
            << " crosses the gap at x " << p + 1;
    }
    EXPECT_TRUE(any_break) << "series " << series << ": the drawn data breaks (NaN)";

    // Every value drawn alone has a dot; the dots are those values.
    QCPGraph* dots = chart.drawn_dots(series);
    ASSERT_NE(dots, nullptr) << "a chart with gaps has dots for lone values";
    std::vector<std::pair<double, double>> dotted;
    for (auto it = dots->data()->constBegin(); it != dots->data()->constEnd(); ++it)
      dotted.emplace_back(it->key, it->value);
    EXPECT_EQ(dotted, lone) << "series " << series;
    if (c.lone_value) {
      EXPECT_FALSE(lone.empty()) << "series " << series;
    }
  }

  // The bands: every gap in sight under one, every band from a gap's edge to
  // a gap's edge (point p covers p + 0.5 .. p + 1.5), none overlapping.
  const std::vector<pq::PointStore::Span>& marks = chart.drawn_gap_marks();
  ASSERT_FALSE(marks.empty());
  for (int p : gaps_in_sight) {
    const bool marked = std::any_of(marks.begin(), marks.end(), [p](const auto& m) {
      return m.from <= p + 0.5 && m.to >= p + 1.5;
    });
    EXPECT_TRUE(marked) << "gap at x " << p + 1;
  }
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const int first = int(std::lround(marks[i].from - 0.5));
    const int last = int(std::lround(marks[i].to - 1.5));
    EXPECT_TRUE(first >= 0 && c.gap(first)) << "band " << i << " starts at a gap";
    EXPECT_TRUE(last < c.points && c.gap(last)) << "band " << i << " ends at a gap";
    if (i > 0) {
      EXPECT_LT(marks[i - 1].to, marks[i].from);
    }
  }
  EXPECT_LE(marks.size(), std::size_t(std::max(width, 100))) << "at most a band a column";

  // Zoomed in, every point of the stretch is drawn at its place, a gap as a
  // break.
  if (c.zoom_to > c.zoom_from) {
    auto* graph = qobject_cast<QCPGraph*>(plot()->plottable(0));
    std::set<int> breaks, values;
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
      (std::isnan(it->value) ? breaks : values).insert(int(std::llround(it->key)));
    for (int x = int(std::ceil(shown.lower)); x <= int(std::floor(shown.upper)); ++x)
      EXPECT_EQ(breaks.count(x), c.gap(x - 1) ? 1u : 0u) << "x " << x;
  }

  // The whole chart ("100%"): the values alone set the axes. A chart of
  // gaps only keeps a range that is not NaN.
  chart.undo_zoom();
  for (int series : {0, 1}) {
    float low = INFINITY, high = -INFINITY;
    for (int p = 0; p < c.points; ++p) {
      if (c.gap(p)) continue;
      low = std::min(low, chart.point_value(series, p));
      high = std::max(high, chart.point_value(series, p));
    }
    const QCPRange range = chart.value_range(series);
    EXPECT_FALSE(std::isnan(range.lower) || std::isnan(range.upper));
    if (low > high) continue;
    EXPECT_LE(range.lower, low) << "series " << series;
    EXPECT_GE(range.upper, high) << "series " << series;
    const double spread = std::max<double>(high - low, 1.0);
    EXPECT_GT(range.lower, low - spread) << "series " << series << ": a gap widened the axis";
    EXPECT_LT(range.upper, high + spread) << "series " << series;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartGapTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GapCase>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

class ChartGapViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.resize(640, 480);
    chart.show();
    QApplication::processEvents();
    chart.set_series_count(1);
  }
  pq::ChartView chart;
};

TEST_F(ChartGapViewTest, ABandIsPaintedOverEachGapInItsOwnColour) {
  struct PaintCase {
    const char* name;
    int points;
    std::function<bool(int)> gap;
  };
  const PaintCase cases[] = {
      // One failed poll among a week's worth: a band at least two pixels wide.
      {"one gap in a week", 604800, [](int p) { return p == 302400; }},
      // Dozens of narrow bands, each a point wide, apart from each other.
      {"every 10th point a gap", 400, [](int p) { return p % 10 == 5; }},
  };
  for (const PaintCase& c : cases) {
    SCOPED_TRACE(c.name);
    chart.set_point_count(0);
    for (int p = 0; p < c.points; ++p) {
      if (c.gap(p))
        chart.append_gap(time_label(p));
      else
        chart.append_point({voltage(p)}, time_label(p));
    }
    chart.redraw();
    const QImage picture = chart.plot()->toPixmap().toImage();
    const std::vector<pq::PointStore::Span>& marks = chart.drawn_gap_marks();
    ASSERT_FALSE(marks.empty());
    const QRect area = chart.plot()->axisRect()->rect();
    // Near the bottom of the plot, below the curve, a band tints white.
    auto pixel = [&](double x) {
      return picture.pixelColor(int(std::floor(x)), area.bottom() - 3);
    };
    auto px = [&](double key) { return chart.plot()->xAxis->coordToPixel(key); };
    for (std::size_t i = 0; i < marks.size(); ++i) {
      const QColor under = pixel((px(marks[i].from) + px(marks[i].to)) / 2);
      EXPECT_NE(under, QColor(Qt::white)) << "band " << i;
      EXPECT_EQ(under.red(), under.blue())
          << "band " << i << ": grey, clear of the curves' colours";
      const double beside = i + 1 < marks.size() ? (px(marks[i].to) + px(marks[i + 1].from)) / 2
                                                 : px(marks[i].to) + 20;
      // White there, or beside a grid line that happens to fall there.
      if (beside + 1 < area.right()) {
        EXPECT_TRUE(pixel(beside - 1) == QColor(Qt::white) ||
                    pixel(beside + 1) == QColor(Qt::white))
            << "after band " << i;
      }
    }
  }
}

TEST_F(ChartGapViewTest, GapsScrollOutWithTheirPointsAndAChartWithoutGapsHasNoBandsOrDots) {
  chart.set_window_length(1000);
  auto gap = [](int p) { return p % 7 == 3 || p % 1000 < 20; };
  constexpr int kPoints = 200000;  // scrolls through the stored points many times
  for (int p = 0; p < kPoints; ++p) {
    if (gap(p))
      chart.append_gap(time_label(p));
    else
      chart.append_point({voltage(p)}, time_label(p));
  }
  ASSERT_EQ(chart.point_count(), 1000);
  for (int i = 0; i < 1000; ++i) {
    const int p = kPoints - 1000 + i;
    ASSERT_EQ(chart.is_gap(i), gap(p)) << i;
    ASSERT_EQ(chart.point_label(i), time_label(p)) << i;
    if (!gap(p)) {
      ASSERT_FLOAT_EQ(chart.point_value(0, i), voltage(p));
    }
  }
  chart.redraw();
  EXPECT_FALSE(chart.drawn_gap_marks().empty());
  EXPECT_EQ(chart.drawn_gap_marks().front().from, 0.5) << "the first points kept are gaps";

  // The same chart filled anew without gaps: no band, no dots, one graph.
  pq::ChartView plain;
  plain.resize(640, 480);
  plain.show();
  plain.set_series_count(1);
  for (int p = 0; p < 100; ++p) plain.append_point({voltage(p)}, time_label(p));
  plain.redraw();
  plain.plot()->replot();
  EXPECT_TRUE(plain.drawn_gap_marks().empty());
  EXPECT_EQ(plain.drawn_dots(0), nullptr);
  EXPECT_EQ(plain.plot()->plottableCount(), 1);
}

}  // namespace
