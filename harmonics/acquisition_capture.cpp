/*
 * Records an acquisition on its way to a view, and can play such a record into a view again.
 * AcquisitionCapture passes its calls on to view_ while copies collect in its buffers; at the end
 * a complete set goes to keep_ as compact JSON. parse_acquisition_capture reads that JSON back,
 * and replay_acquisition makes the view calls from it. The buffers hold one acquisition, so
 * acquisition_started has to come first to empty them.
 */
#include "harmonics/acquisition_capture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>

#include "harmonics/harmonic_registers.h"

namespace pq::harmonics {

namespace {

constexpr auto kSamples = static_cast<std::size_t>(harmonics::kSamplesPerChannel);

QJsonArray numbers(const std::vector<double>& values) {
  QJsonArray a;
  for (double v : values) a.append(v);
  return a;
}

// The numbers of o[key], exactly `count` of them, or none.
std::optional<std::vector<double>> numbers_of(const QJsonObject& o, const char* key,
                                              std::size_t count) {
  // A missing key or a value of another type reads as an empty array, which then fails the count.
  const QJsonArray a = o.value(QLatin1String(key)).toArray();
  if (static_cast<std::size_t>(a.size()) != count) return std::nullopt;
  std::vector<double> values;
  values.reserve(count);
  for (const QJsonValue& v : a) {
    if (!v.isDouble()) return std::nullopt;
    values.push_back(v.toDouble());
  }
  return values;
}

}  // namespace

std::optional<AcquisitionCaptureDoc> parse_acquisition_capture(const QByteArray& payload) {
  QJsonParseError parse_error;
  const QJsonDocument json = QJsonDocument::fromJson(payload, &parse_error);
  if (parse_error.error != QJsonParseError::NoError || !json.isObject()) return std::nullopt;
  const QJsonObject o = json.object();
  constexpr auto kOrders = static_cast<std::size_t>(harmonics::kOrders);
  AcquisitionCaptureDoc doc;
  // The expected length comes from the document type itself, so a capture with another number of
  // summary values is turned down.
  const auto summary = numbers_of(o, "summary", doc.summary.values.size());
  const auto voltage = numbers_of(o, "voltage_harmonics", kOrders);
  const auto current = numbers_of(o, "current_harmonics", kOrders);
  auto voltage_samples = numbers_of(o, "voltage_samples", kSamples);
  auto current_samples = numbers_of(o, "current_samples", kSamples);
  if (!summary || !voltage || !current || !voltage_samples || !current_samples) return std::nullopt;
  // The count was checked against values above, so this fills it exactly and cannot run past its
  // end.
  std::copy(summary->begin(), summary->end(), doc.summary.values.begin());
  doc.voltage_harmonics = *voltage;
  doc.current_harmonics = *current;
  doc.voltage_samples = std::move(*voltage_samples);
  doc.current_samples = std::move(*current_samples);
  return doc;
}

void replay_acquisition(const AcquisitionCaptureDoc& doc, harmonics::AcquisitionView& view) {
  view.acquisition_started();
  view.put_summary(doc.summary);
  view.put_harmonics(doc.voltage_harmonics, doc.current_harmonics);
  // Each channel goes in one block from index 0: channel 0 is voltage and 1 is current, the same
  // numbering acquisition_ended uses for samples_.
  view.put_samples(0, 0, doc.voltage_samples);
  view.put_samples(1, 0, doc.current_samples);
  view.redraw_charts();
  view.acquisition_ended();
}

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
    // end is unsigned, so -1 with 10 values would wrap round to 9 and pass the upper bound; the
    // sign test is what stops it. A block that fails either test is not recorded, but the view
    // below still gets it.
    if (first_index >= 0 && end <= kSamples) {
      // Grows only as far as needed: a block of 50 values at index 100 makes the size at least 150
      // and fills 100 to 149.
      if (s.size() < end) s.resize(end);
      std::copy(values.begin(), values.end(), s.begin() + first_index);
    }
  }
  view_.put_samples(channel, first_index, values);
}

void AcquisitionCapture::acquisition_ended() {
  // Kept only whole: a failed or stopped acquisition is not a measurement.
  if (has_summary_ && has_harmonics_ && samples_[0].size() == kSamples &&
      samples_[1].size() == kSamples && keep_) {
    QJsonObject o;
    // These keys are the ones parse_acquisition_capture looks up; renaming one here alone would
    // make it reject new captures.
    o[QStringLiteral("summary")] = numbers(summary_);
    o[QStringLiteral("voltage_harmonics")] = numbers(voltage_);
    o[QStringLiteral("current_harmonics")] = numbers(current_);
    o[QStringLiteral("voltage_samples")] = numbers(samples_[0]);
    o[QStringLiteral("current_samples")] = numbers(samples_[1]);
    keep_(QJsonDocument(o).toJson(QJsonDocument::Compact));
  }
  // Told last and in every case, so the view learns of the end even when nothing is kept, and
  // keep_ has returned by then.
  view_.acquisition_ended();
}

}  // namespace pq::harmonics
