// The harmonics window offscreen on the application session, against the
// virtual instrument in this process: the acquisition fills the table and the
// charts with the same rounding, the chart modes and zoom reset, the table's
// position check, "退出", and the export, read back by xlrd and compared cell
// for cell with what `pqlink harmonics --export` writes; the standard's
// choice: marked cells, the limit line, the verdict line and the export's
// second sheet.
#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <map>

#include "harmonics/frm_xb.h"
#include "harmonics/harmonic_registers.h"
#include "harmonics/harmonic_table.h"
#include "harmonics/override_peer.h"
#include "link/request_cycle.h"
#include "platform/chart/chart_view.h"
#include "platform/export/export_flow.h"
#include "platform/grid/spreadsheet_grid.h"
#include "platform/grid/workbook_table_model.h"
#include "pqlink/harmonics_verb.h"
#include "session/run.h"
#include "session/session.h"
#include "support/message_boxes.h"
#include "support/sequence_harness.h"
#include "support/xls_read_back.h"

namespace pq::test {
namespace {

// The fixture waits for exactly this text to know that an acquisition has succeeded, so a changed
// wording shows up as a timeout.
const QString kSuccess = QStringLiteral("召测波形曲线:成功!");

// The same instrument for every run: a seed and a stepped clock give the
// same snapshot for the same requests.
sim::SimConfig instrument_config() {
  sim::SimConfig config;
  // The export test builds a second instrument from this configuration and expects equal data from
  // it, so everything that shapes the snapshot has to be fixed here.
  config.model.seed = 11;
  config.model.step_ms = 10;
  return config;
}

// Export dialogs standing in for the user: a fixed file, overwrite allowed.
class ChosenFileUi : public ExportUi {
 public:
  // The path is stored in the object, while the messages go through a pointer into the fixture's
  // list. That list must outlive the object, and it keeps the texts after the object is gone.
  ChosenFileUi(QString path, QStringList* messages) : path_(std::move(path)), messages_(messages) {}
  // Answers at once with the fixed path, so the export never waits for a real dialog. The file
  // type is the same for every path, whatever its extension.
  std::optional<SaveChoice> choose_file(const QString&, const QString& name) override {
    proposed = name;
    return SaveChoice{path_, FileType::Excel97};
  }
  bool confirm_overwrite(const QString&) override { return true; }
  void show_message(const QString& text) override { messages_->append(text); }
  QString proposed;

 private:
  QString path_;
  QStringList* messages_;
};

// Texts of the message boxes open now, closed with OK when asked.
QStringList message_texts(bool close) { return close ? close_open_boxes() : open_box_texts(); }

// A session and a window on a virtual instrument, with real message boxes. The tests press the
// window's controls and wait in Qt's event loop, since the acquisition runs beside the window and
// its results arrive as events.
class HarmonicsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app::SessionOptions o;
    o.settings_path = dir_.filePath(QStringLiteral("para.vts"));
    o.list_ports = [] { return std::vector<SerialPortEntry>{{3, QStringLiteral("/dev/pq-test")}}; };
    // The session talks to the override peer in place of a serial port. Tests can add overrides
    // after the window is open, up to the read concerned.
    o.peer = peer_;
    o.cycle.reply_timeout_ms = 200;
    // The path is read when the session asks for the dialogs, not here, so a test can set
    // export_path_ just before it presses the export button.
    o.export_ui = [this](QWidget*) {
      return std::make_unique<ChosenFileUi>(export_path_, &export_messages_);
    };
    session_ = std::make_unique<app::Session>(std::move(o));
    // The window has no parent and is owned by the fixture through a QPointer, which turns null if
    // the window deletes itself.
    window_ = new harmonics::frm_xb(*session_);
    window_->show();
  }
  void TearDown() override {
    // Open boxes are closed first, so none is left over for the next test, which looks at all open
    // boxes.
    message_texts(true);
    // The window refers to the session and has to go before it. If "退出" has already deleted the
    // window, the pointer is null and delete does nothing.
    delete window_.data();
    session_.reset();
  }

