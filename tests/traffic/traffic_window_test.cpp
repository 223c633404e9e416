// The traffic window offscreen with its real widgets on the application
// session, against the virtual instrument in this process with its fault
// switches on: one row per frame, refused replies standing out, the counters
// equal to what the instrument injected, filter, hex search, pause, clear,
// the ring's overflow, the export read back by Python, and the window opened
// once from the main window and closed with the others.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "app/frm_main.h"
#include "app/window_openers.h"
#include "link/request_cycle.h"
#include "platform/export/export_flow.h"
#include "session/run.h"
#include "session/session.h"
#include "sim/sim_peer.h"
#include "support/live_reads.h"
#include "traffic/frm_traffic.h"
#include "traffic/link_state_line.h"

namespace pq::test {
namespace {

// Reads are sent through a real session to a simulated instrument that spoils some replies at set
// intervals, and what the traffic window shows is compared with the instrument's own tally of the
// faults. The fixture's open() builds instrument, session and window in that order. read() then
// posts a run, waits for its end and flushes the log, so the checks that follow see settled rows.
// Expected numbers come from that tally or from frame arithmetic, two frames to an attempt. The
// two tests at the end build a main window of their own instead of using the fixture.
constexpr int kTimeout = 50;

// Answers the export's dialogs without a user. It holds pointers to the fixture's strings, so a
// test can change the path between two exports and still read the messages once this object is
// gone.
class ChosenFileUi : public ExportUi {
 public:
  ChosenFileUi(QString* path, QStringList* messages) : path_(path), messages_(messages) {}
  std::optional<SaveChoice> choose_file(const QString&, const QString& name) override {
    proposed = name;
    // The type is Excel97 whatever the path, while the test exports to .csv and .xlsx and reads
    // them back as such. Its checks therefore hold only if the export goes by the file's ending.
    return SaveChoice{*path_, FileType::Excel97};
  }
  bool confirm_overwrite(const QString&) override { return true; }
  void show_message(const QString& text) override { messages_->append(text); }
  QString proposed;

