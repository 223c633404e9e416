// Under English, what the windows test cannot reach of the journal window, the
// bus patrol and the traffic monitor holds no Chinese character: the journal
// window with runs in its list, its power-quality report and events dialogs
// and its feed dialog with its status line, the traffic window and the main
// window's link line after traffic with refused replies, the bus window after
// a patrol, and the exports of both read back by Python's csv module.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

#include "bus/frm_bus.h"
#include "feed/feed_settings.h"
#include "journal/journal.h"
#include "journal_window/feed_controller.h"
#include "journal_window/feed_dialog.h"
#include "journal_window/frm_journal.h"
#include "link/request_cycle.h"
#include "platform/export/export_flow.h"
#include "quality/run_assessment.h"
#include "quality/standards.h"
#include "report/assessment_tables.h"
#include "report/journal_assessment.h"
#include "report/journal_fill.h"
#include "session/run.h"
#include "session/session.h"
#include "sim/sim_peer.h"
#include "support/live_reads.h"
#include "traffic/frm_traffic.h"
#include "traffic/link_state_line.h"
#include "translations/language.h"
#include "translations/visible_texts.h"

namespace pq::test {
namespace {

std::string joined(const QStringList& texts) { return texts.join(QLatin1Char('\n')).toStdString(); }

// PQ_KEEP_ENGLISH_SHOTS=folder keeps a picture of each window, to see that no
// English caption is cut short.
void keep_shot(QWidget* window, const char* name) {
  const QString folder = qEnvironmentVariable("PQ_KEEP_ENGLISH_SHOTS");
  if (folder.isEmpty()) return;
  QApplication::processEvents();
  EXPECT_TRUE(window->grab().save(folder + QLatin1Char('/') + QLatin1String(name) +
                                  QStringLiteral(".png")));
}

class ChosenFileUi : public ExportUi {
 public:
  ChosenFileUi(QString path, QStringList* messages) : path_(std::move(path)), messages_(messages) {}
  std::optional<SaveChoice> choose_file(const QString&, const QString&) override {
    return SaveChoice{path_, FileType::Csv};
  }
  bool confirm_overwrite(const QString&) override { return true; }
  void show_message(const QString& text) override { messages_->append(text); }

 private:
  QString path_;
  QStringList* messages_;
};

// The rows of a written .csv as Python's csv module reads them.
QJsonArray read_back(const QString& path) {
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import sys, json, csv\n"
                               "with open(sys.argv[1], newline='', "
                               "encoding='utf-8-sig') as f:\n"
                               "    print(json.dumps(list(csv.reader(f))))\n"),
                path});
  if (!python.waitForFinished(120000) || python.exitCode() != 0) {
    ADD_FAILURE() << python.readAllStandardError().toStdString();
    return {};
  }
  return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

QStringList strings(const QJsonValue& row) {
  QStringList out;
  for (const QJsonValue& cell : row.toArray()) out << cell.toString();
  return out;
}

class JournalWindowEnglish : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool installed = i18n::install_language(i18n::Language::English);
    ASSERT_TRUE(installed);
  }
  void open(sim::FaultSettings faults = {}) {
    sim::SimConfig config;
    config.faults = faults;
    app::SessionOptions o;
    o.settings_path = dir_.filePath(QStringLiteral("para.vts"));
    o.journal_path = dir_.filePath(QStringLiteral("journal.sqlite"));
    o.list_ports = [] { return std::vector<SerialPortEntry>{{3, QStringLiteral("/dev/pq-test")}}; };
    o.peer = std::make_shared<sim::SimPeer>(config);
    o.cycle.reply_timeout_ms = 50;
    o.export_ui = [this](QWidget*) {
      return std::make_unique<ChosenFileUi>(export_path_, &export_messages_);
    };
    session_ = std::make_unique<app::Session>(std::move(o));
  }
  void TearDown() override {
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (!w->parentWidget()) windows << w;
    for (const QPointer<QWidget>& w : windows) delete w.data();
    session_.reset();
  }
  journal::Journal& journal() { return *session_->journal().journal(); }
  template <typename W>
  static W* part(QWidget* window, const char* name) {
    W* w = window->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  QTemporaryDir dir_;
  std::unique_ptr<app::Session> session_;
  QString export_path_;
  QStringList export_messages_;
};