  // Finds a control by its object name and its type. A missing one is recorded as a failure and
  // returned as null, so a caller that uses the result directly would still crash.
  template <typename W>
  W* control(const char* name) {
    W* w = window_->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  SpreadsheetGrid* table() { return control<SpreadsheetGrid>("F1Book1"); }
  ChartView* waveform() { return control<ChartView>("VtChart1(0)"); }
  ChartView* bars() { return control<ChartView>("VtChart1(1)"); }

  // "召测数据" (`clicks` times), then OK on the success message once it is up.
  void acquire(int clicks = 1) {
    // Further clicks follow at once, without the event loop running in between, so they fall into
    // the acquisition started by the first. A failed ASSERT leaves only this helper; the calling
    // test goes on.
    for (int i = 0; i < clicks; ++i) control<QAbstractButton>("Command1")->click();
    ASSERT_TRUE(QTest::qWaitFor([] { return message_texts(false).contains(kSuccess); }, 60000));
    // The success message is up: the bar at 100, "退出" still disabled.
    EXPECT_EQ(control<QProgressBar>("PBar1")->value(), 100);
    EXPECT_FALSE(control<QAbstractButton>("Command2")->isEnabled());
    // The run does not end while its success message is open, so the box has to be closed before
    // the wait for the end.
    message_texts(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !session_->running_for(window_); }, 60000));
    // Lets the window handle what the end of the run has queued, so that the state of its buttons
    // and of the progress bar is settled when the caller looks.
    QCoreApplication::processEvents();
  }

  QTemporaryDir dir_;
  // The instrument itself, kept so that tests can read its lock, its write log and its request
  // count.
  std::shared_ptr<sim::SimPeer> instrument_ = std::make_shared<sim::SimPeer>(instrument_config());
  // Passes reads on to the instrument unless a test overrides or silences them. It is declared
  // after instrument_ because its initializer uses it.
  std::shared_ptr<OverridePeer> peer_ = std::make_shared<OverridePeer>(instrument_);
  std::unique_ptr<app::Session> session_;
  // A guarded pointer, so that a test can see that the window has deleted itself.
  QPointer<harmonics::frm_xb> window_;
  QString export_path_;
  QStringList export_messages_;
};

