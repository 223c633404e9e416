// The journal in the program: the main window's patrol kept poll by poll
// (a failed poll as a gap), a journal that cannot write told once while the
// patrol goes on, the unfinished run told once at start, and the journal
// window's list, trend, export and deletion, with real widgets offscreen.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableWidget>
#include <algorithm>
#include <map>

#include "app/journal_notice.h"
#include "app/main_window_fixture.h"
#include "harmonics/acquisition_capture.h"
#include "journal/write_budget_vfs.h"
#include "journal_window/frm_journal.h"
#include "live/patrol_journal.h"
#include "params/params_capture.h"
#include "platform/chart/chart_view.h"
#include "session/journal_keeper.h"
#include "session/settings_workbook.h"
#include "tests/report/journal_fill.h"

namespace pq::test {
namespace {

LiveInstrument instrument() {
  LiveInstrument i;
  for (int k = 0; k < 27; ++k) i.values[static_cast<std::size_t>(k)] = 100.0f + k * 0.25f;
  return i;
}

class JournalInTheProgram : public MainWindowTest {
 protected:
  app::MainOptions journal_options() {
    app::MainOptions o = options(nullptr);
    o.journal_path = dir_.filePath(QStringLiteral("journal.sqlite"));
    return o;
  }
  journal::Journal& journal() { return *session_->journal().journal(); }
  std::vector<journal::RunSummary> runs() { return journal().runs(); }
  qint64 rows_of_last_run() {
    const auto r = runs();
    return r.empty() ? 0 : r.back().polls + r.back().gaps;
  }
};

TEST_F(JournalInTheProgram, APatrolKeepsEveryPollWithAllValuesAndAFailedPollAsAGap) {
  LiveInstrument live = instrument();
  app::MainOptions o = journal_options();
  o.peer = live.make();
  open_with(o);
  ASSERT_TRUE(session_->journal().journal());
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return rows_of_last_run() >= 3; }));
  live.block_lost->store(true);
  ASSERT_TRUE(wait_for([&] { return !runs().empty() && runs().back().gaps >= 1; }));
  live.block_lost->store(false);
  const qint64 polls_before = runs().back().polls;
  ASSERT_TRUE(wait_for([&] { return runs().back().polls >= polls_before + 3; }));
  button("Command1(0)")->click();  // 停止
  ASSERT_TRUE(wait_for([&] { return idle(); }));

  const auto list = runs();
  ASSERT_EQ(list.size(), 1u);
  const journal::RunSummary& run = list[0];
  EXPECT_EQ(run.kind, live::kPatrolRun);
  EXPECT_TRUE(run.clean);
  EXPECT_TRUE(run.end_ms.has_value());
  EXPECT_GE(run.gaps, 1);
  EXPECT_EQ(run.line, QStringLiteral("/dev/pq-test-a"));
  int good = 0;
  journal().read_polls(run.id, 0, std::numeric_limits<qint64>::max(),
                       [&](const journal::PollRow& row) {
                         if (row.gap) return true;
                         ++good;
                         for (int k = 0; k < 27; ++k)
                           EXPECT_EQ(row.values[k], live.values[static_cast<std::size_t>(k)]) << k;
                         return true;
                       });
  EXPECT_EQ(good, run.polls);
  // A single poll is no patrol: nothing more is kept.
  single_poll();
  EXPECT_EQ(runs().size(), 1u);
}

