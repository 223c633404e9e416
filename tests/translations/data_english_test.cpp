// Under English: the parameter window's captions fit their fixed places and a
// read through it shows English while the journal keeps the table's Chinese;
// that read exported reads back in English with Python's readers; the
// export's dialogs and the messages of the parameter sequences, the exports
// and the workbook files are English; and a parameter file pqlink writes
// under English is the file it writes under Chinese, which reads back there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "params/editor_conversion.h"
#include "params/frm_qt.h"
#include "params/params_capture.h"
#include "params/read_sequence.h"
#include "params/write_sequence.h"
#include "platform/dialogs/export_dialogs.h"
#include "platform/table_stream.h"
#include "platform/vts_file.h"
#include "platform/workbook_io.h"
#include "platform/write_stop.h"
#include "run_export/run_export.h"
#include "session/run.h"
#include "session/session.h"
#include "sim/sim_peer.h"
#include "sim/sim_process.h"
#include "support/message_boxes.h"
#include "support/program_run.h"
#include "support/xls_read_back.h"
#include "translations/language.h"
#include "translations/visible_texts.h"

namespace pq::test {
namespace {

// One text per line, as a std::string that gtest can print in a failure message.
std::string joined(const QStringList& texts) { return texts.join(QLatin1Char('\n')).toStdString(); }

// The window fixture below inherits this set-up, and both share the one static local, so whichever
// suite runs second finds English already installed and just asserts the result again.
class DataEnglish : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const bool installed = i18n::install_language(i18n::Language::English);
    ASSERT_TRUE(installed);
  }
};

// The parameter window on a session with the virtual instrument in this
// process, its reads kept in a journal of its own.
class ParameterWindowEnglish : public DataEnglish {
 protected:
  // Builds the session before the window, because the window is constructed on a reference to it.
  // The settings file and the journal lie in the temporary folder, so each test starts with an
  // empty journal, and the port list holds one made-up entry.
  void SetUp() override {
    app::SessionOptions o;
    o.settings_path = dir_.filePath(QStringLiteral("para.vts"));
    o.list_ports = [] { return std::vector<SerialPortEntry>{{1, QStringLiteral("/dev/pq-test")}}; };
    o.peer = std::make_shared<sim::SimPeer>();
    o.journal_path = dir_.filePath(QStringLiteral("journal.sqlite"));
    session_ = std::make_unique<app::Session>(std::move(o));
    window_ = new params::frm_qt(*session_);
    window_->show();
  }
  // The order is the reverse of SetUp: open message boxes first, then the window, then the session
  // the window refers to. The QPointer turns null if the window has already been deleted, and
  // deleting null does nothing.
  void TearDown() override {
    close_open_boxes();
    delete window_.data();
    session_.reset();
  }

  // Reads the window's selection, answering the closing message.
  QString read_all() {
    window_->findChild<QRadioButton*>(QStringLiteral("Option1(2)"))->setChecked(true);
    window_->findChild<QPushButton*>(QStringLiteral("CurtButton1(0)"))->click();
    // Holding the shared pointer keeps the run alive for the signal spy, even if the window lets
    // go of it when the read ends.
    const std::shared_ptr<app::Run> started = window_->run();
    EXPECT_TRUE(started);
    if (!started) return {};
    QSignalSpy finished(started.get(), &app::Run::finished);
    QStringList texts;
    // The condition closes whatever boxes are open and keeps their texts, so it is tried again
    // until some box has appeared, for up to a minute.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !(texts = close_open_boxes()).isEmpty(); }, 60000));
    // The run may have finished while the box was awaited. The spy has then counted it already,
    // and wait() alone would sit waiting for a further signal.
    EXPECT_TRUE(finished.count() > 0 || finished.wait(60000));
    return texts.join(QLatin1Char('\n'));
  }

  // Declared first and so destroyed last: the folder outlives the session that keeps its files
  // there.
  QTemporaryDir dir_;
  std::unique_ptr<app::Session> session_;
  QPointer<params::frm_qt> window_;
};