TEST_F(HarmonicsWindowTest, OpensWithTheDesignSheetAndZeroedCharts) {
  EXPECT_EQ(window_->windowTitle(), QStringLiteral("谐波数据"));
  // The title bar offers no close button; "退出" is the way out.
  EXPECT_FALSE(window_->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(window_->windowState() & Qt::WindowMaximized);
  for (const char* name : {"Command1", "Command3", "Command2"})
    EXPECT_EQ(control<QToolButton>(name)->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(control<QToolButton>("Command1")->text(), QStringLiteral("召测数据"));
  EXPECT_EQ(control<QToolButton>("Command3")->text(), QStringLiteral("保存为Excel"));
  EXPECT_EQ(control<QToolButton>("Command2")->text(), QStringLiteral("退出"));
  EXPECT_TRUE(control<QRadioButton>("Option1(0)")->isChecked());
  EXPECT_FALSE(control<QProgressBar>("PBar1")->isVisible());

  EXPECT_EQ(table()->text(1, 1), QStringLiteral("1~~50次谐波数据 %   "));
  EXPECT_EQ(table()->text(3, 2), QStringLiteral("01:   "));
  EXPECT_EQ(table()->text(356, 5), QStringLiteral("1000:   "));

  for (ChartView* chart : {waveform(), bars()}) {
    // Three series exist but only 0 and 1 are shown. A grouping of {1, 1} means two value axes
    // with one series each.
    EXPECT_EQ(chart->series_count(), 3);
    EXPECT_EQ(chart->series_label(0), QStringLiteral("电压"));
    EXPECT_EQ(chart->series_label(1), QStringLiteral("电流"));
    EXPECT_EQ(chart->series_color(0), QColor(255, 255, 0));
    EXPECT_EQ(chart->series_color(1), QColor(0, 255, 0));
    EXPECT_EQ(chart->axis_grouping(), (std::vector<int>{1, 1}));
    EXPECT_EQ(chart->shown_series(), (std::vector<int>{0, 1}));
    EXPECT_EQ(chart->point_value(0, 0), 0.0f);
  }
  EXPECT_EQ(waveform()->point_count(), 1000);
  EXPECT_EQ(bars()->point_count(), 50);
  EXPECT_EQ(waveform()->plot_method(0), PlotMethod::Line);
  EXPECT_EQ(bars()->plot_method(1), PlotMethod::Bar);
  EXPECT_EQ(bars()->axis_color(0), QColor(255, 255, 0));
  EXPECT_EQ(bars()->axis_color(1), QColor(0, 255, 0));
}

TEST_F(HarmonicsWindowTest, AcquisitionFillsTableAndChartsWithTheSameRounding) {
  // Known values in the first harmonic orders and the first sample block of
  // each channel; the rest comes from the instrument.
  const auto orders = [](std::initializer_list<float> first) {
    // The given values come first and 0.5 fills the rest, up to 4 bytes for each of the kOrders
    // orders, so the reply has the full length. The last cell therefore reads "50:0.50".
    QByteArray data = float_data(first);
    while (data.size() < 4 * harmonics::kOrders) data += float_data({0.5f});
    return data;
  };
  // The values cover rounding up (2.346), rounding to zero (0.004) and a number with seven digits
  // before the point, which a float still holds exactly and which must not turn into an exponent.
  peer_->answer(harmonics::kVoltageTableFirst, orders({100.0f, 2.346f, 0.004f, 1234567.5f}));
  peer_->answer(harmonics::kCurrentTableFirst, orders({7.5f, 0.126f}));
  peer_->answer(harmonics::kCoefficientFirst, float_data({0.5f, 0.25f}));
  peer_->answer(harmonics::kZeroPointFirst, int16_data({2048, 100}));
  QByteArray voltage_block, current_block;
  // Even and odd samples alternate. The voltage gives 0.5 x (2148 - 2048) = 50 and -50, the
  // current 0.25 x (104 - 100) = 1 and 0.25 x (95 - 100) = -1.25.
  for (int j = 0; j < harmonics::kBlockRegisters; ++j) {
    voltage_block += int16_data({j % 2 == 0 ? 2148 : 1948});
    current_block += int16_data({j % 2 == 0 ? 104 : 95});
  }
  peer_->answer(harmonics::kSamplesFirst, voltage_block);
  peer_->answer(harmonics::kSamplesFirst + harmonics::kSamplesPerChannel, current_block);
  acquire();
  EXPECT_FALSE(control<QProgressBar>("PBar1")->isVisible());
  EXPECT_TRUE(control<QAbstractButton>("Command2")->isEnabled());

  // The last entry is sample 100, the end of the overridden block: n = 99 gives row 99 / 3 + 23 =
  // 56 and column 2, and its odd index gives -50.
  const struct {
    int row, column;
    const char* text;
  } cells[] = {
      {3, 2, "01:100.00"},   {3, 3, "02:2.35"},   {3, 4, "03:0.00"},    {3, 5, "04:1234567.50"},
      {11, 3, "50:0.50"},    {13, 2, "01:7.50"},  {13, 3, "02:0.13"},   {23, 2, "001:50.00"},
      {23, 3, "002:-50.00"}, {23, 5, "001:1.00"}, {23, 6, "002:-1.25"}, {56, 2, "100:-50.00"},
  };
  for (const auto& c : cells)
    EXPECT_EQ(table()->text(c.row, c.column), QString::fromUtf8(c.text))
        << c.row << "," << c.column;

  // The plotted value is the number the cell shows.
  for (int k = 0; k < 50; ++k) {
    const QString voltage = table()->text(k / 6 + 3, k % 6 + 2);
    const QString current = table()->text(k / 6 + 13, k % 6 + 2);
    ASSERT_TRUE(voltage.startsWith(QStringLiteral("%1:").arg(k + 1, 2, 10, QChar('0'))))
        << voltage.toStdString();
    // section() takes the text after the colon. The floats are compared exactly, on purpose: the
    // chart has to hold the number that is shown, not the unrounded value it came from.
    EXPECT_EQ(bars()->point_value(0, k), voltage.section(':', 1).toFloat()) << k;
    EXPECT_EQ(bars()->point_value(1, k), current.section(':', 1).toFloat()) << k;
  }
  for (int n = 0; n < 1000; ++n) {
    const QString voltage = table()->text(n / 3 + 23, n % 3 + 2);
    const QString current = table()->text(n / 3 + 23, n % 3 + 5);
    ASSERT_TRUE(voltage.startsWith(QStringLiteral("%1:").arg(n + 1, 3, 10, QChar('0'))))
        << voltage.toStdString();
    // ASSERT stops at the first wrong sample, so one shift does not report a thousand failures.
    ASSERT_EQ(waveform()->point_value(0, n), voltage.section(':', 1).toFloat()) << n;
    ASSERT_EQ(waveform()->point_value(1, n), current.section(':', 1).toFloat()) << n;
  }
  EXPECT_EQ(waveform()->point_value(2, 500), 0.0f);  // series 2 stays at zero
  EXPECT_FALSE(instrument_->with_model([](sim::RegisterModel& m) { return m.locked(); }));
}

TEST_F(HarmonicsWindowTest, ASecondClickWhileAcquiringStartsNothing) {
  // Three clicks, of which only the first may start a run. A second acquisition would send
  // requests of its own and raise the count above 28.
  acquire(3);
  // One acquisition: lock, page, summary, 2 tables, 2 constants, 20 blocks, release.
  EXPECT_EQ(instrument_->request_count(), 28);
  EXPECT_TRUE(message_texts(false).isEmpty());
}

TEST_F(HarmonicsWindowTest, AcquireStaysLiveThroughItsOwnAcquisitionOnly) {
  auto* acquire_button = control<QAbstractButton>("Command1");
  // Its own acquisition: live from the click on, and a second click starts nothing.
  acquire_button->click();
  EXPECT_TRUE(acquire_button->isEnabled());
  acquire_button->click();
  ASSERT_TRUE(QTest::qWaitFor([] { return message_texts(false).contains(kSuccess); }, 60000));
  // The success message is still open here, so the run has not ended, and the button is live all
  // the same.
  EXPECT_TRUE(acquire_button->isEnabled());
  message_texts(true);
  ASSERT_TRUE(QTest::qWaitFor([this] { return !session_->running_for(window_); }, 60000));
  EXPECT_TRUE(acquire_button->isEnabled());
  EXPECT_EQ(instrument_->request_count(), 28);

  // Another window's run disables it until that run has returned.
  struct Reading : Sequence {
    // Reads again and again until it is asked to stop, so the session stays busy for as long as
    // the test needs.
    void run(SequenceContext& context) override {
      RequestCycle link(context.link());
      while (!context.stop_requested()) link.TX(256, ValueKind::Float32, 2);
    }
  };
  QWidget other;
  // Posted in the name of another widget, so for the harmonics window this is a run that is not
  // its own.
  const std::shared_ptr<app::Run> run = session_->post(&other, std::make_shared<Reading>());
  ASSERT_TRUE(run);
  EXPECT_FALSE(acquire_button->isEnabled());
  run->stop();
  // The button comes back through the event loop some time after stop(), so the test waits for it
  // and does not check at once.
  ASSERT_TRUE(QTest::qWaitFor([&] { return acquire_button->isEnabled(); }, 60000));
  EXPECT_FALSE(run->running());
}

TEST_F(HarmonicsWindowTest, CancelOnAFailedBlockLeavesTheWindowReady) {
  // Blocks are 100 samples long, so an offset of 200 registers hits the third. The override stays
  // in place, and the question can only be ended by Cancel.
  peer_->silence(harmonics::kSamplesFirst + 200);  // the third voltage block
  auto* exit = control<QAbstractButton>("Command2");
  control<QAbstractButton>("Command1")->click();
  const QString question = QStringLiteral("召测波形曲线，失败！");
  ASSERT_TRUE(QTest::qWaitFor([&] { return message_texts(false).contains(question); }, 60000));
  EXPECT_FALSE(exit->isEnabled());
  // The failed block's step is already shown: 35 + 3 x 3 = 44.
  EXPECT_EQ(control<QProgressBar>("PBar1")->value(), 44);
  // Cancel is pressed on the real box. close_open_boxes() would answer with OK, which is not the
  // answer wanted here.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
      box->button(QMessageBox::Cancel)->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !session_->running_for(window_); }, 60000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(exit->isEnabled());
  EXPECT_FALSE(control<QProgressBar>("PBar1")->isVisible());
  EXPECT_TRUE(message_texts(false).isEmpty());  // no success message
  EXPECT_FALSE(instrument_->with_model([](sim::RegisterModel& m) { return m.locked(); }));
  // Sample 200 closes the second block and stands in row 199 / 3 + 23 = 89, column 199 % 3 + 2 =
  // 3; the cell after it keeps its initial text.
  EXPECT_TRUE(table()->text(89, 3).startsWith(QStringLiteral("200:")));
  EXPECT_EQ(table()->text(89, 4), QStringLiteral("201:   "));
  EXPECT_EQ(table()->text(23, 5), QStringLiteral("001:   "));  // no current samples
}

TEST_F(HarmonicsWindowTest, ShutDownDuringTheAcquisitionStillReleasesThePage) {
  peer_->silence(harmonics::kSamplesFirst + 500);  // a voltage block goes unanswered
  control<QAbstractButton>("Command1")->click();
  const QString question = QStringLiteral("召测波形曲线，失败！");
  ASSERT_TRUE(QTest::qWaitFor([&] { return message_texts(false).contains(question); }, 60000));
  // The page must be locked at this point, or the check after the shutdown would prove nothing.
  ASSERT_TRUE(instrument_->with_model([](sim::RegisterModel& m) { return m.locked(); }));
  // The checks follow without a wait, so the release has to be written before shutdown() returns.
  session_->shutdown();  // the question is answered Cancel, the sequence stopped
  EXPECT_FALSE(instrument_->with_model([](sim::RegisterModel& m) { return m.locked(); }));
  const auto writes = instrument_->with_model([](sim::RegisterModel& m) { return m.write_log(); });
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().data, QByteArray("\x40\x00\x00\x00", 4));
}