// "巡检读谐波" at every minute: the patrol's first good poll is followed by the
// harmonic tables, kept with the patrol's run; the box waits while it runs.
TEST_F(JournalInTheProgram, APatrolReadsTheHarmonicTablesAndKeepsThemWithItsRun) {
  app::MainOptions o = journal_options();
  auto peer = std::make_shared<FakePeer>();
  const LiveInstrument live = instrument();
  peer->set_default([values = live.values](const QByteArray& f) -> FakePeer::Reply {
    const int address = quint8(f[0]);
    if (quint8(f[1]) == 0x10) return FakePeer::whole(write_reply(address, 0));
    const int reg = (quint8(f[2]) << 8) | quint8(f[3]);
    const int count = (quint8(f[4]) << 8) | quint8(f[5]);
    QByteArray data;
    if (reg == 0) return FakePeer::whole(read_reply(address, QByteArray("\x00\x00\x00\x00", 4)));
    if (reg == 256)
      for (float v : values) data.append(float_to_bytes(v));
    else  // the harmonic summary and tables: order k at k %
      for (int k = 0; k < count / 2; ++k) data.append(float_to_bytes(k == 0 ? 100.0f : 0.5f * k));
    return FakePeer::whole(read_reply(address, data));
  });
  o.peer = peer;
  open_with(o);
  auto* every = window_->findChild<QComboBox*>("cboHarmonicsEvery");
  ASSERT_TRUE(every);
  EXPECT_EQ(every->accessibleName(), QStringLiteral("巡检读谐波"));
  EXPECT_EQ(every->currentData().toInt(), 0) << "not read unless asked";
  every->setCurrentIndex(every->findData(1));
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return !runs().empty() && runs().back().captures >= 1; }));
  EXPECT_FALSE(every->isEnabled());
  button("Command1(0)")->click();  // 停止
  ASSERT_TRUE(wait_for([&] { return idle(); }));
  EXPECT_TRUE(every->isEnabled());
  const auto captures = journal().captures(runs().back().id);
  ASSERT_EQ(captures.size(), 1u) << "a minute has not passed";
  EXPECT_EQ(captures[0].what, harmonics::kTablesCapture);
  const QJsonArray orders = QJsonDocument::fromJson(captures[0].payload)
                                .object()
                                .value(QStringLiteral("voltage_harmonics"))
                                .toArray();
  ASSERT_EQ(orders.size(), 50);
  EXPECT_DOUBLE_EQ(orders[4].toDouble(), 2.0);  // order 5, entry 4
}

// Polls back to back: the window is told of a poll after the journal has it,
// so a stop, with polls still on their way to the window or a poll waiting
// for its reply, leaves the journal holding exactly the polls the log shows.
TEST_F(JournalInTheProgram, APatrolAtFullPaceStoppedKeepsExactlyThePollsTheLogShows) {
  LiveInstrument live = instrument();
  app::MainOptions o = journal_options();
  o.peer = live.make();
  open_with(o);
  control<QLineEdit>("Text3")->setText("0");
  struct Case {
    int stop_after;  // polls kept, good or failed
    bool silent;     // the instrument stops answering: the stop comes during a wait for a reply
  };
  for (const Case c : {Case{50, false}, Case{400, false}, Case{3, true}}) {
    SCOPED_TRACE(c.stop_after);
    const std::size_t runs_before = runs().size();
    const int rows_before = window_->log_row();
    button("Command1(0)")->click();
    ASSERT_TRUE(wait_for([&] { return runs().size() > runs_before; }));
    live.block_lost->store(c.silent);
    ASSERT_TRUE(wait_for([&] {
      return c.silent ? runs().back().gaps >= c.stop_after : rows_of_last_run() >= c.stop_after;
    }));
    button("Command1(0)")->click();  // 停止
    ASSERT_TRUE(wait_for([&] { return idle() && runs().back().end_ms.has_value(); }));
    live.block_lost->store(false);
    const journal::RunSummary run = runs().back();
    EXPECT_TRUE(run.clean);
    EXPECT_FALSE(run.live);
    // Every good poll is a log row; the failed poll a stop cut short is kept
    // as a gap, which the window, stopped, no longer draws.
    EXPECT_EQ(run.polls, window_->log_row() - rows_before);
  }
}

TEST_F(JournalInTheProgram, AJournalThatCannotWriteIsToldOnceAndThePatrolGoesOn) {
  LiveInstrument live = instrument();
  app::MainOptions o = journal_options();
  o.peer = live.make();
  o.journal_options.vfs = write_budget_vfs();
  set_write_budget(-1);
  auto peer = std::static_pointer_cast<FakePeer>(o.peer);
  open_with(o);
  app::start_journal_notices(*session_, window_.get(), {});
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return rows_of_last_run() >= 2; }));

  set_write_budget(0);  // the disk is full
  const QString told = app::journal_failing_message(QStringLiteral("磁盘已满"));
  ASSERT_TRUE(wait_for_message(told));
  // The patrol goes on: more block reads reach the instrument.
  const std::size_t requests = peer->written().size();
  ASSERT_TRUE(wait_for([&] { return peer->written().size() >= requests + 20; }));
  EXPECT_EQ(message_texts(false).count(told), 1);
  EXPECT_GT(journal().pending_rows(), 0u);

  set_write_budget(-1);  // space again
  ASSERT_TRUE(
      wait_for([&] { return journal().pending_rows() == 0 && !journal().writes_failing(); }));
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return idle(); }));
  EXPECT_EQ(message_texts(true).count(told), 1);
  // Every poll the instrument answered while the disk was full was kept.
  const auto run = runs().back();
  EXPECT_GE(run.polls, 20);
  EXPECT_EQ(journal().check(), QStringLiteral("ok"));
}