TEST_F(JournalWindowEnglish, RunListTrendAndDialogsHaveNoChineseText) {
  open();
  const qint64 run = fill_dozen(journal());
  auto* w = new journal_window::frm_journal(*session_);
  w->resize(1000, 600);
  w->show();
  QTableWidget* list = w->run_list();
  ASSERT_EQ(list->rowCount(), 3);  // the patrol and two harmonic acquisitions
  ASSERT_TRUE(w->show_run(run));
  // The kinds are kept as identifiers and shown in English.
  QStringList kinds;
  for (int r = 0; r < list->rowCount(); ++r) kinds << list->item(r, 1)->text();
  EXPECT_TRUE(kinds.contains(QStringLiteral("Patrol"))) << joined(kinds);
  EXPECT_TRUE(kinds.contains(QStringLiteral("Harmonics"))) << joined(kinds);
  EXPECT_TRUE(cjk_texts(w).isEmpty()) << joined(cjk_texts(w));
  EXPECT_GT(visible_texts(w).size(), 40);
  keep_shot(w, "journal");

  w->report_button()->click();
  auto* report = w->findChild<QDialog*>(QStringLiteral("dlgQualityReport"));
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->windowTitle(), QStringLiteral("Power quality report"));
  EXPECT_TRUE(cjk_texts(report).isEmpty()) << joined(cjk_texts(report));
  keep_shot(report, "quality_report");
  report->reject();

  // The events dialog: its own words and the assessment's tables.
  w->events_button()->click();
  auto* events = w->findChild<QDialog*>(QStringLiteral("dlgEvents"));
  ASSERT_NE(events, nullptr);
  const QString summary = part<QLabel>(events, "lblAssessment")->text();
  EXPECT_TRUE(summary.contains(QStringLiteral("10-minute values:"))) << summary.toStdString();
  EXPECT_TRUE(cjk_texts(events).isEmpty()) << joined(cjk_texts(events));
  keep_shot(events, "events");
  // The marks the assessment left on the trend are the window's too.
  EXPECT_TRUE(cjk_texts(w).isEmpty()) << joined(cjk_texts(w));
}

