// The records window against the virtual instrument through a session: a
// download fills the list, the chart and the progress; "停止" and closing
// the window follow the sequence until it has really returned; the detail
// panel follows a clicked row and the chart a clicked record; the template
// starts every download; the export is read back by xlrd.
#include <qcustomplot.h>

#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <cmath>
#include <functional>

#include "download_support.h"
#include "platform/chart/chart_view.h"
#include "platform/grid/workbook_table_model.h"
#include "platform/number_format.h"
#include "platform/vts_file.h"
#include "records/detail_panel.h"
#include "records/record_chart.h"
#include "session/run.h"
#include "support/xls_read_back.h"
#include "window_fixture.h"

namespace pq::records::test {
namespace {

TEST_F(RecordsWindowTest, StartsAsDesigned) {
  frm_data& w = open(0, sim::RecordLayout::Small);
  EXPECT_EQ(w.windowTitle(), "数据记录");
  EXPECT_FALSE(w.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(w.windowFlags() & Qt::WindowSystemMenuHint);
  EXPECT_EQ(start_button()->text(), "召测数据");
  EXPECT_EQ(button("Command1(2)")->text(), "保存为Excel");
  EXPECT_EQ(button("Command1(3)")->text(), "返回主界面");
  EXPECT_EQ(exit_button()->text(), "退出");
  for (const char* shown : {"Command1(0)", "Command1(2)", "Command1(3)", "Command2", "Check2(0)",
                            "Check2(1)", "Check2(2)", "Command4"})
    EXPECT_TRUE(button(shown)->isVisible()) << shown;
  for (const char* hidden :
       {"Command1(1)", "Command1(4)", "Option1(0)", "Option1(1)", "Option1(2)"})
    EXPECT_FALSE(button(hidden)->isVisible()) << hidden;
  EXPECT_TRUE(button("Option1(1)")->isChecked());
  EXPECT_FALSE(button("Command1(4)")->isEnabled());
  EXPECT_EQ(button("Command1(1)")->text(), "打    印");
  EXPECT_FALSE(w.progress_bar()->isVisible());
  // The list before any download: the sheet "记录", nothing in it.
  EXPECT_EQ(list().objectName(), "F1Book1");
  EXPECT_EQ(list().workbook().sheet_count(), 1);
  EXPECT_EQ(list().workbook().sheet_name(1), "记录");
  EXPECT_EQ(list().workbook().used_rows(1), 0);
  EXPECT_EQ(list().model()->columnCount(), 137);
  EXPECT_TRUE(w.findChild<QWidget*>("F1Book2")->isVisible());
  EXPECT_TRUE(w.findChild<QWidget*>("Pego1")->isVisible());
}

TEST_F(RecordsWindowTest, ADownloadFillsTheListTheChartAndReportsItsSummary) {
  sim::FaultSettings faults;
  faults.bad_records = {2, 40};
  frm_data& w = open(75, sim::RecordLayout::Small, faults);
  QSignalSpy progress(w.progress_bar(), &QProgressBar::valueChanged);

  start_button()->click();
  EXPECT_EQ(start_button()->text(), "停止");
  EXPECT_FALSE(exit_button()->isEnabled());
  const QString summary = wait_for_message_starting(QStringLiteral("召测数据："));
  ASSERT_TRUE(summary.startsWith("召测数据：75,耗时:")) << summary.toStdString();

  // The summary is still open: the sequence has not returned.
  EXPECT_EQ(w.state(), frm_data::State::Ending);
  EXPECT_EQ(start_button()->text(), "召测数据");
  EXPECT_FALSE(start_button()->isEnabled());
  EXPECT_FALSE(exit_button()->isEnabled());
  EXPECT_FALSE(w.progress_bar()->isVisible());
  // A click now starts nothing.
  const long long requests = instrument_->request_count();
  start_button()->click();
  EXPECT_EQ(instrument_->request_count(), requests);

  const Workbook& book = list().workbook();
  EXPECT_EQ(book.sheet_name(1), "记录");
  EXPECT_EQ(list().row_count(), 75);
  EXPECT_EQ(list().text(2, 1), "?");
  EXPECT_EQ(list().text(40, 1), "?");
  EXPECT_EQ(list().text(3, 1), "");
  QStringList report;
  EXPECT_EQ(list_differences(book, sim::RecordMemory(7, 75, sim::RecordLayout::Small), 75, &report),
            0)
      << report.join('\n').toStdString();
  EXPECT_EQ(book.kind(1, 1, 28), CellKind::Empty);  // small records leave 28-136 alone
  EXPECT_EQ(list().active_row(), 75);
  EXPECT_EQ(list().active_column(), 1);
  ASSERT_FALSE(progress.isEmpty());
  EXPECT_EQ(progress.last().at(0).toInt(), 75);
  EXPECT_EQ(w.progress_bar()->maximum(), 75);

  ChartView* chart = w.record_chart()->chart();
  ASSERT_EQ(chart->point_count(), 75);
  EXPECT_FLOAT_EQ(chart->point_value(0, 74), static_cast<float>(list().number(75, 2)));
  EXPECT_FLOAT_EQ(chart->point_value(2, 0), static_cast<float>(list().number(1, 4)));
  EXPECT_EQ(chart->shown_series(), std::vector<int>{0});

  open_messages(QMessageBox::Ok);
  ASSERT_TRUE(wait_for([&] { return w.state() == frm_data::State::Idle; }));
  EXPECT_TRUE(start_button()->isEnabled());
  EXPECT_TRUE(exit_button()->isEnabled());
}

TEST_F(RecordsWindowTest, LargeRecordsFillEveryColumn) {
  frm_data& w = open(12, sim::RecordLayout::Large);
  ASSERT_TRUE(download().startsWith("召测数据：12,"));
  QStringList report;
  EXPECT_EQ(list_differences(list().workbook(), sim::RecordMemory(7, 12, sim::RecordLayout::Large),
                             12, &report),
            0)
      << report.join('\n').toStdString();
  EXPECT_EQ(list().row_count(), 12);
  EXPECT_EQ(w.record_chart()->chart()->point_count(), 12);
}

// What the window showed right after the test acted on it during a download.
struct Snapshot {
  int rows_shown = 0;  // progress when the test acted
  frm_data::State state = frm_data::State::Idle;
  QString caption;
  bool start_enabled = true;
  bool exit_enabled = true;
  bool visible = false;
};

// At the first progress the download shows, `act` runs and a snapshot is taken.
void act_at_first_progress(frm_data& w, std::function<void()> act, Snapshot* snapshot,
                           bool* acted) {
  QObject::connect(
      w.progress_bar(), &QProgressBar::valueChanged, &w, [&w, act, snapshot, acted](int value) {
        if (*acted || value < 1) return;
        *acted = true;
        snapshot->rows_shown = value;
        act();
        snapshot->state = w.state();
        auto* start = w.findChild<QAbstractButton*>("Command1(0)");
        snapshot->caption = start->text();
        snapshot->start_enabled = start->isEnabled();
        snapshot->exit_enabled = w.findChild<QAbstractButton*>("Command2")->isEnabled();
        snapshot->visible = w.isVisible();
      });
}

TEST_F(RecordsWindowTest, StopEndsTheDownloadAndTheButtonsComeBackWhenItHasReturned) {
  sim::FaultSettings slow;
  slow.delay_ms = 5;  // 600 block reads of some 5 ms each: the stop comes well before the end
  frm_data& w = open(600, sim::RecordLayout::Large, slow);
  int returned = 0;
  Snapshot at_stop;
  bool stopped = false;
  int returned_at_stop = -1;
  act_at_first_progress(
      w,
      [&] {
        QObject::connect(w.run().get(), &app::Run::finished, &w, [&] { ++returned; });
        start_button()->click();
        returned_at_stop = returned;
      },
      &at_stop, &stopped);

  start_button()->click();
  ASSERT_TRUE(wait_for([&] { return returned == 1; }));
  ASSERT_TRUE(stopped);
  // Between the click and the download's return: still "停止", nothing to click.
  EXPECT_EQ(at_stop.state, frm_data::State::Stopping);
  EXPECT_EQ(at_stop.caption, "停止");
  EXPECT_FALSE(at_stop.start_enabled);
  EXPECT_FALSE(at_stop.exit_enabled);
  EXPECT_EQ(returned_at_stop, 0);
  // Returned: "召测数据" and "退出" are back.
  EXPECT_EQ(w.state(), frm_data::State::Idle);
  EXPECT_EQ(start_button()->text(), "召测数据");
  EXPECT_TRUE(start_button()->isEnabled());
  EXPECT_TRUE(exit_button()->isEnabled());
  EXPECT_FALSE(w.progress_bar()->isVisible());
  EXPECT_TRUE(open_messages().isEmpty()) << open_messages().join('|').toStdString();

  // The rows read so far stay; the row count and the chart are left as they were.
  const int rows = list().workbook().filled_rows(1);
  EXPECT_GE(rows, at_stop.rows_shown);
  EXPECT_LT(rows, 600);
  EXPECT_FALSE(list().workbook().has_row_count(1));
  EXPECT_EQ(w.record_chart()->chart()->point_count(), 3);
  // Nothing more was asked of the instrument after the last block: one
  // request per record, plus two page locks and two header reads.
  EXPECT_EQ(instrument_->request_count(), rows + 4);
}

TEST_F(RecordsWindowTest, ClosingTheWindowStopsTheDownloadAndClosesWhenItHasReturned) {
  sim::FaultSettings slow;
  slow.delay_ms = 5;
  frm_data& w = open(600, sim::RecordLayout::Large, slow);
  int returned = 0;
  std::shared_ptr<app::Run> run;  // outlives the window
  Snapshot at_close;
  bool closed = false;
  int returned_at_close = -1;
  // "返回主界面" while the download runs: the window stays until it has returned.
  act_at_first_progress(
      w,
      [&] {
        run = w.run();
        QObject::connect(run.get(), &app::Run::finished, session_.get(), [&] { ++returned; });
        button("Command1(3)")->click();
        returned_at_close = returned;
      },
      &at_close, &closed);
  start_button()->click();
  ASSERT_TRUE(wait_for([&] { return window_.isNull(); }));
  ASSERT_TRUE(closed);
  EXPECT_TRUE(at_close.visible);
  EXPECT_EQ(at_close.state, frm_data::State::Stopping);
  EXPECT_EQ(returned_at_close, 0);
  EXPECT_EQ(returned, 1);
  EXPECT_FALSE(session_->busy());
  EXPECT_LT(instrument_->request_count(), 600);
  EXPECT_TRUE(open_messages().isEmpty());
}

TEST_F(RecordsWindowTest, ShutDownDuringADownloadClosesTheWindowAtOnce) {
  sim::FaultSettings slow;
  slow.delay_ms = 5;
  frm_data& w = open(600, sim::RecordLayout::Large, slow);
  session_->note_window_opened(&w);
  Snapshot at_shutdown;
  bool shut = false;
  act_at_first_progress(
      w, [&] { session_->shutdown(); }, &at_shutdown, &shut);
  start_button()->click();
  ASSERT_TRUE(wait_for([&] { return window_.isNull(); }));
  ASSERT_TRUE(shut);
  EXPECT_FALSE(at_shutdown.visible);  // closed by the shut-down itself
  EXPECT_FALSE(session_->busy());
  EXPECT_LT(instrument_->request_count(), 600);
}

TEST_F(RecordsWindowTest, AClickOnAListRowShowsItsRecordInThePanel) {
  frm_data& w = open(10, sim::RecordLayout::Large);
  download();
  DetailPanel& panel = *w.detail_panel();
  QTableView* view = list().view();
  for (int column : {1, 5, 60}) {
    panel.show_row(ListRow{});
    const QModelIndex index = list().model()->index(3 - 1, column - 1);
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    EXPECT_EQ(panel.text(2, 3), format_number(list().number(3, 2), "0.00")) << column;
    EXPECT_EQ(panel.text(2, 5), format_number(list().number(3, 3), "0.000###")) << column;
    EXPECT_EQ(panel.text(14, 2),
              QStringLiteral("01:") + format_number(list().number(3, 37), "######0.00"))
        << column;
    EXPECT_EQ(panel.text(10, 5), mode_text(list().number(3, 137))) << column;
    EXPECT_FALSE(panel.text(10, 5).isEmpty());
  }
}

TEST_F(RecordsWindowTest, AChartClickSelectsItsRecordInTheListTheFirstOneToo) {
  frm_data& w = open(10, sim::RecordLayout::Small);
  download();
  ASSERT_EQ(list().active_row(), 10);
  QCustomPlot* plot = w.record_chart()->chart()->plot();
  auto click_at = [&](double x) {
    const QPoint at(static_cast<int>(std::ceil(plot->xAxis->coordToPixel(x))),
                    plot->axisRect()->center().y());
    QTest::mouseClick(plot, Qt::LeftButton, {}, at);
  };
  click_at(1.2);
  EXPECT_EQ(list().active_row(), 1);
  EXPECT_EQ(list().active_column(), 1);
  EXPECT_EQ(w.record_chart()->record_label()->text(), "1");
  click_at(2.4);
  EXPECT_EQ(list().active_row(), 2);
}

TEST_F(RecordsWindowTest, EveryDownloadStartsFromTheTemplateAndNeverKeepsOldRows) {
  frm_data& w = open(30, sim::RecordLayout::Small);
  // A template with a heading format in column 2 and a row count of its own.
  Workbook formatted = blank_record_list();
  formatted.set_format(1, 1, 2, "0.0");
  formatted.set_row_count(1, 5);
  const QString own_template = dir_.filePath("data.vts");
  ASSERT_TRUE(save_vts(formatted, own_template, nullptr));
  w.set_template_path(own_template);
  download();
  ASSERT_EQ(list().row_count(), 30);
  EXPECT_EQ(list().format(1, 2), "0.0");  // the template's format stays with its cell

  // Missing, then unreadable: each download starts from the blank list. The
  // instrument no longer takes the page lock, so each one ends at once.
  QFile garbage(dir_.filePath("garbage.vts"));
  ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
  garbage.write("not a workbook at all");
  garbage.close();
  instrument_->update_faults([](sim::FaultSettings& f) { f.ignore_lock = true; });
  for (const QString& path : {dir_.filePath("none.vts"), garbage.fileName()}) {
    w.set_template_path(path);
    start_button()->click();
    ASSERT_EQ(wait_for_message_starting("锁定1页数据失败！"), "锁定1页数据失败！");
    EXPECT_EQ(list().workbook().sheet_count(), 1);
    EXPECT_EQ(list().workbook().sheet_name(1), "记录");
    EXPECT_EQ(list().workbook().used_rows(1), 0) << path.toStdString();
    EXPECT_EQ(list().row_count(), 0);
    open_messages(QMessageBox::Ok);
    ASSERT_TRUE(wait_for([&] { return w.state() == frm_data::State::Idle; }));
  }
}

TEST_F(RecordsWindowTest, ExportWritesTheListReadBackByXlrdAndTheFolderFollows) {
  sim::FaultSettings faults;
  faults.bad_records = {3};
  frm_data& w = open(8, sim::RecordLayout::Large, faults);
  QDir(dir_.path()).mkpath("out");
  export_log_->path = dir_.filePath("out/list.XLS");

  // Before any download: the one empty sheet "记录".
  button("Command1(2)")->click();
  ASSERT_TRUE(wait_for([&] { return !w.exporting(); }));
  ASSERT_EQ(export_log_->messages, QStringList{"导出记录成功！"});
  EXPECT_EQ(export_log_->proposed, QStringList{"记录(240305140709)"});
  QJsonArray book = pq::test::read_back_with_xlrd(export_log_->path, pq::test::XlrdValue::Json);
  ASSERT_EQ(book.size(), 1);
  EXPECT_EQ(book[0].toObject()["name"].toString(), "记录");
  EXPECT_TRUE(book[0].toObject()["rows"].toArray().isEmpty());
  // The folder followed the file before the message.
  EXPECT_EQ(export_log_->folder_at_message, QStringList{dir_.filePath("out")});
  EXPECT_EQ(session_->export_folder(), dir_.filePath("out"));

  download();
  button("Command1(2)")->click();
  EXPECT_FALSE(button("Command1(2)")->isEnabled());
  ASSERT_TRUE(wait_for([&] { return !w.exporting(); }));
  ASSERT_EQ(export_log_->messages.size(), 2);
  EXPECT_TRUE(button("Command1(2)")->isEnabled());
  book = pq::test::read_back_with_xlrd(export_log_->path, pq::test::XlrdValue::Json);
  ASSERT_EQ(book.size(), 1);
  const QJsonArray rows = book[0].toObject()["rows"].toArray();
  ASSERT_EQ(rows.size(), 8);
  for (int r = 1; r <= 8; ++r) {
    const QJsonArray cells = rows[r - 1].toArray();
    ASSERT_EQ(cells.size(), 137) << r;
    const QJsonArray marker = cells[0].toArray();
    if (r == 3) {
      EXPECT_EQ(marker[0].toInt(), 1);  // text
      EXPECT_EQ(marker[1].toString(), "?");
    } else {
      EXPECT_EQ(marker[0].toInt(), 0) << r;  // empty
    }
    for (int c = 2; c <= 137; ++c) {
      const QJsonArray cell = cells[c - 1].toArray();
      ASSERT_EQ(cell[0].toInt(), 2) << r << "," << c;  // number
      EXPECT_EQ(cell[1].toDouble(), list().number(r, c)) << r << "," << c;
    }
  }
}

}  // namespace
}  // namespace pq::records::test
