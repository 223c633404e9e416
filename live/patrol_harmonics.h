// The harmonic tables read through a patrol: every `every_ms` of the patrol's
// clock, the tick whose poll succeeded also reads the harmonic summary and
// both tables of orders (three requests on page 0, which the patrol holds
// locked; no waveform), and the patrol's recorder keeps them with the run.
// A failed read costs nothing but its requests: the next good poll tries
// again. On the link thread.
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>

namespace pq {
class RequestCycle;
}

namespace pq::live {

class PatrolHarmonics {
 public:
  explicit PatrolHarmonics(qint64 every_ms) : every_ms_(every_ms) {}
  qint64 every_ms() const { return every_ms_; }
  // Whether a good poll at `t_ms` (ms since the epoch) is followed by a read:
  // the first good poll, then once every_ms has passed since the last read
  // (or the last try that failed).
  bool due(qint64 t_ms) const { return !last_ms_ || t_ms - *last_ms_ >= every_ms_; }
  // Reads the tables; the JSON an acquisition keeps ("summary",
  // "voltage_harmonics", "current_harmonics"), or none when a read failed.
  std::optional<QByteArray> read(RequestCycle& link, qint64 t_ms);
  int reads() const { return reads_; }
  int failures() const { return failures_; }

 private:
  qint64 every_ms_;
  std::optional<qint64> last_ms_;
  int reads_ = 0, failures_ = 0;
};

}  // namespace pq::live