TEST_F(JournalInTheProgram, AnUnfinishedPatrolIsToldOnceAndOpensInTheJournalWindow) {
  const QString path = dir_.filePath(QStringLiteral("journal.sqlite"));
  qint64 crashed = 0;
  {
    QString note, error;
    auto j = journal::Journal::open(path, &note, &error);
    ASSERT_TRUE(j);
    crashed = j->begin_run({live::kPatrolRun, QDateTime::currentDateTime(), 1, {}, 9600, {}, {}});
    for (int i = 0; i < 3; ++i)
      j->append_poll(crashed, QDateTime::currentDateTime().addSecs(i), std::vector<double>(27, i));
  }
  app::MainOptions o = journal_options();
  o.peer = instrument().make();
  open_with(o);
  std::vector<qint64> opened;
  app::start_journal_notices(*session_, window_.get(), [&](qint64 id) { opened.push_back(id); });
  const auto run = journal().run(crashed);
  ASSERT_TRUE(run);
  const QString question = app::unfinished_run_question(*run);
  EXPECT_TRUE(question.contains(QStringLiteral("测量日志已保存3个数据"))) << question.toStdString();
  ASSERT_TRUE(wait_for_message(question));
  open_box_texts(QMessageBox::Ok);
  EXPECT_EQ(opened, std::vector<qint64>{crashed});

  // Told once: the next start says nothing.
  app::start_journal_notices(*session_, window_.get(), [&](qint64 id) { opened.push_back(id); });
  EXPECT_TRUE(message_texts(false).isEmpty());
  EXPECT_EQ(opened.size(), 1u);
}

// ------------------------------------------------------------ the window

class JournalWindowTest : public JournalInTheProgram {
 protected:
  // Two runs: a clean patrol of 600 polls (value 0 = i, one gap) and an
  // unfinished one of 5.
  void fill() {
    journal::Journal& j = journal();
    const QDateTime start(QDate(2026, 5, 4), QTime(9, 0));
    patrol_ = j.begin_run({live::kPatrolRun, start, 1, {}, 9600, {}, {}});
    for (int i = 0; i < 600; ++i) {
      std::vector<double> v(27, 1.0);
      v[0] = i;
      if (i == 300)
        j.append_gap(patrol_, start.addSecs(i));
      else
        j.append_poll(patrol_, start.addSecs(i), v);
    }
    j.end_run(patrol_, true, start.addSecs(600));
    // Recorded by a program that was ended before it ended the run.
    QString note, error;
    auto gone = journal::Journal::open(j.path(), &note, &error);
    ASSERT_TRUE(gone) << error.toStdString();
    unfinished_ = gone->begin_run({live::kPatrolRun, start.addDays(1), 1, {}, 9600, {}, {}});
    for (int i = 0; i < 5; ++i)
      gone->append_poll(unfinished_, start.addDays(1).addSecs(i), std::vector<double>(27, 2.0));
  }
  journal_window::frm_journal* open_journal_window() {
    auto* w = new journal_window::frm_journal(*session_);
    w->resize(1000, 600);
    w->show();
    windows_.push_back(w);
    return w;
  }
  void TearDown() override {
    for (auto& w : windows_) delete w.data();
    JournalInTheProgram::TearDown();
  }
  qint64 patrol_ = 0, unfinished_ = 0;
  std::vector<QPointer<QWidget>> windows_;
};

TEST_F(JournalWindowTest, ListsTheRunsAndDrawsAChosenRunsWholeSpan) {
  app::MainOptions o = journal_options();
  o.peer = instrument().make();
  open_with(o);
  fill();
  journal_window::frm_journal* w = open_journal_window();
  QTableWidget* list = w->run_list();
  ASSERT_EQ(list->rowCount(), 2);
  // Newest first: id, kind, start, end, count, gaps, clean.
  const auto row = [&](int r) {
    QStringList cells;
    for (int c = 0; c < list->columnCount(); ++c) cells << list->item(r, c)->text();
    return cells;
  };
  EXPECT_EQ(row(0), (QStringList{QString::number(unfinished_), "巡检", "2026-05-05 09:00:00", "-",
                                 "5", "0", "否"}));
  EXPECT_EQ(row(1), (QStringList{QString::number(patrol_), "巡检", "2026-05-04 09:00:00",
                                 "2026-05-04 09:10:00", "599", "1", "是"}));

  ASSERT_TRUE(w->show_run(patrol_));
  const auto& bands = w->trend()->bands();
  ASSERT_EQ(static_cast<int>(bands.size()), w->trend()->width());
  // Value 0 (电压, the first curve) rises from 0 to 599 over the span.
  float low = INFINITY, high = -INFINITY;
  for (const auto& b : bands)
    if (b.min <= b.max) {
      low = std::min(low, b.min);
      high = std::max(high, b.max);
    }
  EXPECT_EQ(low, 0.0f);
  EXPECT_EQ(high, 599.0f);
  EXPECT_LE(bands.front().max, bands.back().min);
  // The failed poll breaks the curve: no line runs across its column.
  const auto broken =
      std::find_if(bands.begin(), bands.end(), [](const auto& b) { return b.breaks; });
  ASSERT_NE(broken, bands.end());
  EXPECT_EQ(std::count_if(bands.begin(), bands.end(), [](const auto& b) { return b.breaks; }), 1);
  const int failed_column = static_cast<int>(broken - bands.begin());
  for (const auto& [from, to] : w->trend()->joins())
    EXPECT_FALSE(from <= failed_column && failed_column <= to) << from << ".." << to;
  EXPECT_TRUE(w->findChild<QPushButton*>("cmdExport")->isEnabled());
  // Five polls across the whole width: a line through them, not five dots.
  ASSERT_TRUE(w->show_run(unfinished_));
  EXPECT_EQ(w->trend()->joins().size(), 4u);
}

