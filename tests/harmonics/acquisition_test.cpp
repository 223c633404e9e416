// The harmonics acquisition against the virtual instrument in this process:
// what lands in the table, the progress steps, the messages of every failure,
// the retry question, and the release of the page on every way out.
#include <gtest/gtest.h>

#include <stdexcept>

#include "harmonics/acquisition_sequence.h"
#include "harmonics/harmonic_registers.h"
#include "harmonics/override_peer.h"
#include "harmonics/recording_view.h"
#include "support/sequence_harness.h"

namespace pq::test {
namespace {

using harmonics::AcquisitionEnd;
using harmonics::AcquisitionSequence;

// The message that closes a completed acquisition. Tests compare it against the whole list of
// prompts, so a run that first warned about missing constants has it as the second entry, and a
// clean run has it alone.
const QString kSuccess = QStringLiteral("召测波形曲线:成功!");

// Two decimals as a spreadsheet shows them (no "-0.00").
QString two_decimals(double v) {
  QString s = QString::number(v, 'f', 2);
  // A value such as -0.001 formats as "-0.00", which is replaced so that the expected text carries
  // no sign on a zero.
  return s == QLatin1String("-0.00") ? QStringLiteral("0.00") : s;
}

// Expected text of a harmonic cell. k counts from 0 and the printed order from 1, padded to two
// digits: k = 6 with 2.5 gives "07:2.50".
QString order_label(int k, double v) {
  return QStringLiteral("%1:").arg(k + 1, 2, 10, QChar('0')) + two_decimals(v);
}
// Expected text of a waveform cell. The three digits are a minimum width, so n = 0 starts with
// "001:" while n = 999 starts with "1000:".
QString sample_label(int n, double v) {
  return QStringLiteral("%1:").arg(n + 1, 3, 10, QChar('0')) + two_decimals(v);
}
// Text of a waveform cell before its sample arrives: the number, a colon and three spaces.
// Comparing with it tells an untouched cell from one that was filled.
QString initial_sample_label(int n) {
  return QStringLiteral("%1:   ").arg(n + 1, 3, 10, QChar('0'));
}

// Reply timer short enough for failure cases to be quick; generous enough
// for a loaded machine, where every reply still comes in time.
CycleOptions quick_cycle() {
  // Only the reply timer differs from the defaults. A read that gets no answer costs at least this
  // wait, and several tests provoke one or more of them.
  CycleOptions options;
  options.reply_timeout_ms = 200;
  return options;
}

// One instrument, line and recording view for one test. They outlive the sequence, so a test can
// look at the table, the prompts and the instrument's write log after the acquisition has ended.
// Faults, overrides and hooks have to be in place before acquire() is called.
struct Acquisition {
  explicit Acquisition(sim::SimConfig config = {}) : harness(std::move(config)) {}
  // Builds a fresh sequence on the recording view and runs it on the harness. The sequence is
  // local to the call, so its label is copied into the fixture and its end is returned before it
  // goes away.
  AcquisitionEnd acquire(CycleOptions options = quick_cycle()) {
    AcquisitionSequence sequence(ViewChannel<harmonics::AcquisitionView>(view), options);
    harness.run(sequence);
    label = sequence.operation_label();
    return sequence.end();
  }
  // Returns a copy of the harmonic area, taken through with_model(), so the expected values can be
  // read without holding on to the model.
  sim::HarmonicArea area() {
    return harness.instrument->with_model([](sim::RegisterModel& m) { return m.harmonic_area(); });
  }
  // Returns a copy of the write log. A lock that the instrument was told to ignore does not show
  // up in it, which the failed lock test relies on.
  std::vector<sim::WriteRecord> writes() {
    return harness.instrument->with_model([](sim::RegisterModel& m) { return m.write_log(); });
  }
  bool locked() {
    return harness.instrument->with_model([](sim::RegisterModel& m) { return m.locked(); });
  }
  // Puts an instrument with overridden reads on the line.
  OverridePeer& override_reads() {
    // The peer wraps the harness's own instrument, so writes still reach that instrument and its
    // log. It takes the instrument's place on the link and therefore has to be attached before the
    // acquisition starts.
    peer = std::make_shared<OverridePeer>(harness.instrument);
    harness.link.attach_peer(peer);
    return *peer;
  }
  // Turns the line's silence on or off. The hooks call it in the middle of an acquisition, to fail
  // a chosen block and to bring the line back once a question is shown.
  void set_silent(bool on) {
    harness.instrument->update_faults([on](sim::FaultSettings& f) { f.silent = on; });
  }

