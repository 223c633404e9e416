// The download as the program runs it: on the link thread, its view calls
// queued to this (the GUI) thread block by block, its messages answered here.
// A second download is refused while one runs, and runs once it has returned.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <atomic>

#include "link/blocking_prompter.h"
#include "link/link_service.h"
#include "records/data_call.h"
#include "records/download_support.h"

namespace pq::records::test {
namespace {

bool wait_until(const std::function<bool()>& done, int ms = 60000) {
  QDeadlineTimer deadline(ms);
  while (!done() && !deadline.hasExpired()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return done();
}

TEST(DownloadOnTheLinkThread, ASecondDownloadIsRefusedUntilTheFirstHasReturned) {
  QObject gui;
  QStringList told;
  BlockingPrompter prompter(&gui, [&](const Prompt& p, std::function<void(PromptAnswer)> reply) {
    told << p.text;
    reply(PromptAnswer::Ok);
  });
  LinkService service(prompter);

  sim::SimConfig config;
  config.model.record_count = 100;
  const sim::RecordMemory memory(config.model.seed, 100, config.model.layout);
  auto peer = std::make_shared<HookedPeer>(std::make_shared<sim::SimPeer>(config));
  std::atomic<bool> first_block{false};
  std::atomic<bool> release{false};
  peer->hook = [&](const QByteArray& frame) -> std::optional<HookedPeer::Reply> {
    // The first block read waits on the link thread until the test lets it go.
    if (classify(frame).kind == FrameKind::Block && !first_block.exchange(true))
      while (!release) QThread::msleep(1);
    return std::nullopt;
  };
  service.configure([peer](LinkCore& core) {
    core.attach_peer(peer);
    core.set_settings({1, 1, 115200});
  });

  ListView first_view;
  ListView second_view;
  auto first = std::make_shared<DataCallSequence>(ViewChannel<DownloadView>(&gui, first_view));
  auto second = std::make_shared<DataCallSequence>(ViewChannel<DownloadView>(&gui, second_view));
  ASSERT_NE(service.post(first), 0u);
  ASSERT_TRUE(wait_until([&] { return first_block.load(); }));

  // The first download waits for its block: the second is refused, not queued.
  EXPECT_EQ(service.post(second), 0u);
  release = true;
  ASSERT_TRUE(wait_until([&] { return first_view.events.contains("finished"); }));
  EXPECT_EQ(first_view.events, (QStringList{"begun", "sized 100 small", "finished"}));
  QStringList report;
  EXPECT_EQ(list_differences(first_view.book, memory, 100, &report), 0)
      << report.join('\n').toStdString();
  ASSERT_TRUE(wait_until([&] { return !service.busy(); }));
  EXPECT_EQ(first->outcome(), DownloadOutcome::Completed);
  EXPECT_EQ(second->outcome(), DownloadOutcome::NotRun);
  EXPECT_TRUE(second_view.events.isEmpty());

  // Once it has returned, the next download runs.
  ASSERT_NE(service.post(second), 0u);
  ASSERT_TRUE(wait_until([&] { return second_view.events.contains("finished"); }));
  EXPECT_EQ(second_view.book.filled_rows(1), 100);
  EXPECT_EQ(told.size(), 2);
  EXPECT_TRUE(told.value(0).startsWith(QStringLiteral("召测数据：100,耗时:")));
}

}  // namespace
}  // namespace pq::records::test
