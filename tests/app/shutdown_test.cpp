// Shut-down: the windows the main window opened close newest first and a
// window that stays open ends the round; the session ending closes the main
// window like "退出" does, while its close box still does nothing.
#include <QSessionManager>

#include "app/window_openers.h"
#include "main_window_fixture.h"

namespace pq::test {
namespace {

// A window that notes every close it is asked for, and may refuse them.
class NotingWindow : public QWidget {
 public:
  NotingWindow(QString name, QStringList* closes, bool refuses)
      : name_(std::move(name)), closes_(closes), refuses_(refuses) {
    setWindowTitle(name_);
  }

 protected:
  void closeEvent(QCloseEvent* event) override {
    closes_->append(name_);
    if (refuses_) event->ignore();
  }

 private:
  QString name_;
  QStringList* closes_;
  bool refuses_;
};

// Notes the close of a window that is not ours (the wait dialog).
class CloseNoter : public QObject {
 public:
  CloseNoter(QString name, QStringList* closes) : name_(std::move(name)), closes_(closes) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) closes_->append(name_);
    return false;
  }

 private:
  QString name_;
  QStringList* closes_;
};

class ShutdownTest : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    windows_.clear();
  }

  NotingWindow* make(const QString& name, bool refuses = false) {
    windows_.push_back(std::make_unique<NotingWindow>(name, &closes_, refuses));
    return windows_.back().get();
  }

  // The three buttons that open windows, each showing the window given.
  void wire(NotingWindow* parameters, NotingWindow* harmonics, NotingWindow* records) {
    auto opener = [](NotingWindow* w) {
      return [w]() -> QWidget* {
        w->show();
        return w;
      };
    };
    app::WindowRegistry openers;
    openers.add(app::kParametersWindow, opener(parameters));
    openers.add(app::kHarmonicsWindow, opener(harmonics));
    openers.add(app::kRecordsWindow, opener(records));
    window_->set_window_openers(std::move(openers));
  }

  void press(const char* name) { button(name)->click(); }

  QStringList closes_;
  std::vector<std::unique_ptr<NotingWindow>> windows_;
};

TEST_F(ShutdownTest, QuitClosesTheOpenedWindowsNewestFirstAndStopsAtOneThatStaysOpen) {
  struct Case {
    const char* name;
    std::vector<const char*> presses;  // in order
    bool harmonics_refuses;
    QStringList expected_closes;
    QStringList still_open;
  };
  // CurtButton2 opens "P", Command1(5) "H", Command1(3) "R".
  const Case cases[] = {
      {"two windows", {"Command1(5)", "Command1(3)"}, false, {"R", "H"}, {}},
      {"reopened counts as newest",
       {"Command1(5)", "Command1(3)", "Command1(5)"},
       false,
       {"H", "R"},
       {}},
      {"three windows", {"Command1(3)", "Command1(5)", "CurtButton2"}, false, {"P", "H", "R"}, {}},
      {"a refusing window stops the round",
       {"Command1(3)", "Command1(5)", "CurtButton2"},
       true,
       {"P", "H"},
       {"H", "R"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    closes_.clear();
    app::frm_main& w = open(LiveInstrument().make());
    NotingWindow* p = make("P");
    NotingWindow* h = make("H", c.harmonics_refuses);
    NotingWindow* r = make("R");
    wire(p, h, r);
    for (const char* name : c.presses) press(name);

    press("Command1(4)");
    EXPECT_EQ(closes_, c.expected_closes);
    EXPECT_FALSE(w.isVisible());  // the main window closes in any case
    EXPECT_TRUE(QFile::exists(dir_.filePath("para.vts")));
    QStringList open_now;
    for (NotingWindow* n : {h, r})
      if (n->isVisible()) open_now << n->windowTitle();
    EXPECT_EQ(open_now, c.still_open);
    window_.reset();
    windows_.clear();
  }
}

TEST_F(ShutdownTest, TheWaitDialogClosesInItsPlaceInTheOrder) {
  app::frm_main& w = open(LiveInstrument().make());
  NotingWindow* h = make("H");
  NotingWindow* r = make("R");
  wire(make("P"), h, r);
  press("Command1(5)");
  single_poll();
  QPointer<frm_press> dialog = w.wait_dialog().dialog();
  ASSERT_FALSE(dialog.isNull());
  CloseNoter noter("frm_press", &closes_);
  dialog->installEventFilter(&noter);
  press("Command1(3)");

  w.shutdown();
  EXPECT_EQ(closes_, (QStringList{"R", "frm_press", "H"}));
  EXPECT_TRUE(wait_for([&] { return dialog.isNull(); }));
}

TEST_F(ShutdownTest, SessionEndSavesTheSettingsAndTheCloseIsNotRefused) {
  app::frm_main& w = open(LiveInstrument().make());
  NotingWindow* h = make("H");
  wire(make("P"), h, make("R"));
  press("Command1(5)");
  // The close box (a close that is not a quit) is still refused.
  w.close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(QFile::exists(dir_.filePath("para.vts")));

  auto* session = qApp->findChild<QSessionManager*>();
  ASSERT_NE(session, nullptr) << "the application has no session manager";
  emit qApp->commitDataRequest(*session);
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(QFile::exists(dir_.filePath("para.vts")));
  EXPECT_EQ(closes_, QStringList{"H"});
  EXPECT_FALSE(h->isVisible());
}

}  // namespace
}  // namespace pq::test
