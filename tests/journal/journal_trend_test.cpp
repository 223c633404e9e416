// The journal window's trend as an analysis tool, with real widgets offscreen
// on a week's patrol written through the journal's API: the time axis at each
// zoom level, zoom by wheel, box and keys down to a single poll and back, pan,
// several values, the cursors' statistics against a direct computation over
// the journal's polls, their span exported and read back by python3's csv,
// and the marks of failed polls, the outage and the acquisition.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "journal/week_run.h"
#include "journal_window/trend_tools.h"
#include "journal_window/trend_view.h"
#include "run_export/run_export.h"

namespace pq::test {
namespace {

using journal_window::TrendMark;
using journal_window::TrendTools;
using journal_window::TrendView;

// Checks a live trend widget by sending it synthetic input and then reading its state back: the
// viewed range, bands, single polls, cursors, marks and the plot's axes. The suite opens one
// recorded week and shares it, and the tests only read it, so their order does not matter; the
// widgets are built anew for each test. Helpers turn a day and clock time into milliseconds, and a
// moment into a plot pixel, before an event goes out. Pixels depend on the current view, so a test
// zooms first and asks for positions afterwards. Expected figures come from a separate read of the
// same journal.
constexpr qint64 kSecond = 1000, kMinute = 60 * kSecond, kHour = 60 * kMinute, kDay = 24 * kHour;

class TrendOfAWeek : public ::testing::Test {
 protected:
  // Runs once, before the first test. The journal's ownership passes to a raw static pointer, so
  // TearDownTestSuite must delete it. open_week also fills week_, whose moments (sag_ms, gap_ms,
  // outage_ms and others) the tests aim at.
  static void SetUpTestSuite() {
    QString error;
    journal_ = open_week(&week_, &error).release();
    ASSERT_TRUE(journal_) << error.toStdString();
    dir_ = new QTemporaryDir;
  }
  static void TearDownTestSuite() {
    delete journal_;
    delete dir_;
  }

  // The view and the tools belong to host_ through Qt's parent ownership and must not be deleted
  // here. They go when the test's fixture object does, which is before TearDownTestSuite deletes
  // the journal they show.
  void SetUp() override {
    host_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(host_.get());
    view_ = new TrendView(host_.get());
    tools_ = new TrendTools(view_, host_.get());
    layout->addWidget(view_, 1);
    layout->addWidget(tools_);
    host_->resize(1200, 800);
    host_->show();
    // Lets the pending show and layout events through, so that the widgets have their real size
    // before a run is drawn and pixels are computed from it.
    QApplication::processEvents();
    view_->show_run(journal_, journal_->run(week_.run), 0);
  }

  // Days count from 0 at the start of the run, and clock times are in the run's own offset. For
  // example local(2, 13, 17, 5) adds 172,800,000 + 46,800,000 + 1,020,000 + 5,000 = 220,625,000 ms
  // to start_ms, which the axis labels as 12-09 13:17:05.
  qint64 local(int day, int h, int m, int s, int ms = 0) const {
    return week_.start_ms + day * kDay + h * kHour + m * kMinute + s * kSecond + ms;
  }
  QWidget* plot() const { return view_->plot(); }
  // A plot pixel's y in the middle of the curves' area.
  int middle_y() const { return view_->plot()->axisRect()->center().y(); }

