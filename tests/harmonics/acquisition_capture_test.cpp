// A harmonic acquisition kept whole for the journal, its view seeing every
// call as before; one that does not complete is not kept.
#include "harmonics/acquisition_capture.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "harmonics/acquisition_sequence.h"
#include "harmonics/recording_view.h"
#include "support/sequence_harness.h"

namespace pq::test {
namespace {

struct Captured {
  SequenceHarness harness;
  RecordingView view;
  std::vector<QByteArray> kept;
  harmonics::AcquisitionEnd acquire() {
    harmonics::AcquisitionCapture capture(view, [this](const QByteArray& b) { kept.push_back(b); });
    CycleOptions options;
    options.reply_timeout_ms = 200;
    harmonics::AcquisitionSequence sequence(ViewChannel<harmonics::AcquisitionView>(capture),
                                            options);
    harness.run(sequence);
    return sequence.end();
  }
};

TEST(AcquisitionCapture, KeepsACompletedAcquisitionWholeAndPassesEveryCallOn) {
  Captured run;
  ASSERT_EQ(run.acquire(), harmonics::AcquisitionEnd::Completed);
  ASSERT_EQ(run.kept.size(), 1u);
  const QJsonObject o = QJsonDocument::fromJson(run.kept[0]).object();
  EXPECT_EQ(o["summary"].toArray().size(), 6);
  EXPECT_EQ(o["voltage_harmonics"].toArray().size(), 50);
  EXPECT_EQ(o["current_harmonics"].toArray().size(), 50);
  EXPECT_EQ(o["voltage_samples"].toArray().size(), 1000);
  EXPECT_EQ(o["current_samples"].toArray().size(), 1000);
  const sim::HarmonicArea area =
      run.harness.instrument->with_model([](sim::RegisterModel& m) { return m.harmonic_area(); });
  // The waveform as the program converts it, sample by sample.
  for (int n : {0, 499, 999}) {
    EXPECT_DOUBLE_EQ(o["voltage_samples"].toArray()[n].toDouble(), area.physical(0, n)) << n;
    EXPECT_DOUBLE_EQ(o["current_samples"].toArray()[n].toDouble(), area.physical(1, n)) << n;
  }
  // The window's view saw the whole acquisition as it would without the capture.
  EXPECT_EQ(run.view.started, 1);
  EXPECT_EQ(run.view.ended, 1);
  EXPECT_TRUE(run.view.charts_redrawn());
}

TEST(AcquisitionCapture, KeepsNothingOfAnAcquisitionThatDidNotComplete) {
  Captured run;
  run.harness.instrument->update_faults([](sim::FaultSettings& f) { f.silent = true; });
  run.harness.prompter.set_fallback(PromptAnswer::Cancel);
  EXPECT_NE(run.acquire(), harmonics::AcquisitionEnd::Completed);
  EXPECT_TRUE(run.kept.empty());
  EXPECT_EQ(run.view.ended, 1);
}

}  // namespace
}  // namespace pq::test