TEST_F(HarmonicsWindowTest, DisplayModesGroupTheWaveformAxesOnly) {
  control<QRadioButton>("Option1(1)")->click();
  // A grouping of {2} puts both series on one common value axis, while {1, 1} gives each its own.
  // The bar chart must keep its two axes in both modes.
  EXPECT_EQ(waveform()->axis_grouping(), std::vector<int>{2});
  EXPECT_EQ(waveform()->value_axis_count(), 1);
  EXPECT_EQ(bars()->axis_grouping(), (std::vector<int>{1, 1}));
  control<QRadioButton>("Option1(0)")->click();
  EXPECT_EQ(waveform()->axis_grouping(), (std::vector<int>{1, 1}));
  EXPECT_EQ(waveform()->value_axis_count(), 2);
  EXPECT_EQ(bars()->axis_grouping(), (std::vector<int>{1, 1}));
}

TEST_F(HarmonicsWindowTest, UnzoomAndThePositionCheck) {
  acquire();
  const auto zoom_both = [this] {
    for (ChartView* chart : {waveform(), bars()}) {
      // Zooms to a small rectangle inside the plot. The assertion makes sure that the chart really
      // was zoomed, since otherwise the later checks for an unzoomed chart would pass by
      // themselves.
      chart->zoom_to(QRect(QPoint(60, 40), QSize(60, 40)));
      ASSERT_TRUE(chart->zoomed());
    }
  };
  zoom_both();
  control<QAbstractButton>("Command4")->click();
  EXPECT_FALSE(waveform()->zoomed());
  EXPECT_FALSE(bars()->zoomed());

  // A click that moves the table's position redraws both charts unzoomed; a
  // click on the same cell leaves the zoom.
  QTableView* view = table()->view();
  // The model's index counts from 0, so (4, 2) is the cell in row 5 and column 3 of the table.
  const QPoint cell = view->visualRect(view->model()->index(4, 2)).center();
  zoom_both();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_NE(table()->current_position(), 0);
  EXPECT_FALSE(waveform()->zoomed());
  EXPECT_FALSE(bars()->zoomed());
  zoom_both();
  // The position is the same as after the first click, so the window sees no move and must leave
  // the zoom alone.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell);
  EXPECT_TRUE(waveform()->zoomed());
  EXPECT_TRUE(bars()->zoomed());
}