// The feed's dialog and its status line as the setting changes.
TEST_F(JournalWindowEnglish, FeedDialogAndItsStatusHaveNoChineseText) {
  open();
  journal_window::FeedController& feed = journal_window::FeedController::of(*session_);
  struct Case {
    const char* what;
    feed::FeedSettings settings;
    const char* status_begins;
  };
  feed::FeedSettings off;
  feed::FeedSettings unusable;
  unusable.on = true;
  unusable.url = QStringLiteral("not a url");
  const Case cases[] = {
      {"off", off, "Push to database: off"},
      {"unusable", unusable, "Push to database: the setting cannot be used"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString why;
    feed.apply(c.settings, &why);
    EXPECT_TRUE(feed.status_text().startsWith(QLatin1String(c.status_begins)))
        << feed.status_text().toStdString();
    journal_window::FeedDialog dialog(feed);
    dialog.show();
    EXPECT_TRUE(cjk_texts(&dialog).isEmpty()) << joined(cjk_texts(&dialog));
    EXPECT_EQ(part<QLabel>(&dialog, "lblFeedStatus")->text(), feed.status_text());
    keep_shot(&dialog, "feed");
    // "OK" with a setting that cannot be used says so in the dialog.
    part<QCheckBox>(&dialog, "chkFeedOn")->setChecked(true);
    part<QLineEdit>(&dialog, "txtFeedUrl")->setText(QStringLiteral("not a url"));
    part<QDialogButtonBox>(&dialog, "btnFeedBox")->button(QDialogButtonBox::Ok)->click();
    const QString told = part<QLabel>(&dialog, "lblFeedStatus")->text();
    EXPECT_TRUE(told.startsWith(QStringLiteral("The setting cannot be used:")))
        << told.toStdString();
  }
}

// Rows after traffic with time-outs, CRC errors, exception and wrong-address
// replies: every decoded description, verdict and count in English.
TEST_F(JournalWindowEnglish, TrafficAfterFaultsHasNoChineseText) {
  sim::FaultSettings faults;
  faults.bad_crc_every = 4;
  faults.exception_every = 7;
  faults.drop_every = 9;
  faults.wrong_address_every = 11;
  open(faults);
  auto* line = new traffic::LinkStateLine(*session_);
  EXPECT_EQ(line->text(), QStringLiteral("Link: none"));
  auto* window = new traffic::frm_traffic(*session_);
  window->show();
  const auto reads = session_->post(window, std::make_shared<Reads>(40, session_->cycle_options()));
  ASSERT_NE(reads, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reads->running(); }, 60000));
  window->log().flush();
  const int rows =
      window->findChild<QAbstractItemView*>(QStringLiteral("grdTraffic"))->model()->rowCount();
  EXPECT_GE(rows, 80);
  QStringList verdicts;
  for (int r = 0; r < rows; ++r)
    verdicts << window->log().index(r, traffic::TrafficLog::ColVerdict).data().toString();
  for (const char* seen : {"Good", "Time-out", "CRC error", "Wrong address", "Exception 4 ("})
    EXPECT_TRUE(verdicts.filter(QLatin1String(seen)).size() > 0) << seen;
  EXPECT_TRUE(cjk_texts(window).isEmpty()) << joined(cjk_texts(window));
  keep_shot(window, "traffic");
  const QString counters = part<QLabel>(window, "lblCounters")->text();
  EXPECT_TRUE(counters.contains(QStringLiteral("Time-outs"))) << counters.toStdString();
  // The link line of the main window, at most four times a second.
  ASSERT_TRUE(QTest::qWaitFor([&] { return line->text().startsWith(QStringLiteral("Link ")); }));
  EXPECT_FALSE(has_cjk(line->text())) << line->text().toStdString();
  EXPECT_TRUE(line->text().contains(QStringLiteral("time-outs"))) << line->text().toStdString();
  delete line;

  // The export's headings follow the program's language: nothing reads them back.
  export_path_ = dir_.filePath(QStringLiteral("traffic.csv"));
  part<QPushButton>(window, "cmdExport")->click();
  const QJsonArray written = read_back(export_path_);
  ASSERT_EQ(written.size(), rows + 1);
  EXPECT_EQ(strings(written[0]).first(), QStringLiteral("Time"));
  for (const QJsonValue& row : written) EXPECT_FALSE(has_cjk(strings(row).join(QLatin1Char(' '))));
  EXPECT_EQ(export_messages_, QStringList{QStringLiteral("Traffic log exported.")});
}

// A patrol of one instrument: the table after its ticks, the status line,
// and the export.
TEST_F(JournalWindowEnglish, BusPatrolTableAndExportHaveNoChineseText) {
  open();
  auto* window = new bus::frm_bus(*session_);
  window->resize(900, 600);
  window->show();
  part<QLineEdit>(window, "txtAddresses")->setText(QStringLiteral("1"));
  part<QDoubleSpinBox>(window, "txtDelay")->setValue(0);
  part<QPushButton>(window, "cmdStart")->click();
  auto* table = part<QTableWidget>(window, "tblInstruments");
  auto* status = part<QLabel>(window, "lblStatus");
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QTableWidgetItem* state = table->item(0, bus::frm_bus::State);
    return state && state->text() == QStringLiteral("OK") &&
           status->text().contains(QStringLiteral("round"), Qt::CaseInsensitive);
  }));
  EXPECT_TRUE(cjk_texts(window).isEmpty()) << joined(cjk_texts(window));
  keep_shot(window, "bus");
  part<QPushButton>(window, "cmdStop")->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return status->text() == QStringLiteral("Patrol stopped"); }));
  EXPECT_TRUE(cjk_texts(window).isEmpty()) << joined(cjk_texts(window));

  export_path_ = dir_.filePath(QStringLiteral("bus.csv"));
  part<QPushButton>(window, "cmdExport")->click();
  const QJsonArray written = read_back(export_path_);
  ASSERT_GE(written.size(), 2);
  const QStringList headings = strings(written[0]);
  EXPECT_EQ(headings.first(), QStringLiteral("Address"));
  EXPECT_TRUE(headings.contains(QStringLiteral("Active power (W)"))) << joined(headings);
  for (const QJsonValue& row : written) EXPECT_FALSE(has_cjk(strings(row).join(QLatin1Char(' '))));
  EXPECT_EQ(export_messages_, QStringList{QStringLiteral("Bus data exported.")});
}

}  // namespace
}  // namespace pq::test