  SequenceHarness harness;
  RecordingView view;
  // Null until override_reads() is called; shared with the link from then on.
  std::shared_ptr<OverridePeer> peer;
  // The sequence's operation label, empty until acquire() has returned.
  QString label;
};

// The length is given because the data contain zero bytes; without it QByteArray would stop at the
// first one and hold a single byte.
const QByteArray kLockData("\x80\x00\x00\x00", 4);
const QByteArray kReleaseData("\x40\x00\x00\x00", 4);

// The page-word writes the instrument saw, in order.
std::vector<QByteArray> page_words(const std::vector<sim::WriteRecord>& writes) {
  // Keeps the writes that start at register 0, where both the lock and the release go. Their order
  // is kept, so the last entry tells whether the release came last.
  std::vector<QByteArray> out;
  for (const auto& w : writes)
    if (w.first == 0) out.push_back(w.data);
  return out;
}

// The steps of an undisturbed run: 0, 15, 25 and 35 up to the waveform, then 3 for each of the 20
// blocks (38, 41, up to 95), and 100 at the end. That makes 25 entries.
std::vector<int> full_progress() {
  std::vector<int> steps = {0, 15, 25, 35};
  for (int p = 38; p <= 95; p += 3) steps.push_back(p);
  steps.push_back(100);
  return steps;
}

TEST(HarmonicAcquisition, FullRunFillsEveryCellAndReleasesThePage) {
  Acquisition run;
  EXPECT_EQ(run.acquire(), AcquisitionEnd::Completed);
  const sim::HarmonicArea area = run.area();
  const RecordingView& v = run.view;

  EXPECT_EQ(run.harness.prompter.texts(), QStringList{kSuccess});
  EXPECT_EQ(run.label, harmonics::kWaveformLabel);
  EXPECT_EQ(v.progress_steps, full_progress());
  EXPECT_EQ(v.started, 1);
  EXPECT_EQ(v.ended, 1);
  EXPECT_TRUE(v.charts_redrawn());

  // Summary: THDu and THDi with "%", the currents with three decimals.
  EXPECT_EQ(v.cell(2, 3), two_decimals(area.summary[0]) + "%");
  EXPECT_EQ(v.cell(2, 5), two_decimals(area.summary[1]));
  EXPECT_EQ(v.cell(2, 7), two_decimals(area.summary[2]));
  // The summary value at index 3 has no cell in the table, so the second row of cells goes on with
  // index 4.
  EXPECT_EQ(v.cell(12, 3), two_decimals(area.summary[4]) + "%");
  EXPECT_EQ(v.cell(12, 5), QString::number(area.summary[5], 'f', 3));
  EXPECT_EQ(v.cell(12, 7), QString::number(area.summary[6], 'f', 3));
  EXPECT_EQ(v.cell(2, 2), QStringLiteral("THDu："));
  EXPECT_EQ(v.cell(22, 5), QStringLiteral("电流波形数据"));

  // Six orders share a row, voltages from row 3 and currents from row 13, both from column 2. For
  // order 50, k = 49 gives row 49 / 6 + 3 = 11 and column 49 % 6 + 2 = 3.
  for (int k = 0; k < 50; ++k) {
    EXPECT_EQ(v.cell(k / 6 + 3, k % 6 + 2), order_label(k, area.profile.voltage_percent[k])) << k;
    EXPECT_EQ(v.cell(k / 6 + 13, k % 6 + 2), order_label(k, area.profile.current_percent[k])) << k;
  }
  EXPECT_TRUE(v.cell(21, 3).startsWith(QStringLiteral("50:")));
  EXPECT_EQ(v.cell(21, 4), QString());  // nothing past order 50

  // The sizes are asserted before the loop because it indexes both vectors up to 999.
  ASSERT_EQ(v.voltage.size(), 1000u);
  ASSERT_EQ(v.current.size(), 1000u);
  for (int n = 0; n < 1000; ++n) {
    EXPECT_DOUBLE_EQ(v.voltage[n], area.physical(0, n)) << n;
    EXPECT_DOUBLE_EQ(v.current[n], area.physical(1, n)) << n;
    // Three samples of each channel share a row, with the current three columns to the right of
    // the voltage. For n = 999 the row is 999 / 3 + 23 = 356 and the columns are 2 and 5.
    EXPECT_EQ(v.cell(n / 3 + 23, n % 3 + 2), sample_label(n, area.physical(0, n))) << n;
    EXPECT_EQ(v.cell(n / 3 + 23, n % 3 + 5), sample_label(n, area.physical(1, n))) << n;
  }
  // The last row holds sample 1000 alone.
  EXPECT_TRUE(v.cell(356, 2).startsWith(QStringLiteral("1000:")));
  EXPECT_TRUE(v.cell(356, 5).startsWith(QStringLiteral("1000:")));
  EXPECT_EQ(v.cell(356, 3), QString());
  EXPECT_EQ(v.cell(357, 2), QString());

  // Blocks at one running address: 10 voltage blocks, then 10 current blocks.
  ASSERT_EQ(v.blocks.size(), 20u);
  // Each entry is the channel and the index of the block's first sample. The index starts again at
  // 0 for the current, although the register address runs on.
  EXPECT_EQ(v.blocks[10], std::make_pair(1, 0));

  // The exact list shows that the page is locked once and released once, with no further write to
  // the page word in between.
  EXPECT_EQ(page_words(run.writes()), (std::vector<QByteArray>{kLockData, kReleaseData}));
  EXPECT_FALSE(run.locked());
  // Lock, page, summary, 2 tables, 2 constants, 20 blocks, release.
  EXPECT_EQ(run.harness.requests(), 28);
}

TEST(HarmonicAcquisition, SamplesAreConvertedWithTheirChannelsConstants) {
  Acquisition run;
  OverridePeer& peer = run.override_reads();
  // A sample is the coefficient times the count minus the zero point, each channel with its own
  // pair. The voltage gives 0.5 x (2148 - 2048) = 50 and 0.5 x (1948 - 2048) = -50. Distinct pairs
  // make a mix-up of the channels visible.
  peer.answer(harmonics::kCoefficientFirst, float_data({0.5f, 0.25f}));
  peer.answer(harmonics::kZeroPointFirst, int16_data({2048, 100}));
  QByteArray voltage_data, current_data;
  for (int j = 0; j < 100; ++j) {
    voltage_data += int16_data({j % 2 == 0 ? 2148 : 1948});
    current_data += int16_data({j % 2 == 0 ? 104 : 96});
  }
  peer.answer(harmonics::kSamplesFirst, voltage_data);
  // The current samples start 1000 registers after the voltage samples. Only the first block of
  // each channel is overridden; the other blocks still come from the instrument.
  peer.answer(harmonics::kSamplesFirst + 1000, current_data);

  EXPECT_EQ(run.acquire(), AcquisitionEnd::Completed);
  const RecordingView& v = run.view;
  EXPECT_DOUBLE_EQ(v.voltage[0], 50.0);
  EXPECT_DOUBLE_EQ(v.voltage[1], -50.0);
  EXPECT_EQ(v.cell(23, 2), QStringLiteral("001:50.00"));
  EXPECT_EQ(v.cell(23, 3), QStringLiteral("002:-50.00"));
  EXPECT_EQ(v.cell(23, 5), QStringLiteral("001:1.00"));  // current: 0.25 x (104 - 100)
  EXPECT_EQ(v.cell(23, 6), QStringLiteral("002:-1.00"));
}

// Each failure, on its own: its message, how the acquisition ends, and that
// the page is released last.
TEST(HarmonicAcquisition, EveryFailureHasItsMessageAndReleasesThePage) {
  struct Case {
    const char* name;
    // First register of the one read that goes unanswered in this case.
    int silent_register;
    QStringList messages;
    AcquisitionEnd end;
    // The summary is written to the table as soon as it has been read, so it is there even when
    // one of the harmonic tables fails afterwards.
    bool summary_written;
    // Set where the samples are expected as unconverted counts.
    bool raw_counts;
  };
  const QString harmonics_failed = QStringLiteral("召测谐波数据，失败！");
  // The first four cases end the acquisition with one message. In the last two a missing constant
  // only costs the conversion: the warning is followed by the success message and the run counts
  // as completed.
  const Case cases[] = {
      {"page information",
       0,
       {QStringLiteral("召测页面信息失败！")},
       AcquisitionEnd::Failed,
       false,
       false},
      {"summary",
       harmonics::kSummaryFirst,
       {harmonics_failed},
       AcquisitionEnd::Failed,
       false,
       false},
      {"voltage table",
       harmonics::kVoltageTableFirst,
       {harmonics_failed},
       AcquisitionEnd::Failed,
       true,
       false},
      {"current table",
       harmonics::kCurrentTableFirst,
       {harmonics_failed},
       AcquisitionEnd::Failed,
       true,
       false},
      {"coefficients",
       harmonics::kCoefficientFirst,
       {QStringLiteral("召测波形系数失败，将以AD值显示！"), kSuccess},
       AcquisitionEnd::Completed,
       true,
       true},
      {"zero points",
       harmonics::kZeroPointFirst,
       {QStringLiteral("召测波形零点失败，将以AD值显示！"), kSuccess},
       AcquisitionEnd::Completed,
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Acquisition run;
    // The silence affects the reads only. In the first case register 0 is silenced, yet the lock
    // and the release written to the same register still arrive.
    run.override_reads().silence(c.silent_register);
    EXPECT_EQ(run.acquire(), c.end);
    EXPECT_EQ(run.harness.prompter.texts(), c.messages);
    EXPECT_EQ(run.view.summaries.size(), c.summary_written ? 1u : 0u);
    EXPECT_EQ(run.view.ended, 1);
    const auto words = page_words(run.writes());
    // back() on an empty vector is undefined, so the list is checked first.
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back(), kReleaseData);
    EXPECT_FALSE(run.locked());
    if (c.end == AcquisitionEnd::Failed) {
      // A fatal failure comes before the waveform, so no block has been read and the charts have
      // not been redrawn.
      EXPECT_TRUE(run.view.blocks.empty());
      EXPECT_FALSE(run.view.charts_redrawn());
      // Harmonic cells keep their order labels.
      EXPECT_EQ(run.view.cell(3, 2), QStringLiteral("01:   "));
    }
    if (c.raw_counts) {
      // One missing constant leaves both channels unconverted, whichever constant it was. The view
      // then holds the instrument's counts themselves.
      const sim::HarmonicArea area = run.area();
      for (int n : {0, 500, 999}) {
        EXPECT_EQ(run.view.voltage[n], area.samples[0][n]);
        EXPECT_EQ(run.view.current[n], area.samples[1][n]);
      }
    }
  }
}

TEST(HarmonicAcquisition, RawCountIsShownWithTwoDecimals) {
  Acquisition run;
  OverridePeer& peer = run.override_reads();
  peer.silence(harmonics::kCoefficientFirst);
  // The zero points are answered with 0, so a count of 2048 must come out as 2048 and can only
  // gain the two decimals.
  peer.answer(harmonics::kZeroPointFirst, int16_data({0, 0}));
  QByteArray block;
  for (int j = 0; j < 100; ++j) block += int16_data({2048});
  peer.answer(harmonics::kSamplesFirst, block);
  EXPECT_EQ(run.acquire(), AcquisitionEnd::Completed);
  EXPECT_EQ(run.view.cell(23, 2), QStringLiteral("001:2048.00"));
}

TEST(HarmonicAcquisition, PagePositionIsTheLowByteOfTheSecondPageWord) {
  // Locked, the instrument reports 256 (lock flag in the high byte): page 0.
  // The fault puts page 1 in the low byte: 257.
  for (int page : {0, 1, 5}) {
    SCOPED_TRACE(page);
    sim::SimConfig config;
    config.faults.page_position = page;
    Acquisition run(config);
    const AcquisitionEnd end = run.acquire();
    // On page 0 the acquisition runs through. With another page it ends before the summary is
    // read, which the request count below confirms.
    if (page == 0) {
      EXPECT_EQ(end, AcquisitionEnd::Completed);
      continue;
    }
    EXPECT_EQ(end, AcquisitionEnd::Failed);
    EXPECT_EQ(run.harness.prompter.texts(),
              QStringList{QStringLiteral("页面位置为第%1页，请重新定位！").arg(page)});
    EXPECT_EQ(run.harness.requests(), 3);  // lock, page information, release
    EXPECT_EQ(page_words(run.writes()).back(), kReleaseData);
  }
}

TEST(HarmonicAcquisition, FailedLockStillWritesTheRelease) {
  sim::SimConfig config;
  // The instrument does not act on the lock, so the acquisition must give up before any read. The
  // release is still due, because a lock that seems to have failed may have reached the
  // instrument.
  config.faults.ignore_lock = true;
  Acquisition run(config);
  // The line comes back once the message is up, so the release is seen.
  run.harness.prompter.on_ask = [&run](const Prompt&) {
    run.harness.instrument->update_faults([](sim::FaultSettings& f) { f.ignore_lock = false; });
  };
  EXPECT_EQ(run.acquire(), AcquisitionEnd::Failed);
  EXPECT_EQ(run.harness.prompter.texts(), QStringList{QStringLiteral("锁定0页数据失败！")});
  EXPECT_EQ(run.harness.requests(), 2);  // the lock, then the release; nothing read
  // Two requests were sent but one write is logged: the ignored lock left no record, the release
  // did.
  EXPECT_EQ(page_words(run.writes()), std::vector<QByteArray>{kReleaseData});
  EXPECT_EQ(run.view.ended, 1);
}

TEST(HarmonicAcquisition, CancelOnTheThirdVoltageBlockKeepsWhatCameAndReleasesLast) {
  Acquisition run;
  run.view.after_block = [&run](int channel, int first) {
    // The hook runs after a block has been delivered. The block at sample 100 is the second one,
    // so the third, starting at sample 200, gets no answer.
    if (channel == 0 && first == 100) run.set_silent(true);
  };
  // The line returns while the question is up. Without this the release after Cancel would go
  // unanswered and the checks on the write log could not hold.
  run.harness.prompter.on_ask = [&run](const Prompt&) { run.set_silent(false); };
  run.harness.prompter.script({PromptAnswer::Cancel});

  EXPECT_EQ(run.acquire(), AcquisitionEnd::Cancelled);
  const auto asked = run.harness.prompter.asked();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].text, QStringLiteral("召测波形曲线，失败！"));
  EXPECT_EQ(asked[0].title, QStringLiteral("提示"));
  EXPECT_EQ(asked[0].buttons, PromptButtons::RetryCancel);