// Every caption of the window is as wide as its text, and the header's
// options and buttons do not cover each other.
TEST_F(ParameterWindowEnglish, CaptionsFitTheirPlaces) {
  int checked = 0;
  for (QWidget* w : window_->findChildren<QWidget*>()) {
    // Hidden widgets are passed over, so the test covers the captions the window shows as it first
    // opens.
    if (!w->isVisible()) continue;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w))
      text = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
      text = button->text();
    if (text.isEmpty()) continue;
    ++checked;
    EXPECT_TRUE(!has_cjk(text)) << text.toStdString();
    // sizeHint() includes what the style adds around the text, such as the mark of an option
    // button, so this is stricter than measuring the text alone.
    EXPECT_LE(w->sizeHint().width(), w->width())
        << w->objectName().toStdString() << ": " << text.toStdString();
  }
  // Guards the loop itself: if the window showed few or no captions, the checks above would pass
  // without having looked at much.
  EXPECT_GT(checked, 40);

  // A name that is not found fails here and yields an empty rectangle instead of a null
  // dereference. geometry() is relative to the parent widget, so comparing two results makes sense
  // between widgets of the same parent.
  auto geometry = [this](const char* name) {
    QWidget* w = window_->findChild<QWidget*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w ? w->geometry() : QRect();
  };
  // Left to right without overlap: read, the three presets, write, exit.
  const char* const header[] = {"CurtButton1(0)", "Option1(0)",     "Option1(1)",
                                "Option1(2)",     "CurtButton1(1)", "CurtButton2"};
  // QRect::right() is left + width - 1, so neighbours may touch but not overlap. A button at 10
  // with width 20 has right() 29: the next one may start at 30, but not at 29. The six names give
  // five pairs.
  for (std::size_t k = 0; k + 1 < std::size(header); ++k)
    EXPECT_LT(geometry(header[k]).right(), geometry(header[k + 1]).left())
        << header[k] << " reaches " << header[k + 1];
  // The title ends before the progress text's place.
  EXPECT_LT(geometry("Label1(0)").right(), geometry("Label2(1)").left());
}

// A read shows English in the controls; the journal keeps what the table
// holds in Chinese (the captions and entries a parameter file and the kept
// read hold whatever the language); the read exported is English, as read
// back by Python's csv module and xlrd.
TEST_F(ParameterWindowEnglish, ReadShowsEnglishKeepsChineseExportsEnglish) {
  const QString closing = read_all();
  EXPECT_EQ(closing, QStringLiteral("Done!"));
  auto* scaling = window_->findChild<QComboBox*>(QStringLiteral("Combo2(1)"));  // row 12
  ASSERT_NE(scaling, nullptr);
  // Which of the two it is depends on the simulated instrument's value, so either English entry is
  // accepted.
  EXPECT_TRUE(scaling->currentText() == QLatin1String("Off") ||
              scaling->currentText() == QLatin1String("On"))
      << scaling->currentText().toStdString();
  const auto* identity = window_->findChild<QLabel*>(QStringLiteral("Label4"));
  ASSERT_NE(identity, nullptr);
  EXPECT_TRUE(identity->text().startsWith(QLatin1String("Meter model:")))
      << identity->text().toStdString();
  EXPECT_TRUE(cjk_texts(window_).isEmpty()) << joined(cjk_texts(window_));

  journal::Journal* j = session_->journal().journal();
  ASSERT_TRUE(j);
  const std::vector<journal::RunSummary> runs = j->runs();
  // The journal was new in SetUp, so the one read must have left exactly one run, holding one
  // capture.
  ASSERT_EQ(runs.size(), 1u);
  const std::vector<journal::Capture> captures = j->captures(runs[0].id);
  ASSERT_EQ(captures.size(), 1u);
  const auto doc = params::parse_params_capture(captures[0].payload);
  ASSERT_TRUE(doc);
  EXPECT_TRUE(doc->identity.startsWith(QString::fromUtf8("仪表型号:")));
  ASSERT_FALSE(doc->values.empty());
  for (const params::ParamsCaptureValue& v : doc->values) {
    // The register leads back to the table's row, whose caption is the text that must have been
    // kept unchanged.
    const params::ValueSlot* slot = params::slot_for_register(v.reg);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(v.caption, slot->caption);
    EXPECT_TRUE(has_cjk(v.caption)) << v.caption.toStdString();
    // Entries are looked up just for editors that choose from a list, and when both a value and
    // its shown text were kept. For those the kept text must be one of the table's own entries,
    // not the English one in the control.
    if (slot->field == params::Field::Editor && v.shown && v.value &&
        params::setting_row(slot->row).kind == params::EditorKind::ListPosition) {
      EXPECT_TRUE(params::setting_row(slot->row).entries.contains(*v.shown))
          << v.shown->toStdString();
    }
  }
  const QString voltage_row = QString::fromUtf8("电压报警 使能");
  // Pins down which value comes first, because the export is checked below for the English caption
  // of this same row in its first data row.
  ASSERT_EQ(doc->values.front().caption, voltage_row);

  const QStringList headings = {"Parameters", "Register", "Raw data", "Value", "Shown"};
  const struct {
    const char* file;
    FileType type;
    const char* reader;  // prints the rows, one JSON list of texts
  } cases[] = {
      {"read.csv", FileType::Csv,
       "import csv, json, sys\n"
       "print(json.dumps(list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))))"},
      {"read.XLS", FileType::Excel97,
       "import json, sys, xlrd\n"
       "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
       "print(json.dumps([[str(v) for v in s.row_values(r)] for r in range(s.nrows)]))"},
  };
  // Both readers print the rows as one JSON list, so a single set of checks serves both file
  // types. The XLS reader turns each cell into text with str(), since QJsonValue::toString() gives
  // an empty string for a number.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const QString path = dir_.filePath(QString::fromLatin1(c.file));
    QString error;
    ASSERT_TRUE(run_export::export_run(*j, runs[0], path, c.type, &error)) << error.toStdString();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), c.reader, path});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // One row for each kept value, plus the headings. Output that is not valid JSON gives an empty
    // array and fails here, before any row is indexed.
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(doc->values.size()) + 1);
    QStringList first;
    for (const QJsonValue& cell : rows[0].toArray()) first << cell.toString();
    EXPECT_EQ(first, headings);
    EXPECT_EQ(rows[1].toArray()[0].toString(), QStringLiteral("Voltage alarm on"));
    for (const QJsonValue& row : rows)
      for (const QJsonValue& cell : row.toArray())
        EXPECT_FALSE(has_cjk(cell.toString())) << cell.toString().toStdString();
  }
}

