// Under English, the harmonics and records windows after a whole acquisition
// or download against the virtual instrument in this process: no Chinese in
// any text of the window (tables, chart axes and legends, the detail panel)
// nor in the messages they open, and their exports read back by xlrd headed
// in English. The acquisition's and the download's messages that need a
// failing instrument are checked as a table.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QToolButton>

#include "harmonics/acquisition_sequence.h"
#include "harmonics/frm_xb.h"
#include "harmonics/harmonic_registers.h"
#include "harmonics/limit_sheet.h"
#include "platform/chart/chart_view.h"
#include "platform/workbook_io.h"
#include "quality/harmonic_limits.h"
#include "records/data_call.h"
#include "records/detail_panel.h"
#include "records/record_chart.h"
#include "records/time_estimate.h"
#include "records/window_fixture.h"
#include "support/message_boxes.h"
#include "support/xls_read_back.h"
#include "translations/language.h"
#include "translations/visible_texts.h"

namespace pq::test {
namespace {

// Harmonics are acquired and records downloaded under English, then the texts of the windows,
// their messages and their exported workbooks are gathered and searched for Chinese characters.
// Some texts are also compared with the expected English, since an empty text would pass the
// search. Both fixtures and the last test call install_english() before they build a window or a
// message. Its static result makes the installation happen once in the process, while each call
// still checks that it succeeded. The records tests sit in another namespace and borrow the
// helpers defined here.
void install_english() {
  static const bool installed = i18n::install_language(i18n::Language::English);
  ASSERT_TRUE(installed);
}

// One text to a line, for failure messages that show every offending text at once.
std::string joined(const QStringList& texts) { return texts.join(QLatin1Char('\n')).toStdString(); }

// The texts of every cell of every sheet xlrd reads, and the sheets' names.
QStringList workbook_texts(const QJsonArray& book) {
  // A cell arrives as a pair [type, value], hence the index 1 below. Sheet names are gathered too,
  // so a Chinese name on a sheet is caught like any cell.
  QStringList texts;
  for (const QJsonValue& sheet : book) {
    texts << sheet.toObject()[QStringLiteral("name")].toString();
    for (const QJsonValue& row : sheet.toObject()[QStringLiteral("rows")].toArray())
      for (const QJsonValue& cell : row.toArray()) texts << cell.toArray()[1].toString();
  }
  return texts;
}

// Returns the offending texts instead of a yes or no, so a failure can print them.
QStringList chinese_of(const QStringList& texts) {
  QStringList chinese;
  for (const QString& t : texts)
    if (has_cjk(t)) chinese << t;
  return chinese;
}

// Export dialogs standing in for the user: a fixed file, the messages kept.
class ChosenFileUi : public ExportUi {
 public:
  // The object belongs to whoever asked for it, so what it records goes through pointers to lists
  // the fixture owns and can read afterwards.
  ChosenFileUi(QString path, QStringList* messages, QStringList* proposed)
      : path_(std::move(path)), messages_(messages), proposed_(proposed) {}
  std::optional<SaveChoice> choose_file(const QString&, const QString& name) override {
    proposed_->append(name);
    return SaveChoice{path_, FileType::Excel97};
  }
  bool confirm_overwrite(const QString&) override { return true; }
  void show_message(const QString& text) override { messages_->append(text); }

 private:
  QString path_;
  QStringList* messages_;
  QStringList* proposed_;
};

// ---------------------------------------------------------------- harmonics

class HarmonicsInEnglish : public ::testing::Test {
 protected:
  // Runs before SetUp() builds the first window, so that window is made with English already
  // installed.
  static void SetUpTestSuite() { install_english(); }
  void SetUp() override {
    app::SessionOptions o;
    o.settings_path = dir_.filePath(QStringLiteral("para.vts"));
    o.list_ports = [] { return std::vector<SerialPortEntry>{{3, QStringLiteral("/dev/pq-test")}}; };
    o.peer = std::make_shared<sim::SimPeer>();
    o.cycle.reply_timeout_ms = 200;
    o.export_ui = [this](QWidget*) {
      return std::make_unique<ChosenFileUi>(dir_.filePath(QStringLiteral("harmonics.XLS")),
                                            &export_messages_, &proposed_);
    };
    session_ = std::make_unique<app::Session>(std::move(o));
    window_ = new harmonics::frm_xb(*session_);
    window_->show();
  }
  void TearDown() override {
    // A box left open by a failed test would be found by the next one, because open_box_texts()
    // looks through all top-level windows.
    close_open_boxes();
    // The window goes before the session it was built on.
    delete window_.data();
    session_.reset();
  }

