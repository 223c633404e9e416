// The main window's live poll, patrol, log table, trend chart and their
// messages, driven through its controls against an in-process instrument.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

#include "live/live_block.h"
#include "main_window_fixture.h"
#include "platform/chart/chart_view.h"
#include "platform/grid/spreadsheet_grid.h"
#include "sim/sim_peer.h"

namespace pq::test {
namespace {

// Fixed readings the tests compare with exact text. Each is chosen to exercise formatting, such as
// 229.996, which shows as 230.00 at two decimals. The instrument is returned by value, so a test
// can set its own faults before calling make().
LiveInstrument known_values() {
  LiveInstrument instrument;
  instrument.values[0] = 229.996f;    // voltage: rounds up to 230.00
  instrument.values[1] = 0.0123456f;  // current: five decimals
  instrument.values[2] = -1.5f;       // negative power keeps its sign
  instrument.values[3] = 12.345f;
  instrument.values[4] = 400.0f;
  instrument.values[5] = 0.98765f;
  instrument.values[6] = 33.0f;  // angle: read, never shown
  instrument.values[7] = 49.987f;
  instrument.values[17] = 2.5f;
  instrument.values[18] = 17.25f;
  instrument.values[19] = 3600.0f;
  instrument.values[20] = 1234.5f;
  return instrument;
}

// Follows one poll through its outputs: live panel, log row, chart point, frames sent and wait
// dialog. The later checks compare the log with the panel, so the panel texts are checked first.
TEST_F(MainWindowTest, SinglePollFillsLivePanelOneLogRowAndOneChartPoint) {
  auto peer = known_values().make();
  app::frm_main& w = open(peer);
  single_poll();

  SpreadsheetGrid* live = w.live_panel();
  // Row, column and expected text. Currents have five decimals and the rest two: 0.0123456 gives
  // 0.01235, and 12.345f is stored slightly above 12.345, so it gives 12.35.
  const std::vector<std::tuple<int, int, QString>> cells{
      {2, 3, "230.00"}, {2, 5, "0.01235"}, {2, 7, "-1.50"},  {2, 9, "12.35"},
      {3, 3, "400.00"}, {3, 5, "0.98765"}, {5, 3, "49.99"},  {11, 3, "2.50"},
      {12, 3, "17.25"}, {8, 9, "3600.00"}, {8, 3, "1234.50"}};
  for (const auto& [row, col, text] : cells)
    EXPECT_EQ(live->text(row, col), text) << row << "," << col;
  // The labels stay as designed.
  EXPECT_EQ(live->text(2, 2), "电压(V):");
  EXPECT_EQ(live->text(19, 6), "Eqh-(前次)");

  SpreadsheetGrid* log = w.log_table();
  // log_row() is the last row written. Row 1 holds the headings, so it stands at 1 when the log is
  // empty and at 2 after the first poll.
  EXPECT_EQ(w.log_row(), 2);
  EXPECT_TRUE(
      QRegularExpression("^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(log->text(2, 1)).hasMatch())
      << log->text(2, 1).toStdString();
  // Panel cells behind log columns 2 to 7, in column order: c = 0 compares log column 2 with panel
  // cell (2, 3).
  const int live_of_column[][2] = {{2, 3}, {2, 5}, {2, 7}, {2, 9}, {3, 3}, {3, 5}};
  for (int c = 0; c < 6; ++c)
    EXPECT_EQ(log->text(2, c + 2), live->text(live_of_column[c][0], live_of_column[c][1]));
  // Value n goes to log column n + 2: value 7 is in column 9, value 17 in column 19 and value 20
  // in column 22.
  EXPECT_EQ(log->text(2, 9), "49.99");
  EXPECT_EQ(log->text(2, 19), "2.50");
  EXPECT_EQ(log->text(2, 22), "1234.50");
  // Column 8 is the place of value 6, the angle. The instrument sends 33 for it, yet the cell must
  // stay blank.
  for (int col : {8, 10, 18, 23, 27}) EXPECT_TRUE(log->text(2, col).isEmpty()) << col;
  EXPECT_TRUE(log->text(3, 1).isEmpty());
  EXPECT_EQ(log->active_row(), 2);
  // Grid columns count from 1 and the headings array from 0, hence column 5 against index 4.
  EXPECT_EQ(log->text(1, 5), QString::fromUtf8(live::kLogHeadings[4]));

  ChartView* chart = w.trend_chart();
  ASSERT_EQ(chart->point_count(), 1);
  // The chart takes the rounded figures, not the raw ones: 230.0 instead of 229.996, and 0.01235
  // instead of 0.0123456. The float comparison is tight enough to tell them apart.
  EXPECT_FLOAT_EQ(chart->point_value(0, 0), 230.0f);
  EXPECT_FLOAT_EQ(chart->point_value(1, 0), 0.01235f);
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(chart->point_label(0)).hasMatch());

  // Lock, page check, block: nothing more.
  ASSERT_EQ(peer->written().size(), 3u);
  // The frames are compared as hex text so that a mismatch prints readably; fromHex skips the
  // spaces. The page check in between is covered by the count alone.
  EXPECT_EQ(to_hex(peer->written()[0]), to_hex(QByteArray::fromHex("01100000000204000000 00F3AF")));
  EXPECT_EQ(to_hex(peer->written()[2]), to_hex(QByteArray::fromHex("0103010000 36C420")));

  // The wait dialog keeps the in-progress text until "确定".
  frm_press* press = w.wait_dialog().dialog();
  // A successful poll leaves the dialog open, so a null pointer here is a failure and must stop
  // the test before the pointer is used.
  ASSERT_NE(press, nullptr);
  EXPECT_TRUE(press->isVisible());
  EXPECT_EQ(press->message(), "召测静态参数:进行中，请等待!");
  press->ok_button()->click();
  EXPECT_TRUE(wait_for([&] { return w.wait_dialog().dialog() == nullptr; }, 30000));
}

TEST_F(MainWindowTest, FailedPollReportsInTheWaitDialogAndChangesNothing) {
  LiveInstrument instrument = known_values();
  auto peer = instrument.make();
  app::frm_main& w = open(peer);
  single_poll();
  ASSERT_EQ(w.log_row(), 2);
  // Texts from the good poll, copied now so that they can be compared after the failed one.
  const QString voltage = w.live_panel()->text(2, 3);
  const QString logged = w.log_table()->text(2, 1);
  // Dismisses the first poll's dialog, so that the message read below comes from the second poll.
  w.wait_dialog().dialog()->ok_button()->click();

  // The flag is held through a pointer, so setting it here still reaches the peer that make()
  // built earlier. From now on the block read gets no usable answer.
  instrument.block_lost->store(true);
  // The peer's list of frames keeps growing across polls; the difference isolates the second poll,
  // which repeats the lock and the page check before its block attempts.
  const auto sent_before = peer->written().size();
  single_poll();
  frm_press* press = w.wait_dialog().dialog();
  ASSERT_NE(press, nullptr);
  EXPECT_EQ(press->message(), "召测静态参数:失败!");
  EXPECT_TRUE(press->ok_button()->isEnabled());
  EXPECT_TRUE(press->close_timer()->isActive());
  EXPECT_EQ(press->close_timer()->interval(), kLongCloseMs);
  EXPECT_EQ(w.log_row(), 2);
  EXPECT_EQ(w.log_table()->text(2, 1), logged);
  EXPECT_TRUE(w.log_table()->text(3, 1).isEmpty());
  EXPECT_EQ(w.trend_chart()->point_count(), 1);
  EXPECT_EQ(w.live_panel()->text(2, 3), voltage);
  // The failure is told in the wait dialog alone, with no message box beside it.
  EXPECT_TRUE(message_texts(false).isEmpty());
  // Lock, page check and three attempts at the block.
  EXPECT_EQ(peer->written().size() - sent_before, 2u + 3u);
}

TEST_F(MainWindowTest, AfterAFailedPollTheWaitDialogClosesItselfAfterItsPeriod) {
  LiveInstrument instrument;
  instrument.silent_block = true;
  app::MainOptions o = options(instrument.make());
  // Shortens the closing period from its default so that the test need not sit through it. It has
  // to be set before the options are moved into the window.
  o.wait_dialog_close_ms = 50;
  app::frm_main& w = open_with(std::move(o));
  single_poll();
  // A QPointer turns null when the dialog is destroyed; a raw pointer would be left dangling and
  // could not show that the dialog has gone.
  QPointer<frm_press> press = w.wait_dialog().dialog();
  ASSERT_FALSE(press.isNull());
  EXPECT_EQ(press->close_timer()->interval(), 50);
  // However late the timer fires on a busy machine, the dialog goes by itself.
  EXPECT_TRUE(wait_for([&] { return press.isNull(); }, 30000));
  EXPECT_EQ(w.wait_dialog().dialog(), nullptr);
  EXPECT_TRUE(w.isVisible());
}

// One way for the steps before the block read to fail: a label for the trace, an instrument with
// that single fault, and the message the window must show.
struct PageCase {
  const char* name;
  LiveInstrument instrument;
  QString message;
};

// Each case stops the poll at its lock or page check. The user gets a message box, no wait dialog
// opens, and the log stays at its heading row.
TEST_F(MainWindowTest, PageLockAndCheckMessagesStopTheSinglePoll) {
  LiveInstrument lock_lost;
  lock_lost.silent_lock = true;
  LiveInstrument page_silent;
  page_silent.silent_page = true;
  LiveInstrument wrong_page;
  wrong_page.page = 5;
  const PageCase cases[] = {
      {"lock", lock_lost, "锁定0页数据失败！"},
      {"page read", page_silent, "召测页面信息失败！\n\r"},
      {"position", wrong_page, "页面位置为第5页，请重新定位！"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto peer = c.instrument.make();
    app::frm_main& w = open(peer);
    // With the box ticked the button would start a patrol instead of a single poll. A click
    // toggles, so it is made only when the box is ticked.
    if (control<QCheckBox>("Check1")->isChecked()) control<QCheckBox>("Check1")->click();
    button("Command1(0)")->click();
    ASSERT_TRUE(wait_for_message(c.message));
    // The sequence waits for the answer: nothing else is sent meanwhile.
    EXPECT_TRUE(w.session().busy());
    // Answers the message box; until then the sequence stays busy and the wait for idle below
    // could not succeed.
    message_texts(true);
    ASSERT_TRUE(wait_for([&] { return idle(); }));
    // The third byte of a request is the high byte of its register address. The block read has 01
    // there and the lock has 00, so this byte tells whether a block was requested.
    for (const QByteArray& frame : peer->written())
      EXPECT_NE(quint8(frame[2]), 0x01) << "no block read after a failed page check";
    EXPECT_EQ(w.log_row(), 1);
    EXPECT_EQ(w.wait_dialog().dialog(), nullptr);
    // Closes this case's window before the next pass opens another with its own peer.
    window_.reset();
  }
}

// Takes a patrol through start, clearing and stop, then shows by counting requests that nothing
// goes on afterwards.
TEST_F(MainWindowTest, PatrolPollsUntilStoppedAndLocksTheOtherControls) {
  auto sim = std::make_shared<sim::SimPeer>();
  app::frm_main& w = open(sim);
  auto* patrol = control<QCheckBox>("Check1");
  ASSERT_TRUE(patrol->isChecked());
  // A delay of 0 s gives the shortest interval, 1 ms, so ticks fall due while a poll is still
  // running and the skipping of such ticks is exercised.
  control<QLineEdit>("Text3")->setText("0");
  button("Command1(0)")->click();

  EXPECT_EQ(button("Command1(0)")->text(), "停止");
  for (const char* name :
       {"Command1(1)", "Command1(4)", "Command1(5)", "Command1(2)", "Command1(3)"})
    EXPECT_FALSE(button(name)->isEnabled()) << name;
  EXPECT_FALSE(patrol->isEnabled());
  // Row 5 means four logged polls, enough to show that the patrol repeats by itself.
  ASSERT_TRUE(wait_for([&] { return w.log_row() >= 5; }));
  EXPECT_EQ(w.patrol_state(), app::frm_main::Patrol::Running);
  EXPECT_EQ(w.patrol_interval_ms(), 1);
  // "停止" stays usable while a poll runs.
  EXPECT_TRUE(button("Command1(0)")->isEnabled());

  // "清除" during the patrol: the next poll writes row 2.
  button("Command1(10)")->click();
  EXPECT_EQ(w.log_row(), 1);
  EXPECT_TRUE(w.log_table()->text(3, 1).isEmpty());
  ASSERT_TRUE(wait_for([&] { return w.log_row() >= 2; }));

  button("Command1(0)")->click();
  EXPECT_EQ(button("Command1(0)")->text(), "召测数据");
  EXPECT_FALSE(w.patrol_timer()->isActive());
  // Idle: the last poll's results have reached the window.
  ASSERT_TRUE(wait_for([&] { return idle(); }));
  // Taken once the link is idle, so the poll under way at the stop is already counted and any
  // later change is a real extra request.
  const int rows = w.log_row();
  // Clearing restarted the log rows but left the chart's points, so the total at the end is
  // reckoned from points, not rows.
  const long long requests = sim->request_count();
  // Stopped: once every timer the patrol could have armed (its interval is
  // 1 ms) has come due, the link is still idle and no request went out.
  ASSERT_TRUE(run_timers_due_within());
  EXPECT_FALSE(w.patrol_timer()->isActive());
  EXPECT_FALSE(w.session().busy());
  EXPECT_EQ(w.log_row(), rows);
  EXPECT_EQ(sim->request_count(), requests);
  // The polls came back to back and the window refreshes at most every 40 ms:
  // its last refresh has come, and the newest row is the one selected.
  EXPECT_EQ(w.log_table()->active_row(), rows);
  for (const char* name : {"Command1(1)", "Command1(4)", "Command1(5)"})
    EXPECT_TRUE(button(name)->isEnabled()) << name;
  EXPECT_TRUE(patrol->isEnabled());
  // Ticks that fell due during a poll were skipped: lock, page check, then
  // exactly one block read per chart point.
  EXPECT_EQ(sim->request_count(), 2 + w.trend_chart()->point_count());
}

TEST_F(MainWindowTest, PatrolStartRefusedByThePageCheckWaitsForStop) {
  auto sim = std::make_shared<sim::SimPeer>();
  // The simulator reports page 3 from the outset, so the patrol's first check is the one that
  // fails.
  sim->update_faults([](sim::FaultSettings& f) { f.page_position = 3; });
  app::frm_main& w = open(sim);
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for_message("页面位置为第3页，请重新定位！"));
  message_texts(true);
  // An idle link is not enough: the window must also have left Arming, or the state checked next
  // could still be the old one.
  ASSERT_TRUE(wait_for(
      [&] { return !w.session().busy() && w.patrol_state() != app::frm_main::Patrol::Arming; }));
  // Refused is a state of its own: no timer runs, but the button still reads "停止" and the other
  // controls stay locked until the user presses it.
  EXPECT_EQ(w.patrol_state(), app::frm_main::Patrol::Refused);
  EXPECT_EQ(button("Command1(0)")->text(), "停止");
  EXPECT_FALSE(w.patrol_timer()->isActive());
  EXPECT_FALSE(button("Command1(1)")->isEnabled());
  EXPECT_FALSE(control<QCheckBox>("Check1")->isEnabled());
  EXPECT_EQ(w.log_row(), 1);

  // This click acknowledges the refusal and returns to Idle; it does not try to start again.
  button("Command1(0)")->click();
  EXPECT_EQ(w.patrol_state(), app::frm_main::Patrol::Idle);
  EXPECT_EQ(button("Command1(0)")->text(), "召测数据");
  EXPECT_TRUE(button("Command1(1)")->isEnabled());
}

TEST_F(MainWindowTest, PatrolDelayRules) {
  struct Case {
    const char* text;
    bool accepted;
    int interval;
  };
  // The interval is the delay in seconds times 1000, plus 1 ms: 2.5 gives 2501. Negative or
  // non-numeric text counts as 0 and gives 1. 65 is still accepted and 65.5 is refused; the
  // interval of a refused case is not compared.
  const Case cases[] = {{"65", true, 65001}, {"65.5", false, 0}, {"2.5", true, 2501},
                        {"0", true, 1},      {"-3", true, 1},    {"abc", true, 1}};
  auto sim = std::make_shared<sim::SimPeer>();
  app::frm_main& w = open(sim);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(wait_for([&] { return idle(); }));
    const long long before = sim->request_count();
    control<QLineEdit>("Text3")->setText(c.text);
    button("Command1(0)")->click();
    if (!c.accepted) {
      EXPECT_EQ(message_texts(true), QStringList{"延时时间最大1分钟！"});
      EXPECT_EQ(w.patrol_state(), app::frm_main::Patrol::Idle);
      EXPECT_EQ(button("Command1(0)")->text(), "召测数据");
      // Nothing was posted: the link is idle at once and stays so.
      EXPECT_FALSE(w.session().busy());
      ASSERT_TRUE(run_timers_due_within());
      EXPECT_FALSE(w.session().busy());
      EXPECT_FALSE(w.patrol_timer()->isActive());
      EXPECT_EQ(sim->request_count(), before);
      continue;
    }
    EXPECT_EQ(w.patrol_interval_ms(), c.interval);
    ASSERT_TRUE(wait_for([&] { return w.patrol_state() == app::frm_main::Patrol::Running; }));
    // Stops the patrol, since the same window serves all cases: otherwise the next click would act
    // as a stop and not as a start.
    button("Command1(0)")->click();
    EXPECT_TRUE(message_texts(true).isEmpty());
  }
}

TEST_F(MainWindowTest, CurveBoxesKeepAtLeastOneCurve) {
  app::frm_main& w = open(known_values().make());
  auto* u = control<QCheckBox>("Check2(0)");
  auto* i = control<QCheckBox>("Check2(1)");
  // Series 0 belongs to the first box and series 1 to the second. Hiding the first leaves {1},
  // which is allowed without a message.
  u->click();
  EXPECT_EQ(w.trend_chart()->shown_series(), std::vector<int>{1});
  EXPECT_TRUE(message_texts(true).isEmpty());
  // Unticking the last curve is undone: the box is ticked again, the chart keeps {1} and the user
  // is told why.
  i->click();
  EXPECT_TRUE(i->isChecked());
  EXPECT_EQ(w.trend_chart()->shown_series(), std::vector<int>{1});
  EXPECT_EQ(message_texts(true), QStringList{"至少应选择一条曲线！"});
  u->click();
  EXPECT_EQ(w.trend_chart()->shown_series(), (std::vector<int>{0, 1}));
}

TEST_F(MainWindowTest, ClearEmptiesTheLogOnly) {
  app::frm_main& w = open(known_values().make());
  single_poll();
  single_poll();
  // Two polls fill rows 2 and 3. After clearing, the headings, the live panel and both chart
  // points must remain, and the next poll starts again at row 2.
  ASSERT_EQ(w.log_row(), 3);
  button("Command1(10)")->click();
  EXPECT_EQ(w.log_row(), 1);
  EXPECT_TRUE(w.log_table()->text(2, 1).isEmpty());
  EXPECT_TRUE(w.log_table()->text(3, 2).isEmpty());
  EXPECT_EQ(w.log_table()->text(1, 1), "时间");
  EXPECT_EQ(w.live_panel()->text(2, 3), "230.00");
  EXPECT_EQ(w.trend_chart()->point_count(), 2);
  single_poll();
  EXPECT_EQ(w.log_row(), 2);
  EXPECT_FALSE(w.log_table()->text(2, 1).isEmpty());
}

TEST_F(MainWindowTest, ExportWritesTheLogTableThatXlrdReadsBack) {
  export_path_ = dir_.filePath("log.XLS");
  app::frm_main& w = open(known_values().make());
  single_poll();
  single_poll();
  // Read before the export, because exporting to another path must not change the folder offered
  // next time.
  const QString folder = w.export_folder();
  button("Command1(1)")->click();
  EXPECT_EQ(export_messages_, QStringList{"导出常规数据成功！"});
  EXPECT_TRUE(export_seen_.startsWith(folder + "|数据("));
  EXPECT_EQ(w.export_folder(), folder);

  // Reads the file with a separate library. The script turns each cell into a string, so a cell
  // stored as a number would come back as 230.0 and not match the grid's 230.00: the cells have to
  // be text.
  QProcess python;
  python.start("/usr/bin/python3", {"-c",
                                    "import sys, json, xlrd\n"
                                    "b = xlrd.open_workbook(sys.argv[1])\n"
                                    "s = b.sheet_by_index(0)\n"
                                    "print(json.dumps({'name': s.name, 'rows': [[str(c.value) for "
                                    "c in s.row(r)] for r in range(s.nrows)]}))",
                                    export_path_});
  // False if Python could not be started or ran over a minute, so the exit code is examined only
  // after a finished run.
  ASSERT_TRUE(python.waitForFinished(60000));
  ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  const QJsonObject doc = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
  EXPECT_EQ(doc["name"].toString(), "数据");
  const QJsonArray rows = doc["rows"].toArray();
  // The heading row and one row for each of the two polls.
  ASSERT_EQ(rows.size(), 3);
  for (int r = 0; r < 3; ++r) {
    const QJsonArray cells = rows[r].toArray();
    for (int c = 0; c < cells.size(); ++c)
      EXPECT_EQ(cells[c].toString(), w.log_table()->text(r + 1, c + 1)) << r << "," << c;
  }
  // The loop above covers just the cells found in the file, so missing columns would go unnoticed
  // without this check of the width.
  EXPECT_EQ(rows[0].toArray().size(), live::kLogColumns);
}

TEST_F(MainWindowTest, CloseBoxDoesNotCloseOnlyQuitDoesAndSaves) {
  app::frm_main& w = open(known_values().make());
  EXPECT_FALSE(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
  // close() is turned down: the window stays and no settings are written. The file appears only
  // with the quit button below.
  w.close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(QFile::exists(dir_.filePath("para.vts")));
  button("Command1(4)")->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(QFile::exists(dir_.filePath("para.vts")));
}

TEST_F(MainWindowTest, QuitDuringAPatrolStopsTheLinkFirst) {
  LiveInstrument slow = known_values();
  auto peer = std::make_shared<FakePeer>();
  auto base = slow.make();
  // Passes each request to the ordinary instrument but delays every part of the reply by 15 ms, so
  // that a poll lasts long enough to be caught in progress. Capturing base by value keeps that
  // instrument alive.
  peer->set_default([base](const QByteArray& f) {
    auto reply = base->on_bytes(f);
    for (ReplyChunk& chunk : reply) chunk.delay_ms = 15;
    return reply;
  });
  app::frm_main& w = open(peer);
  button("Command1(0)")->click();
  ASSERT_TRUE(wait_for([&] { return w.log_row() >= 2; }));
  // Makes sure that shutdown() meets a request under way and not the pause between two polls.
  ASSERT_TRUE(wait_for([&] { return w.session().busy(); }));
  w.shutdown();
  // Checked without waiting: shutdown() must not return until the link has stopped.
  EXPECT_FALSE(w.session().busy());
  EXPECT_TRUE(QFile::exists(dir_.filePath("para.vts")));
  // The link thread has ended: whatever is still queued sends nothing.
  const auto sent = peer->written().size();
  ASSERT_TRUE(run_timers_due_within());
  EXPECT_FALSE(w.patrol_timer()->isActive());
  EXPECT_EQ(peer->written().size(), sent);
}

TEST_F(MainWindowTest, DisplayCheckWarnsAboveNinetySixDotsPerInch) {
  // The limit itself passes: 96 gives no warning, 120 does. The resolution is supplied through the
  // options, so the result does not depend on the screen in use.
  for (double dpi : {72.0, 96.0, 120.0, 144.0}) {
    app::MainOptions o = options(known_values().make());
    o.logical_dpi = [dpi] { return dpi; };
    open_with(std::move(o));
    const QStringList shown = message_texts(true);
    if (dpi > 96)
      EXPECT_EQ(shown, QStringList{"请将显示设置为小字体(96dpi)!,避免显示不正确！"}) << dpi;
    else
      EXPECT_TRUE(shown.isEmpty()) << dpi;
    window_.reset();
  }
}

TEST_F(MainWindowTest, ControlsCarryTheirNamesCaptionsAndVisibility) {
  open(known_values().make());
  struct Control {
    const char* name;
    const char* caption;
    bool shown;
  };
  // Object name, caption and whether the control is visible at start. Hidden controls are listed
  // too, because they must exist and carry their captions even so.
  const Control controls[] = {{"CurtButton2", "仪表设置", true},
                              {"Command1(0)", "召测数据", true},
                              {"Command1(1)", "保存为Excel", true},
                              {"Command1(2)", "召测波形数据", false},
                              {"Command1(3)", "召测数据记录", false},
                              {"Command1(4)", "退出", true},
                              {"Command1(5)", "召测谐波、波形", true},
                              {"Command1(10)", "清除", true},
                              {"Command4", "100%", true},
                              {"btnconect", "连接", false},
                              // shown: the user's way to the network mode
                              {"Option1(0)", "串口", true},
                              {"Option1(1)", "网口", true},
                              {"Check1", "巡检数据", true},
                              {"Check2(0)", "U:", true},
                              {"Check2(1)", "I:", true},
                              {"Label2(17)", "地址：", true},
                              {"Label2(18)", "通讯端口：", true},
                              {"Label2(19)", "波特率：", true},
                              {"Label1(8)", "延时    s", true},
                              {"Frame1", "控制", true}};
  for (const Control& c : controls) {
    auto* widget = window_->findChild<QWidget*>(c.name);
    ASSERT_NE(widget, nullptr) << c.name;
    // The caption is read from the accessible name, which works alike for buttons, labels, boxes
    // and the frame.
    EXPECT_EQ(widget->accessibleName(), QString::fromUtf8(c.caption)) << c.name;
    EXPECT_EQ(widget->isVisible(), c.shown) << c.name;
  }
  EXPECT_TRUE(window_->findChild<QWidget*>("F1Book1(0)")->isVisible());
  // No patrol may be running in a freshly opened window, so this timer has to exist but stand
  // still.
  EXPECT_EQ(window_->findChild<QTimer*>("Timer2")->isActive(), false);
  EXPECT_EQ(control<QLineEdit>("Text3")->text(), "0");
  EXPECT_EQ(control<QLineEdit>("Text2(1)")->text(), "30000");
}

}  // namespace
}  // namespace pq::test