// An entry shown in English carries the number its Chinese carries, and only
// that: a text editor's typed text is its value, a coded entry's number its
// code.
TEST_F(DataEnglish, ParameterEntriesKeepTheirNumbers) {
  int entries = 0;
  for (const params::SettingRow& row : params::setting_rows()) {
    const QStringList shown = params::shown_entries(row);
    // The loop below uses one index for both lists, so entry e in English must stand at the same
    // place as entry e in Chinese. A length mismatch ends the test before it could index past the
    // end.
    ASSERT_EQ(shown.size(), row.entries.size());
    for (qsizetype e = 0; e < shown.size(); ++e, ++entries) {
      EXPECT_FALSE(has_cjk(shown[e])) << shown[e].toStdString();
      // If a translation changed or dropped the number, choosing the English entry could give
      // another value than choosing the Chinese one.
      EXPECT_EQ(params::leading_number(shown[e]), params::leading_number(row.entries[e]))
          << shown[e].toStdString();
    }
  }
  // Shows that the table really was walked; with no rows or entries the loop would pass unnoticed.
  EXPECT_GT(entries, 50);
}

// The messages of the parameter sequences, the exports and the workbook
// files, each made by the code that tells it.
TEST_F(DataEnglish, MessagesAreEnglish) {
  QTemporaryDir dir;
  const QString not_a_workbook = dir.filePath(QStringLiteral("notes.vts"));
  QFile file(not_a_workbook);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("plain text, not a workbook");
  file.close();
  // Despite its name this is a folder, standing where the export would have to create its file.
  const QString folder = dir.filePath(QStringLiteral("taken.csv"));
  ASSERT_TRUE(QDir().mkpath(folder));

  // This helper and the two after it each expect the call to fail and return the message it left,
  // so a call that succeeds is reported as well.
  auto load_error = [](const QString& path) {
    Workbook book;
    QString error;
    EXPECT_FALSE(load_workbook(path, &book, &error));
    return error;
  };
  auto table_error = [](const QString& path, FileType type) {
    QString error;
    EXPECT_EQ(TableStream::create(path, type, QStringLiteral("Data"), &error), nullptr);
    return error;
  };
  // One cell is filled so that the book is not empty; the path or the type is then what the
  // refusal has to be about.
  auto workbook_error = [](const QString& path, FileType type) {
    Workbook book;
    book.set_text(1, 1, 1, QStringLiteral("x"));
    QString error;
    EXPECT_FALSE(write_workbook(book, path, type, &error));
    return error;
  };
  // The messages are compared whole, numbers and paths included. A count of 0 gives "Done!" where
  // 2 gives "Writing parameters: 2 failed!", and 70000 rows is over the 65536 that the XLS message
  // names as the limit.
  const struct {
    const char* what;
    std::function<QString()> make;
    QString expected;
  } cases[] = {
      {"read closing", [] { return params::read_closing_message(3); },
       QStringLiteral("Reading parameters: 3 failed!")},
      {"write closing", [] { return params::write_closing_message(0); }, QStringLiteral("Done!")},
      {"write failures", [] { return params::write_closing_message(2); },
       QStringLiteral("Writing parameters: 2 failed!")},
      {"page select", [] { return params::page_select_failed_message(); },
       QStringLiteral("Could not select page 0!")},
      {"damaged journal", [] { return run_export::damaged_journal_message("j.sqlite", 5); },
       QStringLiteral("Measurement journal j.sqlite is damaged: it cannot be read past 5 polls; "
                      "nothing exported.")},
      {"too many rows", [] { return too_many_rows_for_xls_message(70000); },
       QStringLiteral("70000 rows: more than the 65536 rows an Excel 97-2003 (*.XLS) file holds. "
                      "Please save as Excel 2007+ (*.xlsx).")},
      {"stopped", [] { return write_stopped_message(QStringLiteral("a.XLS")); },
       QStringLiteral("Cannot write file a.XLS: export stopped")},
      {"no such file", [&] { return load_error(dir.filePath(QStringLiteral("none.vts"))); },
       QStringLiteral("File not found: ") + dir.filePath(QStringLiteral("none.vts"))},
      {"not a workbook", [&] { return load_error(not_a_workbook); },
       not_a_workbook + QStringLiteral(" is not a workbook file of this program")},
      {"folder in the way", [&] { return table_error(folder, FileType::Csv); },
       QStringLiteral("Cannot write file %1: a folder of that name exists").arg(folder)},
      {"no such type", [&] { return table_error(dir.filePath("a.vts"), FileType::Vts); },
       QStringLiteral("Cannot write file %1: file type not supported").arg(dir.filePath("a.vts"))},
      {"csv into a folder", [&] { return workbook_error(folder, FileType::Csv); },
       QStringLiteral("Cannot write file %1: a folder of that name exists").arg(folder)},
      {"unknown type", [&] { return workbook_error(dir.filePath("a.txt"), FileType::Unknown); },
       QStringLiteral("Unknown file type: ") + dir.filePath("a.txt")},
  };
  for (const auto& c : cases) {
    const QString text = c.make();
    EXPECT_EQ(text, c.expected) << c.what;
    // Checked besides the exact text so that a failure tells a missing translation from a changed
    // wording.
    EXPECT_FALSE(has_cjk(text)) << c.what << ": " << text.toStdString();
  }
}

