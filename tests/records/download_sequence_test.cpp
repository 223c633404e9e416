// The record download against the virtual instrument in this process: record
// counts around the block and page boundaries in both layouts, checksum
// marks, stop, the estimate question, lock and header failures, odd headers,
// the Retry/Cancel question, the elapsed time and a shut-down.
#include <gtest/gtest.h>

#include <set>

#include "records/data_call.h"
#include "records/download_support.h"
#include "support/reply_frames.h"
#include "support/sequence_harness.h"

namespace pq::records::test {
namespace {

using pq::test::ScriptedPrompter;
using pq::test::SequenceHarness;

sim::SimConfig log_of(sim::RecordLayout layout, int count, std::set<int> bad = {}) {
  sim::SimConfig config;
  config.model.seed = 11;
  config.model.record_count = count;
  config.model.layout = layout;
  config.faults.bad_records = std::move(bad);
  return config;
}

DownloadOptions quick_timer() {
  DownloadOptions options;
  options.cycle.reply_timeout_ms = 100;
  return options;
}

// One download: the harness, the view, the instrument behind a hook.
struct Download {
  explicit Download(sim::SimConfig config, LinkSettings settings = {1, 1, 115200},
                    DownloadOptions options = {})
      : memory(config.model.seed, config.model.record_count, config.model.layout),
        harness(std::move(config), settings),
        hooked(std::make_shared<HookedPeer>(harness.instrument)),
        sequence(ViewChannel<DownloadView>(view), std::move(options)) {
    harness.link.attach_peer(hooked);
  }
  void run() { harness.run(sequence); }
  QString frames() const { return frame_text(hooked->frames); }
  QStringList told() const { return harness.prompter.texts(); }

  sim::RecordMemory memory;
  SequenceHarness harness;
  ListView view;
  std::shared_ptr<HookedPeer> hooked;
  DataCallSequence sequence;
};

bool is_lock_of(const QByteArray& frame, int page) {
  const FrameKind k = classify(frame);
  return k.kind == FrameKind::Lock && k.page == page;
}

TEST(Download, EveryRecordReachesTheListAroundBlockAndPageBoundaries) {
  struct Case {
    sim::RecordLayout layout;
    int count;
    int frames;
    const char* tail;  // the last frames written
  };
  using L = sim::RecordLayout;
  const Case cases[] = {
      {L::Small, 0, 2, "L1 H"},  // nothing to read: no page locked again
      {L::Small, 1, 5, "L1 H L1 H B6"},
      {L::Small, 30, 5, "L1 H L1 H B6"},  // a full block: done without a second one
      {L::Small, 31, 6, "L1 H B6 B1686"},
      {L::Small, 1170, 43, "B62166 B63846"},  // an exact page: page 2 is never locked
      {L::Small, 1171, 46, "B63846 L2 H B6"},
      {L::Large, 0, 2, "L1 H"},
      {L::Large, 1, 5, "L1 H L1 H B6"},
      {L::Large, 239, 243, "B64944 B65218"},
      {L::Large, 240, 246, "B65218 L2 H B6"},
  };
  for (const Case& c : cases) {
    const bool small = c.layout == L::Small;
    SCOPED_TRACE(
        QStringLiteral("%1 records, %2").arg(c.count).arg(small ? "small" : "large").toStdString());
    Download d(log_of(c.layout, c.count));
    d.run();

    EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Completed);
    EXPECT_EQ(d.sequence.rows(), c.count);
    EXPECT_EQ(int(d.hooked->frames.size()), c.frames) << d.frames().toStdString();
    EXPECT_TRUE(d.frames().startsWith("L1 H")) << d.frames().toStdString();
    EXPECT_TRUE(d.frames().endsWith(c.tail)) << d.frames().toStdString();
    EXPECT_EQ(
        d.view.events,
        (QStringList{"begun",
                     QStringLiteral("sized %1 %2").arg(c.count).arg(small ? "small" : "large"),
                     "finished"}));
    ASSERT_TRUE(d.view.summary);
    EXPECT_EQ(d.view.summary->rows, c.count);
    EXPECT_EQ(d.view.summary->record_count, c.count);
    // The summary is the only message.
    EXPECT_EQ(d.told(), QStringList{d.view.summary->message});
    EXPECT_TRUE(
        d.view.summary->message.startsWith(QStringLiteral("召测数据：%1,耗时:").arg(c.count)));
    if (c.count > 0) {
      EXPECT_EQ(d.view.last_progress, QStringLiteral("%1/%1").arg(c.count));
    }

    // The list: every field in its column, nothing past the last record, no
    // mark in column 1, the row count that of the records (the template's
    // when there are none).
    QStringList report;
    EXPECT_EQ(list_differences(d.view.book, d.memory, c.count, &report), 0)
        << report.join('\n').toStdString();
    EXPECT_EQ(d.view.book.row_count(1), c.count);
    EXPECT_EQ(d.view.book.filled_rows(1), c.count);
    EXPECT_EQ(d.view.book.used_columns(1), c.count > 0 ? 137 : 0);
    for (int row = 1; row <= c.count; ++row)
      ASSERT_EQ(d.view.book.kind(1, row, 1), CellKind::Empty);
    if (small && c.count > 0) {  // columns 28 to 136 are not the small layout's
      for (int col = 28; col <= 136; ++col)
        EXPECT_EQ(d.view.book.kind(1, c.count, col), CellKind::Empty);
    }
  }
}

TEST(Download, ARecordWhoseChecksumDiffersIsMarkedAndKeepsItsValues) {
  for (const auto layout : {sim::RecordLayout::Small, sim::RecordLayout::Large}) {
    Download d(log_of(layout, 40, {2, 31, 40}));
    d.run();
    ASSERT_EQ(d.sequence.outcome(), DownloadOutcome::Completed);
    for (int row = 1; row <= 40; ++row) {
      const bool bad = row == 2 || row == 31 || row == 40;
      EXPECT_EQ(d.view.book.raw_text(1, row, 1), bad ? "?" : "") << row;
    }
    QStringList report;
    EXPECT_EQ(list_differences(d.view.book, d.memory, 40, &report), 0)
        << report.join('\n').toStdString();
  }
}

TEST(Download, AStopDuringABlockReadDecodesThatBlockAndEndsBeforeTheNext) {
  struct Case {
    sim::RecordLayout layout;
    int stop_in_block;  // block read (from 0) during which the stop comes
    int rows;
  };
  for (const Case& c :
       {Case{sim::RecordLayout::Small, 1, 60}, Case{sim::RecordLayout::Large, 4, 5}}) {
    Download d(log_of(c.layout, 500));
    int blocks = 0;
    d.hooked->hook = [&](const QByteArray& frame) -> std::optional<HookedPeer::Reply> {
      if (classify(frame).kind == FrameKind::Block && blocks++ == c.stop_in_block)
        d.sequence.request_soft_stop();
      return std::nullopt;
    };
    d.run();
    EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Aborted);
    EXPECT_EQ(d.sequence.rows(), c.rows);
    EXPECT_EQ(blocks, c.stop_in_block + 1);  // no block read after the stop
    EXPECT_EQ(d.view.events.last(), "aborted");
    EXPECT_FALSE(d.view.summary);
    EXPECT_TRUE(d.told().isEmpty());  // no summary, no message
    EXPECT_EQ(d.view.book.filled_rows(1), c.rows);
    EXPECT_FALSE(d.view.book.has_row_count(1));  // the row count is left as it was
    QStringList report;
    EXPECT_EQ(list_differences(d.view.book, d.memory, c.rows, &report), 0)
        << report.join('\n').toStdString();
  }
}

