// The harmonics acquisition on the link thread: with the memory page locked,
// the harmonic summary, both harmonic tables, the waveform constants and 2 x
// 1000 waveform samples, each result handed to the view as soon as it is in.
// The page is released on every way out, after a failed lock too.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <vector>

#include "harmonics/acquisition_view.h"
#include "harmonics/waveform_conversion.h"
#include "link/request_cycle.h"
#include "link/sequence.h"
#include "link/view_channel.h"

namespace pq::harmonics {

// Messages of the acquisition, kept in Chinese and translated where they are
// told (acquisition_text).
inline constexpr const char* kStartLabel =
    QT_TRANSLATE_NOOP("pq::harmonics", "召测谐波、波形数据:");
inline constexpr const char* kWaveformLabel = QT_TRANSLATE_NOOP("pq::harmonics", "召测波形曲线:");
inline constexpr const char* kLockFailed = QT_TRANSLATE_NOOP("pq::harmonics", "锁定0页数据失败！");
inline constexpr const char* kHarmonicsFailed =
    QT_TRANSLATE_NOOP("pq::harmonics", "召测谐波数据，失败！");
inline constexpr const char* kCoefficientFailed =
    QT_TRANSLATE_NOOP("pq::harmonics", "召测波形系数失败，将以AD值显示！");
inline constexpr const char* kZeroPointFailed =
    QT_TRANSLATE_NOOP("pq::harmonics", "召测波形零点失败，将以AD值显示！");
inline constexpr const char* kBlockFailed =
    QT_TRANSLATE_NOOP("pq::harmonics", "召测波形曲线，失败！");
// One of the texts above in the language of the program.
QString acquisition_text(const char* text);

// How an acquisition ended.
enum class AcquisitionEnd {
  NotRun,
  Completed,  // every block read; the success message was shown
  Failed,     // a failure message was shown
  Cancelled,  // the user cancelled a failed waveform block
  Stopped,    // the work was stopped (shut-down)
};

class AcquisitionSequence final : public Sequence {
 public:
  AcquisitionSequence(ViewChannel<AcquisitionView> view, CycleOptions options = {});

  void run(SequenceContext& context) override;

  // Read once run() has returned (on the thread that ran it, or after the
  // session reports the sequence finished).
  AcquisitionEnd end() const { return end_; }
  // The operation label: "召测谐波、波形数据:" at the start, "召测波形曲线:"
  // once the waveform starts; the success message is built from it.
  const QString& operation_label() const { return label_; }

 private:
  AcquisitionEnd acquire(RequestCycle& link, SequenceContext& context);
  bool read_constants(RequestCycle& link, SequenceContext& context, WaveformConstants& out);
  AcquisitionEnd read_waveform(RequestCycle& link, SequenceContext& context,
                               const WaveformConstants& constants, int& progress);

  ViewChannel<AcquisitionView> view_;
  CycleOptions options_;
  AcquisitionEnd end_ = AcquisitionEnd::NotRun;
  QString label_;
};

}  // namespace pq::harmonics