TEST_F(JournalWindowTest, ExportsARunThroughTheSaveDialogAndDeletesOneAfterAsking) {
  export_path_ = dir_.filePath(QStringLiteral("run.xlsx"));
  app::MainOptions o = journal_options();
  o.peer = instrument().make();
  open_with(o);
  fill();
  journal_window::frm_journal* w = open_journal_window();
  ASSERT_TRUE(w->show_run(patrol_));
  QSignalSpy done(w, &journal_window::frm_journal::export_finished);
  w->findChild<QPushButton*>("cmdExport")->click();
  ASSERT_TRUE(done.wait(60000) || done.count() == 1);
  EXPECT_TRUE(done.at(0).at(0).toBool());
  EXPECT_TRUE(wait_for_message(QStringLiteral("导出测量日志成功！")));
  message_texts(true);
  QProcess python;
  python.start("/usr/bin/python3",
               {"-c",
                "import sys, openpyxl\n"
                "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active\n"
                "rows = list(ws.iter_rows(values_only=True))\n"
                "print(len(rows), rows[1][1], rows[600][1], rows[301][1])",
                export_path_});
  ASSERT_TRUE(python.waitForFinished(60000));
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
            QStringLiteral("601 0 599 召测失败"));

  // Deleting asks first; "取消" keeps the run.
  w->findChild<QPushButton*>("cmdDelete")->click();
  ASSERT_TRUE(wait_for([] { return !open_box_texts().isEmpty(); }));
  open_box_texts(QMessageBox::Cancel);
  EXPECT_EQ(w->run_list()->rowCount(), 2);
  w->findChild<QPushButton*>("cmdDelete")->click();
  ASSERT_TRUE(wait_for([] { return !open_box_texts().isEmpty(); }));
  open_box_texts(QMessageBox::Ok);
  ASSERT_TRUE(wait_for([&] { return w->run_list()->rowCount() == 1; }));
  EXPECT_FALSE(journal().run(patrol_));
  EXPECT_TRUE(journal().run(unfinished_));
}

// The trend's cursors in the window: "导出光标区间" writes the polls between
// them through the same save dialog and export job as "导出", read back by
// openpyxl; the values chosen beside the first are kept in the settings.
TEST_F(JournalWindowTest, ExportsThePollsBetweenTheTrendsCursorsAndKeepsTheValuesChosen) {
  export_path_ = dir_.filePath(QStringLiteral("span.xlsx"));
  app::MainOptions o = journal_options();
  o.peer = instrument().make();
  open_with(o);
  fill();
  journal_window::frm_journal* w = open_journal_window();
  ASSERT_TRUE(w->show_run(patrol_));
  journal_window::TrendView* trend = w->trend();
  const qint64 start = trend->view_from();
  // Polls 250 .. 349 (value 0 = the poll's number), the failed poll 300 among them.
  trend->set_cursor(1, start + 349 * 1000);
  trend->set_cursor(0, start + 250 * 1000);
  ASSERT_TRUE(trend->cursor_statistics());
  EXPECT_EQ(trend->cursor_statistics()->polls, 99);
  EXPECT_EQ(trend->cursor_statistics()->gaps, 1);
  QSignalSpy done(w, &journal_window::frm_journal::export_finished);
  QPushButton* span = w->findChild<QPushButton*>("cmdExportSpan");
  ASSERT_TRUE(span && span->isEnabled());
  EXPECT_EQ(span->accessibleName(), QStringLiteral("导出光标区间"));
  span->click();
  ASSERT_TRUE(done.wait(60000) || done.count() == 1);
  EXPECT_TRUE(done.at(0).at(0).toBool());
  EXPECT_TRUE(wait_for_message(QStringLiteral("导出测量日志成功！")));
  message_texts(true);
  QProcess python;
  python.start("/usr/bin/python3",
               {"-c",
                "import sys, openpyxl\n"
                "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active\n"
                "rows = list(ws.iter_rows(values_only=True))\n"
                "print(len(rows), rows[1][1], rows[51][1], rows[100][1])",
                export_path_});
  ASSERT_TRUE(python.waitForFinished(60000));
  EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
            QStringLiteral("101 250 召测失败 349"));

  w->trend_tools()->set_values_text(QStringLiteral("1,7"));
  EXPECT_EQ(session_->window_setting(app::kRowJournalTrendValues), QStringLiteral("0,1,7"));
  // A window opened later shows them again.
  journal_window::frm_journal* again = open_journal_window();
  EXPECT_EQ(again->trend()->values(), (std::vector<int>{0, 1, 7}));
}

