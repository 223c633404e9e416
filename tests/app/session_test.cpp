// The session as the windows use it: results and questions go to the window
// that posted, the run handed back stops only that window's sequence and
// tells it when the sequence has returned, a window that goes while its run
// is live stops it and receives nothing, the one rule for controls while a
// run is live, and no question can leave the link thread waiting for ever.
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
#include "session/run_controls.h"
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
  const std::shared_ptr<app::Run> run = session_->post(window.get(), sequence);
  ASSERT_TRUE(run);
  QSignalSpy finished(run.get(), &app::Run::finished);
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->steps.size() >= 3; }, 30000));
  EXPECT_TRUE(session_->running_for(window.get()));
  EXPECT_TRUE(run->running());

  window.reset();  // its queued results are still on their way
  ASSERT_TRUE(finished.wait(30000) || finished.count() > 0);
  EXPECT_EQ(finished.count(), 1);
  EXPECT_EQ(finished.first().first().value<app::RunOutcome>(), app::RunOutcome::Stopped);
  EXPECT_FALSE(run->running());
  EXPECT_EQ(run->poster(), nullptr);
  EXPECT_FALSE(session_->busy());
  // The queued results of the reads after the window went are dropped (a
  // delivered one would touch the destroyed window: the sanitizer build
  // reports that).
  QCoreApplication::processEvents();
  EXPECT_GE(sequence->reads.load(), 3);

  // The link is free for the next window.
  StepWindow next;
  auto second = std::make_shared<LoopingSequence>(ViewChannel<StepView>(&next, next));
  const std::shared_ptr<app::Run> next_run = session_->post(&next, second);
  ASSERT_TRUE(next_run);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !next.steps.empty(); }, 30000));
  next_run->stop();
  ASSERT_TRUE(wait_idle());
}

TEST_F(SessionTest, AStopReachesOnlyThePostersOwnSequence) {
  StepWindow poster;
  StepWindow other;
  auto sequence = std::make_shared<LoopingSequence>(ViewChannel<StepView>(&poster, poster));
  const std::shared_ptr<app::Run> run = session_->post(&poster, sequence);
  ASSERT_TRUE(run);
  // A second window cannot start a sequence meanwhile, nor stop this one.
  EXPECT_FALSE(session_->post(&other, std::make_shared<AskingSequence>()));
  const int reads = sequence->reads.load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return sequence->reads.load() >= reads + 5; }, 30000));
  EXPECT_TRUE(session_->busy());
  EXPECT_FALSE(session_->running_for(&other));
  EXPECT_TRUE(session_->running_for(&poster));

  QSignalSpy finished(run.get(), &app::Run::finished);
  run->stop();
  ASSERT_TRUE(finished.wait(30000) || finished.count() > 0);
  EXPECT_EQ(finished.first().first().value<app::RunOutcome>(), app::RunOutcome::Stopped);
  EXPECT_FALSE(session_->running_for(&poster));
  // A stop after the return reaches nothing: the next run goes on.
  auto again = std::make_shared<LoopingSequence>(ViewChannel<StepView>(&other, other));
  const std::shared_ptr<app::Run> next = session_->post(&other, again);
  ASSERT_TRUE(next);
  run->stop();
  run->stop_now();
  const int before = again->reads.load();
  ASSERT_TRUE(QTest::qWaitFor([&] { return again->reads.load() >= before + 3; }, 30000));
  EXPECT_TRUE(next->running());
  next->stop_now();
  ASSERT_TRUE(wait_idle());
}

// Counts its steps until a soft stop, then reports how it ended.
class SoftStepSequence : public Sequence {
 public:
  explicit SoftStepSequence(ViewChannel<StepView> view) : view_(std::move(view)) {}
  bool stops_softly() const override { return true; }
  void run(SequenceContext& context) override {
    RequestCycle link(context.link());
    for (int n = 0;; ++n) {
      if (soft_stop_requested() || context.stop_requested()) break;
      // One step: two reads that belong together, both finished once begun.
      const bool first = link.TX(256, ValueKind::Float32, 2).good();
      const bool second = link.TX(258, ValueKind::Float32, 2).good();
      view_([n](StepView& v) { v.step(n); });
      if (first && second) ++whole_steps;
    }
    link_stopped = context.stop_requested();
    view_([](StepView& v) { v.step(-1); });
  }
  std::atomic<int> whole_steps{0};
  std::atomic<bool> link_stopped{false};

 private:
  ViewChannel<StepView> view_;
};

