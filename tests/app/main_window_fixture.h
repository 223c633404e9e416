// A main window on the offscreen platform wired to an instrument in this
// process, with a short reply timer (the in-process line times replies by
// their stated delays, not by the clock, so a busy machine cannot turn a good
// reply into a time-out) and a wait dialog that only closes when a test makes
// it; helpers drive the window by the controls' names and read the message
// boxes it opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <memory>

#include "app/frm_main.h"
#include "link/codec.h"
#include "link/fake_peer.h"
#include "platform/export/export_flow.h"
#include "support/message_boxes.h"
#include "widgets/frm_press.h"

namespace pq::test {

// An instrument that answers every write, reports page position `page`
// and serves the live block `values`; `silent_block` leaves the block unanswered.
struct LiveInstrument {
  std::vector<float> values = std::vector<float>(27, 0.0f);
  int page = 0;
  bool silent_lock = false;
  bool silent_page = false;
  bool silent_block = false;
  // Switched from the test while the window runs: the block goes unanswered.
  std::shared_ptr<std::atomic<bool>> block_lost = std::make_shared<std::atomic<bool>>(false);

  std::shared_ptr<FakePeer> make() const {
    auto peer = std::make_shared<FakePeer>();
    LiveInstrument copy = *this;
    peer->set_default([copy](const QByteArray& f) -> FakePeer::Reply {
      const int address = quint8(f[0]);
      if (quint8(f[1]) == 0x10)
        return copy.silent_lock ? FakePeer::silence() : FakePeer::whole(write_reply(address, 0));
      const int reg = (quint8(f[2]) << 8) | quint8(f[3]);
      if (reg == 0) {
        if (copy.silent_page) return FakePeer::silence();
        QByteArray data("\x00\x00\x00", 3);
        data.append(char(copy.page));
        return FakePeer::whole(read_reply(address, data));
      }
      if (reg == 256 && !copy.silent_block && !copy.block_lost->load()) {
        QByteArray data;
        for (float v : copy.values) data.append(float_to_bytes(v));
        return FakePeer::whole(read_reply(address, data));
      }
      return FakePeer::silence();
    });
    return peer;
  }
};

// Export dialogs standing in for the user: a fixed file, overwrite allowed.
class ChosenFileUi : public ExportUi {
 public:
  ChosenFileUi(QString path, QStringList* messages, QString* folder_seen)
      : path_(std::move(path)), messages_(messages), folder_seen_(folder_seen) {}
  std::optional<SaveChoice> choose_file(const QString& folder, const QString& name) override {
    *folder_seen_ = folder + QStringLiteral("|") + name;
    return SaveChoice{path_, FileType::Excel97};
  }
  bool confirm_overwrite(const QString&) override { return true; }
  void show_message(const QString& text) override { messages_->append(text); }

 private:
  QString path_;
  QStringList* messages_;
  QString* folder_seen_;
};

inline bool wait_for(const std::function<bool()>& done, int ms = 30000) {
  return QTest::qWaitFor(done, ms);
}

// Texts of the message boxes open now; closes them when asked.
inline QStringList message_texts(bool close = true) {
  return close ? close_open_boxes() : open_box_texts();
}

// Handles events until a timer armed now for `ms` has come due. Every timer
// armed before it with a shorter interval (a patrol tick re-armed at 1 ms, a
// single-shot poll) has been handled by then, and what it posted has begun:
// a link that is idle afterwards with its request count unchanged stays so.
inline bool run_timers_due_within(int ms = 50) {
  QObject guard;
  bool due = false;
  QTimer::singleShot(ms, Qt::PreciseTimer, &guard, [&due] { due = true; });
  return QTest::qWaitFor([&] { return due; }, 30000);
}

inline bool wait_for_message(const QString& text, int ms = 30000) {
  return wait_for([&] { return message_texts(false).contains(text); }, ms);
}

inline std::vector<SerialPortEntry> two_ports() {
  return {SerialPortEntry{3, QStringLiteral("/dev/pq-test-a")},
          SerialPortEntry{7, QStringLiteral("/dev/pq-test-b")},
          SerialPortEntry{12, QStringLiteral("/dev/pq-test-c")}};
}

class MainWindowTest : public ::testing::Test {
 protected:
  void TearDown() override {
    message_texts(true);
    window_.reset();
    session_.reset();
  }

  app::MainOptions options(std::shared_ptr<FramePeer> peer) {
    app::MainOptions o;
    o.settings_path = dir_.filePath(QStringLiteral("para.vts"));
    o.list_ports = [] { return two_ports(); };
    o.logical_dpi = [] { return 96.0; };
    o.peer = std::move(peer);
    o.cycle.reply_timeout_ms = 40;
    // Long enough that no stall of a loaded machine closes the dialog while a
    // test looks at it; tests of the close set their own period.
    o.wait_dialog_close_ms = kLongCloseMs;
    o.quit_application = false;
    o.export_ui = [this](QWidget*) {
      return std::make_unique<ChosenFileUi>(export_path_, &export_messages_, &export_seen_);
    };
    return o;
  }

  app::frm_main& open(std::shared_ptr<FramePeer> peer) {
    return open_with(options(std::move(peer)));
  }
  app::frm_main& open_with(app::MainOptions o) {
    window_.reset();
    session_ = std::make_unique<app::Session>(o);
    window_ = std::make_unique<app::frm_main>(*session_, std::move(o));
    window_->show();
    return *window_;
  }

  template <typename W>
  W* control(const char* name) {
    W* w = window_->findChild<W*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  QPushButton* button(const char* name) { return control<QPushButton>(name); }

  // The link free, "召测数据" live and every poll that came back drawn.
  bool idle() {
    return !window_->session().busy() && button("Command1(0)")->isEnabled() &&
           !window_->polls_pending();
  }

  // One poll with patrol mode off; returns once its results are on screen.
  void single_poll() {
    if (control<QCheckBox>("Check1")->isChecked()) control<QCheckBox>("Check1")->click();
    ASSERT_TRUE(wait_for([&] { return idle(); }));
    button("Command1(0)")->click();
    // "召测数据" is disabled while the link is busy and comes back with the
    // link's idle news, which reaches the window after the poll's results.
    ASSERT_FALSE(button("Command1(0)")->isEnabled());
    ASSERT_TRUE(wait_for([&] { return idle(); }));
  }

  static constexpr int kLongCloseMs = 600000;

  QTemporaryDir dir_;
  QString export_path_;
  QStringList export_messages_;
  QString export_seen_;
  std::unique_ptr<app::Session> session_;
  std::unique_ptr<app::frm_main> window_;
};

}  // namespace pq::test
