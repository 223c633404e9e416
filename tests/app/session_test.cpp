// The session as the windows use it: results and questions go to the window
// that posted, a stop reaches only that window's sequence, a window that goes
// while its sequence runs stops it and receives nothing, and no question
// can leave the link thread waiting for ever.
#include "session/session.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>

#include "link/request_cycle.h"
#include "link/view_channel.h"
#include "session/gui_prompter.h"
#include "sim/sim_peer.h"

namespace pq::test {
namespace {

// What a looping sequence reports to its window.
class StepView {
 public:
  virtual ~StepView() = default;
  virtual void step(int n) = 0;
};

class StepWindow : public QWidget, public StepView {
 public:
  void step(int n) override { steps.push_back(n); }
  std::vector<int> steps;
};

// Reads the live block until stopped, reporting each read to its view.
class LoopingSequence : public Sequence {
 public:
  explicit LoopingSequence(ViewChannel<StepView> view) : view_(std::move(view)) {}
  void run(SequenceContext& context) override {
    RequestCycle link(context.link());
    for (int n = 0; !context.stop_requested(); ++n) {
      link.TX(256, ValueKind::Float32, 2);
      view_([n](StepView& v) { v.step(n); });
      ++reads;
    }
  }
  std::atomic<int> reads{0};

 private:
  ViewChannel<StepView> view_;
};

// Asks one Retry/Cancel question and keeps the answer.
class AskingSequence : public Sequence {
 public:
  void run(SequenceContext& context) override {
    answer = context.prompter().ask(Prompt{QStringLiteral("召测数据记录，失败！"),
                                           PromptButtons::RetryCancel, QStringLiteral("提示")});
    answered = true;
  }
  std::atomic<bool> answered{false};
  PromptAnswer answer = PromptAnswer::Retry;
};

QMessageBox* open_box() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  for (QWidget* w : QApplication::allWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    app::SessionOptions o;
    o.settings_path = dir_.filePath(QStringLiteral("para.vts"));
    o.list_ports = [] { return std::vector<SerialPortEntry>{}; };
    o.peer = instrument_;
    o.cycle.reply_timeout_ms = 200;
    session_ = std::make_unique<app::Session>(o);
    app::SettingsEntries entries{1, 1, 9600, 0, 0, 0};
    session_->set_link_settings(entries, 0);
  }
  bool wait_idle() {
    return QTest::qWaitFor([&] { return !session_->busy(); }, 30000);
  }

  QTemporaryDir dir_;
  std::shared_ptr<sim::SimPeer> instrument_ = std::make_shared<sim::SimPeer>();
  std::unique_ptr<app::Session> session_;
};

TEST_F(SessionTest, AWindowThatGoesStopsItsSequenceAndReceivesNothingMore) {
  auto window = std::make_unique<StepWindow>();
  auto sequence = std::make_shared<LoopingSequence>(ViewChannel<StepView>(window.get(), *window));
  QSignalSpy finished(session_.get(), &app::Session::sequence_finished);
  ASSERT_TRUE(session_->post(window.get(), sequence));
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->steps.size() >= 3; }, 30000));
  EXPECT_TRUE(session_->running_for(window.get()));

  window.reset();  // its queued results are still on their way
  ASSERT_TRUE(finished.wait(30000) || finished.count() > 0);
  EXPECT_EQ(finished.first().first().value<QWidget*>(), nullptr);
  EXPECT_FALSE(session_->busy());
  // The queued results of the reads after the window went are dropped (a
  // delivered one would touch the destroyed window: the sanitizer build
  // reports that).
  QCoreApplication::processEvents();
  EXPECT_GE(sequence->reads.load(), 3);

  // The link is free for the next window.
  StepWindow next;
  auto second = std::make_shared<LoopingSequence>(ViewChannel<StepView>(&next, next));
  ASSERT_TRUE(session_->post(&next, second));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !next.steps.empty(); }, 30000));
  session_->request_stop(&next);
  ASSERT_TRUE(wait_idle());
}