TEST_F(SessionTest, TheRunEndsOnceAndAfterEveryResultOfItsSequence) {
  struct Case {
    const char* what;
    bool stop;       // else stop_now
    bool soft_only;  // the link's stop flag is left alone
  };
  for (const Case c : {Case{"stop: the soft stop only", true, true},
                       Case{"stop_now: the link too", false, false}}) {
    SCOPED_TRACE(c.what);
    StepWindow window;
    auto sequence = std::make_shared<SoftStepSequence>(ViewChannel<StepView>(&window, window));
    const std::shared_ptr<app::Run> run = session_->post(&window, sequence);
    ASSERT_TRUE(run);
    std::vector<std::size_t> steps_at_finish;
    QObject::connect(run.get(), &app::Run::finished, &window,
                     [&] { steps_at_finish.push_back(window.steps.size()); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.steps.size() >= 2; }, 30000));
    c.stop ? run->stop() : run->stop_now();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run->running(); }, 30000));
    QCoreApplication::processEvents();
    // finished() came once, after the sequence's last result ("-1").
    ASSERT_EQ(steps_at_finish.size(), 1u);
    ASSERT_FALSE(window.steps.empty());
    EXPECT_EQ(window.steps.back(), -1);
    EXPECT_EQ(steps_at_finish.front(), window.steps.size());
    EXPECT_EQ(sequence->link_stopped.load(), !c.soft_only);
    // A soft stop lets the step under way finish: every step it began was whole.
    if (c.soft_only) {
      EXPECT_EQ(sequence->whole_steps.load(), static_cast<int>(window.steps.size()) - 1);
    }
  }
}

TEST_F(SessionTest, ARunThatReturnsByItselfSaysSo) {
  struct OneRead : Sequence {
    void run(SequenceContext& context) override {
      RequestCycle(context.link()).TX(256, ValueKind::Float32, 2);
    }
  };
  QWidget window;
  const std::shared_ptr<app::Run> run = session_->post(&window, std::make_shared<OneRead>());
  ASSERT_TRUE(run);
  QSignalSpy finished(run.get(), &app::Run::finished);
  ASSERT_TRUE(finished.wait(30000) || finished.count() > 0);
  EXPECT_EQ(finished.first().first().value<app::RunOutcome>(), app::RunOutcome::Returned);
  EXPECT_FALSE(run->stop_asked());
}

TEST_F(SessionTest, ControlsThatStartARunFollowEveryWindowsRuns) {
  StepWindow own_window;
  StepWindow other_window;
  int own_updates = 0;
  int other_updates = 0;
  app::RunControls own(*session_, &own_window, [&] { ++own_updates; });
  app::RunControls other(*session_, &other_window, [&] { ++other_updates; });
  struct Seen {
    bool own_may_start, own_kept_live, other_may_start, other_kept_live;
  };
  auto seen = [&] {
    return Seen{own.may_start(), own.may_start(true), other.may_start(), other.may_start(true)};
  };
  const Seen idle = seen();
  EXPECT_TRUE(idle.own_may_start && idle.own_kept_live && idle.other_may_start &&
              idle.other_kept_live);

  auto sequence = std::make_shared<LoopingSequence>(ViewChannel<StepView>(&own_window, own_window));
  ASSERT_TRUE(own.start(sequence));
  // At once, before any result: the window's own run is known.
  const Seen live = seen();
  EXPECT_FALSE(live.own_may_start);
  EXPECT_TRUE(live.own_kept_live);  // a control kept live through its own run
  EXPECT_FALSE(live.other_may_start);
  EXPECT_FALSE(live.other_kept_live);  // another window's run disables it all the same
  EXPECT_GE(own_updates, 1);
  EXPECT_GE(other_updates, 1);
  EXPECT_TRUE(own.own_live());
  EXPECT_FALSE(other.own_live());
  EXPECT_FALSE(other.start(std::make_shared<AskingSequence>()));

  QSignalSpy finished(&own, &app::RunControls::finished);
  const int other_before = other_updates;
  own.stop();
  ASSERT_TRUE(finished.wait(30000) || finished.count() > 0);
  ASSERT_TRUE(wait_idle());
  QCoreApplication::processEvents();
  const Seen after = seen();
  EXPECT_TRUE(after.own_may_start && after.other_may_start);
  EXPECT_GT(other_updates, other_before);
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
  session_->keep_export_folder(dir_.path());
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
  EXPECT_EQ(saved.entries.baud, 9600);
}

}  // namespace
}  // namespace pq::test