  QTemporaryDir dir_;
  std::unique_ptr<app::Session> session_;
  QPointer<harmonics::frm_xb> window_;
  QStringList export_messages_, proposed_;
};

TEST_F(HarmonicsInEnglish, AcquisitionChartsAndExportHaveNoChinese) {
  window_->findChild<QAbstractButton*>(QStringLiteral("Command1"))->click();
  QStringList told;
  // The event loop runs while waiting, and the box is recognised by its text, not by a pointer. If
  // none opens within a minute the test ends here.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        told = open_box_texts();
        return !told.isEmpty();
      },
      60000));
  EXPECT_EQ(told, QStringList{QStringLiteral("Reading waveform: done!")});
  close_open_boxes();
  // The box can be open while the run is still finishing, so the checks wait until the session has
  // no run left for this window.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !session_->running_for(window_); }, 60000));
  // Handles events still queued for the window before its table and charts are read.
  QCoreApplication::processEvents();

  // The table holds the acquisition, the charts their legends.
  auto* table = window_->findChild<SpreadsheetGrid*>(QStringLiteral("F1Book1"));
  EXPECT_EQ(table->text(2, 1), QStringLiteral("U harmonics"));
  EXPECT_TRUE(table->text(3, 2).startsWith(QStringLiteral("01:")));
  for (const char* name : {"VtChart1(0)", "VtChart1(1)"}) {
    QCustomPlot* plot = window_->findChild<ChartView*>(QString::fromLatin1(name))->plot();
    QStringList names;
    // QCustomPlot lists graphs among its plottables as well, so a graph's name may be entered
    // twice. That does no harm, since only presence is checked.
    for (int g = 0; g < plot->graphCount(); ++g) names << plot->graph(g)->name();
    for (int p = 0; p < plot->plottableCount(); ++p) names << plot->plottable(p)->name();
    EXPECT_TRUE(names.contains(QStringLiteral("Voltage"))) << name << ": " << joined(names);
    EXPECT_TRUE(names.contains(QStringLiteral("Current"))) << name << ": " << joined(names);
  }
  const QStringList chinese = cjk_texts(window_);
  EXPECT_TRUE(chinese.isEmpty()) << joined(chinese);

  window_->findChild<QAbstractButton*>(QStringLiteral("Command3"))->click();
  // Compared right after the click, so the export has to be complete when click() returns.
  EXPECT_EQ(export_messages_, QStringList{QStringLiteral("Harmonics exported!")});
  ASSERT_EQ(proposed_.size(), 1);
  // Only the beginning is compared; what stands in the brackets is left open.
  EXPECT_TRUE(proposed_[0].startsWith(QStringLiteral("Harmonics("))) << proposed_[0].toStdString();
  const QJsonArray book = read_back_with_xlrd(dir_.filePath(QStringLiteral("harmonics.XLS")));
  ASSERT_EQ(book.size(), 1);
  const QStringList texts = workbook_texts(book);
  EXPECT_TRUE(chinese_of(texts).isEmpty()) << joined(chinese_of(texts));
  // contains() compares whole strings, so the spaces at the end of the first heading are part of
  // what must match.
  for (const char* heading : {"Harmonics 1-50, %   ", "U harmonics", "I harmonics",
                              "U fund.:", "U waveform", "I waveform"})
    EXPECT_TRUE(texts.contains(QString::fromUtf8(heading))) << heading;
}