// Closed mid-export, the window goes at once: the export stops at its next
// row rather than being waited for, and the chosen file keeps what it held,
// with nothing left beside it.
TEST_F(JournalWindowTest, ClosingTheWindowMidExportStopsTheExportAndLeavesTheFile) {
  QDir(dir_.path()).mkpath(QStringLiteral("out"));
  export_path_ = dir_.filePath(QStringLiteral("out/long.xlsx"));
  QFile old(export_path_);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old");
  old.close();
  app::MainOptions o = journal_options();
  o.peer = instrument().make();
  open_with(o);
  journal::Journal& j = journal();
  const QDateTime start(QDate(2026, 5, 4), QTime(9, 0));
  const qint64 id = j.begin_run({live::kPatrolRun, start, 1, {}, 9600, {}, {}});
  constexpr int kPolls = 100000;  // seconds to write, a progress step every 4096 rows
  const std::vector<double> values(27, 1.5);
  for (int i = 0; i < kPolls; ++i) j.append_poll(id, start.addSecs(i), values);
  j.end_run(id, true, start.addSecs(kPolls));

  journal_window::frm_journal* w = open_journal_window();
  ASSERT_TRUE(w->show_run(id));
  QPointer<journal_window::frm_journal> window(w);
  QSignalSpy done(w, &journal_window::frm_journal::export_finished);
  auto* bar = w->findChild<QProgressBar*>(QStringLiteral("ProgressBar1"));
  w->findChild<QPushButton*>("cmdExport")->click();
  ASSERT_TRUE(wait_for([&] { return bar->value() > 0; }));  // rows are being written
  ASSERT_TRUE(w->exporting());
  EXPECT_LT(bar->value(), bar->maximum());
  w->close();
  ASSERT_TRUE(wait_for([&] { return window.isNull(); }));
  EXPECT_EQ(done.count(), 0);
  EXPECT_TRUE(message_texts(false).isEmpty());
  QFile kept(export_path_);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "old");
  EXPECT_EQ(QDir(dir_.filePath(QStringLiteral("out")))
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            QStringList{QStringLiteral("long.xlsx")});
}

TEST_F(JournalWindowTest, ARunAnotherProgramRecordsIsShownLiveAndIsNotDeleted) {
  app::MainOptions o = journal_options();
  o.peer = instrument().make();
  open_with(o);
  fill();
  QString note, error;
  auto other = journal::Journal::open(journal().path(), &note, &error);
  ASSERT_TRUE(other) << error.toStdString();
  const qint64 live = other->begin_run(
      {live::kPatrolRun, QDateTime::currentDateTime(), 1, {}, 9600, {}, QStringLiteral("pqlink")});
  other->append_poll(live, QDateTime::currentDateTime(), std::vector<double>(27, 3.0));
  journal_window::frm_journal* w = open_journal_window();
  QTableWidget* list = w->run_list();
  ASSERT_EQ(list->rowCount(), 3);
  EXPECT_EQ(list->item(0, 0)->text(), QString::number(live));
  EXPECT_EQ(list->item(0, 6)->text(), QStringLiteral("进行中"));
  EXPECT_EQ(list->item(1, 6)->text(), QStringLiteral("否")) << "the run whose program is gone";
  auto* remove = w->findChild<QPushButton*>("cmdDelete");
  ASSERT_TRUE(w->show_run(live));
  EXPECT_FALSE(remove->isEnabled());
  ASSERT_TRUE(w->show_run(unfinished_));
  EXPECT_TRUE(remove->isEnabled());

  // It became live while the question was open (or the button was reached
  // otherwise): nothing is deleted, and the user is told why.
  ASSERT_TRUE(w->show_run(live));
  emit remove->clicked();
  EXPECT_TRUE(wait_for_message(journal_window::kLiveRunNotDeleted));
  message_texts(true);
  ASSERT_TRUE(journal().run(live));
  EXPECT_FALSE(journal().delete_run(live));
  EXPECT_EQ(journal().run(live)->polls, 1);

  // Ended by its program: an ordinary run again.
  other->end_run(live, true, QDateTime::currentDateTime());
  w->refresh();
  EXPECT_EQ(list->item(0, 6)->text(), QStringLiteral("是"));
  ASSERT_TRUE(w->show_run(live));
  EXPECT_TRUE(remove->isEnabled());
}