  const RecordingView& v = run.view;
  EXPECT_EQ(v.voltage.size(), 200u);
  EXPECT_TRUE(v.current.empty());
  // Sample 200 is the last one received: n = 199 gives row 199 / 3 + 23 = 89 and column 199 % 3 +
  // 2 = 3. Its neighbour in column 4 must still hold the initial text.
  EXPECT_TRUE(v.cell(89, 3).startsWith(QStringLiteral("200:")));
  EXPECT_NE(v.cell(89, 3), initial_sample_label(199));
  EXPECT_EQ(v.cell(89, 4), initial_sample_label(200));
  EXPECT_EQ(v.cell(23, 5), initial_sample_label(0));  // no current samples
  EXPECT_FALSE(v.charts_redrawn());
  // A block's step is shown before its reply has arrived, so the failed third block is counted
  // too: 35 + 3 x 3 = 44.
  EXPECT_EQ(v.progress_steps.back(), 44);  // 35 + 3 blocks
  EXPECT_EQ(v.ended, 1);

  const auto writes = run.writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().first, 0);
  EXPECT_EQ(writes.back().data, kReleaseData);
  EXPECT_FALSE(run.locked());
}

TEST(HarmonicAcquisition, TwoRetriesThenSuccessEqualsACleanRun) {
  sim::SimConfig config;
  config.model.step_ms = 10;  // the same requests give the same snapshot
  Acquisition clean(config);
  ASSERT_EQ(clean.acquire(), AcquisitionEnd::Completed);

  Acquisition retried(config);
  retried.view.after_block = [&retried](int channel, int first) {
    // Silences the line after the fifth current block, so the sixth one, starting at sample 500,
    // fails.
    if (channel == 1 && first == 400) retried.set_silent(true);
  };
  int questions = 0;
  retried.harness.prompter.on_ask = [&](const Prompt& p) {
    // Only retry questions are counted, not the success message. The line stays silent through the
    // first retry and comes back at the second question, so the second retry succeeds.
    if (p.buttons == PromptButtons::RetryCancel && ++questions == 2) retried.set_silent(false);
  };
  retried.harness.prompter.script({PromptAnswer::Retry, PromptAnswer::Retry});
  ASSERT_EQ(retried.acquire(), AcquisitionEnd::Completed);

  EXPECT_EQ(questions, 2);
  EXPECT_EQ(retried.harness.prompter.texts(),
            (QStringList{QStringLiteral("召测波形曲线，失败！"),
                         QStringLiteral("召测波形曲线，失败！"), kSuccess}));
  EXPECT_EQ(retried.view.progress_steps, clean.view.progress_steps);  // no extra steps
  EXPECT_EQ(retried.view.voltage, clean.view.voltage);
  EXPECT_EQ(retried.view.current, clean.view.current);
  // The ranges reach one row and one column past the used part of the table, so a retry that wrote
  // beyond its place there would show as a difference as well.
  for (int row = 1; row <= 357; ++row)
    for (int column = 1; column <= 8; ++column)
      ASSERT_EQ(retried.view.cell(row, column), clean.view.cell(row, column))
          << row << ',' << column;
}

