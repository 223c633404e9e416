// The records window and the journal: a download stopped part-way is
// offered again with what was kept, and resumed it gives the same list as a
// download read whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include "platform/grid/spreadsheet_grid.h"
#include "records/frm_data.h"
#include "records/record_layout.h"
#include "session/session.h"
#include "sim/sim_peer.h"
#include "support/message_boxes.h"

namespace pq::test {
namespace {

bool wait_for(const std::function<bool()>& done) { return QTest::qWaitFor(done, 60000); }

QString wait_for_box(const QString& start) {
  QString found;
  wait_for([&] {
    for (const QString& text : open_box_texts())
      if (text.startsWith(start)) found = text;
    return !found.isEmpty();
  });
  return found;
}

class RecordsWindowJournal : public ::testing::Test {
 protected:
  // 200 small records: 7 block reads.
  records::frm_data& open(const QString& journal_path) {
    sim::SimConfig config;
    config.model.seed = 7;
    config.model.record_count = 200;
    config.model.layout = sim::RecordLayout::Small;
    app::SessionOptions o;
    o.settings_path = dir_.filePath(QStringLiteral("para.vts"));
    o.list_ports = [] {
      return std::vector<SerialPortEntry>{SerialPortEntry{3, QStringLiteral("/dev/pq-test-a")}};
    };
    o.peer = std::make_shared<sim::SimPeer>(config);
    o.cycle.reply_timeout_ms = 40;
    o.journal_path = journal_path;
    window_.reset();
    session_ = std::make_unique<app::Session>(std::move(o));
    session_->set_link_settings({1, 3, 115200, 0, 0, 0}, 0);
    window_ = std::make_unique<records::frm_data>(*session_);
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    window_->set_template_path(qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/data.vts"));
    window_->show();
    return *window_;
  }
  void TearDown() override {
    open_box_texts(QMessageBox::Ok);
    window_.reset();
    session_.reset();
  }
  QAbstractButton* start() { return window_->findChild<QAbstractButton*>("Command1(0)"); }
  bool idle() { return window_->state() == records::frm_data::State::Idle; }
  // The list's cells, records 1 to 200.
  QStringList cells() {
    QStringList all;
    const Workbook& book = window_->record_list()->workbook();
    for (int r = 1; r <= 200; ++r)
      for (int c = 1; c <= records::kListColumns; ++c) all << book.text(1, r, c);
    return all;
  }
  void answer_summary() {
    EXPECT_FALSE(wait_for_box(QStringLiteral("召测数据：")).isEmpty());
    open_box_texts(QMessageBox::Ok);
    ASSERT_TRUE(wait_for([&] { return idle(); }));
  }

  QTemporaryDir dir_;
  std::unique_ptr<app::Session> session_;
  std::unique_ptr<records::frm_data> window_;
};

TEST_F(RecordsWindowJournal, AStoppedDownloadIsOfferedAgainAndResumesToTheSameList) {
  open(QString());  // no journal: the whole list as read in one go
  start()->click();
  answer_summary();
  const QStringList whole = cells();
  ASSERT_EQ(whole.size(), 200 * records::kListColumns);

  const QString journal = dir_.filePath(QStringLiteral("journal.sqlite"));
  open(journal);
  start()->click();
  // "停止" once the first block is in: the block under way ends the download.
  ASSERT_TRUE(wait_for([&] { return window_->progress_bar()->value() >= 30; }));
  start()->click();
  ASSERT_TRUE(wait_for([&] { return idle(); }));
  open_box_texts(QMessageBox::Ok);
  const auto runs = session_->journal().journal()->runs();
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_GT(runs[0].records, 0);
  ASSERT_LT(runs[0].records, 200);

  // A new window, as after a restart: "召测数据" offers to go on.
  open(journal);
  start()->click();
  const QString question =
      records::frm_data::resume_question(static_cast<int>(runs[0].records), 200);
  EXPECT_EQ(wait_for_box(question.left(10)), question);
  open_box_texts(QMessageBox::Ok);
  answer_summary();
  EXPECT_EQ(cells(), whole);
  const auto after = session_->journal().journal()->runs();
  ASSERT_EQ(after.size(), 1u);  // the same run, complete now
  EXPECT_EQ(after[0].records, 200);
  EXPECT_TRUE(after[0].clean);

  // Complete: the next download is not offered anything.
  start()->click();
  answer_summary();
  EXPECT_EQ(session_->journal().journal()->runs().size(), 2u);
}

}  // namespace
}  // namespace pq::test
