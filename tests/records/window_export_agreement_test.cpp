// The list that "保存为Excel" exports and the one `pqlink records --export`
// writes are the same workbook: both download the same instrument's log
// (same seed, a record with a bad checksum) and both files, read back by
// xlrd, agree sheet by sheet and cell by cell, type and value.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include "link/link_core.h"
#include "link/request_cycle.h"
#include "pqlink/records_verb.h"
#include "support/xls_read_back.h"
#include "window_fixture.h"

namespace pq::records::test {
namespace {

struct AgreementCase {
  sim::RecordLayout layout;
  int records;
};

class WindowAndPqlinkAgree : public RecordsWindowTest,
                             public ::testing::WithParamInterface<AgreementCase> {};

TEST_P(WindowAndPqlinkAgree, OnTheExportedRecordList) {
  const AgreementCase c = GetParam();
  sim::FaultSettings faults;
  faults.bad_records = {2};

  // The window: "召测数据", then "保存为Excel".
  frm_data& w = open(c.records, c.layout, faults);
  ASSERT_TRUE(download().startsWith(QStringLiteral("召测数据：%1,").arg(c.records)));
  export_log_->path = dir_.filePath("window.XLS");
  button("Command1(2)")->click();
  ASSERT_TRUE(wait_for([&] { return !w.exporting(); }));
  ASSERT_EQ(export_log_->messages, QStringList{"导出记录成功！"});

  // The tool: the records verb on its own link to the same instrument.
  sim::SimConfig config;
  config.model.seed = 7;
  config.model.record_count = c.records;
  config.model.layout = c.layout;
  config.faults = faults;
  LinkCore core;
  core.attach_peer(std::make_shared<sim::SimPeer>(config));
  core.set_settings({1, 3, 115200});
  CycleOptions cycle;
  cycle.reply_timeout_ms = 40;
  RequestCycle link(core, cycle);
  const QString tool_path = dir_.filePath("tool.XLS");
  QString out_text, err_text;
  QTextStream out(&out_text), err(&err_text);
  ASSERT_EQ(verb_records(link, {"--export", tool_path}, out, err, false, template_path()), 0)
      << err_text.toStdString();

  const QJsonArray window_book =
      pq::test::read_back_with_xlrd(export_log_->path, pq::test::XlrdValue::Repr);
  const QJsonArray tool_book = pq::test::read_back_with_xlrd(tool_path, pq::test::XlrdValue::Repr);
  ASSERT_EQ(window_book.size(), 1);
  ASSERT_EQ(tool_book.size(), window_book.size());
  const QJsonObject window_sheet = window_book[0].toObject();
  const QJsonObject tool_sheet = tool_book[0].toObject();
  EXPECT_EQ(window_sheet["name"].toString(), "记录");
  EXPECT_EQ(tool_sheet["name"].toString(), "记录");
  const QJsonArray window_rows = window_sheet["rows"].toArray();
  const QJsonArray tool_rows = tool_sheet["rows"].toArray();
  ASSERT_EQ(window_rows.size(), c.records);
  ASSERT_EQ(tool_rows.size(), window_rows.size());
  int differences = 0;
  for (int r = 0; r < window_rows.size(); ++r) {
    const QJsonArray a = window_rows[r].toArray();
    const QJsonArray b = tool_rows[r].toArray();
    ASSERT_EQ(a.size(), b.size()) << "row " << r + 1;
    for (int col = 0; col < a.size(); ++col)
      if (a[col] != b[col] && ++differences <= 5)
        ADD_FAILURE() << "row " << r + 1 << " column " << col + 1 << ": window "
                      << QJsonDocument(a[col].toArray()).toJson().toStdString() << " pqlink "
                      << QJsonDocument(b[col].toArray()).toJson().toStdString();
  }
  EXPECT_EQ(differences, 0);
  EXPECT_EQ(window_rows[1].toArray()[0].toArray()[1].toString(), "'?'");
}

INSTANTIATE_TEST_SUITE_P(Layouts, WindowAndPqlinkAgree,
                         ::testing::Values(AgreementCase{sim::RecordLayout::Small, 45},
                                           AgreementCase{sim::RecordLayout::Large, 9}));

}  // namespace
}  // namespace pq::records::test
