// A harmonic acquisition kept whole: sits between the acquisition and its
// view (which sees every call unchanged), gathers the summary, both tables
// of orders and both waveforms, and hands them over as one JSON document
// once the acquisition has ended with all of them.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "harmonics/acquisition_view.h"
#include "journal/run_keeper.h"

namespace pq::harmonics {

// An acquisition's run kind, and its capture, as the journal stores them.
inline const QString kHarmonicsRun = QStringLiteral("harmonics");
inline const QString kAcquisitionCapture = QStringLiteral("acquisition");
// The harmonic tables a patrol reads between its polls (no waveform), kept
// with the patrol's run: the summary and both tables, as an acquisition's.
inline const QString kTablesCapture = QStringLiteral("harmonic_tables");

class AcquisitionCapture : public harmonics::AcquisitionView {
 public:
  AcquisitionCapture(harmonics::AcquisitionView& view, std::function<void(const QByteArray&)> keep)
      : view_(view), keep_(std::move(keep)) {}
  // Each whole acquisition kept by `keeper` as a harmonics run of its own.
  AcquisitionCapture(harmonics::AcquisitionView& view, journal::RunKeeper& keeper)
      : AcquisitionCapture(view, [&keeper](const QByteArray& whole) {
          keeper.keep_one(kHarmonicsRun, kAcquisitionCapture, whole);
        }) {}

  void acquisition_started() override;
  void show_progress(int percent) override { view_.show_progress(percent); }
  void put_summary(const harmonics::HarmonicSummary& summary) override;
  void put_harmonics(const std::vector<double>& voltage,
                     const std::vector<double>& current) override;
  void put_samples(int channel, int first_index, const std::vector<double>& values) override;
  void redraw_charts() override { view_.redraw_charts(); }
  void acquisition_ended() override;

 private:
  harmonics::AcquisitionView& view_;
  std::function<void(const QByteArray&)> keep_;
  std::vector<double> summary_, voltage_, current_;
  std::vector<double> samples_[2];
  bool has_summary_ = false, has_harmonics_ = false;
};

// A kept acquisition read back: the summary, orders 1-50 of both tables and
// the 1000 samples of each waveform.
struct AcquisitionCaptureDoc {
  harmonics::HarmonicSummary summary;
  std::vector<double> voltage_harmonics, current_harmonics;
  std::vector<double> voltage_samples, current_samples;
};

// None when `payload` is not a whole acquisition (damaged, cut short, of
// another shape).
std::optional<AcquisitionCaptureDoc> parse_acquisition_capture(const QByteArray& payload);

// Hands a kept acquisition to `view` as the acquisition handed it over: the
// view fills itself as it did then.
void replay_acquisition(const AcquisitionCaptureDoc& doc, harmonics::AcquisitionView& view);

}  // namespace pq::harmonics