TEST_F(HarmonicsWindowTest, ExitClosesTheWindowTheCloseBoxDoesNot) {
  // close() reports that the window refused, which stands for every close request that does not
  // come from "退出".
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  control<QAbstractButton>("Command2")->click();
  // The window deletes itself, which clears the guarded pointer. This takes the event loop, hence
  // the wait.
  EXPECT_TRUE(QTest::qWaitFor([this] { return window_.isNull(); }, 10000));
}

TEST_F(HarmonicsWindowTest, WindowExportAndPqlinkHarmonicsWriteTheSameWorkbook) {
  acquire();
  export_path_ = dir_.filePath(QStringLiteral("out/window.XLS"));
  // The export goes into a folder of its own, made beforehand, so that the check on the remembered
  // folder cannot be met by the temporary directory itself.
  QDir(dir_.path()).mkdir(QStringLiteral("out"));
  control<QAbstractButton>("Command3")->click();
  ASSERT_EQ(export_messages_, QStringList{QStringLiteral("导出谐波数据成功！")});
  EXPECT_EQ(session_->export_folder(), dir_.filePath(QStringLiteral("out")));

  // pqlink's verb on its own link to an identical instrument.
  SequenceHarness tool(instrument_config(), LinkSettings{1, 1, 9600});
  RequestCycle cycle(tool.link);
  const QString tool_path = dir_.filePath(QStringLiteral("tool.XLS"));
  QString out_text, err_text;
  QTextStream out(&out_text), err(&err_text);
  ASSERT_EQ(verb_harmonics(cycle, {"--export", tool_path}, out, err, false), 0)
      << err_text.toStdString();

  const QJsonArray window_book = read_back_with_xlrd(export_path_);
  const QJsonArray tool_book = read_back_with_xlrd(tool_path);
  ASSERT_EQ(window_book.size(), 1);
  // Compares the whole book, cell for cell; the checks after it make sure that the two are not
  // merely wrong in the same way.
  ASSERT_EQ(tool_book, window_book);
  // Spot checks of what xlrd reads: texts, the last row.
  const QJsonArray rows = window_book[0].toObject()["rows"].toArray();
  ASSERT_EQ(rows.size(), 356);
  // The arrays count from 0, so rows[0] and entry 0 are cell (1, 1), and rows[22] with entry 1 is
  // cell (23, 2). Element 1 of a cell holds its value.
  EXPECT_EQ(rows[0].toArray()[0].toArray()[1].toString(), QStringLiteral("1~~50次谐波数据 %   "));
  EXPECT_EQ(rows[22].toArray()[1].toArray()[1].toString(), table()->text(23, 2));
  EXPECT_TRUE(rows[355].toArray()[4].toArray()[1].toString().startsWith(QStringLiteral("1000:")));
}

}  // namespace
}  // namespace pq::test

