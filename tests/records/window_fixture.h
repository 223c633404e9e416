// A records window on the offscreen platform, in a session wired to the
// virtual instrument in this process (short reply timer, export dialogs
// standing in for the user), with helpers that drive it by its controls'
// names and read the message boxes it opens.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "platform/export/export_flow.h"
#include "platform/grid/spreadsheet_grid.h"
#include "records/frm_data.h"
#include "session/session.h"
#include "sim/sim_peer.h"
#include "support/message_boxes.h"

namespace pq::records::test {

// The save dialog answered with a fixed file; the messages and the export
// folder the session had when each message was shown are kept.
class ScriptedExportUi : public ExportUi {
 public:
  struct Log {
    QString path;
    QStringList messages;
    QStringList folder_at_message;
    QStringList proposed;
  };
  ScriptedExportUi(std::shared_ptr<Log> log, app::Session* session)
      : log_(std::move(log)), session_(session) {}
  std::optional<SaveChoice> choose_file(const QString&, const QString& name) override {
    log_->proposed << name;
    if (log_->path.isEmpty()) return std::nullopt;
    return SaveChoice{log_->path, FileType::Excel97};
  }
  bool confirm_overwrite(const QString&) override { return true; }
  void show_message(const QString& text) override {
    log_->messages << text;
    log_->folder_at_message << session_->export_folder();
  }

 private:
  std::shared_ptr<Log> log_;
  app::Session* session_;
};

// Texts of the message boxes open now; answers them with `button` when asked.
inline QStringList open_messages(QMessageBox::StandardButton button = QMessageBox::NoButton) {
  return pq::test::open_box_texts(button);
}

inline bool wait_for(const std::function<bool()>& done, int ms = 60000) {
  return QTest::qWaitFor(done, ms);
}

// A message box whose text starts with `start`, or an empty text.
inline QString wait_for_message_starting(const QString& start, int ms = 60000) {
  QString found;
  wait_for(
      [&] {
        for (const QString& text : open_messages())
          if (text.startsWith(start)) found = text;
        return !found.isEmpty();
      },
      ms);
  return found;
}

class RecordsWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    open_messages(QMessageBox::Ok);
    delete window_.data();
    session_.reset();
  }

  // The session and the window against an instrument logging `records`
  // records of `layout`; `faults` as the instrument starts.
  frm_data& open(int records, sim::RecordLayout layout, sim::FaultSettings faults = {},
                 int baud = 115200) {
    sim::SimConfig config;
    config.model.seed = 7;
    config.model.record_count = records;
    config.model.layout = layout;
    config.faults = faults;
    instrument_ = std::make_shared<sim::SimPeer>(config);
    app::SessionOptions o;
    o.settings_path = dir_.filePath(QStringLiteral("para.vts"));
    o.list_ports = [] {
      return std::vector<SerialPortEntry>{SerialPortEntry{3, QStringLiteral("/dev/pq-test-a")}};
    };
    o.peer = instrument_;
    o.cycle.reply_timeout_ms = 40;
    o.export_ui = [this](QWidget*) {
      return std::make_unique<ScriptedExportUi>(export_log_, session_.get());
    };
    o.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)); };
    session_ = std::make_unique<app::Session>(std::move(o));
    session_->set_link_settings({1, 3, baud, 0, 0, 0}, 0);
    window_ = new frm_data(*session_);
    window_->set_template_path(template_path());
    window_->resize(1200, 800);
    window_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_));
    return *window_;
  }

  static QString template_path() {
    return qEnvironmentVariable("PQ_BIN_DIR") + QStringLiteral("/data.vts");
  }

  QAbstractButton* button(const char* name) const {
    return window_->findChild<QAbstractButton*>(QString::fromLatin1(name));
  }
  QAbstractButton* start_button() const { return button("Command1(0)"); }
  QAbstractButton* exit_button() const { return button("Command2"); }
  SpreadsheetGrid& list() const { return *window_->record_list(); }

  // Runs a whole download: "召测数据", the summary answered; the summary text.
  QString download() {
    start_button()->click();
    const QString summary = wait_for_message_starting(QStringLiteral("召测数据："));
    open_messages(QMessageBox::Ok);
    EXPECT_TRUE(wait_for([&] { return window_->state() == frm_data::State::Idle; }));
    return summary;
  }

  QTemporaryDir dir_;
  std::shared_ptr<sim::SimPeer> instrument_;
  std::unique_ptr<app::Session> session_;
  QPointer<frm_data> window_;
  std::shared_ptr<ScriptedExportUi::Log> export_log_ = std::make_shared<ScriptedExportUi::Log>();
};

}  // namespace pq::records::test
