/*
 * Sits in front of another acquisition view and passes each call on to it, while keeping a copy of
 * the summary, harmonics and samples. When the acquisition ends with everything present, the copy
 * becomes one compact JSON object and goes to keep_, before the inner view hears of the end. The
 * flags and sample counts decide whether that happens.
 */
#include "journal/acquisition_capture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "harmonics/harmonic_registers.h"

namespace pq::journal {

namespace {

constexpr auto kSamples = static_cast<std::size_t>(harmonics::kSamplesPerChannel);

QJsonArray numbers(const std::vector<double>& values) {
  QJsonArray a;
  for (double v : values) a.append(v);
  return a;
}

}  // namespace

// Drops all that an earlier acquisition left; otherwise a stopped one could be completed with
// values from the next.
void AcquisitionCapture::acquisition_started() {
  summary_.clear();
  voltage_.clear();
  current_.clear();
  samples_[0].clear();
  samples_[1].clear();
  has_summary_ = has_harmonics_ = false;
  view_.acquisition_started();
}

void AcquisitionCapture::put_summary(const harmonics::HarmonicSummary& summary) {
  summary_.assign(summary.values.begin(), summary.values.end());
  has_summary_ = true;
  view_.put_summary(summary);
}

void AcquisitionCapture::put_harmonics(const std::vector<double>& voltage,
                                       const std::vector<double>& current) {
  voltage_ = voltage;
  current_ = current;
  has_harmonics_ = true;
  view_.put_harmonics(voltage, current);
}

void AcquisitionCapture::put_samples(int channel, int first_index,
                                     const std::vector<double>& values) {
  if (channel == 0 || channel == 1) {
    std::vector<double>& s = samples_[channel];
    const auto end = static_cast<std::size_t>(first_index) + values.size();
    // A block is recorded only if it fits the channel: 100 values from index 900 end at 1000 and
    // are kept, from 901 they are not. The sign test also rejects a negative index, which would
    // wrap in the unsigned sum.
    if (first_index >= 0 && end <= kSamples) {
      if (s.size() < end) s.resize(end);
      std::copy(values.begin(), values.end(), s.begin() + first_index);
    }
  }
  // Passed on even when the block was not recorded, so the inner view sees the same calls with or
  // without the capture.
  view_.put_samples(channel, first_index, values);
}

void AcquisitionCapture::acquisition_ended() {
  // Kept only whole: a failed or stopped acquisition is not a measurement.
  if (has_summary_ && has_harmonics_ && samples_[0].size() == kSamples &&
      samples_[1].size() == kSamples && keep_) {
    QJsonObject o;
    o[QStringLiteral("summary")] = numbers(summary_);
    o[QStringLiteral("voltage_harmonics")] = numbers(voltage_);
    o[QStringLiteral("current_harmonics")] = numbers(current_);
    o[QStringLiteral("voltage_samples")] = numbers(samples_[0]);
    o[QStringLiteral("current_samples")] = numbers(samples_[1]);
    keep_(QJsonDocument(o).toJson(QJsonDocument::Compact));
  }
  view_.acquisition_ended();
}

}  // namespace pq::journal
