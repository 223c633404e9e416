// The link thread: one sequence at a time, refused posts, questions answered
// by the GUI thread while the sequence waits, stop flag, shut-down, keep-alive.
#include "link/link_service.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <atomic>

#include "link/blocking_prompter.h"
#include "link/fake_peer.h"
#include "link/request_cycle.h"
#include "link/scripted_tcp_peer.h"

using namespace pq;

namespace {

bool wait_until(const std::function<bool()>& done, int ms = 5000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return done();
}

class LambdaSequence : public Sequence {
 public:
  explicit LambdaSequence(std::function<void(SequenceContext&)> body) : body_(std::move(body)) {}
  void run(SequenceContext& context) override { body_(context); }

 private:
  std::function<void(SequenceContext&)> body_;
};

std::shared_ptr<Sequence> sequence(std::function<void(SequenceContext&)> body) {
  return std::make_shared<LambdaSequence>(std::move(body));
}

struct GuiAnswers {
  QObject context;
  std::vector<Prompt> shown;
  PromptAnswer answer = PromptAnswer::Retry;
  bool hold = false;  // leave the question open
  BlockingPrompter prompter{&context,
                            [this](const Prompt& p, std::function<void(PromptAnswer)> reply) {
                              shown.push_back(p);
                              if (!hold) reply(answer);
                            }};
};

TEST(LinkService, RunsOneSequenceAtATimeOnItsOwnThread) {
  GuiAnswers gui;
  LinkService service(gui.prompter);
  QSignalSpy busy(&service, &LinkService::busy_changed);
  std::atomic<bool> release{false};
  std::atomic<Qt::HANDLE> ran_on{nullptr};
  ASSERT_TRUE(service.post(sequence([&](SequenceContext&) {
    ran_on = QThread::currentThreadId();
    while (!release) QThread::msleep(1);
  })));
  EXPECT_TRUE(service.busy());
  // A second sequence is refused, not queued.
  std::atomic<bool> second_ran{false};
  EXPECT_FALSE(service.post(sequence([&](SequenceContext&) { second_ran = true; })));
  release = true;
  ASSERT_TRUE(wait_until([&] { return !service.busy() && busy.count() == 2; }));
  EXPECT_NE(ran_on.load(), QThread::currentThreadId());
  EXPECT_FALSE(second_ran);
  EXPECT_EQ(busy.at(0).at(0).toBool(), true);
  EXPECT_EQ(busy.at(1).at(0).toBool(), false);
  // Free again: the next post runs.
  EXPECT_TRUE(service.post(sequence([&](SequenceContext&) { second_ran = true; })));
  ASSERT_TRUE(wait_until([&] { return second_ran.load(); }));
}

TEST(LinkService, SequenceWaitsForTheAnswerShownByTheGuiThread) {
  GuiAnswers gui;
  gui.answer = PromptAnswer::Retry;
  LinkService service(gui.prompter);
  std::atomic<int> answer{-1};
  ASSERT_TRUE(service.post(sequence([&](SequenceContext& c) {
    answer = c.prompter().retry(QStringLiteral("召测数据记录，失败！")) ? 1 : 0;
  })));
  ASSERT_TRUE(wait_until([&] { return answer.load() != -1; }));
  EXPECT_EQ(answer.load(), 1);
  ASSERT_EQ(gui.shown.size(), 1u);
  EXPECT_EQ(gui.shown[0].title, QStringLiteral("提示"));
  EXPECT_EQ(gui.shown[0].buttons, PromptButtons::RetryCancel);
}

TEST(LinkService, StopFlagEndsTheSequenceBetweenRequests) {
  GuiAnswers gui;
  LinkService service(gui.prompter);
  auto peer = std::make_shared<test::FakePeer>();
  service.configure([peer](LinkCore& link) {
    link.attach_peer(peer);
    link.set_settings(LinkSettings{1, 1, 9600});
  });
  std::atomic<bool> done{false};
  ASSERT_TRUE(service.post(sequence([&](SequenceContext& c) {
    CycleOptions o;
    o.reply_timeout_ms = 5;
    RequestCycle link(c.link(), o);
    while (!c.stop_requested()) link.TX_set(1, 0, 0, 0);
    done = true;
  })));
  ASSERT_TRUE(wait_until([&] { return peer->written().size() >= 2; }));
  service.request_stop();
  ASSERT_TRUE(wait_until([&] { return done.load() && !service.busy(); }));
  const std::size_t sent = peer->written().size();
  // The stop belonged to that sequence: the next one runs unstopped.
  peer->set_default(
      [](const QByteArray& f) { return test::FakePeer::whole(test::write_reply(f[0], 0)); });
  std::atomic<bool> wrote{false};
  ASSERT_TRUE(service.post(
      sequence([&](SequenceContext& c) { wrote = RequestCycle(c.link()).TX_set(1, 0, 0, 0); })));
  ASSERT_TRUE(wait_until([&] { return !service.busy() && wrote.load(); }));
  EXPECT_EQ(peer->written().size(), sent + 1);
}

// A read on a silent line with a long reply timer: the stop (or the shut-down)
// ends the wait of the attempt under way, and no further attempt is made. A
// wait that ignored the stop would outlast the test's 5 s limit.
TEST(LinkService, StopEndsTheWaitOfTheRequestUnderWay) {
  for (bool by_shutdown : {false, true}) {
    SCOPED_TRACE(by_shutdown ? "shut-down" : "stop");
    GuiAnswers gui;
    auto peer = std::make_shared<test::FakePeer>();  // never answers
    std::atomic<int> outcome{-1};
    {
      LinkService service(gui.prompter);
      service.configure([peer](LinkCore& link) {
        link.attach_peer(peer);
        link.set_settings(LinkSettings{1, 1, 9600});
      });
      ASSERT_TRUE(service.post(sequence([&](SequenceContext& c) {
        CycleOptions o;
        o.reply_timeout_ms = 60000;
        outcome = int(RequestCycle(c.link(), o).TX(256, ValueKind::Float32, 54).outcome);
      })));
      ASSERT_TRUE(wait_until([&] { return peer->written().size() == 1; }));
      if (by_shutdown) {
        service.shutdown();
      } else {
        service.request_stop();
        ASSERT_TRUE(wait_until([&] { return outcome.load() != -1; }));
      }
    }
    EXPECT_EQ(outcome.load(), int(Outcome::Stopped));
    EXPECT_EQ(peer->written().size(), 1u);
  }
}

// The queued "idle" of a finished sequence arrives after the GUI has already
// posted the next one: it must not announce idle while that one runs.
TEST(LinkService, IdleNewsOfAFinishedSequenceDoesNotOutliveTheNextPost) {
  GuiAnswers gui;
  LinkService service(gui.prompter);
  QSignalSpy busy(&service, &LinkService::busy_changed);
  ASSERT_TRUE(service.post(sequence([](SequenceContext&) {})));
  // Wait for the first to end without letting the GUI thread see its news.
  QDeadlineTimer deadline(5000);
  while (service.busy() && !deadline.hasExpired()) QThread::msleep(1);
  ASSERT_FALSE(service.busy());
  std::atomic<bool> release{false};
  ASSERT_TRUE(service.post(sequence([&](SequenceContext&) {
    while (!release) QThread::msleep(1);
  })));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ASSERT_GE(busy.count(), 2);
  EXPECT_TRUE(busy.last().at(0).toBool()) << "the second sequence still runs";
  release = true;
  ASSERT_TRUE(wait_until([&] { return !service.busy() && !busy.last().at(0).toBool(); }));
}

// The next sequence may even have ended on the link thread before the first
// one's news arrives: idle is announced once, after the second one's news.
TEST(LinkService, IdleNewsComesOnlyWithTheLastSequencesNews) {
  GuiAnswers gui;
  LinkService service(gui.prompter);
  QSignalSpy busy(&service, &LinkService::busy_changed);
  QSignalSpy finished(&service, &LinkService::sequence_finished);
  auto run_unseen = [&] {
    // Post and wait for the end on the link thread, the GUI thread seeing nothing.
    EXPECT_TRUE(service.post(sequence([](SequenceContext&) {})));
    QDeadlineTimer deadline(5000);
    while (service.busy() && !deadline.hasExpired()) QThread::msleep(1);
    EXPECT_FALSE(service.busy());
  };
  run_unseen();
  run_unseen();
  ASSERT_TRUE(wait_until([&] { return finished.count() == 2; }));
  QCoreApplication::processEvents();
  QList<bool> news;
  for (const QList<QVariant>& signal : busy) news << signal.at(0).toBool();
  EXPECT_EQ(news, (QList<bool>{true, true, false}));
}

TEST(LinkService, ShutDownReleasesAWaitingQuestionAndJoinsTheThread) {
  GuiAnswers gui;
  gui.hold = true;  // nobody answers
  std::atomic<int> answer{-1};
  {
    LinkService service(gui.prompter);
    ASSERT_TRUE(service.post(sequence([&](SequenceContext& c) {
      answer = c.prompter().confirm(QStringLiteral("通讯将耗时：约2分钟,确定吗？")) ? 1 : 0;
    })));
    ASSERT_TRUE(wait_until([&] { return gui.shown.size() == 1; }));
    service.shutdown([&] { gui.prompter.abort(); });
    EXPECT_FALSE(service.post(sequence([](SequenceContext&) {})));
  }
  EXPECT_EQ(answer.load(), 0);  // Cancel
}

TEST(LinkService, KeepAliveReadsWhileConnectedAndIdleAndIsSkippedWhileBusy) {
  GuiAnswers gui;
  test::ScriptedTcpPeer converter;
  converter.script().set_default([](const QByteArray& frame) {
    return test::FakePeer::whole(test::read_reply(frame[0], QByteArray(4, '\0')));
  });
  LinkService service(gui.prompter);
  QSignalSpy connected(&service, &LinkService::tcp_connected);
  service.set_keep_alive_interval(30);
  service.set_settings(LinkSettings{1, 1, 9600});
  service.set_network_mode(true);
  service.connect_tcp(QStringLiteral("127.0.0.1"), converter.port());
  ASSERT_TRUE(wait_until([&] { return connected.count() == 1; }));
  ASSERT_TRUE(wait_until([&] { return converter.script().written().size() >= 2; }));
  EXPECT_EQ(converter.script().written()[0], build_read_frame(1, 4096, 2));

  // A post is accepted whenever no sequence runs, even while a keep-alive
  // reads; while the sequence holds the link, no keep-alive frame goes out.
  for (int i = 0; i < 20; ++i) {
    std::atomic<bool> ran{false};
    ASSERT_TRUE(service.post(sequence([&](SequenceContext&) { ran = true; })));
    ASSERT_TRUE(wait_until([&] { return ran.load() && !service.busy(); }));
    QThread::msleep(7);
  }
  // A sequence holds the link, reading, until five keep-alive periods have
  // passed by the clock (however loaded the machine): no tick is handled
  // meanwhile (none is even counted), so no keep-alive frame goes out.
  const QByteArray keep_alive_frame = build_read_frame(1, 4096, 2);
  std::atomic<std::size_t> seen_at_start{0};
  std::atomic<std::size_t> seen_at_end{0};
  std::atomic<int> ticks_at_start{-1};
  std::atomic<int> ticks_at_end{-1};
  std::atomic<int> reads{0};
  ASSERT_TRUE(service.post(sequence([&](SequenceContext& c) {
    ticks_at_start = service.keep_alive_ticks();
    seen_at_start = converter.script().written().size();
    QElapsedTimer held;
    held.start();
    RequestCycle cycle(c.link());
    while (held.elapsed() < 5 * 30 || reads < 5) {
      if (cycle.TX(256, ValueKind::Int16, 2).good()) ++reads;
    }
    ticks_at_end = service.keep_alive_ticks();
    seen_at_end = converter.script().written().size();
  })));
  ASSERT_TRUE(wait_until([&] { return !service.busy(); }));
  EXPECT_EQ(ticks_at_end.load(), ticks_at_start.load());
  const std::vector<QByteArray> written = converter.script().written();
  ASSERT_GE(written.size(), seen_at_end.load());
  EXPECT_GE(seen_at_end - seen_at_start, std::size_t(reads.load()));
  for (std::size_t k = seen_at_start; k < seen_at_end; ++k)
    EXPECT_NE(written[k], keep_alive_frame) << "frame " << k << " went out during the sequence";
  // The timer ran all along: its next tick is handled once the link is free,
  // and reads.
  ASSERT_TRUE(wait_until([&] { return service.keep_alive_ticks() > ticks_at_end.load(); }, 30000))
      << "ticks " << ticks_at_start << " " << ticks_at_end << " " << service.keep_alive_ticks()
      << " reads " << reads << " frames " << seen_at_start << " " << seen_at_end << " "
      << converter.script().written().size();
  ASSERT_TRUE(
      wait_until([&] { return converter.script().written().size() > seen_at_end.load(); }, 30000));
  EXPECT_EQ(converter.script().written().back(), keep_alive_frame);
}

}  // namespace