TEST(Download, ALongTransferOnASerialLineIsAskedAbout) {
  // 1170 small records at 9600 baud: 136.5 s on the wire, 136 s rounded (half
  // to even), 2.27 minutes. A typed baud of 0 takes the line's own 9600.
  for (int baud : {9600, 0}) {
    for (const PromptAnswer answer : {PromptAnswer::Cancel, PromptAnswer::Ok}) {
      Download d(log_of(sim::RecordLayout::Small, 1170), {1, 1, baud});
      d.harness.prompter.script({answer});
      d.run();
      ASSERT_FALSE(d.harness.prompter.asked().empty());
      const Prompt asked = d.harness.prompter.asked().front();
      EXPECT_EQ(asked.text, QStringLiteral("通讯将耗时：约2.27分钟,确定吗？"));
      EXPECT_EQ(asked.buttons, PromptButtons::OkCancel);
      if (answer == PromptAnswer::Cancel) {
        EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Aborted);
        EXPECT_EQ(d.frames(), "L1 H");  // nothing read
        EXPECT_EQ(d.view.events, (QStringList{"begun", "aborted"}));
        EXPECT_EQ(d.view.book.filled_rows(1), 0);
      } else {
        EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Completed);
        EXPECT_EQ(d.sequence.rows(), 1170);
      }
    }
  }
  // A minute or less is not asked about: 30 records take 3.5 s at 9600 baud.
  Download quick(log_of(sim::RecordLayout::Small, 30), {1, 1, 9600});
  quick.run();
  EXPECT_EQ(quick.sequence.outcome(), DownloadOutcome::Completed);
  EXPECT_EQ(quick.told().size(), 1);  // the summary only
}