TEST_F(JournalWindowTest, RunsOfOneGroupShowTheirGroupInAColumnOfItsOwn) {
  app::MainOptions o = journal_options();
  o.peer = instrument().make();
  open_with(o);
  fill();
  journal_window::frm_journal* w = open_journal_window();
  QTableWidget* list = w->run_list();
  EXPECT_EQ(list->columnCount(), 7) << "no run of a group: no column for it";

  // A bus patrol's two runs, begun together as one group.
  const QString group = QStringLiteral("3f2a9c1e-5b7d-4c11-9e2f-0a1b2c3d4e5f");
  const QDateTime start(QDate(2026, 5, 6), QTime(9, 0));
  qint64 bus[2];
  for (int i = 0; i < 2; ++i) {
    bus[i] = journal().begin_run({live::kPatrolRun, start, i + 1, {}, 9600, {}, {}}, group);
    journal().append_poll(bus[i], start.addSecs(1), std::vector<double>(27, 1.0));
    journal().end_run(bus[i], true, start.addSecs(2));
  }
  w->refresh();
  ASSERT_EQ(list->columnCount(), 8);
  EXPECT_EQ(list->horizontalHeaderItem(7)->text(), QStringLiteral("组"));
  // Newest first: the group's first block shown, all of it as the tooltip.
  const struct {
    qint64 run;
    QString shown, tip;
  } rows[] = {{bus[1], "3f2a9c1e", group},
              {bus[0], "3f2a9c1e", group},
              {unfinished_, "", ""},
              {patrol_, "", ""}};
  ASSERT_EQ(list->rowCount(), 4);
  for (int r = 0; r < 4; ++r) {
    EXPECT_EQ(list->item(r, 0)->text(), QString::number(rows[r].run)) << r;
    ASSERT_TRUE(list->item(r, 7)) << r;
    EXPECT_EQ(list->item(r, 7)->text(), rows[r].shown) << r;
    EXPECT_EQ(list->item(r, 7)->toolTip(), rows[r].tip) << r;
  }
  // Chosen by its group's cell, the run shows as any other.
  list->setCurrentCell(1, 7);
  EXPECT_EQ(w->chosen_run(), bus[0]);
}