  // sendEvent delivers synchronously, so a test can check the view on the next line without
  // waiting. The event goes straight to the plot, at a height inside the curves' area, not over an
  // axis or its labels.
  void mouse(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(x, middle_y());
    QMouseEvent e(type, at, plot()->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(plot(), &e);
  }
  void click(int x, Qt::MouseButton button) {
    mouse(QEvent::MouseButtonPress, x, button, button);
    // Qt's buttons() gives the state after the event, so a release no longer lists the button that
    // went up.
    mouse(QEvent::MouseButtonRelease, x, button, Qt::NoButton);
  }
  // Moves in four equal steps with the button held, the last one landing exactly on to_x: from 600
  // to 500 the pointer passes 575, 550, 525 and 500. A move names no button of its own, only the
  // held ones.
  void drag(int from_x, int to_x, Qt::MouseButton button) {
    mouse(QEvent::MouseButtonPress, from_x, button, button);
    for (int k = 1; k <= 4; ++k)
      mouse(QEvent::MouseMove, from_x + (to_x - from_x) * k / 4, Qt::NoButton, button);
    mouse(QEvent::MouseButtonRelease, to_x, button, Qt::NoButton);
  }
  // Qt counts 120 units of angle for one notch of an ordinary wheel. Positive notches zoom in
  // around x.
  void wheel(int x, int notches) {
    const QPointF at(x, middle_y());
    QWheelEvent e(at, plot()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(plot(), &e);
  }
  // Sent to the view, not to the plot, and without needing the keyboard focus.
  void key(int k) {
    QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(view_, &e);
  }
  qint64 span() const { return view_->view_to() - view_->view_from(); }
  // The pixel of a moment on the plot.
  int x_of(qint64 t) const { return view_->x_of(t) - view_->plot()->x(); }

  static QTemporaryDir* dir_;
  static journal::Journal* journal_;
  static WeekRun week_;
  std::unique_ptr<QWidget> host_;
  TrendView* view_ = nullptr;
  TrendTools* tools_ = nullptr;
};

QTemporaryDir* TrendOfAWeek::dir_ = nullptr;
journal::Journal* TrendOfAWeek::journal_ = nullptr;
WeekRun TrendOfAWeek::week_;

TEST_F(TrendOfAWeek, TheTimeAxisLabelsFitEachZoomLevelInTheRunsOffset) {
  struct Case {
    const char* name;
    qint64 from, to;
    const char* pattern;
    QString expected;  // a label any fitting step shows
  };
  // Each case starts from the view the one before it left. The week ends 1 ms after its last
  // second, and the last two cases both need milliseconds although one spans 2 s and the other
  // only 100 ms.
  const Case cases[] = {
      {"the whole week", local(0, 0, 0, 0), local(6, 23, 59, 59, 1), R"(^\d\d-\d\d$)", "12-09"},
      {"a day", local(2, 0, 0, 0), local(3, 0, 0, 0), R"(^\d\d-\d\d \d\d:\d\d$)", "12-09 12:00"},
      {"an hour", local(2, 13, 0, 0), local(2, 14, 0, 0), R"(^\d\d:\d\d$)", "13:30"},
      {"a minute", local(2, 13, 17, 0), local(2, 13, 18, 0), R"(^\d\d:\d\d:\d\d$)", "13:17:30"},
      {"two seconds", local(2, 13, 17, 5), local(2, 13, 17, 7), R"(^\d\d:\d\d:\d\d\.\d\d\d$)",
       "13:17:06.000"},
      {"a tenth of a second", local(2, 13, 17, 5, 950), local(2, 13, 17, 6, 50),
       R"(^\d\d:\d\d:\d\d\.\d\d\d$)", "13:17:06.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view_->zoom_to(c.from, c.to);
    // The view must take the range exactly as asked, neither rounded to pixels nor widened to fit
    // the labels.
    EXPECT_EQ(view_->view_from(), c.from);
    EXPECT_EQ(view_->view_to(), c.to);
    const QStringList labels = view_->time_labels();
    // Fewer than two labels would leave the pattern check and the order check below with nothing
    // to prove.
    ASSERT_GE(labels.size(), 2) << labels.join(' ').toStdString();
    const QRegularExpression pattern(QString::fromLatin1(c.pattern));
    for (const QString& label : labels)
      EXPECT_TRUE(pattern.match(label).hasMatch()) << label.toStdString();
    EXPECT_TRUE(labels.contains(c.expected)) << labels.join(' ').toStdString();
    // The labels stand apart, in order.
    const QVector<double> ticks = view_->plot()->xAxis->tickVector();
    EXPECT_TRUE(std::is_sorted(ticks.begin(), ticks.end()));
    // Ticks are in seconds and the journal's times in milliseconds, hence the factor 1000; the 1
    // ms of slack absorbs the rounding of doubles.
    EXPECT_GE(ticks.front() * 1000, static_cast<double>(c.from) - 1);
    EXPECT_LE(ticks.back() * 1000, static_cast<double>(c.to) + 1);
  }
  EXPECT_EQ(view_->plot()->xAxis->label(), QStringLiteral("时间 (UTC+08:00)"));
}

TEST_F(TrendOfAWeek, ZoomsWithTheWheelDownToOnePollOfTheSagAndBackWithADoubleClick) {
  EXPECT_FALSE(view_->zoomed());
  EXPECT_FALSE(view_->single_polls());
  // A week in whole minutes, as many as the pixels or half of them.
  EXPECT_LE(static_cast<int>(view_->bands().size()), view_->width());
  EXPECT_GT(static_cast<int>(view_->bands().size()), view_->width() / 2);
  // The sag's third poll stays under the pointer as the wheel turns.
  const qint64 target = week_.sag_ms + 2 * kSecond;
  // The cap on turns ends the loop if the wheel stops narrowing the view. The target's pixel is
  // computed anew for each turn, as every zoom can shift it slightly. Polls are 1 s apart, so a
  // view of 800 ms or less around the target can hold that one alone.
  int turns = 0;
  while (span() > 800 && turns++ < 200) wheel(x_of(target), 2);
  ASSERT_LE(span(), 800);
  EXPECT_LE(view_->view_from(), target);
  EXPECT_GT(view_->view_to(), target);
  ASSERT_TRUE(view_->single_polls());
  ASSERT_EQ(view_->drawn_polls().size(), 1u);
  EXPECT_EQ(view_->drawn_polls()[0].first, target);
  EXPECT_FLOAT_EQ(view_->drawn_polls()[0].second, 154.0f);
  // Zooming further stops at the narrowest view, the poll still in it.
  for (int k = 0; k < 30; ++k) wheel(x_of(target), 3);
  // Thirty more calls of three notches would shrink the view to nothing without a lower limit; it
  // must stay at least 10 ms wide.
  EXPECT_GE(span(), 10);
  EXPECT_EQ(view_->drawn_polls().size(), 1u);

  mouse(QEvent::MouseButtonDblClick, 300, Qt::LeftButton, Qt::LeftButton);
  // The closing release leaves no button held, and it must not undo the return to the whole run.
  mouse(QEvent::MouseButtonRelease, 300, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(view_->zoomed());
  EXPECT_FALSE(view_->single_polls());
  EXPECT_EQ(view_->view_from(), week_.start_ms);
  EXPECT_LE(static_cast<int>(view_->bands().size()), view_->width());
  EXPECT_GT(static_cast<int>(view_->bands().size()), view_->width() / 2);
}

TEST_F(TrendOfAWeek, ZoomsToABoxPansByDragAndKeysAndGoesBackWithTheButton) {
  view_->zoom_to(local(2, 12, 0, 0), local(2, 14, 0, 0));
  const qint64 a = local(2, 13, 0, 0), b = local(2, 13, 30, 0);
  // Taken before the drag, because the box zoom changes span(). A box edge can only be as exact as
  // one pixel of the two-hour view it was drawn in.
  const double per_pixel = static_cast<double>(span()) / view_->plot()->axisRect()->width();
  drag(x_of(a), x_of(b), Qt::RightButton);
  EXPECT_NEAR(static_cast<double>(view_->view_from()), static_cast<double>(a), per_pixel);
  EXPECT_NEAR(static_cast<double>(view_->view_to()), static_cast<double>(b), per_pixel);
  // A left drag of 100 pixels to the left moves the view later by 100 pixels' time.
  const qint64 from = view_->view_from(), width = span();
  // The scale again, now for the half hour. With an axis rect 1000 pixels wide, a pixel would be
  // 1,800 ms and the drag of 100 pixels 180,000 ms, or three minutes.
  const double pixel = static_cast<double>(width) / view_->plot()->axisRect()->width();
  drag(600, 500, Qt::LeftButton);
  EXPECT_EQ(span(), width);
  EXPECT_NEAR(static_cast<double>(view_->view_from() - from), 100 * pixel, 1);
  EXPECT_FALSE(view_->cursor(0)) << "a drag places no cursor";
  key(Qt::Key_Plus);
  EXPECT_NEAR(static_cast<double>(span()), width / 2.0, 1);
  key(Qt::Key_Minus);
  // Twice the tolerance of the halving: a span of an odd number of milliseconds loses up to one
  // when halved, and doubling it back makes that two.
  EXPECT_NEAR(static_cast<double>(span()), static_cast<double>(width), 2);
  const qint64 before = view_->view_from(), now = span();
  key(Qt::Key_Right);
  // An arrow key moves the view by a fifth of its span.
  EXPECT_NEAR(static_cast<double>(view_->view_from() - before), now / 5.0, 1);
  tools_->findChild<QPushButton*>("cmdWholeRun")->click();
  EXPECT_FALSE(view_->zoomed());
  // Zooms in again first, since Home would prove nothing on a view that already shows the whole
  // run.
  key(Qt::Key_Plus);
  EXPECT_TRUE(view_->zoomed());
  key(Qt::Key_Home);
  EXPECT_FALSE(view_->zoomed());
}

// The statistics a reader computes alone from the journal's polls.
struct Direct {
  // values[i] holds the readings of the i-th value shown, in the order of the polls. Failed polls
  // count in gaps alone and add no reading.
  qint64 polls = 0, gaps = 0;
  std::vector<std::vector<double>> values;
};

// Reads from `from` up to but not including `to`, so a caller who wants the poll at the last
// cursor passes its time plus 1 ms.
Direct direct(journal::Journal& j, qint64 run, qint64 from, qint64 to,
              const std::vector<int>& shown) {
  Direct d;
  d.values.resize(shown.size());
  j.read_polls(run, from, to, [&](const journal::PollRow& row) {
    if (row.gap) {
      ++d.gaps;
    } else {
      ++d.polls;
      for (std::size_t i = 0; i < shown.size(); ++i) d.values[i].push_back(row.values[shown[i]]);
    }
    // True keeps the read going to the end of the span.
    return true;
  });
  return d;
}

TEST_F(TrendOfAWeek, CursorsGiveTheStatisticsOfThePollsBetweenThemAndExportExactlyThoseRows) {
  // Two more values chosen from the menu: current and frequency.
  auto* menu = tools_->findChild<QToolButton*>("cmdTrendValues")->menu();
  // An action's data is the value's index in a poll. setChecked emits toggled but not triggered,
  // so the choice has to take effect on the change of the check mark itself.
  for (QAction* a : menu->actions())
    if (a->data().toInt() == 1 || a->data().toInt() == 7) a->setChecked(true);
  ASSERT_EQ(view_->values(), (std::vector<int>{0, 1, 7}));
  EXPECT_EQ(tools_->values_text(), QStringLiteral("0,1,7"));
  EXPECT_EQ(view_->plot()->legend->itemCount(), 3);
  EXPECT_EQ(view_->plot()->axisRect()->axes(QCPAxis::atRight).front()->label(),
            QStringLiteral("电流 (A)"));

  struct Case {
    const char* name;
    qint64 view_from, view_to, first, second;  // the cursors aimed at
    qint64 polls, gaps;
  };
  // Polls come every second and both ends count: 20 minutes around the sag make 1200 + 1 = 1201
  // polls. The 40 minutes around the failed poll make 2401 rows, of which 2400 are good and one is
  // a gap.
  const Case cases[] = {
      {"around the sag", week_.sag_ms - 30 * kMinute, week_.sag_ms + 30 * kMinute,
       week_.sag_ms - 10 * kMinute, week_.sag_ms + 10 * kMinute, 1201, 0},
      {"across the failed poll, second cursor first", week_.gap_ms - kHour, week_.gap_ms + kHour,
       week_.gap_ms + 20 * kMinute, week_.gap_ms - 20 * kMinute, 2400, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view_->zoom_to(c.view_from, c.view_to);
    // The left button places cursor 0 and the right one cursor 1. In the second case cursor 0 is
    // the later of the two, so the statistics must put the ends in order themselves.
    click(x_of(c.first), Qt::LeftButton);
    click(x_of(c.second), Qt::RightButton);
    ASSERT_TRUE(view_->cursor(0) && view_->cursor(1));
    // Each cursor sits on the poll under the pointer (a pixel is 3 s here).
    EXPECT_LE(std::llabs(*view_->cursor(0) - c.first), 3 * kSecond);
    EXPECT_LE(std::llabs(*view_->cursor(1) - c.second), 3 * kSecond);
    const auto& s = view_->cursor_statistics();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->from_ms, std::min(*view_->cursor(0), *view_->cursor(1)));
    EXPECT_EQ(s->to_ms, std::max(*view_->cursor(0), *view_->cursor(1)));
    const Direct d = direct(*journal_, week_.run, s->from_ms, s->to_ms + 1, view_->values());
    EXPECT_EQ(s->polls, d.polls);
    EXPECT_EQ(s->gaps, d.gaps);
    // Each cursor may sit up to 3 s from where it was aimed, which at one poll a second makes up
    // to 6 rows more or fewer. The gap count is exact, because the failed poll lies 20 minutes
    // from either cursor.
    EXPECT_NEAR(static_cast<double>(s->polls + s->gaps), static_cast<double>(c.polls + c.gaps), 6);
    EXPECT_EQ(s->gaps, c.gaps);
    ASSERT_EQ(s->values.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      // A copy, since sorting would lose the order of the polls in d.
      std::vector<double> v = d.values[i];
      ASSERT_FALSE(v.empty());
      double sum = 0, squares = 0;
      for (double x : v) {
        sum += x;
        squares += x * x;
      }
      std::sort(v.begin(), v.end());
      // The 95th percentile by nearest rank, counted from 1: for 1201 readings 0.95 × 1201 =
      // 1140.95 rounds up to rank 1141, which is index 1140.
      const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(v.size())));
      const quality::ValueSummary& got = s->values[i].second;
      EXPECT_EQ(s->values[i].first, view_->values()[i]);
      EXPECT_EQ(got.count, static_cast<qint64>(v.size()));
      EXPECT_DOUBLE_EQ(got.min, v.front());
      EXPECT_DOUBLE_EQ(got.max, v.back());
      EXPECT_NEAR(got.mean, sum / v.size(), 1e-9 * std::abs(sum / v.size()));
      EXPECT_NEAR(got.rms, std::sqrt(squares / v.size()), 1e-9 * std::sqrt(squares / v.size()));
      // The view's percentile is good only to the resolution it reports with it, so that is the
      // tolerance; the tiny addend leaves room for rounding.
      EXPECT_NEAR(got.p95, v[rank - 1], got.p95_resolution + 1e-12);
    }
    // The table under the trend shows them.
    QTableWidget* table = tools_->statistics_table();
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("电压 (V)"));
    EXPECT_EQ(table->item(0, 3)->text(), QString::number(d.values[0].size()));
    EXPECT_EQ(table->item(0, 4)->text(), QString::number(s->values[0].second.min, 'g', 7));
    const QString duration =
        QTime(0, 0).addMSecs(static_cast<int>(s->to_ms - s->from_ms)).toString("HH:mm:ss");
    EXPECT_TRUE(tools_->cursor_line()->text().contains(QStringLiteral("时长 ") + duration))
        << tools_->cursor_line()->text().toStdString();

    // "导出光标区间" asks for exactly that span; written as the run's export, read back.
    QSignalSpy asked(tools_, &TrendTools::export_span_requested);
    QPushButton* export_span = tools_->export_button();
    ASSERT_TRUE(export_span->isEnabled());
    export_span->click();
    ASSERT_EQ(asked.size(), 1);
    const qint64 from = asked[0][0].toLongLong(), to = asked[0][1].toLongLong();
    EXPECT_EQ(from, s->from_ms);
    // The requested end is exclusive, so 1 ms is added to keep the last cursor's own poll in the
    // export.
    EXPECT_EQ(to, s->to_ms + 1);
    const QString csv = dir_->filePath(QStringLiteral("span.csv"));
    QString error;
    const journal::RunSummary run = *journal_->run(week_.run);
    ASSERT_TRUE(
        run_export::export_polls_between(*journal_, run, from, to, csv, FileType::Csv, &error))
        << error.toStdString();
    // Python prints the number of rows without the header first, then the time and the first value
    // of each row, so row r of the export is lines[r + 1]. The utf-8-sig codec drops a byte order
    // mark, if there is one, that would otherwise stick to the first header cell.
    QProcess py;
    py.start(QStringLiteral("python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import csv, sys\n"
                             "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))\n"
                             "print(len(rows) - 1)\n"
                             "for r in rows[1:]: print(r[0] + '|' + r[1])\n"),
              csv});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QStringList lines =
        QString::fromUtf8(py.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << py.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0].toLongLong(), s->polls + s->gaps);
    QStringList expected;
    journal_->read_polls(week_.run, from, to, [&](const journal::PollRow& row) {
      expected << run_export::poll_time_text(row.t_ms, run.utc_offset_s) + '|' +
                      (row.gap
                           ? run_export::kGapText
                           : QString::number(run_export::shortest_double(row.values[0]), 'g', 17));
      return true;
    });
    // Must stop the test on a mismatch, as the loop below indexes lines by the expected rows.
    ASSERT_EQ(lines.size() - 1, expected.size());
    for (int r = 0; r < expected.size(); ++r) {
      const QStringList got = lines[r + 1].split('|');
      const QStringList want = expected[r].split('|');
      EXPECT_EQ(got[0], want[0]) << r;
      // A failed poll's cell is text and is compared as such. Readings are compared as numbers, so
      // a different way of writing the same value passes.
      if (want[1] == run_export::kGapText)
        EXPECT_EQ(got[1], want[1]) << r;
      else
        EXPECT_DOUBLE_EQ(got[1].toDouble(), want[1].toDouble()) << r;
    }
  }
}

TEST_F(TrendOfAWeek, MarksFailedPollsAndTheOutageAsBandsAndTheAcquisitionAsATick) {
  // Both ends of a band count as covered. The marks are fetched from the view at each call, so the
  // answer follows the current zoom.
  auto covered = [&](qint64 t) {
    return std::any_of(view_->gap_marks().begin(), view_->gap_marks().end(),
                       [&](const TrendMark& m) { return m.from_ms <= t && t <= m.to_ms; });
  };
  // The whole week: the failed poll's and the outage's columns.
  EXPECT_TRUE(covered(week_.gap_ms));
  EXPECT_TRUE(covered(week_.outage_ms + 5 * kMinute));
  EXPECT_FALSE(covered(week_.sag_ms));
  // Exactly two also means that the columns of the outage are merged into one band.
  EXPECT_EQ(view_->gap_marks().size(), 2u);
  ASSERT_EQ(view_->acquisition_marks().size(), 1u);
  EXPECT_EQ(view_->acquisition_marks()[0].from_ms, week_.acquisition_ms);
  EXPECT_EQ(view_->acquisition_marks()[0].kind, TrendMark::Tick);
  // At the polls' scale the band covers the failed poll, not its neighbours.
  view_->zoom_to(week_.gap_ms - 30 * kSecond, week_.gap_ms + 30 * kSecond);
  ASSERT_TRUE(view_->single_polls());
  ASSERT_EQ(view_->gap_marks().size(), 1u);
  // Half the one-second interval on either side of the failed poll, so the band stops midway to
  // each neighbour.
  EXPECT_EQ(view_->gap_marks()[0].from_ms, week_.gap_ms - 500);
  EXPECT_EQ(view_->gap_marks()[0].to_ms, week_.gap_ms + 500);
  // The outage at an hour's scale: one band from the last poll before it to the first after.
  view_->zoom_to(week_.outage_ms - 20 * kMinute, week_.outage_ms + 40 * kMinute);
  ASSERT_EQ(view_->gap_marks().size(), 1u);
  // At this scale a band's ends are known only to the column: an hour across some 1200 pixels is
  // about 3 s each, so about 6 s are allowed.
  const double pixel = static_cast<double>(span()) / view_->width();
  EXPECT_NEAR(static_cast<double>(view_->gap_marks()[0].from_ms),
              static_cast<double>(week_.outage_ms), 2 * pixel);
  EXPECT_NEAR(static_cast<double>(view_->gap_marks()[0].to_ms),
              static_cast<double>(week_.outage_end_ms), 2 * pixel);
  // Marks of other sources are drawn as given.
  const int items = view_->plot()->itemCount();
  // Both marks lie inside the hour now in view, and each must add one item to the plot, hence the
  // count taken just before.
  view_->set_extra_marks({{TrendMark::Band, week_.outage_ms - 10 * kMinute,
                           week_.outage_ms - 5 * kMinute, QStringLiteral("标记区间"), Qt::yellow},
                          {TrendMark::Tick, week_.outage_ms - 15 * kMinute,
                           week_.outage_ms - 15 * kMinute, QStringLiteral("事件"), Qt::blue}});
  EXPECT_EQ(view_->plot()->itemCount(), items + 2);
}

TEST_F(TrendOfAWeek, SeveralValuesOnAxesOfTheirOwnOrNormalisedAndTheChoiceAsText) {
  tools_->set_values_text(QStringLiteral("0,1,7,17"));
  ASSERT_EQ(view_->values(), (std::vector<int>{0, 1, 7, 17}));
  EXPECT_EQ(view_->plot()->legend->itemCount(), 4);
  // The four values spread over both sides, two axes each.
  EXPECT_EQ(view_->plot()->axisRect()->axes(QCPAxis::atLeft).size(), 2);
  EXPECT_EQ(view_->plot()->axisRect()->axes(QCPAxis::atRight).size(), 2);
  auto* normalise = tools_->findChild<QCheckBox*>("chkNormalise");
  normalise->setChecked(true);
  EXPECT_EQ(view_->plot()->yAxis->label(), QStringLiteral("归一化"));
  for (int g = 0; g < view_->plot()->graphCount(); ++g) {
    bool found = false;
    // getValueRange leaves found false for a graph without data, whose range would mean nothing.
    // Normalised, every curve's lowest point is 0 and its highest 1, whatever its unit.
    const QCPRange r = view_->plot()->graph(g)->getValueRange(found);
    ASSERT_TRUE(found);
    EXPECT_NEAR(r.lower, 0, 1e-9);
    EXPECT_NEAR(r.upper, 1, 1e-9);
  }
  normalise->setChecked(false);
  EXPECT_EQ(view_->plot()->yAxis->label(), QStringLiteral("电压 (V)"));
  // The first value follows the window's box; the others stay.
  view_->show_run(journal_, journal_->run(week_.run), 7);
  // Value 7 was already chosen, so it moves to the front instead of appearing twice: 0,1,7,17
  // becomes 7,0,1,17.
  EXPECT_EQ(view_->values(), (std::vector<int>{7, 0, 1, 17}));
  // These object names are how findChild reaches the controls, so renaming one breaks the lookups;
  // each control also needs a name for assistive tools.
  for (const char* name : {"cmdTrendValues", "chkNormalise", "cmdWholeRun", "cmdClearCursors",
                           "cmdExportSpan", "tblCursorStats", "lblCursors"}) {
    auto* w = tools_->findChild<QWidget*>(name);
    ASSERT_TRUE(w) << name;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << name;
  }
}

}  // namespace
}  // namespace pq::test
