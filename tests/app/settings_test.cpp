// The settings workbook "para.vts": what a start takes from it, the defaults
// without it, and what "退出" writes back. Files are read back independently
// of the window through the .vts reader.
#include <QDir>
#include <QFile>

#include "session/session_settings.h"
#include "main_window_fixture.h"
#include "platform/vts_file.h"
#include "session/port_box.h"

namespace pq::test {
namespace {

// Plants a settings workbook in the fixture's folder, opens the main window on it, and compares
// what the window holds with what the workbook contains after Command1(4) is clicked.
// settings_book() builds the cells, write_file() puts them on disk before open(), and saved()
// reads them back after the click, so the order plant, open, quit, read matters. Loops that open a
// window per case share one path and drop that window with window_.reset() before the next round.
// The last two tests need no window and call the load, save and port-name functions directly.
Workbook settings_book(std::initializer_list<std::pair<int, QString>> rows) {
  Workbook book;
  for (const auto& [row, text] : rows) book.set_text(1, row, 1, text);
  return book;
}

class SettingsTest : public MainWindowTest {
 protected:
  QString path() const { return dir_.filePath("para.vts"); }
  // ASSERT_TRUE returns only from this helper, so after a failed save the calling test still runs
  // on, already marked as failed.
  void write_file(const Workbook& book) {
    QString error;
    ASSERT_TRUE(save_vts(book, path(), &error)) << error.toStdString();
  }
  // EXPECT_TRUE rather than ASSERT_TRUE, because gtest's fatal checks need a function that returns
  // void. After a failed load the caller gets whatever the book holds.
  Workbook saved() {
    Workbook book;
    QString error;
    EXPECT_TRUE(load_vts(path(), &book, &error)) << error.toStdString();
    return book;
  }
  // Index 0 is the address box, 1 the port box and 2 the baud box.
  QComboBox* box(int i) { return control<QComboBox>(QStringLiteral("Combo1(%1)").arg(i).toUtf8()); }
};

TEST_F(SettingsTest, StartTakesTheFileAndQuitWritesItBack) {
  struct Case {
    const char* name;
    Workbook file;
    LinkSettings expected;
    int port_position;
    QString folder;
  };
  // Row 20 is the address, 21 a zero-based position in the port list (COM3, COM7, COM12), 22 the
  // baud and 30 the export folder. Position 1 thus gives port 7, and "2.4" becomes position 2,
  // port 12. Positions -1, "zz" and 9 fall back to 0, port 3. An address that is no number becomes
  // 0, not the default 1, while an empty or zero baud becomes 9600.
  const Case cases[] = {
      {"all set",
       settings_book({{20, "17"}, {21, "1"}, {22, "19200"}, {30, "/data/out"}}),
       {17, 7, 19200},
       1,
       "/data/out"},
      {"empty baud, position -1",
       settings_book({{20, "2"}, {21, "-1"}, {30, "x"}}),
       {2, 3, 9600},
       0,
       "x"},
      {"baud 0, texts that are no numbers",
       settings_book({{20, "abc"}, {21, "zz"}, {22, "0"}}),
       {0, 3, 9600},
       0,
       ""},
      {"position past the list",
       settings_book({{20, "1"}, {21, "9"}, {22, "9600"}}),
       {1, 3, 9600},
       0,
       ""},
      {"rounded numbers",
       settings_book({{20, "4.5"}, {21, "2.4"}, {22, "38400"}}),
       {4, 12, 38400},
       2,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Workbook file = c.file;
    // A cell the settings don't use: it must survive the save, so quitting has to update the
    // loaded workbook instead of writing a fresh one.
    file.set_text(1, 5, 2, "kept as loaded");
    file.set_text(1, 10, 1, "old title");
    write_file(file);
    app::frm_main& w = open(LiveInstrument().make());
    const LinkSettings s = w.link_settings();
    EXPECT_EQ(s.address, c.expected.address);
    EXPECT_EQ(s.port, c.expected.port);
    EXPECT_EQ(s.baud, c.expected.baud);
    EXPECT_EQ(box(1)->currentIndex(), c.port_position);
    EXPECT_EQ(box(2)->currentText(), QString::number(c.expected.baud));
    EXPECT_EQ(w.export_folder(), c.folder);
    EXPECT_TRUE(w.device_title().isEmpty());  // never read back

    button("Command1(4)")->click();
    const Workbook out = saved();
    EXPECT_EQ(out.text(1, 10, 1), "");
    EXPECT_EQ(out.text(1, 20, 1), QString::number(c.expected.address));
    // The position in use is written, not the one loaded: a file with 9 in row 21 comes back with
    // 0.
    EXPECT_EQ(out.text(1, 21, 1), QString::number(c.port_position));
    EXPECT_EQ(out.text(1, 22, 1), QString::number(c.expected.baud));
    EXPECT_EQ(out.text(1, 30, 1), c.folder);
    EXPECT_EQ(out.text(1, 5, 2), "kept as loaded");
    window_.reset();
  }
}

TEST_F(SettingsTest, MissingFileGivesTheDefaults) {
  app::frm_main& w = open(LiveInstrument().make());
  EXPECT_EQ(w.link_settings().address, 1);
  EXPECT_EQ(w.link_settings().port, 3);  // "COM3 (...)", the first entry
  EXPECT_EQ(w.link_settings().baud, 9600);
  EXPECT_EQ(box(1)->currentText(), "COM3 (/dev/pq-test-a)");
  // The default folder applies only when there is no file; a workbook that merely lacks row 30
  // gives an empty folder.
  EXPECT_EQ(w.export_folder(), app::default_export_folder());
  EXPECT_TRUE(message_texts(true).isEmpty());

  // Saving after choosing the third port stores its position, not its number.
  box(1)->setCurrentIndex(2);
  // setCurrentIndex() does not emit activated(), which Qt reserves for a user's choice, so the
  // test emits it by hand.
  emit box(1)->activated(2);
  EXPECT_EQ(w.link_settings().port, 12);
  button("Command1(4)")->click();
  const Workbook out = saved();
  EXPECT_EQ(out.text(1, 21, 1), "2");
  EXPECT_EQ(out.text(1, 20, 1), "1");
  EXPECT_EQ(out.text(1, 22, 1), "9600");
  EXPECT_EQ(out.text(1, 30, 1), app::default_export_folder());
}

TEST_F(SettingsTest, WithoutSerialPortsTheDesignTimeListActsAsPortNumbers) {
  app::MainOptions o = options(LiveInstrument().make());
  // With no ports listed the box keeps six entries starting at "1", so choosing index 3 gives port
  // 4.
  o.list_ports = [] { return std::vector<SerialPortEntry>{}; };
  app::frm_main& w = open_with(std::move(o));
  EXPECT_EQ(box(1)->count(), 6);
  EXPECT_EQ(box(1)->currentText(), "1");
  EXPECT_EQ(w.link_settings().port, 1);
  box(1)->setCurrentIndex(3);
  emit box(1)->activated(3);
  EXPECT_EQ(w.link_settings().port, 4);
}

TEST_F(SettingsTest, TypedBoxTextsTakeTheirNumericValue) {
  app::frm_main& w = open(LiveInstrument().make());
  // Leading spaces are skipped and reading stops at the first character that doesn't fit: "  5x"
  // gives 5, "2.5" gives 2, and "abc" gives 0.
  const std::pair<QString, int> typed[] = {{"17", 17}, {"abc", 0}, {"  5x", 5}, {"2.5", 2}};
  for (const auto& [text, address] : typed) {
    box(0)->lineEdit()->setText(text);
    // setText() alone doesn't emit editingFinished(), so the end of typing is signalled here.
    emit box(0)->lineEdit()->editingFinished();
    EXPECT_EQ(w.link_settings().address, address) << text.toStdString();
    // Any box change takes the port number from the port box again.
    EXPECT_EQ(w.link_settings().port, 3);
  }
  box(1)->lineEdit()->setText("COM10");
  emit box(1)->lineEdit()->editingFinished();
  EXPECT_EQ(w.link_settings().port, 10);
}

TEST_F(SettingsTest, TypedPortThatNamesNoEntryIsSavedAsNoPosition) {
  struct Case {
    const char* typed;
    const char* row21;
  };
  const Case cases[] = {
      {"COM7 (/dev/pq-test-b)", "1"},  // the text of the second entry
      {"COM12 (/dev/pq-test-c)", "2"},
      {"COM10", "-1"},  // no such entry
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Without this, the second case would start at position 1 saved by the first, and the check
    // for index 0 below would stop the test. The file of the last case stays for the start after
    // the loop.
    QFile::remove(path());
    open(LiveInstrument().make());
    ASSERT_EQ(box(1)->currentIndex(), 0);
    box(1)->lineEdit()->setText(c.typed);
    emit box(1)->lineEdit()->editingFinished();
    button("Command1(4)")->click();
    EXPECT_EQ(saved().text(1, 21, 1), c.row21);
    window_.reset();
  }
  // The next start reads the -1 left by the first case as the first port.
  open(LiveInstrument().make());
  EXPECT_EQ(box(1)->currentIndex(), 0);
  EXPECT_EQ(window_->link_settings().port, 3);
}

TEST_F(SettingsTest, DamagedFileStartsWithDefaultsAndIsKeptAsideAtExit) {
  const QByteArray damaged("PQDESKWB this is not a workbook");
  const QString kept = path() + ".damaged";
  struct Case {
    const char* name;
    bool older_copy;
  };
  for (const Case& c : {Case{"first time", false}, Case{"an older copy is replaced", true}}) {
    SCOPED_TRACE(c.name);
    QFile file(path());
    // WriteOnly truncates, so the second round replaces the valid workbook saved by the first with
    // damaged bytes again.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(damaged);
    file.close();
    if (c.older_copy) {
      QFile older(kept);
      ASSERT_TRUE(older.open(QIODevice::WriteOnly));
      // The bytes differ from the damaged ones on purpose: the first round already left a copy
      // equal to them, which would hide a copy that was not replaced.
      older.write("an older damaged file");
    }
    app::frm_main& w = open(LiveInstrument().make());
    const QStringList shown = message_texts(true);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("para.vts"));
    EXPECT_TRUE(shown[0].contains("para.vts.damaged"));
    EXPECT_EQ(w.link_settings().address, 1);
    EXPECT_EQ(w.link_settings().baud, 9600);
    EXPECT_EQ(w.export_folder(), app::default_export_folder());

    button("Command1(4)")->click();
    QFile copy(kept);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    // The damaged bytes now live in the copy, and para.vts is a readable workbook holding the
    // defaults.
    EXPECT_EQ(saved().text(1, 22, 1), "9600");
    window_.reset();
  }
}

TEST_F(SettingsTest, DamagedFileStaysWhenItCannotBeKeptAside) {
  const QByteArray damaged("PQDESKWB this is not a workbook");
  QFile file(path());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(damaged);
  file.close();
  // The copy's place is taken by a folder: the copy cannot be written.
  ASSERT_TRUE(QDir(dir_.path()).mkdir("para.vts.damaged"));
  app::frm_main& w = open(LiveInstrument().make());
  message_texts(true);
  button("Command1(4)")->click();
  EXPECT_FALSE(w.isVisible());
  QFile again(path());
  ASSERT_TRUE(again.open(QIODevice::ReadOnly));
  // When the copy fails, the settings are not saved, because writing them would destroy the only
  // copy of the damaged file. The window closes all the same.
  EXPECT_EQ(again.readAll(), damaged);
}

TEST_F(SettingsTest, UnwritableSettingsFileIsNotReportedAndLeavesNothingHalfWritten) {
  // The settings' folder is a regular file: nothing can be written below it.
  QFile blocker(dir_.filePath("blocker"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  app::MainOptions o = options(LiveInstrument().make());
  o.settings_path = dir_.filePath("blocker/para.vts");
  app::frm_main& w = open_with(std::move(o));
  button("Command1(4)")->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(message_texts(true).isEmpty());
  // The listing would also show a temporary file left beside the blocker.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"blocker"});
}

// An installed copy's first save makes its configuration folder.
TEST(SettingsFile, FirstSaveMakesTheConfigurationFolder) {
  QTemporaryDir scratch;
  ASSERT_TRUE(scratch.isValid());
  const QString path = scratch.filePath("config/pqdesk/para.vts");
  // A null error pointer is accepted here; a missing file shows as found being false.
  app::SessionSettings settings = app::load_session_settings(path, nullptr);
  EXPECT_FALSE(settings.found);
  settings.entries.address = 5;
  QString error;
  ASSERT_TRUE(app::save_session_settings(settings, path, false, &error)) << error.toStdString();
  const app::SessionSettings again = app::load_session_settings(path, &error);
  EXPECT_TRUE(again.found) << error.toStdString();
  EXPECT_EQ(again.entries.address, 5);
}

// Digits are read from index 3 until the first other character, so "COM10 (/dev/ttyS9)" gives 10
// and the 9 is ignored. Having no digits there gives nullopt rather than 0, and "4" is too short
// to have any.
TEST(PortNames, NumberFromTheFourthCharacterOn) {
  const std::pair<QString, std::optional<int>> cases[] = {
      {"COM3", 3},           {"COM10 (/dev/ttyS9)", 10}, {"COM12", 12},     {"4", std::nullopt},
      {"COM", std::nullopt}, {"COMx", std::nullopt},     {"", std::nullopt}};
  for (const auto& [text, number] : cases)
    EXPECT_EQ(app::port_number_from_name(text), number) << text.toStdString();
}

}  // namespace
}  // namespace pq::test