 private:
  QString* path_;
  QStringList* messages_;
};

// The rows of a written .csv or .xlsx, as Python's csv module or openpyxl reads them.
QJsonArray read_back(const QString& path) {
  QProcess python;
  // The path travels as sys.argv[1], so it needs no quoting inside the script. Reading as
  // utf-8-sig drops a byte order mark that would otherwise stick to the first heading, and
  // openpyxl's None becomes '' so that an empty cell compares equal in both formats.
  python.start("/usr/bin/python3", {"-c",
                                    "import sys, json, csv\n"
                                    "p = sys.argv[1]\n"
                                    "if p.endswith('.csv'):\n"
                                    "    with open(p, newline='', encoding='utf-8-sig') as f:\n"
                                    "        rows = [r for r in csv.reader(f)]\n"
                                    "else:\n"
                                    "    import openpyxl\n"
                                    "    ws = openpyxl.load_workbook(p).worksheets[0]\n"
                                    "    rows = [['' if c is None else str(c) for c in r] for r in "
                                    "ws.iter_rows(values_only=True)]\n"
                                    "print(json.dumps(rows))\n",
                                    path});
  // waitForFinished() is also false when python could not be started. The failure is recorded
  // here, and the empty array then fails the caller's size check before any row is indexed.
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    ADD_FAILURE() << python.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

class TrafficWindowTest : public ::testing::Test {
 protected:
  void open(sim::FaultSettings faults, int capacity = traffic::TrafficLog::kDefaultCapacity) {
    sim::SimConfig config;
    config.faults = faults;
    instrument_ = std::make_shared<sim::SimPeer>(config);
    app::SessionOptions o;
    o.settings_path = dir_.filePath(QStringLiteral("para.vts"));
    o.list_ports = [] { return std::vector<SerialPortEntry>{{3, QStringLiteral("/dev/pq-test")}}; };
    o.peer = instrument_;
    // Each dropped reply costs a full time-out before the retry, so a short one keeps the runs
    // with faults quick.
    o.cycle.reply_timeout_ms = kTimeout;
    o.export_ui = [this](QWidget*) {
      return std::make_unique<ChosenFileUi>(&export_path_, &export_messages_);
    };
    session_ = std::make_unique<app::Session>(std::move(o));
    // The window is built on a reference to the session, so the session has to exist first and
    // outlive it.
    window_ = new traffic::frm_traffic(*session_, nullptr, capacity);
    window_->show();
  }
  void TearDown() override {
    // The window goes before the session it refers to. The QPointer reads null if the window is
    // already deleted or was never opened, and deleting null does nothing.
    delete window_.data();
    session_.reset();
  }

  // Runs `count` reads through the session and waits until the window's
  // table has taken in every frame they made.
  void read(int count) {
    // The cycle options come from the session, so the reads run with the short time-out set in
    // open().
    const auto run =
        session_->post(window_, std::make_shared<Reads>(count, session_->cycle_options()));
    ASSERT_NE(run, nullptr);
    // qWaitFor() keeps the event loop turning, so whatever the run delivers to this thread is
    // handled while the test waits.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run->running(); }, 60000));
    // Without the flush, frames the log has taken but not yet put in the table would be missing
    // from the row count.
    window_->log().flush();
  }

  template <typename W>
  W* control(const char* name) {
    W* w = window_->findChild<W*>(QString::fromUtf8(name));
    // ASSERT_NE cannot be used in a function that returns a value. This check at least names the
    // missing control before a caller uses the null pointer.
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QTableView* table() { return control<QTableView>("grdTraffic"); }
  // Counts the rows of the table's own model, so a filter or a search in force lowers the number.
  int rows() { return table()->model()->rowCount(); }
  // A cell's whole text (its tooltip; a long one is shown cut short).
  QString cell(int row, int column) {
    return table()->model()->index(row, column).data(Qt::ToolTipRole).toString();
  }
  QString shown(int row, int column) {
    return table()->model()->index(row, column).data().toString();
  }
  void choose_filter(const QString& caption) {
    auto* box = control<QComboBox>("cboFilter");
    const int i = box->findText(caption);
    // A failed ASSERT leaves only this helper, not the test, so the filter chosen before stays in
    // force and later row counts are compared under it.
    ASSERT_GE(i, 0) << caption.toStdString();
    box->setCurrentIndex(i);
  }
  void search(const QString& text) {
    control<QLineEdit>("txtSearch")->setText(text);
    control<QPushButton>("cmdFind")->click();
  }

  // Holds the settings file and the exports. It is removed with the fixture, after TearDown() has
  // ended the session that uses it.
  QTemporaryDir dir_;
  std::shared_ptr<sim::SimPeer> instrument_;
  std::unique_ptr<app::Session> session_;
  QPointer<traffic::frm_traffic> window_;
  QString export_path_;
  QStringList export_messages_;
};

using Col = traffic::TrafficLog::Column;

TEST_F(TrafficWindowTest, EveryFrameARowRefusedOnesStandOutCountsEqualTheFaults) {
  // With 40 reads and their retries, the longest interval, 11, still comes round several times, so
  // each of the four faults gets its turn.
  sim::FaultSettings faults;
  faults.bad_crc_every = 4;
  faults.exception_every = 7;
  faults.drop_every = 9;
  faults.wrong_address_every = 11;
  open(faults);
  read(40);
  // This is a copy taken now, while `counters` below is a reference that follows the log. Later
  // checks against `injected` hold only until the next read.
  const sim::FaultTally injected = instrument_->fault_tally();
  const LinkCounters& counters = window_->log().counters();
  ASSERT_EQ(counters.attempts(), quint64(instrument_->request_count()));
  // Requests count reads, not tries: a read repeated after a fault is still one request but adds
  // an attempt.
  EXPECT_EQ(counters.requests(), 40u);
  EXPECT_EQ(counters.time_outs(), quint64(injected.dropped));
  EXPECT_EQ(counters.crc_errors(), quint64(injected.bad_crc));
  EXPECT_EQ(counters.refused(AttemptVerdict::WrongAddress), quint64(injected.wrong_address));
  EXPECT_EQ(counters.exceptions(4), quint64(injected.exceptions));
  // One row per frame: each attempt's request and its reply (or silence).
  ASSERT_EQ(rows(), int(2 * counters.attempts()));
  int refused = 0;
  for (int r = 0; r < rows(); ++r) {
    const QString verdict = cell(r, Col::ColVerdict);
    // A row stands out when it has a background at all; the colour itself is not checked.
    const bool stands_out = table()->model()->index(r, 0).data(Qt::BackgroundRole).isValid();
    // A time-out does not belong here: its row reports silence, not a reply that was refused, and
    // must stay plain.
    const bool is_refused = verdict == QStringLiteral("CRC错误") ||
                            verdict == QStringLiteral("地址不符") ||
                            verdict.startsWith(QStringLiteral("异常码"));
    EXPECT_EQ(stands_out, is_refused) << r << ' ' << verdict.toStdString();
    refused += is_refused ? 1 : 0;
    // With no filter on, attempts lie in the table as pairs, so even rows are requests and odd
    // rows are replies or silences.
    if (r % 2 == 0) {
      EXPECT_EQ(cell(r, Col::ColDirection), QStringLiteral("发送"));
      // Start register and register count, as Reads passes them to TX().
      EXPECT_EQ(cell(r, Col::ColRegisters), QStringLiteral("256/54"));
      EXPECT_TRUE(verdict.isEmpty());
    } else {
      EXPECT_EQ(cell(r, Col::ColDirection), QStringLiteral("接收"));
      EXPECT_FALSE(verdict.isEmpty());
    }
  }
  EXPECT_EQ(refused, injected.bad_crc + injected.wrong_address + injected.exceptions);
  // The product is zero as soon as one fault did not occur, in which case the equalities above
  // would have proved nothing about it.
  EXPECT_GT(injected.bad_crc * injected.wrong_address * injected.exceptions * injected.dropped, 0);
  // A good reply shows its 27 floats; the counters as the window shows them.
  for (int r = 1; r < rows(); r += 2) {
    if (cell(r, Col::ColVerdict) != QStringLiteral("正常")) continue;
    // 54 registers of 2 bytes are 108 bytes, and at 4 bytes a float that makes 27 values.
    EXPECT_EQ(cell(r, Col::ColValues).split(' ').size(), 27);
    const QString cut = shown(r, Col::ColValues);
    // The cell ends in an ellipsis. With that one character taken off, the rest must be the
    // beginning of the full text.
    EXPECT_TRUE(cut.endsWith(QChar(0x2026)) && cell(r, Col::ColValues).startsWith(cut.chopped(1)))
        << cut.toStdString();
    EXPECT_EQ(shown(r, Col::ColDirection), QStringLiteral("接收"));
    EXPECT_EQ(cell(r, Col::ColByteCount), QStringLiteral("108"));
    // One good reply is enough, so the loop ends at the first.
    break;
  }
  const QString counters_shown = control<QLabel>("lblCounters")->text();
  // The wide space after the number is part of the match; without it 400 would pass for 40.
  EXPECT_TRUE(counters_shown.contains(QStringLiteral("请求 40　"))) << counters_shown.toStdString();
  EXPECT_TRUE(counters_shown.contains(QStringLiteral("CRC错误 %1").arg(injected.bad_crc)));
  EXPECT_TRUE(counters_shown.contains(QStringLiteral("异常码4：%1").arg(injected.exceptions)));

  // The verdict filter.
  const struct {
    const char* caption;
    long long expected;
  } filters[] = {
      {"拒收应答", injected.bad_crc + injected.wrong_address},
      {"超时", injected.dropped},
      {"异常应答", injected.exceptions},
      {"正常应答", static_cast<long long>(counters.good_replies())},
  };
  for (const auto& f : filters) {
    choose_filter(QString::fromUtf8(f.caption));
    EXPECT_EQ(rows(), f.expected) << f.caption;
  }
  // Back to all rows, so that the search below is measured against the whole table.
  choose_filter(QStringLiteral("全部"));
  EXPECT_EQ(rows(), int(2 * counters.attempts()));

  // The hex search: the exception replies (also those a switch spoiled); a
  // pattern that is not hex changes nothing and says why.
  int exception_frames = 0;
  for (int r = 0; r < rows(); ++r)
    exception_frames += cell(r, Col::ColHex).contains(QStringLiteral("01 83 04")) ? 1 : 0;
  EXPECT_GE(exception_frames, injected.exceptions);
  // Differs from the exception frames only in its second byte, so finding nothing shows that the
  // whole pattern is compared.
  search(QStringLiteral("01 84 04"));
  EXPECT_EQ(rows(), 0);
  // The same three bytes as 01 83 04 with the spaces set differently: spacing must not matter.
  search(QStringLiteral("0183 04"));
  EXPECT_EQ(rows(), exception_frames);
  EXPECT_FALSE(control<QLabel>("lblSearchError")->isVisible());
  search(QStringLiteral("01 0G"));
  EXPECT_TRUE(control<QLabel>("lblSearchError")->isVisible());
  // The rows are still those of the previous search, as the bad pattern was not applied.
  EXPECT_EQ(rows(), exception_frames);
  search(QString());
  EXPECT_EQ(rows(), int(2 * counters.attempts()));

  // Paused: no rows taken, the counters go on.
  const int before = rows();
  // A copy is needed, since `counters` moves on with the reads below.
  const quint64 attempts = counters.attempts();
  control<QPushButton>("cmdPause")->click();
  EXPECT_EQ(control<QPushButton>("cmdPause")->text(), QStringLiteral("继续"));
  read(5);
  EXPECT_EQ(rows(), before);
  EXPECT_GT(counters.attempts(), attempts);
  // Two frames for each attempt made while paused, retries included.
  const quint64 passed = 2 * (counters.attempts() - attempts);
  EXPECT_TRUE(
      control<QLabel>("lblRing")->text().contains(QStringLiteral("未记录 %1 帧").arg(passed)));
  control<QPushButton>("cmdPause")->click();
  // With the faults off, the next read takes exactly one attempt and so adds exactly two rows. A
  // retry would add more.
  faults = {};
  instrument_->set_faults(faults);
  read(1);
  EXPECT_EQ(rows(), before + 2);

  // Clear empties the table, the counters stay; their reset empties them.
  control<QPushButton>("cmdClear")->click();
  EXPECT_EQ(rows(), 0);
  // 40 reads at first, 5 while paused and 1 after: the pause did not stop the counting.
  EXPECT_EQ(counters.requests(), 46u);
  control<QPushButton>("cmdResetCounters")->click();
  EXPECT_EQ(counters.requests(), 0u);
  EXPECT_TRUE(control<QLabel>("lblCounters")->text().startsWith(QStringLiteral("请求 0　")));
}

TEST_F(TrafficWindowTest, TheRingKeepsTheNewestFramesAndSaysHowManyDropped) {
  open({}, 50);
  read(40);  // 80 frames into a ring of 50
  // No faults are set, so 40 reads make 40 requests and 40 replies. The oldest 30 frames, those of
  // requests 1 to 15, have been pushed out.
  EXPECT_EQ(rows(), 50);
  EXPECT_EQ(window_->log().dropped(), 30u);
  EXPECT_TRUE(control<QLabel>("lblRing")->text().contains(QStringLiteral("已丢弃较早的 30 帧")))
      << control<QLabel>("lblRing")->text().toStdString();
  // The oldest kept is the 16th request's frame; the newest the 40th reply.
  EXPECT_EQ(window_->log().event_at(0).request_id, 16u);
  EXPECT_EQ(cell(0, Col::ColDirection), QStringLiteral("发送"));
  EXPECT_EQ(window_->log().event_at(49).request_id, 40u);
  // With a filter on, the rows that leave the ring leave the table too.
  choose_filter(QStringLiteral("正常应答"));
  // The ring starts with a request and holds whole pairs, so half of its 50 frames are replies.
  EXPECT_EQ(rows(), 25);
  read(10);
  // Ten new good replies came in and ten old ones left. The 20 new frames bring the dropped ones
  // to 30 + 20 = 50, which are requests 1 to 25.
  EXPECT_EQ(rows(), 25);
  EXPECT_EQ(window_->log().dropped(), 50u);
  EXPECT_EQ(window_->log().event_at(0).request_id, 26u);
  // The counters count every frame, kept or not.
  EXPECT_EQ(window_->log().counters().requests(), 50u);
}

TEST_F(TrafficWindowTest, ExportWritesTheRowsShownReadBackByPython) {
  sim::FaultSettings faults;
  faults.bad_crc_every = 3;
  open(faults);
  read(8);
  for (const char* name : {"all.csv", "refused.xlsx"}) {
    const bool refused_only = QString::fromLatin1(name).startsWith(QLatin1String("refused"));
    choose_filter(refused_only ? QStringLiteral("拒收应答") : QStringLiteral("全部"));
    export_path_ = dir_.filePath(QString::fromLatin1(name));
    // Messages from the first export would otherwise still be in the list and break the comparison
    // below.
    export_messages_.clear();
    control<QPushButton>("cmdExport")->click();
    EXPECT_EQ(export_messages_, QStringList{QStringLiteral("导出通讯记录成功！")});
    const QJsonArray back = read_back(export_path_);
    // One row more than the table, for the headings. It is an ASSERT because the loop below
    // indexes the rows by the table's count.
    ASSERT_EQ(back.size(), rows() + 1) << name;
    EXPECT_EQ(back[0].toArray()[0].toString(), QStringLiteral("时间"));
    EXPECT_EQ(back[0].toArray()[Col::ColHex].toString(), QStringLiteral("原始数据"));
    // Row r of the table is row r + 1 of the file. cell() gives the full text, so a file holding
    // the shortened values would fail.
    for (int r = 0; r < rows(); ++r)
      for (int c : {int(Col::ColTime), int(Col::ColDirection), int(Col::ColHex),
                    int(Col::ColVerdict), int(Col::ColValues)})
        EXPECT_EQ(back[r + 1].toArray()[c].toString(), cell(r, c)) << name << ' ' << r << ' ' << c;
    if (refused_only) {
      // Without a row the loop below would pass having checked nothing.
      EXPECT_GT(rows(), 0);
      for (int r = 0; r < rows(); ++r)
        EXPECT_EQ(cell(r, Col::ColVerdict), QStringLiteral("CRC错误"));
    }
  }
  // The session keeps the folder of the file last exported.
  EXPECT_EQ(session_->export_folder(), dir_.path());
}

// Opened from the main window's "通讯监视", once, not modal; "退出" closes it
// with the others.
TEST(TrafficWindowOpener, OpenedOnceAndClosedWithTheOthers) {
  QTemporaryDir dir;
  app::MainOptions options;
  options.settings_path = dir.filePath(QStringLiteral("para.vts"));
  options.list_ports = [] { return std::vector<SerialPortEntry>{}; };
  options.peer = std::make_shared<sim::SimPeer>();
  options.logical_dpi = [] { return 96.0; };
  options.quit_application = false;
  // Declared before the main window, which refers to it and is therefore destroyed first.
  app::Session session(options);
  app::frm_main main_window(session, options);
  main_window.set_window_openers(app::make_window_openers(session, &main_window));
  main_window.show();
  auto* button = main_window.findChild<QPushButton*>(QStringLiteral("cmdTraffic"));
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  button->click();
  // The second click must not make another window; the count of visible ones below shows it.
  button->click();
  QList<QWidget*> opened;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frm_traffic") && w->isVisible()) opened << w;
  ASSERT_EQ(opened.size(), 1);
  EXPECT_EQ(opened[0]->windowModality(), Qt::NonModal);
  EXPECT_EQ(session.opened_windows(), std::vector<QWidget*>{opened[0]});
  // The pointer turns null only when the window is deleted, so the wait below would not be
  // satisfied by a window that is merely hidden.
  QPointer<QWidget> window = opened[0];
  main_window.findChild<QPushButton*>(QStringLiteral("Command1(4)"))->click();  // "退出"
  ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 30000));
}

// The main window's line of the link state follows the session's traffic.
TEST(LinkStateLine, CountsTheSessionsTraffic) {
  QTemporaryDir dir;
  app::MainOptions options;
  options.settings_path = dir.filePath(QStringLiteral("para.vts"));
  options.list_ports = [] { return std::vector<SerialPortEntry>{{3, "/dev/pq-test"}}; };
  sim::SimConfig config;
  config.faults.drop_every = 3;
  config.faults.bad_crc_every = 5;
  auto instrument = std::make_shared<sim::SimPeer>(config);
  options.peer = instrument;
  options.cycle.reply_timeout_ms = kTimeout;
  options.logical_dpi = [] { return 96.0; };
  options.quit_application = false;
  app::Session session(options);
  app::frm_main main_window(session, options);
  main_window.show();
  auto* line = main_window.findChild<QLabel*>(QStringLiteral("lblLinkState"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), QStringLiteral("通讯 无"));
  const auto run = session.post(&main_window, std::make_shared<Reads>(10, session.cycle_options()));
  ASSERT_NE(run, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !run->running(); }, 60000));
  const sim::FaultTally injected = instrument->fault_tally();
  const long long attempts = instrument->request_count();
  // Only two faults are switched on, so the attempts that neither of them hit are the good ones.
  const QString expected = QStringLiteral("通讯 %1/%2 正常，超时 %3，拒收 %4")
                               .arg(attempts - injected.dropped - injected.bad_crc)
                               .arg(attempts)
                               .arg(injected.dropped)
                               .arg(injected.bad_crc);
  // The label may follow a little after the run has ended, so its text is awaited instead of
  // compared at once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return line->text() == expected; }, 5000))
      << line->text().toStdString() << " / " << expected.toStdString();
  main_window.shutdown();
}

}  // namespace
}  // namespace pq::test
