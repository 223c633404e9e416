/*
 * Runs one harmonics acquisition as a fixed chain of register reads over a RequestCycle, posting
 * results to the view through view_ and messages to the prompter. run() brackets acquire() with
 * the started and ended calls and turns its AcquisitionEnd into the closing steps. acquire() goes
 * from page lock to summary, tables, waveform constants and sample blocks, and leaves at the first
 * step that cannot go on. A requested stop outranks a read failure there, so shut-down brings no
 * message.
 */
#include "harmonics/acquisition_sequence.h"

#include <exception>

#include "harmonics/harmonic_registers.h"
#include "harmonics/page_release.h"
#include "link/page_lock.h"

namespace pq::harmonics {

namespace {

constexpr int kProgressSummary = 15;
constexpr int kProgressVoltageTable = 25;
constexpr int kProgressCurrentTable = 35;
// Counted on from the current table's 35: the first block shows 38, the second 41.
constexpr int kProgressPerBlock = 3;
constexpr int kProgressDone = 100;

// A read "came back short" when the cycle failed or fewer values arrived.
bool has_values(const ReadResult& read, std::size_t count) {
  // The size is tested along with good() because callers index into values straight afterwards;
  // surplus values pass.
  return read.good() && read.values.size() >= count;
}

}  // namespace

// The context must equal the one in the header's QT_TRANSLATE_NOOP marks, or the lookup falls back
// to the Chinese source text.
QString acquisition_text(const char* text) {
  return QCoreApplication::translate("pq::harmonics", text);
}

AcquisitionSequence::AcquisitionSequence(ViewChannel<AcquisitionView> view, CycleOptions options)
    : view_(view), options_(options) {}

void AcquisitionSequence::run(SequenceContext& context) {
  RequestCycle link(context.link(), options_);
  label_ = acquisition_text(kStartLabel);
  view_([](AcquisitionView& v) {
    v.acquisition_started();
    v.show_progress(0);
  });
  try {
    end_ = acquire(link, context);
  } catch (const std::exception& error) {
    // Anything unforeseen ends the command like a failure, with its description.
    end_ = AcquisitionEnd::Failed;
    if (!context.stop_requested()) context.prompter().tell(QString::fromLocal8Bit(error.what()));
  }
  if (end_ == AcquisitionEnd::Completed) {
    // The page is released before success is told. label_ has moved on to kWaveformLabel by now,
    // so the untranslated message reads 召测波形曲线:成功!
    release_page(link);
    context.prompter().tell(QCoreApplication::translate("pq::harmonics", "%1成功!").arg(label_));
  } else {
    release_page(link);  // result not looked at: the command is ending anyway
  }
  view_([](AcquisitionView& v) { v.acquisition_ended(); });
}

AcquisitionEnd AcquisitionSequence::acquire(RequestCycle& link, SequenceContext& context) {
  Prompter& prompter = context.prompter();
  const auto stopped_or = [&context](AcquisitionEnd otherwise) {
    return context.stop_requested() ? AcquisitionEnd::Stopped : otherwise;
  };

  if (!link.lock_set(kPageWordLock)) {
    if (context.stop_requested()) return AcquisitionEnd::Stopped;
    prompter.tell(acquisition_text(kLockFailed));
    return AcquisitionEnd::Failed;
  }
  const ReadResult page = link.TX(0, ValueKind::Int16, 2);
  if (context.stop_requested()) return AcquisitionEnd::Stopped;
  // An empty message means the page position is acceptable; other text is told as it stands and
  // ends the run.
  const QString page_message = page_position_message(page, QString());
  if (!page_message.isEmpty()) {
    prompter.tell(page_message);
    return AcquisitionEnd::Failed;
  }

  // The summary is tested before its entries are used: a failed read carries
  // a single value.
  const ReadResult summary = link.TX(kSummaryFirst, ValueKind::Float32, kSummaryRegisters);
  if (!has_values(summary, 8)) {
    if (context.stop_requested()) return AcquisitionEnd::Stopped;
    prompter.tell(acquisition_text(kHarmonicsFailed));
    return AcquisitionEnd::Failed;
  }
  HarmonicSummary shown;
  // Entries 3 and 7 of the eight required are left out and the rest close up: entry 4 lands in
  // shown.values[3], entry 6 in shown.values[5].
  const int entries[6] = {0, 1, 2, 4, 5, 6};
  for (int i = 0; i < 6; ++i) shown.values[i] = summary.values[entries[i]];
  // Captured by value, since the call runs later on the GUI thread, when these locals may be gone.
  view_([shown](AcquisitionView& v) {
    v.put_summary(shown);
    v.show_progress(kProgressSummary);
  });

  const ReadResult voltage = link.TX(kVoltageTableFirst, ValueKind::Float32, kTableRegisters);
  view_([](AcquisitionView& v) { v.show_progress(kProgressVoltageTable); });
  const ReadResult current = link.TX(kCurrentTableFirst, ValueKind::Float32, kTableRegisters);
  view_([](AcquisitionView& v) { v.show_progress(kProgressCurrentTable); });
  // The tables are tested together after both reads, so one short table withholds the other from
  // the view, and the bar reaches 35 even then.
  if (!has_values(voltage, kOrders) || !has_values(current, kOrders)) {
    if (context.stop_requested()) return AcquisitionEnd::Stopped;
    prompter.tell(acquisition_text(kHarmonicsFailed));
    return AcquisitionEnd::Failed;
  }
  std::vector<double> voltage_orders(voltage.values.begin(), voltage.values.begin() + kOrders);
  std::vector<double> current_orders(current.values.begin(), current.values.begin() + kOrders);
  view_([voltage_orders, current_orders](AcquisitionView& v) {
    v.put_harmonics(voltage_orders, current_orders);
  });

  label_ = acquisition_text(kWaveformLabel);
  WaveformConstants constants;
  // A false return means a stop and nothing else: a failed constant is told and flagged in
  // constants, and the waveform is still read.
  if (!read_constants(link, context, constants)) return AcquisitionEnd::Stopped;
  int progress = kProgressCurrentTable;
  const AcquisitionEnd waveform = read_waveform(link, context, constants, progress);
  if (waveform != AcquisitionEnd::Completed) return waveform;

  view_([](AcquisitionView& v) {
    v.redraw_charts();
    v.show_progress(kProgressDone);
  });
  // A stop that arrives after the last block still ends as Stopped, and run() then tells no
  // success.
  return stopped_or(AcquisitionEnd::Completed);
}

bool AcquisitionSequence::read_constants(RequestCycle& link, SequenceContext& context,
                                         WaveformConstants& out) {
  const ReadResult coefficient =
      link.TX(kCoefficientFirst, ValueKind::Float32, kCoefficientRegisters);
  if (context.stop_requested()) return false;
  if (has_values(coefficient, 2)) {
    out.coefficient = {coefficient.values[0], coefficient.values[1]};
  } else {
    out.coefficient_failed = true;
    context.prompter().tell(acquisition_text(kCoefficientFailed));
  }
  const ReadResult zero = link.TX(kZeroPointFirst, ValueKind::Int16, kZeroPointRegisters);
  if (context.stop_requested()) return false;
  if (has_values(zero, 2)) {
    out.zero_point = {static_cast<std::int32_t>(zero.values[0]),
                      static_cast<std::int32_t>(zero.values[1])};
  } else {
    out.zero_point_failed = true;
    context.prompter().tell(acquisition_text(kZeroPointFailed));
  }
  return true;
}

// address runs on through both channels without a reset, so the second channel's blocks follow
// straight after the first's, while the sample index starts again from 0 for each channel. Blocks
// handed over before a cancel or stop are not taken back from the view.
AcquisitionEnd AcquisitionSequence::read_waveform(RequestCycle& link, SequenceContext& context,
                                                  const WaveformConstants& constants,
                                                  int& progress) {
  int address = kSamplesFirst;
  for (int channel = 0; channel < kChannels; ++channel) {
    for (int block = 0; block < kBlocksPerChannel; ++block) {
      progress += kProgressPerBlock;
      view_([progress](AcquisitionView& v) { v.show_progress(progress); });
      ReadResult read;
      for (;;) {  // a Retry reads the same block again, without advancing the bar
        read = link.TX(address, ValueKind::Int16, kBlockRegisters);
        if (context.stop_requested()) return AcquisitionEnd::Stopped;
        if (has_values(read, kBlockRegisters)) break;
        // Declining the retry ends as Cancelled with no further message, unless a stop came while
        // the question was open.
        if (!context.prompter().retry(acquisition_text(kBlockFailed)))
          return context.stop_requested() ? AcquisitionEnd::Stopped : AcquisitionEnd::Cancelled;
      }
      std::vector<double> values(kBlockRegisters);
      for (int j = 0; j < kBlockRegisters; ++j)
        values[j] = convert_sample(constants, channel, static_cast<std::int32_t>(read.values[j]));
      const int first = block * kBlockRegisters;
      view_(
          [channel, first, values](AcquisitionView& v) { v.put_samples(channel, first, values); });
      address += kBlockRegisters;
    }
  }
  return AcquisitionEnd::Completed;
}

}  // namespace pq::harmonics
