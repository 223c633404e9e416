// Every register the instrument serves, and the page word that decides what
// registers 0 and up show: page 0 shows the normal map, a record page shadows
// the whole register space with its header and records.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "sim/harmonic_area.h"
#include "sim/load_profile.h"
#include "sim/parameter_block.h"
#include "sim/record_memory.h"

namespace pq::sim {

// Modbus exception codes the instrument answers with.
enum class ModbusError : std::uint8_t {
  None = 0,
  IllegalFunction = 1,
  IllegalAddress = 2,
  IllegalValue = 3,
  DeviceFailure = 4,
};

// Seconds since the instrument was switched on.
using Clock = std::function<double()>;
Clock steady_clock_since_now();

constexpr int kLiveFirst = 256;
constexpr int kLiveValues = 27;
constexpr int kLiveLast = kLiveFirst + 2 * kLiveValues - 1;
constexpr int kKeepAliveFirst = 4096;
constexpr int kKeepAliveLast = 4097;

constexpr std::int32_t kPageWordLock = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kPageWordRelease = 0x40000000;
constexpr std::int32_t kLastRecordPage = 0xFFFF;

struct ModelConfig {
  std::uint32_t seed = 1;
  int record_count = 3000;
  RecordLayout layout = RecordLayout::Small;
  Clock clock;  // empty: real time since construction
  // Set: the instrument keeps its own time instead of `clock`. It starts at
  // power-on (0 s) and moves on this many milliseconds after every read or
  // write the model handles (a refused one too), so that a seed and a
  // sequence of requests always give the same answers, however fast or slow
  // they come.
  std::optional<int> step_ms;
};

// One write the instrument was asked to carry out, as it handled it.
struct WriteRecord {
  int first = 0;                           // first register
  QByteArray data;                         // the data bytes, 2 a register
  ModbusError result = ModbusError::None;  // None: carried out

  bool accepted() const { return result == ModbusError::None; }
  bool operator==(const WriteRecord&) const = default;
};

// Told of every write as it is handled (pqsim appends it to a file).
using WriteListener = std::function<void(const WriteRecord&)>;

struct RegisterRead {
  ModbusError error = ModbusError::None;
  QByteArray data;  // 2 bytes per register, big-endian
};

class RegisterModel {
 public:
  explicit RegisterModel(ModelConfig config);

  RegisterRead read(int first, int count);
  ModbusError write(int first, const QByteArray& data);
  // A write refused before it reached the registers (a malformed request):
  // logged like any other.
  void note_refused_write(int first, const QByteArray& data, ModbusError error);

  // Every write handled so far, oldest first: the newest kWriteLogSize are kept.
  static constexpr std::size_t kWriteLogSize = 100000;
  const std::vector<WriteRecord>& write_log() const { return write_log_; }
  void clear_write_log() { write_log_.clear(); }
  void set_write_listener(WriteListener listener) { write_listener_ = std::move(listener); }

  // 0 for the normal map, otherwise the current record page.
  std::int32_t page() const { return page_; }
  bool locked() const { return locked_; }
  void set_bad_records(std::set<int> records) { bad_records_ = std::move(records); }

  const HarmonicArea& harmonic_area() const { return harmonic_; }
  const RecordMemory& records() const { return records_; }
  const ParameterBlock& parameters() const { return parameters_; }
  double now() const { return step_s_ ? stepped_now_ : clock_(); }

 private:
  ModbusError write_page_word(std::int32_t word);
  std::optional<std::uint16_t> page0_word(int reg,
                                          const std::array<float, kLiveValues>& live) const;
  std::array<float, kLiveValues> live_values();
  void take_harmonic_snapshot();
  RegisterRead read_now(int first, int count);
  ModbusError write_now(int first, const QByteArray& data);
  void log_write(int first, const QByteArray& data, ModbusError error);
  void step_clock() {
    if (step_s_) stepped_now_ += *step_s_;
  }

  Clock clock_;
  std::optional<double> step_s_;  // seconds a request moves the stepped clock on
  double stepped_now_ = 0.0;
  std::mt19937 rng_;
  LoadProfile profile_;
  ParameterBlock parameters_;
  RecordMemory records_;
  HarmonicArea harmonic_;
  std::vector<std::uint16_t> harmonic_words_;
  QByteArray identity_;
  std::set<int> bad_records_;
  std::int32_t page_ = 0;
  bool locked_ = false;
  std::uint16_t reads_served_ = 0;
  std::vector<WriteRecord> write_log_;
  WriteListener write_listener_;
};

}  // namespace pq::sim