TEST(Download, ALockThatFailsEndsTheDownloadWithItsMessage) {
  struct Case {
    const char* name;
    int count;
    int failing_page;
    const char* message;  // empty: the download completes
    int rows;
  };
  const Case cases[] = {
      {"page 1 at the start", 100, 1, "锁定1页数据失败！", 0},
      {"page 2 of two", 1171, 2, "锁定数据失败，请重试！", 1170},
      // An exact page: the page past the end is never locked, so it cannot fail.
      {"the page past an exact page", 1170, 2, "", 1170},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Download d(log_of(sim::RecordLayout::Small, c.count), {1, 1, 115200}, quick_timer());
    int locks = 0;
    d.hooked->hook = [&](const QByteArray& frame) -> std::optional<HookedPeer::Reply> {
      // Page 1: its first lock, before the header, is the one that fails.
      if (is_lock_of(frame, c.failing_page) && (c.failing_page != 1 || locks++ == 0))
        return HookedPeer::Reply{};
      return std::nullopt;
    };
    d.run();
    const QString message = QString::fromUtf8(c.message);
    if (message.isEmpty()) {
      EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Completed);
      EXPECT_EQ(d.view.events.last(), "finished");
    } else {
      EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Aborted);
      EXPECT_EQ(d.told(), QStringList{message});
      EXPECT_EQ(d.view.events.last(), "aborted");
      if (c.rows == 0) {
        EXPECT_EQ(d.frames(), "L1");  // a write is tried once
      }
    }
    EXPECT_EQ(d.sequence.rows(), c.rows);
    EXPECT_EQ(d.view.book.filled_rows(1), c.rows);
  }
}

// A header as the instrument would send it.
HookedPeer::Reply header_reply(int page, int count, int size) {
  QByteArray data = long_to_bytes(page) + long_to_bytes(count) + long_to_bytes(size);
  return {ReplyChunk{0, pq::test::read_reply(1, data)}};
}

TEST(Download, AHeaderOfAnotherPageOrAFailedHeaderReadEndsTheDownload) {
  {  // page position fault: every reply names page 3
    sim::SimConfig config = log_of(sim::RecordLayout::Small, 100);
    config.faults.page_position = 3;
    Download d(config);
    d.run();
    EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Aborted);
    EXPECT_EQ(d.told(), QStringList{QStringLiteral("页面位置为第3页，请重新定位！")});
    EXPECT_EQ(d.frames(), "L1 H");
  }
  {  // the header read gets no answer: both parts of the message, with page 0
    Download d(log_of(sim::RecordLayout::Small, 100), {1, 1, 115200}, quick_timer());
    d.hooked->hook = [](const QByteArray& frame) -> std::optional<HookedPeer::Reply> {
      if (classify(frame).kind == FrameKind::Header) return HookedPeer::Reply{};
      return std::nullopt;
    };
    d.run();
    EXPECT_EQ(d.told(),
              QStringList{QStringLiteral("召测页面信息失败！\n\r页面位置为第0页，请重新定位！")});
    EXPECT_EQ(d.frames(), "L1 H H H");  // three attempts, then nothing more
    EXPECT_EQ(d.view.events, (QStringList{"begun", "aborted"}));
  }
  {  // page 2's header names page 5
    Download d(log_of(sim::RecordLayout::Large, 300));
    bool page2 = false;
    d.hooked->hook = [&](const QByteArray& frame) -> std::optional<HookedPeer::Reply> {
      if (classify(frame).kind == FrameKind::Lock) page2 = is_lock_of(frame, 2);
      if (page2 && classify(frame).kind == FrameKind::Header) return header_reply(5, 300, 548);
      return std::nullopt;
    };
    d.run();
    EXPECT_EQ(d.told(), QStringList{QStringLiteral("页面位置为第5页，请重新定位！")});
    EXPECT_EQ(d.sequence.rows(), 239);
  }
}