// The export's overwrite question, its save dialog and its messages.
TEST_F(DataEnglish, ExportDialogsAreEnglish) {
  QWidget parent;
  parent.show();
  QtExportUi ui(&parent);

  // Looks at the dialog open next, then closes it.
  QStringList seen;
  QString title;
  // Must be called before the dialog is opened, because the call that opens it blocks until it is
  // closed. The zero timer fires once events are processed, waits up to ten seconds for a visible
  // modal widget, notes its texts and title, and then closes it. The close function is captured by
  // copy because the timer fires after answer_next() has returned.
  auto answer_next = [&](const std::function<void(QWidget*)>& close) {
    QTimer::singleShot(0, [&, close] {
      QWidget* open = nullptr;
      const bool opened = QTest::qWaitFor(
          [&] {
            open = QApplication::activeModalWidget();
            return open && open->isVisible();
          },
          10000);
      EXPECT_TRUE(opened);
      if (!opened || !open) return;
      // Texts and title are taken before close() runs, as the dialog may be gone afterwards.
      seen = visible_texts(open);
      title = open->windowTitle();
      EXPECT_TRUE(cjk_texts(open).isEmpty()) << joined(cjk_texts(open));
      close(open);
    });
  };

  answer_next([](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    box->button(QMessageBox::No)->click();
  });
  // Answering No must come back as false, so that the existing file is not replaced.
  EXPECT_FALSE(ui.confirm_overwrite(QStringLiteral("/tmp/readings.XLS")));
  EXPECT_EQ(title, QStringLiteral("Save As"));
  EXPECT_TRUE(seen.join('\n').contains(
      QStringLiteral("readings.XLS already exists.\nDo you want to replace it?")))
      << joined(seen);

  answer_next([](QWidget* w) { qobject_cast<QMessageBox*>(w)->accept(); });
  ui.show_message(too_many_rows_for_xls_message(70000));
  EXPECT_TRUE(seen.join('\n').contains(QStringLiteral("70000 rows"))) << joined(seen);

  QTemporaryDir dir;
  answer_next([](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters().front(), QStringLiteral("*.XLS"));
    // Cancelling the dialog makes choose_file() return false, which is expected below.
    dialog->reject();
  });
  EXPECT_FALSE(ui.choose_file(dir.path(), QStringLiteral("Data(260506100000)")));
  EXPECT_FALSE(seen.isEmpty());
}