// The judgement's sheet as the harmonics window adds it to its export: its
// name, the labels of its first column and its headings (the standard's own
// title and source come from the standards' table).
TEST_F(HarmonicsInEnglish, LimitSheetIsHeadedInEnglish) {
  const quality::HarmonicLimits limits = quality::en50160();
  std::vector<double> voltage(harmonics::kOrders, 0.5);
  // Index 0 is order 1, so the fundamental stands at 100 and index 4 is order 5.
  voltage[0] = 100;
  voltage[4] = 9;  // order 5 over its limit
  Workbook book;
  // A first sheet with some content, as in the window's export, so that the judgement is added
  // behind it and the book ends up with two.
  book.set_text(1, 1, 1, QStringLiteral("table"));
  const int sheet =
      harmonics::add_limit_sheet(book, limits, quality::judge_harmonics(limits, voltage, 10));
  const QString path = dir_.filePath(QStringLiteral("limits.XLS"));
  QString error;
  ASSERT_TRUE(write_workbook(book, path, FileType::Excel97, &error)) << error.toStdString();
  const QJsonArray read = read_back_with_xlrd(path);
  ASSERT_EQ(read.size(), 2);
  // add_limit_sheet() returns a sheet number counted from 1, while the JSON array counts from 0.
  const QJsonObject judged = read[sheet - 1].toObject();
  EXPECT_EQ(judged[QStringLiteral("name")].toString(), QStringLiteral("Limit check"));
  const QJsonArray rows = judged[QStringLiteral("rows")].toArray();
  // Takes row and column counted from 1, as in the workbook, and picks the value out of the pair
  // [type, value].
  const auto cell = [&rows](int row, int column) {
    return rows[row - 1].toArray()[column - 1].toArray()[1].toString();
  };
  struct Expected {
    int row, column;
    const char* text;
  };
  for (const Expected& e :
       {Expected{1, 1, "Voltage harmonics against limits"}, Expected{2, 1, "Reference"},
        Expected{3, 1, "Verdict"}, Expected{5, 1, "Order"}, Expected{5, 2, "Measured %"},
        Expected{5, 3, "Limit %"}, Expected{5, 4, "Margin %"}, Expected{5, 5, "Verdict"},
        Expected{6, 1, "THDu"}})
    EXPECT_EQ(cell(e.row, e.column), QString::fromUtf8(e.text)) << e.row << "," << e.column;
  QStringList verdicts;
  // The headings are in row 5, so the judged rows start at 6 with THDu, and column 5 holds the
  // verdicts.
  for (int row = 6; row <= rows.size(); ++row) verdicts << cell(row, 5);
  // Order 5 at 9 gives the one verdict and the orders left at 0.5 the other, so both wordings are
  // seen in one sheet.
  EXPECT_TRUE(verdicts.contains(QStringLiteral("Over limit"))) << joined(verdicts);
  EXPECT_TRUE(verdicts.contains(QStringLiteral("Compliant"))) << joined(verdicts);
  EXPECT_TRUE(chinese_of(verdicts).isEmpty()) << joined(verdicts);
}

}  // namespace
}  // namespace pq::test

// ---------------------------------------------------------------- records