namespace pq::test {
namespace {

// Orders 1..50 of the voltage table: 100 % for the fundamental, `rest` for
// every other order, then the given orders.
QByteArray voltage_table(float rest, std::initializer_list<std::pair<int, float>> orders) {
  // Fills the whole table first and then overwrites single orders, so later entries win. Orders
  // must lie within 1 to kOrders; order 7 goes to index 6.
  std::vector<float> v(harmonics::kOrders, rest);
  v[0] = 100.0f;
  for (const auto& [order, value] : orders) v[order - 1] = value;
  QByteArray data;
  for (float f : v) data += float_data({f});
  return data;
}

// The summary with this THDu (the rest as pqsim's).
QByteArray summary_with_thd(float thd) {
  // The first of the eight floats is the THDu that gets judged against the standard.
  return float_data({thd, 220.0f, 220.1f, 1.41f, 30.0f, 5.0f, 5.2f, 1.5f});
}

// Adds the choice of a standard to the window fixture. The tests follow one choice through the
// marked cells, the limit line, the verdict and the export, which all have to tell the same story.
class HarmonicLimitsWindowTest : public HarmonicsWindowTest {
 protected:
  QComboBox* limits() { return control<QComboBox>("cboLimits"); }
  QLabel* verdict() { return control<QLabel>("lblVerdict"); }
  void choose(const QString& caption) {
    // Looks the standard up by its caption, so the order of the list may change. findText() gives
    // -1 for an unknown caption, and setting that index would clear the choice.
    const int index = limits()->findText(caption);
    ASSERT_GE(index, 0) << caption.toStdString();
    limits()->setCurrentIndex(index);
  }
  // Takes row and column from 1, as the table does. An invalid colour means that the cell is not
  // marked.
  QColor background(int row, int column) { return table()->model()->cell_background(row, column); }
  // Where each designed control stands in the window.
  std::map<QString, QRect> designed_places() {
    std::map<QString, QRect> places;
    for (const char* name : {"Command1", "Command2", "Command3", "Command4", "F1Book1", "Picture1",
                             "Label1(0)", "Label1(1)", "Label2(0)", "Label2(1)", "Option1(0)",
                             "Option1(1)", "VtChart1(0)", "VtChart1(1)"}) {
      QWidget* w = control<QWidget>(name);
      // Places are taken relative to the window, not to the parent, so a move of an enclosing
      // frame is noticed too. A missing control is left out, and the count of 14 in the test then
      // fails.
      if (w) places[QString::fromLatin1(name)] = QRect(w->mapTo(window_, QPoint(0, 0)), w->size());
    }
    return places;
  }
  void expect_in_place(const std::map<QString, QRect>& before) {
    const auto now = designed_places();
    for (const auto& [name, place] : before) EXPECT_EQ(now.at(name), place) << name.toStdString();
  }
};

TEST_F(HarmonicLimitsWindowTest, NoStandardAtFirstAndChoosingOneMovesNoDesignedControl) {
  EXPECT_EQ(limits()->currentText(), QStringLiteral("不判定"));
  EXPECT_EQ(limits()->accessibleName(), QStringLiteral("限值标准"));
  EXPECT_FALSE(verdict()->isVisible());
  EXPECT_TRUE(bars()->limit_line().empty());
  acquire();
  EXPECT_EQ(bars()->drawn_limit_line(), nullptr) << "no limit line until a standard is chosen";
  const auto before = designed_places();
  ASSERT_EQ(before.size(), 14u);

  choose(QStringLiteral("GB/T 14549 110kV"));
  // Lets the layout settle before the places are compared; straight after the choice a pending
  // move would not show yet.
  QCoreApplication::processEvents();
  EXPECT_TRUE(verdict()->isVisible());
  expect_in_place(before);

  // Back to none: the window as designed again.
  choose(QStringLiteral("不判定"));
  QCoreApplication::processEvents();
  EXPECT_FALSE(verdict()->isVisible());
  EXPECT_TRUE(bars()->limit_line().empty());
  EXPECT_EQ(bars()->drawn_limit_line(), nullptr);
  EXPECT_FALSE(background(3, 4).isValid());
  expect_in_place(before);
}

TEST_F(HarmonicLimitsWindowTest, CellsOverTheirLimitAreMarkedAndTheVerdictNamesTheWorst) {
  // GB/T 14549 35 kV: odd 2.4 %, even 1.2 %, THDu 3 %. Order 3 exactly at its
  // limit, order 4 just over, order 7 well over; THDu within.
  peer_->answer(harmonics::kVoltageTableFirst,
                voltage_table(0.1f, {{3, 2.4f}, {4, 1.21f}, {7, 2.9f}}));
  peer_->answer(harmonics::kSummaryFirst, summary_with_thd(2.95f));
  // The standard is chosen before there is any data, so the verdict first has to say that nothing
  // was acquired, and the judgement must follow from the acquisition alone.
  choose(QStringLiteral("GB/T 14549 35kV"));
  EXPECT_EQ(verdict()->text(), QStringLiteral("GB/T 14549-1993 35 kV：尚未召测谐波数据"));
  acquire();

  // Two orders are over their limit: order 4 by 1.21 - 1.2 = 0.01 and order 7 by 2.9 - 2.4 = 0.50.
  // The verdict names the larger excess, not the first one found.
  EXPECT_EQ(verdict()->text(),
            QStringLiteral("GB/T 14549-1993 35 kV：不合格，超限最多的是 7次（超出 0.50%）"));
  const QColor over = harmonics::frm_xb::over_limit_color();
  EXPECT_EQ(background(3, 5), over);  // order 4
  EXPECT_EQ(background(4, 2), over);  // order 7
  // Read as a double, the float 2.4 is slightly above 2.4, so a plain comparison with a double
  // limit would mark this cell by mistake.
  EXPECT_FALSE(background(3, 4).isValid()) << "order 3 exactly at its limit";
  EXPECT_FALSE(background(3, 2).isValid()) << "the fundamental has no limit";
  EXPECT_FALSE(background(2, 3).isValid()) << "THDu within";
  EXPECT_FALSE(background(13, 5).isValid()) << "currents are not judged";
  // The same mark as Qt asks for it when painting. The index counts from 0, so (2, 4) is cell (3,
  // 5), order 4.
  EXPECT_EQ(
      table()->model()->data(table()->model()->index(2, 4), Qt::BackgroundRole).value<QColor>(),
      over);

  // The limit line: a level per order on the voltage axis, none at order 1.
  const std::vector<float>& line = bars()->limit_line();
  ASSERT_EQ(line.size(), 50u);
  // NaN stands for an order without a limit. The line is indexed from 0, so line[0] is the
  // fundamental and line[49] is order 50.
  EXPECT_TRUE(std::isnan(line[0]));
  EXPECT_FLOAT_EQ(line[2], 2.4f);   // order 3
  EXPECT_FLOAT_EQ(line[3], 1.2f);   // order 4
  EXPECT_FLOAT_EQ(line[49], 1.2f);  // order 50
  ASSERT_NE(bars()->drawn_limit_line(), nullptr);
  EXPECT_EQ(bars()->drawn_limit_line()->name(), QStringLiteral("限值"));
  EXPECT_FALSE(bars()->drawn_limit_line()->data()->isEmpty());

  // Another standard re-judges the same values: EN 50160 (order 7: 5 %, 4: 1 %).
  choose(QStringLiteral("EN 50160"));
  // No new acquisition takes place. Order 7 at 2.9 is now within its limit and loses its mark,
  // while order 4 is over by 1.21 - 1 = 0.21 and becomes the worst.
  EXPECT_TRUE(verdict()->text().startsWith(QStringLiteral("EN 50160：不合格，超限最多的是 4次")))
      << verdict()->text().toStdString();
  EXPECT_FALSE(background(4, 2).isValid());
  EXPECT_EQ(background(3, 5), over);
  // Index 30 is order 31.
  EXPECT_TRUE(std::isnan(bars()->limit_line()[30])) << "no limit above order 25";

  // With every value within its limit, the verdict names the order closest to it. The margin of
  // 0.79 for order 4 means a limit of 2.00, since 2.00 - 1.21 = 0.79.
  choose(QStringLiteral("GB/T 14549 0.38kV"));
  EXPECT_EQ(verdict()->text().toStdString(),
            "GB/T 14549-1993 0.38 kV：合格，最接近限值的是 4次（余量 0.79%）");
  EXPECT_FALSE(background(3, 5).isValid());
}

TEST_F(HarmonicLimitsWindowTest, ExportCarriesTheJudgementOnASecondSheet) {
  peer_->answer(harmonics::kVoltageTableFirst, voltage_table(0.1f, {{5, 3.5f}}));
  peer_->answer(harmonics::kSummaryFirst, summary_with_thd(3.6f));
  acquire();
  export_path_ = dir_.filePath(QStringLiteral("plain.XLS"));
  control<QAbstractButton>("Command3")->click();
  ASSERT_EQ(read_back_with_xlrd(export_path_).size(), 1) << "no standard: the table alone";

  choose(QStringLiteral("GB/T 14549 10kV"));
  // Both files are judged exports of the same acquisition and have to read back with the same
  // content, whichever extension they carry.
  for (const char* name : {"judged.XLS", "judged.xlsx"}) {
    SCOPED_TRACE(name);
    export_path_ = dir_.filePath(QString::fromLatin1(name));
    control<QAbstractButton>("Command3")->click();
    const QJsonArray book = read_back_with_xlrd(export_path_, XlrdValue::Json);
    ASSERT_EQ(book.size(), 2);
    EXPECT_EQ(book[0].toObject()["rows"].toArray().size(), 356);
    EXPECT_EQ(book[1].toObject()["name"].toString(), QStringLiteral("限值判定"));
    const QJsonArray rows = book[1].toObject()["rows"].toArray();
    // Takes row and column from 1 and returns the cell's value. It does not check the ranges,
    // hence the assertion on the row count right below.
    auto cell = [&](int row, int column) -> QJsonValue {
      return rows[row - 1].toArray()[column - 1].toArray()[1];
    };
    // Five rows of heading, one for THDu and one for each of the orders 2 to 50. The fundamental
    // has no limit and gets no row.
    ASSERT_EQ(rows.size(), 5 + 1 + 49);
    EXPECT_EQ(cell(1, 2).toString(), QStringLiteral("GB/T 14549-1993 10 kV"));
    EXPECT_EQ(cell(3, 2).toString(), verdict()->text());
    EXPECT_EQ(cell(5, 5).toString(), QStringLiteral("判定"));
    // THDu 3.6 within 4; order 5 at 3.5 over 3.2; order 2 at 0.1 within 1.6.
    EXPECT_EQ(cell(6, 1).toString(), QStringLiteral("THDu"));
    // The acquired values were floats, so they are compared with a tolerance, while the limits are
    // compared as exact doubles.
    EXPECT_NEAR(cell(6, 2).toDouble(), 3.6, 1e-6);
    EXPECT_DOUBLE_EQ(cell(6, 3).toDouble(), 4.0);
    EXPECT_EQ(cell(6, 5).toString(), QStringLiteral("合格"));
    EXPECT_DOUBLE_EQ(cell(7, 1).toDouble(), 2.0);
    EXPECT_EQ(cell(7, 5).toString(), QStringLiteral("合格"));
    // Order n stands in row n + 5: order 2 in row 7, order 5 in row 10 and order 50 in row 55, the
    // last one.
    EXPECT_DOUBLE_EQ(cell(10, 1).toDouble(), 5.0);
    EXPECT_NEAR(cell(10, 2).toDouble(), 3.5, 1e-6);
    EXPECT_DOUBLE_EQ(cell(10, 3).toDouble(), 3.2);
    // The margin is the limit minus the value, so it is negative when the order is over: 3.2 - 3.5
    // = -0.3.
    EXPECT_NEAR(cell(10, 4).toDouble(), -0.3, 1e-6);
    EXPECT_EQ(cell(10, 5).toString(), QStringLiteral("超限"));
    EXPECT_DOUBLE_EQ(cell(55, 1).toDouble(), 50.0);
  }
}

}  // namespace
}  // namespace pq::test
