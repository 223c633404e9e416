/*
 * Reads the harmonic summary and the voltage and current tables in three successive requests and
 * packs them into one compact JSON object. The time of each try is kept for due(), which spaces
 * the reads.
 */
#include "live/patrol_harmonics.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "harmonics/harmonic_registers.h"
#include "link/request_cycle.h"

namespace pq::live {

namespace {

// Stops at the shorter of `count` and the values present, so surplus values are dropped.
QJsonArray numbers(const std::vector<double>& values, std::size_t count) {
  QJsonArray a;
  for (std::size_t i = 0; i < count && i < values.size(); ++i) a.append(values[i]);
  return a;
}

}  // namespace

std::optional<QByteArray> PatrolHarmonics::read(RequestCycle& link, qint64 t_ms) {
  // Set before the first request, so a failed try also waits out every_ms before due() allows
  // another.
  last_ms_ = t_ms;
  const ReadResult summary =
      link.TX(harmonics::kSummaryFirst, ValueKind::Float32, harmonics::kSummaryRegisters);
  // A bad or short reply ends the read and counts one failure, so no partial set is ever returned.
  if (!summary.good() || summary.values.size() < 8) {
    ++failures_;
    return std::nullopt;
  }
  const ReadResult voltage =
      link.TX(harmonics::kVoltageTableFirst, ValueKind::Float32, harmonics::kTableRegisters);
  if (!voltage.good() || voltage.values.size() < harmonics::kOrders) {
    ++failures_;
    return std::nullopt;
  }
  const ReadResult current =
      link.TX(harmonics::kCurrentTableFirst, ValueKind::Float32, harmonics::kTableRegisters);
  if (!current.good() || current.values.size() < harmonics::kOrders) {
    ++failures_;
    return std::nullopt;
  }
  ++reads_;
  const QJsonObject o{
      {QStringLiteral("summary"), numbers(summary.values, 8)},
      {QStringLiteral("voltage_harmonics"), numbers(voltage.values, harmonics::kOrders)},
      {QStringLiteral("current_harmonics"), numbers(current.values, harmonics::kOrders)}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace pq::live