namespace pq::records::test {
namespace {

using pq::test::cjk_texts;
using pq::test::has_cjk;

class RecordsInEnglish : public RecordsWindowTest {
 protected:
  // Runs before the first test opens a window, so its texts are built in English.
  static void SetUpTestSuite() { pq::test::install_english(); }
};

// Returns an empty list if no message opens in time; the caller's check of the size or the text
// then fails.
QStringList wait_for_messages() {
  QStringList told;
  wait_for([&] {
    told = open_messages();
    return !told.isEmpty();
  });
  return told;
}

TEST_F(RecordsInEnglish, DownloadPanelChartAndExportHaveNoChinese) {
  frm_data& w = open(45, sim::RecordLayout::Small);
  start_button()->click();
  // The same button starts and stops the download. Its caption is read before the event loop turns
  // again, while the download is under way.
  EXPECT_EQ(start_button()->text(), QStringLiteral("Stop"));
  const QStringList summary = wait_for_messages();
  // An ASSERT, because summary[0] is read next.
  ASSERT_EQ(summary.size(), 1);
  // The time taken differs from run to run, so the comparison stops before it.
  EXPECT_TRUE(summary[0].startsWith(QStringLiteral("Read data: 45 records in ")))
      << summary[0].toStdString();
  open_messages(QMessageBox::Ok);
  // The window goes back to idle only after the summary has been answered.
  ASSERT_TRUE(wait_for([&] { return w.state() == frm_data::State::Idle; }));
  EXPECT_EQ(start_button()->text(), QStringLiteral("Read data"));

  // A record in the detail panel, the pointer over the chart's third record.
  w.detail_panel()->show_list_row(list(), 3);
  EXPECT_EQ(w.detail_panel()->text(2, 1), QStringLiteral("U (V):"));
  // Position 3.2 falls to the record at 3, whose index counted from 0 is 2.
  EXPECT_EQ(w.record_chart()->readout_at(3.2), 2);
  EXPECT_EQ(list().workbook().sheet_name(1), QStringLiteral("Records"));
  // Gathered after the panel and the readout have been filled, so their texts are searched as
  // well.
  const QStringList chinese = cjk_texts(&w);
  EXPECT_TRUE(chinese.isEmpty()) << pq::test::joined(chinese);

  // Unticking the only curve says a curve must stay.
  w.record_chart()->curve_box(0)->click();
  const QStringList told = wait_for_messages();
  EXPECT_EQ(told, QStringList{QStringLiteral("Choose at least one curve!")});
  // Answered here so that the box does not stay open into the export.
  open_messages(QMessageBox::Ok);

  export_log_->path = dir_.filePath(QStringLiteral("records.XLS"));
  button("Command1(2)")->click();
  // This export goes on after the click returns, so the messages and the file may be read only
  // once exporting() is false.
  ASSERT_TRUE(wait_for([&] { return !w.exporting(); }));
  EXPECT_EQ(export_log_->messages, QStringList{QStringLiteral("Records exported!")});
  ASSERT_EQ(export_log_->proposed.size(), 1);
  EXPECT_TRUE(export_log_->proposed[0].startsWith(QStringLiteral("Records(")))
      << export_log_->proposed[0].toStdString();
  const QJsonArray book = pq::test::read_back_with_xlrd(export_log_->path);
  ASSERT_EQ(book.size(), 1);
  EXPECT_EQ(book[0].toObject()[QStringLiteral("name")].toString(), QStringLiteral("Records"));
  // 45 records were downloaded, so a lost record or an extra row would show in the count.
  EXPECT_EQ(book[0].toObject()[QStringLiteral("rows")].toArray().size(), 45);
}

// The messages of a failing instrument, a long serial transfer, a resumed
// download and a changed log: English, with their numbers in place.
TEST(RecordsMessagesInEnglish, EveryMessageIsEnglish) {
  // This test has no fixture to install the language. It must happen before the table below,
  // because the texts are made when the table is filled.
  pq::test::install_english();
  struct Case {
    QString text;
    const char* holds;
  };
  const Case cases[] = {
      {harmonics::acquisition_text(harmonics::kStartLabel), "harmonics"},
      {harmonics::acquisition_text(harmonics::kWaveformLabel), "waveform"},
      {harmonics::acquisition_text(harmonics::kLockFailed), "page 0"},
      {harmonics::acquisition_text(harmonics::kHarmonicsFailed), "harmonic"},
      {harmonics::acquisition_text(harmonics::kCoefficientFailed), "coefficients"},
      {harmonics::acquisition_text(harmonics::kZeroPointFailed), "zero points"},
      {harmonics::acquisition_text(harmonics::kBlockFailed), "waveform"},
      {download_text(kLockFirstPageFailed), "page 1"},
      {download_text(kLockPageFailed), "try again"},
      {download_text(kBlockReadFailed), "records"},
      {download_text(kLogChanged), "record 1"},
      {estimate_question(5430), "1 h 30.5 min"},
      {estimate_question(90), "1.5 min"},
      {summary_message(1171, QStringLiteral("12.375")), "1171 records in 12.375 s"},
      {frm_data::resume_question(30, 200), "30 of 200 records kept"},
      {frm_data::resume_question(30, 200), "from record 31"},
  };
  for (const Case& c : cases) {
    // Both checks are needed: an empty text has no Chinese in it, and the fragment alone could
    // stand in a text that is half translated. EXPECT lets the remaining cases run after a
    // failure.
    EXPECT_FALSE(has_cjk(c.text)) << c.text.toStdString();
    EXPECT_TRUE(c.text.contains(QString::fromUtf8(c.holds))) << c.text.toStdString();
  }
}

}  // namespace
}  // namespace pq::records::test