TEST(HarmonicAcquisition, AnUnexpectedErrorShowsItsDescriptionAndReleasesThePage) {
  Acquisition run;
  run.view.after_block = [](int channel, int first) {
    // The exception is thrown inside a view call, after the first current block. It has to reach
    // the sequence, which shows its what() text and then goes through the same release as the
    // other failures.
    if (channel == 1 && first == 0) throw std::runtime_error("table full");
  };
  EXPECT_EQ(run.acquire(), AcquisitionEnd::Failed);
  EXPECT_EQ(run.harness.prompter.texts(), QStringList{QStringLiteral("table full")});
  EXPECT_EQ(run.view.ended, 1);
  EXPECT_EQ(page_words(run.writes()).back(), kReleaseData);
  EXPECT_FALSE(run.locked());
}

TEST(HarmonicAcquisition, StopEndsQuietlyAndStillReleasesThePage) {
  Acquisition run;
  run.view.after_block = [&run](int channel, int first) {
    // The stop is requested after the fourth voltage block, so 4 x 100 samples are in the view. No
    // prompt may follow, since nobody is there to answer it.
    if (channel == 0 && first == 300) run.harness.stop.store(true);
  };
  EXPECT_EQ(run.acquire(), AcquisitionEnd::Stopped);
  EXPECT_TRUE(run.harness.prompter.texts().isEmpty());
  EXPECT_EQ(run.view.voltage.size(), 400u);
  EXPECT_EQ(run.view.ended, 1);
  EXPECT_EQ(run.writes().back().data, kReleaseData);
  EXPECT_FALSE(run.locked());
}

TEST(HarmonicAcquisition, StopWhileTheLineIsSilentStillTriesTheRelease) {
  Acquisition run;
  run.view.after_block = [&run](int channel, int first) {
    if (channel == 0 && first == 0) {
      // The silence comes before the stop, so the release is sent to an instrument that does not
      // answer. The test can therefore check that it was sent, but not that the page was unlocked.
      run.set_silent(true);
      run.harness.stop.store(true);
    }
  };
  EXPECT_EQ(run.acquire(), AcquisitionEnd::Stopped);
  // Lock, page, summary, two tables, two constants, the first block; the
  // next block is not sent once stopped, the release is.
  EXPECT_EQ(run.harness.requests(), 9);
  EXPECT_TRUE(run.harness.prompter.texts().isEmpty());
}

}  // namespace
}  // namespace pq::test
