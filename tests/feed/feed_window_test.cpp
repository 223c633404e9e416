// pqdesk's feed with real widgets offscreen and a real InfluxDB: the journal
// window's "上传到数据库…" sets it (kept in the settings, no secret there),
// and the main window's patrol reaches the database while it runs and all of
// it once stopped, the status line saying so.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "app/main_window_fixture.h"
#include "feed/feed_settings.h"
#include "influx_server.h"
#include "journal_window/frm_journal.h"
#include "session/journal_keeper.h"

namespace pq::test {
namespace {

// Sets the feed up through the journal window's dialog and runs a patrol from the main window's
// button, as a user would, then compares what the database holds with what the journal kept. The
// dialog writes the settings book, which the test reads back; the patrol then fills the journal,
// and its polls turn up in the database. The base fixture brings the scratch folder, the session
// and the main window, and this class adds the journal window. The feed has to be set before the
// patrol starts, and the totals are compared only once the patrol is idle.
class FeedWindowTest : public MainWindowTest {
 protected:
  void TearDown() override {
    // The window was built on the session, so it goes before the base class tears down. A QPointer
    // reads null when its window is gone or was not made, and deleting null does nothing, so a
    // skipped test passes through here too.
    delete journal_window_.data();
    MainWindowTest::TearDown();
  }
  QPointer<journal_window::frm_journal> journal_window_;
};

TEST_F(FeedWindowTest, SetInTheJournalWindowItPushesTheMainWindowsPatrolAsItRuns) {
  if (influxd_program().isEmpty()) GTEST_SKIP() << "influxd is not installed (Debian: influxdb)";
  InfluxServer server;
  ASSERT_TRUE(server.start());
  server.query(QStringLiteral("CREATE DATABASE plant"));
  const QString token_file = dir_.filePath(QStringLiteral("token"));
  {
    QFile f(token_file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("tok-secret\n");
    f.close();
    QFile::setPermissions(token_file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }

  LiveInstrument live;
  for (int k = 0; k < 27; ++k) live.values[static_cast<std::size_t>(k)] = 200.0f + k;
  app::MainOptions o = options(nullptr);
  o.journal_path = dir_.filePath(QStringLiteral("journal.sqlite"));
  o.peer = live.make();
  open_with(o);
  journal_window_ = new journal_window::frm_journal(*session_);
  journal_window_->show();
  auto* status = journal_window_->findChild<QLabel*>(QStringLiteral("lblFeedStatus"));
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->text().contains(QStringLiteral("未开启"))) << status->text().toStdString();

  journal_window_->findChild<QPushButton*>(QStringLiteral("cmdFeed"))->click();
  // Assigned inside the wait's condition, so it points at the dialog once the wait has succeeded.
  QDialog* dialog = nullptr;
  ASSERT_TRUE(wait_for([&] {
    return (dialog = journal_window_->findChild<QDialog*>(QStringLiteral("dlgFeed"))) != nullptr;
  }));
  dialog->findChild<QCheckBox*>(QStringLiteral("chkFeedOn"))->setChecked(true);
  dialog->findChild<QLineEdit*>(QStringLiteral("txtFeedUrl"))->setText(server.url());
  dialog->findChild<QLineEdit*>(QStringLiteral("txtFeedDatabase"))
      ->setText(QStringLiteral("plant"));
  dialog->findChild<QLineEdit*>(QStringLiteral("txtFeedStation"))->setText(QStringLiteral("bay 3"));
  dialog->findChild<QLineEdit*>(QStringLiteral("txtFeedSecretFile"))->setText(token_file);
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_TRUE(wait_for(
      [&] { return journal_window_->findChild<QDialog*>(QStringLiteral("dlgFeed")) == nullptr; }));

  // Kept in the settings, the secret not.
  const feed::FeedSettings kept = feed::read_feed_settings(session_->settings_book());
  EXPECT_TRUE(kept.on);
  EXPECT_EQ(kept.url, server.url());
  EXPECT_EQ(kept.station, QStringLiteral("bay 3"));
  EXPECT_EQ(kept.secret_file, token_file);
  // The path of the secret file may stand in the settings; its content must not show in any of the
  // 100 rows read.
  for (int row = 1; row <= 100; ++row)
    EXPECT_FALSE(session_->settings_book().text(1, row, 1).contains(QStringLiteral("tok-secret")));

  // The patrol reaches the database while it runs.
  button("Command1(0)")->click();
  const auto stored = [&] {
    return server.count(QStringLiteral("voltage"), QStringLiteral("pq"), QStringLiteral("plant"));
  };
  ASSERT_TRUE(wait_for([&] { return stored() >= 5; }, 60000));
  // Five points were stored while the patrol still ran, so they did not wait for the end of the
  // run.
  EXPECT_FALSE(idle());
  button("Command1(0)")->click();  // 停止
  ASSERT_TRUE(wait_for([&] { return idle(); }));
  // Read after the patrol went idle, so run.polls is final and stored() has a fixed number to
  // reach.
  const journal::RunSummary run = session_->journal().journal()->runs().back();
  ASSERT_TRUE(wait_for([&] { return stored() == run.polls; }, 60000))
      << stored() << " of " << run.polls;
  EXPECT_TRUE(wait_for([&] { return status->text().contains(QStringLiteral("已同步")); }))
      << status->text().toStdString();
  EXPECT_EQ(server
                .row(QStringLiteral("SHOW TAG VALUES FROM pq WITH KEY = station"),
                     QStringLiteral("plant"))
                .at(1)
                .toString(),
            QStringLiteral("bay 3"));
}

}  // namespace
}  // namespace pq::test