TEST_F(JournalWindowTest, ExportsAParameterReadOneValueARow) {
  export_path_ = dir_.filePath(QStringLiteral("read.XLS"));
  app::MainOptions o = journal_options();
  o.peer = instrument().make();
  open_with(o);
  // A read as the parameter window keeps it: a float, a list entry and a
  // value the instrument did not answer.
  params::ParamsCaptureDoc doc;
  doc.finished = true;
  doc.failed = 1;
  doc.values = {
      {66, "float32", "editor", QStringLiteral("电压倍率："), QByteArray::fromHex("3fc00000"), 1.5,
       QStringLiteral("1.5")},
      {76, "int32", "editor", QStringLiteral("背光时间："), QByteArray::fromHex("00000002"), 2.0,
       QStringLiteral("30秒")},
      {130, "float32", "upper", QStringLiteral("电压报警 上限值"), {}, std::nullopt, QString()}};
  journal::Journal& j = journal();
  const QDateTime at(QDate(2026, 5, 6), QTime(10, 0));
  const qint64 run = j.begin_run({params::kParamsRun, at, 1, {}, 9600, {}, {}});
  j.append_capture(run, at, params::kParamsCapture, params::params_capture_json(doc));
  j.end_run(run, true, at);

  journal_window::frm_journal* w = open_journal_window();
  ASSERT_EQ(w->run_list()->rowCount(), 1);
  EXPECT_EQ(w->run_list()->item(0, 1)->text(), QStringLiteral("参数"));
  EXPECT_EQ(w->run_list()->item(0, 4)->text(), QStringLiteral("1"));
  ASSERT_TRUE(w->show_run(run));
  QSignalSpy done(w, &journal_window::frm_journal::export_finished);
  w->findChild<QPushButton*>("cmdExport")->click();
  ASSERT_TRUE(done.wait(60000) || done.count() == 1);
  EXPECT_TRUE(done.at(0).at(0).toBool());
  EXPECT_TRUE(wait_for_message(QStringLiteral("导出测量日志成功！")));
  message_texts(true);
  QProcess python;
  python.start("/usr/bin/python3", {"-c",
                                    "import sys, xlrd\n"
                                    "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                    "for i in range(s.nrows): print('|'.join(str(v) for v in "
                                    "s.row_values(i)))",
                                    export_path_});
  ASSERT_TRUE(python.waitForFinished(60000));
  EXPECT_EQ(
      QString::fromUtf8(python.readAllStandardOutput()).trimmed().split('\n'),
      (QStringList{"参数|寄存器|原始数据|数值|显示值", "电压倍率：|66.0|3F C0 00 00|1.5|1.5",
                   "背光时间：|76.0|00 00 00 02|2.0|30秒", "电压报警 上限值|130.0|召测失败||"}))
      << QString::fromUtf8(python.readAllStandardError()).toStdString();
}

TEST_F(JournalWindowTest, QualityReportOfAPatrolRunInTheWindowAndAsAPdf) {
  app::MainOptions o = journal_options();
  o.peer = instrument().make();
  open_with(o);
  const qint64 run = fill_dozen(journal());
  journal_window::frm_journal* w = open_journal_window();
  QPushButton* report = w->findChild<QPushButton*>("cmdQualityReport");
  ASSERT_TRUE(report);
  EXPECT_EQ(report->accessibleName(), QStringLiteral("电能质量报告"));
  // Only a patrol run with polls has a report.
  const qint64 harmonics = journal().runs().back().id;
  ASSERT_TRUE(w->show_run(harmonics));
  EXPECT_FALSE(report->isEnabled());
  ASSERT_TRUE(w->show_run(run));
  EXPECT_TRUE(report->isEnabled());
  QApplication::processEvents();
  std::map<QString, QPoint> before;
  const char* controls[] = {"lstRuns",   "cboValue",  "picTrend", "cmdRefresh",
                            "cmdExport", "cmdDelete", "cmdClose"};
  for (const char* name : controls) {
    QWidget* c = w->findChild<QWidget*>(name);
    ASSERT_TRUE(c) << name;
    before[name] = c->mapTo(w, QPoint(0, 0));
  }

  report->click();
  auto* ask = w->findChild<QDialog*>("dlgQualityReport");
  ASSERT_TRUE(ask);
  auto* nominal = ask->findChild<QLineEdit*>("txtNominal");
  auto* ok = ask->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
  for (const char* bad : {"abc", "0", "-220", ""}) {
    nominal->setText(QLatin1String(bad));
    EXPECT_FALSE(ok->isEnabled()) << bad;
  }
  nominal->setText(QStringLiteral("220"));
  ask->findChild<QComboBox*>("cboStandard")->setCurrentIndex(0);  // GB
  ASSERT_TRUE(ok->isEnabled());
  ok->click();

  QTableWidget* table = w->quality_table();
  ASSERT_EQ(table->rowCount(), 3);
  QStringList voltage;
  for (int c = 0; c < table->columnCount(); ++c) voltage << table->item(0, c)->text();
  EXPECT_EQ(voltage, (QStringList{"电压偏差", "%", "±7%", "12", "-5.00", "9.09", "0.76", "9.09",
                                  "91.7%", "不合格"}));
  EXPECT_EQ(table->item(1, 9)->text(), QStringLiteral("合格"));
  const QString label = w->findChild<QLabel*>("lblQuality")->text();
  EXPECT_TRUE(label.contains(QStringLiteral("非标准规定的10分钟聚合值"))) << label.toStdString();
  EXPECT_TRUE(label.contains(QStringLiteral("间断 1 处共 2分30秒"))) << label.toStdString();
  QApplication::processEvents();
  for (const char* name : controls)
    EXPECT_EQ(w->findChild<QWidget*>(name)->mapTo(w, QPoint(0, 0)), before[name]) << name;

  auto* save = w->findChild<QFileDialog*>("dlgSavePdf");
  ASSERT_TRUE(save);
  const QString pdf = dir_.filePath(QStringLiteral("quality.pdf"));
  QSignalSpy written(w, &journal_window::frm_journal::report_written);
  // As the user types a name into the dialog's file name box.
  auto* name = save->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_TRUE(name);
  EXPECT_TRUE(name->text().startsWith(QStringLiteral("电能质量报告(")))
      << name->text().toStdString();
  name->setText(pdf);
  static_cast<QDialog*>(save)->accept();  // as "Save" does
  ASSERT_TRUE(written.count() == 1 || written.wait(60000));
  EXPECT_TRUE(written.at(0).at(1).toBool()) << written.at(0).at(2).toString().toStdString();
  EXPECT_TRUE(wait_for_message(QStringLiteral("电能质量报告已保存！")));
  EXPECT_EQ(written.at(0).at(0).toString().toStdString(), pdf.toStdString());
  QProcess info;
  info.start("pdfinfo", {pdf});
  ASSERT_TRUE(info.waitForFinished(60000));
  const QString pages = QString::fromUtf8(info.readAll());
  EXPECT_TRUE(pages.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))))
      << pages.toStdString();
}

