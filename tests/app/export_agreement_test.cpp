// The log table that "保存为Excel" exports and the one `pqlink patrol
// --export` writes are the same workbook: both runs poll an instrument with
// the same fixed values at the same fixed time, and both files are read back
// by xlrd and compared cell by cell (type and value) and sheet by sheet.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "link/link_core.h"
#include "link/request_cycle.h"
#include "main_window_fixture.h"
#include "pqlink/patrol_verb.h"
#include "support/xls_read_back.h"

namespace pq::test {
namespace {

LiveInstrument fixed_values() {
  LiveInstrument instrument;
  const float values[27] = {229.996f, 0.0123456f, -1.5f, 12.345f, 400.0f, 0.98765f, 33.0f,
                            49.987f,  49.9f,      1.0f,  2.0f,    3.0f,   4.0f,     5.0f,
                            6.0f,     7.0f,       8.0f,  2.5f,    17.25f, 3600.0f,  1234.5f,
                            9.0f,     10.0f,      11.0f, 12.0f,   13.0f,  14.0f};
  instrument.values.assign(std::begin(values), std::end(values));
  return instrument;
}

const QDateTime kPollTime(QDate(2024, 3, 5), QTime(14, 7, 9));

TEST_F(MainWindowTest, WindowExportAndPqlinkPatrolWriteTheSameWorkbook) {
  constexpr int kPolls = 3;
  const LiveInstrument instrument = fixed_values();

  // The window: three single polls, then "保存为Excel".
  export_path_ = dir_.filePath("window.XLS");
  app::MainOptions o = options(instrument.make());
  o.clock = [] { return kPollTime; };
  app::frm_main& w = open_with(std::move(o));
  for (int i = 0; i < kPolls; ++i) single_poll();
  ASSERT_EQ(w.log_row(), 1 + kPolls);
  button("Command1(1)")->click();
  ASSERT_EQ(export_messages_, QStringList{"导出常规数据成功！"});

  // The tool: the patrol verb on its own link to the same instrument.
  LinkCore core;
  core.attach_peer(instrument.make());
  CycleOptions cycle;
  cycle.reply_timeout_ms = 40;
  RequestCycle link(core, cycle);
  qint64 virtual_ms = 0;
  PatrolClock clock{[&] { return virtual_ms; }, [&](qint64 ms) { virtual_ms += ms; },
                    [] { return kPollTime; }};
  const QString tool_path = dir_.filePath("tool.XLS");
  QString out_text, err_text;
  QTextStream out(&out_text), err(&err_text);
  ASSERT_EQ(
      verb_patrol(link, {"--count", QString::number(kPolls), "--delay", "2", "--export", tool_path},
                  out, err, clock),
      0)
      << err_text.toStdString();

  const QJsonArray window_book = read_back_with_xlrd(export_path_);
  const QJsonArray tool_book = read_back_with_xlrd(tool_path);
  ASSERT_EQ(window_book.size(), 1);
  EXPECT_EQ(tool_book, window_book);
  const QJsonObject sheet = window_book[0].toObject();
  EXPECT_EQ(sheet["name"].toString(), "数据");
  const QJsonArray rows = sheet["rows"].toArray();
  ASSERT_EQ(rows.size(), 1 + kPolls);
  // Spot checks that the comparison compared filled rows, not two empty books.
  EXPECT_EQ(rows[0].toArray()[4].toArray()[1].toString(), "无功功率(Var)\n");
  EXPECT_EQ(rows[kPolls].toArray()[0].toArray()[1].toString(), "03-05 14:07:09");
  EXPECT_EQ(rows[kPolls].toArray()[1].toArray()[1].toString(), "230.00");
  EXPECT_EQ(rows[kPolls].toArray()[2].toArray()[1].toString(), "0.01235");
  EXPECT_EQ(rows[kPolls].toArray()[21].toArray()[1].toString(), "1234.50");
}

}  // namespace
}  // namespace pq::test