// A parameter file is the same file under either language, and one written
// under English reads back under Chinese: pqlink against pqsim.
TEST(ParameterFileContract, WrittenUnderEnglishReadsBackUnderChinese) {
  // A plain TEST without the English fixture: each pqlink process gets its language from its own
  // --lang option, so what is installed in this process does not matter.
  QTemporaryDir dir;
  sim::test::SimProcess sim;
  // Port 0 lets the system pick a free port; sim.port() then tells pqlink where to connect.
  ASSERT_TRUE(sim.start({"--tcp", "0"}));
  auto pqlink = [&](const QStringList& language, const QStringList& verb) {
    return run_program(
        QStringLiteral("pqlink"),
        language + QStringList{"--tcp", QStringLiteral("127.0.0.1:%1").arg(sim.port())} + verb,
        120000);
  };
  // Gives the instrument a known value first; it must turn up in the file below as "66 float32
  // 1.5".
  ASSERT_EQ(pqlink({}, {"write", "66", "2", "1.5"}).code, 0);
  const QString english = dir.filePath(QStringLiteral("english.cfg"));
  const QString chinese = dir.filePath(QStringLiteral("chinese.cfg"));
  const ProgramRun read_en = pqlink({"--lang", "en"}, {"params", "read", english});
  ASSERT_EQ(read_en.code, 0) << read_en.err.toStdString();
  EXPECT_TRUE(read_en.err.contains(QStringLiteral("Done!"))) << read_en.err.toStdString();
  const ProgramRun read_zh = pqlink({"--lang", "zh"}, {"params", "read", chinese});
  ASSERT_EQ(read_zh.code, 0) << read_zh.err.toStdString();

  // A file that cannot be opened gives empty bytes, so two missing files would compare equal. The
  // two content checks after the comparison rule that out.
  auto bytes = [](const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  const QByteArray written = bytes(english);
  // Compared byte for byte: the language may change what pqlink says, as in "Done!" above, but
  // nothing in the file, whose captions and identity stay Chinese.
  EXPECT_EQ(written, bytes(chinese));
  EXPECT_TRUE(
      QString::fromUtf8(written).contains(QString::fromUtf8("66 float32 1.5  # 电压倍率：")));
  EXPECT_TRUE(QString::fromUtf8(written).contains(QString::fromUtf8("# identity: 仪表型号:")));

  // The instrument still holds the values it was read with, so a file understood correctly shows
  // no difference: exit code 0 and nothing on stdout.
  const ProgramRun diff = pqlink({"--lang", "zh"}, {"params", "diff", english});
  EXPECT_EQ(diff.code, 0) << diff.err.toStdString();
  EXPECT_TRUE(diff.out.isEmpty()) << diff.out.toStdString();
}

}  // namespace
}  // namespace pq::test