TEST_F(JournalWindowTest, EventsAndTheWeeklyVerdictInADialogOfTheirOwn) {
  app::MainOptions o = journal_options();
  o.peer = instrument().make();
  open_with(o);
  // 20 minutes polled every second from a whole 10 minutes of UTC: five
  // polls at 190 V, one at 150 V, a lost line of three failed polls.
  journal::Journal& j = journal();
  const QDateTime start(QDate(2026, 3, 1), QTime(0, 0), Qt::UTC);
  const qint64 run = j.begin_run({live::kPatrolRun, start, 1, {}, 9600, {}, {}});
  for (int i = 0; i < 1200; ++i) {
    if (i >= 900 && i < 903) {
      j.append_gap(run, start.addSecs(i));
      continue;
    }
    const double u = i >= 300 && i < 305 ? 190 : i == 400 ? 150 : 220;
    j.append_poll(run, start.addSecs(i), block(u, 50.0, 2.0));
  }
  j.end_run(run, true, start.addSecs(1200));
  journal_window::frm_journal* w = open_journal_window();
  QPushButton* events = w->events_button();
  ASSERT_TRUE(events);
  EXPECT_EQ(events->objectName(), QStringLiteral("cmdEvents"));
  EXPECT_EQ(events->accessibleName(), QStringLiteral("事件与周评估"));
  ASSERT_TRUE(w->show_run(run));
  ASSERT_TRUE(events->isEnabled());
  events->click();
  auto* dialog = w->findChild<QDialog*>("dlgEvents");
  ASSERT_TRUE(dialog);
  auto* table = dialog->findChild<QTableWidget*>("tblEvents");
  ASSERT_TRUE(table);
  // The under-voltage alone: the one-poll dip and the lost line are none.
  ASSERT_EQ(table->rowCount(), 1);
  EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("欠电压"));
  EXPECT_EQ(table->item(0, 1)->text(), QStringLiteral("2026-03-01 00:05:00"));
  EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("2026-03-01 00:05:05"));
  EXPECT_EQ(table->item(0, 5)->text(), QStringLiteral("5"));
  const QString summary = dialog->findChild<QLabel*>("lblAssessment")->text();
  // The second interval holds the failed polls: flagged.
  EXPECT_TRUE(summary.contains(QStringLiteral("10分钟值 2 个，标记 1 个")))
      << summary.toStdString();
  // The trend shown marks what the assessment found: the flagged second
  // interval and the under-voltage, each a band over its own span.
  std::vector<std::pair<qint64, qint64>> bands;
  for (const journal_window::TrendMark& m : w->trend()->extra_marks())
    bands.emplace_back(m.from_ms, m.to_ms);
  const qint64 t0 = start.toMSecsSinceEpoch();
  EXPECT_EQ(bands, (std::vector<std::pair<qint64, qint64>>{{t0 + 600'000, t0 + 1'200'000},
                                                           {t0 + 300'000, t0 + 305'000}}));
  QTableWidget* verdict = dialog->findChild<QTableWidget*>("tblVerdict");
  ASSERT_GT(verdict->rowCount(), 0);
  EXPECT_EQ(verdict->item(0, 1)->text(), QStringLiteral("电压偏差"));
  EXPECT_EQ(verdict->item(0, 3)->text(), QStringLiteral("1"));  // N: the unflagged interval
  // The EN set: the same run, its own limits.
  dialog->findChild<QComboBox*>("cboStandard")->setCurrentIndex(1);
  dialog->findChild<QPushButton*>("cmdAssess")->click();
  EXPECT_TRUE(verdict->item(0, 2)->text().contains(QStringLiteral("±10%")))
      << verdict->item(0, 2)->text().toStdString();
}

}  // namespace
}  // namespace pq::test