TEST_F(SessionTest, AStopReachesOnlyThePostersOwnSequence) {
  StepWindow poster;
  StepWindow other;
  auto sequence = std::make_shared<LoopingSequence>(ViewChannel<StepView>(&poster, poster));
  ASSERT_TRUE(session_->post(&poster, sequence));
  // A second window cannot start a sequence meanwhile, nor stop this one.
  EXPECT_FALSE(session_->post(&other, std::make_shared<AskingSequence>()));
  session_->request_stop(&other);
  session_->request_stop(nullptr);
  const int reads = sequence->reads.load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sequence->reads.load() >= reads + 5; }, 30000));
  EXPECT_TRUE(session_->busy());
  EXPECT_FALSE(session_->running_for(&other));

  session_->request_stop(&poster);
  ASSERT_TRUE(wait_idle());
  EXPECT_FALSE(session_->running_for(&poster));
}

TEST_F(SessionTest, AQuestionOpensOverThePostingWindowAndBringsBackTheAnswer) {
  QWidget main_window;
  QWidget child;
  main_window.show();
  child.show();
  auto asking = std::make_shared<AskingSequence>();
  ASSERT_TRUE(session_->post(&child, asking));
  QMessageBox* box = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] { return (box = open_box()) != nullptr; }, 30000));
  EXPECT_EQ(box->parentWidget(), &child);
  EXPECT_EQ(box->windowTitle(), "提示");
  EXPECT_EQ(box->text(), "召测数据记录，失败！");
  box->button(QMessageBox::Retry)->click();
  ASSERT_TRUE(wait_idle());
  EXPECT_TRUE(asking->answered);
  EXPECT_EQ(asking->answer, PromptAnswer::Retry);
}

TEST_F(SessionTest, AQuestionLeftUnansweredAnswersCancel) {
  struct Case {
    const char* what;
    bool close_window;  // else the box alone is destroyed
  };
  for (const Case c : {Case{"box destroyed", false}, Case{"window closed", true}}) {
    SCOPED_TRACE(c.what);
    auto window = std::make_unique<QWidget>();
    window->show();
    auto asking = std::make_shared<AskingSequence>();
    ASSERT_TRUE(session_->post(window.get(), asking));
    QMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = open_box()) != nullptr; }, 30000));
    if (c.close_window)
      window.reset();
    else
      delete box;
    ASSERT_TRUE(wait_idle());
    EXPECT_TRUE(asking->answered);
    EXPECT_EQ(asking->answer, PromptAnswer::Cancel);
  }
}

TEST(GuiPrompter, AQuestionAskedOnTheGuiThreadIsRefusedAtOnce) {
  QObject context;
  QWidget window;
  app::GuiPrompter prompter(&context, &window);
  EXPECT_EQ(prompter.prompter().ask(Prompt{QStringLiteral("?"), PromptButtons::RetryCancel, {}}),
            PromptAnswer::Cancel);
  EXPECT_EQ(prompter.prompter().ask(Prompt{QStringLiteral("!"), PromptButtons::Ok, {}}),
            PromptAnswer::Ok);
  EXPECT_EQ(open_box(), nullptr);
}

TEST_F(SessionTest, ShutdownSavesTheSettingsAndReleasesAWaitingQuestion) {
  QWidget window;
  window.show();
  auto asking = std::make_shared<AskingSequence>();
  ASSERT_TRUE(session_->post(&window, asking));
  ASSERT_TRUE(QTest::qWaitFor([&] { return open_box() != nullptr; }, 30000));
  session_->set_export_folder(dir_.path());
  session_->shutdown();
  EXPECT_TRUE(asking->answered);
  EXPECT_EQ(asking->answer, PromptAnswer::Cancel);
  EXPECT_FALSE(session_->post(&window, std::make_shared<AskingSequence>()));

  QString error;
  const app::SessionSettings saved =
      app::load_session_settings(dir_.filePath(QStringLiteral("para.vts")), &error);
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(saved.found);
  EXPECT_EQ(saved.export_folder, dir_.path());
  EXPECT_EQ(saved.entries[2], 9600);
}

}  // namespace
}  // namespace pq::test