TEST(Download, AHeaderThatCannotBeDecodedIsRefusedBeforeAnyRecordIsRead) {
  struct Case {
    int count;
    int size;
    const char* message;
  };
  const Case cases[] = {
      {100, 100, "页面信息有误：记录长度为100字节，应为112或548，无法召测！"},
      {100, 0, "页面信息有误：记录长度为0字节，应为112或548，无法召测！"},
      {100, 1096, "页面信息有误：记录长度为1096字节，应为112或548，无法召测！"},
      {-1, 112, "页面信息有误：记录数为-1，应为0至1048576，无法召测！"},
      {1048577, 548, "页面信息有误：记录数为1048577，应为0至1048576，无法召测！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Download d(log_of(sim::RecordLayout::Small, 50));
    d.hooked->hook = [&](const QByteArray& frame) -> std::optional<HookedPeer::Reply> {
      if (classify(frame).kind == FrameKind::Header) return header_reply(1, c.count, c.size);
      return std::nullopt;
    };
    d.run();
    EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Aborted);
    EXPECT_EQ(d.told(), QStringList{QString::fromUtf8(c.message)});
    EXPECT_EQ(d.frames(), "L1 H");
    EXPECT_EQ(d.view.events, (QStringList{"begun", "aborted"}));
  }
  // The largest count the list holds is accepted (and then downloaded).
  Download d(log_of(sim::RecordLayout::Small, 50));
  d.hooked->hook = [&](const QByteArray& frame) -> std::optional<HookedPeer::Reply> {
    if (classify(frame).kind == FrameKind::Header) return header_reply(1, 1048576, 112);
    if (classify(frame).kind == FrameKind::Block) d.sequence.request_soft_stop();
    return std::nullopt;
  };
  d.harness.prompter.script({PromptAnswer::Ok});
  d.run();
  EXPECT_EQ(d.view.events.value(1), "sized 1048576 small");
}

TEST(Download, AFailedBlockReadAsksRetryOrCancel) {
  for (const PromptAnswer answer : {PromptAnswer::Retry, PromptAnswer::Cancel}) {
    Download d(log_of(sim::RecordLayout::Small, 45), {1, 1, 115200}, quick_timer());
    int second_block_reads = 0;
    d.hooked->hook = [&](const QByteArray& frame) -> std::optional<HookedPeer::Reply> {
      // The second block gets no answer to its first three attempts.
      if (classify(frame).first == 1686 && ++second_block_reads <= 3) return HookedPeer::Reply{};
      return std::nullopt;
    };
    d.harness.prompter.script({answer});
    d.run();
    const std::vector<Prompt> asked = d.harness.prompter.asked();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked[0].text, QStringLiteral("召测数据记录，失败！"));
    EXPECT_EQ(asked[0].title, QStringLiteral("提示"));
    EXPECT_EQ(asked[0].buttons, PromptButtons::RetryCancel);
    if (answer == PromptAnswer::Retry) {
      EXPECT_EQ(second_block_reads, 4);
      EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Completed);
      EXPECT_EQ(d.sequence.rows(), 45);
      QStringList report;
      EXPECT_EQ(list_differences(d.view.book, d.memory, 45, &report), 0)
          << report.join('\n').toStdString();
    } else {
      EXPECT_EQ(second_block_reads, 3);
      EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Aborted);
      EXPECT_EQ(asked.size(), 1u);  // no message after Cancel
      EXPECT_EQ(d.sequence.rows(), 30);
      EXPECT_EQ(d.view.events.last(), "aborted");
    }
  }
}

TEST(Download, TheElapsedTimeComesFromTheMonotonicClockItIsGiven) {
  // A clock that reads just before midnight of the time of day at the start
  // and just after it at the end: 2.5 s, never a negative time.
  DownloadOptions options;
  std::vector<qint64> readings = {86399000, 86401500};
  std::size_t next = 0;
  options.elapsed_ms = [&] { return readings[std::min(next++, readings.size() - 1)]; };
  Download d(log_of(sim::RecordLayout::Small, 30), {1, 1, 115200}, options);
  d.run();
  ASSERT_TRUE(d.view.summary);
  EXPECT_EQ(d.view.summary->elapsed, "2.5");
  EXPECT_EQ(d.told(), QStringList{QStringLiteral("召测数据：30,耗时:2.5")});
}

TEST(Download, AShutDownEndsTheDownloadWithoutAMessage) {
  Download d(log_of(sim::RecordLayout::Large, 100));
  int blocks = 0;
  d.hooked->hook = [&](const QByteArray& frame) -> std::optional<HookedPeer::Reply> {
    if (classify(frame).kind == FrameKind::Block && ++blocks == 3) d.harness.stop.store(true);
    return std::nullopt;
  };
  d.run();
  EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Aborted);
  EXPECT_TRUE(d.told().isEmpty());
  EXPECT_EQ(blocks, 3);
  EXPECT_EQ(d.view.events.last(), "aborted");
}

TEST(Download, ABlockLongerOnTheWireThanTheReplyTimerStillArrives) {
  // At 9600 baud a small block's 3365-byte reply takes 3.5 s: the reply
  // timer of 3000 ms alone would give up on every attempt.
  sim::SimConfig config = log_of(sim::RecordLayout::Small, 30);
  config.server.timing.baud = 9600;
  Download d(config, {1, 1, 9600});
  d.run();
  EXPECT_EQ(d.sequence.outcome(), DownloadOutcome::Completed);
  EXPECT_EQ(d.sequence.rows(), 30);
  EXPECT_EQ(d.frames(), "L1 H L1 H B6");
}

}  // namespace
}  // namespace pq::records::test
