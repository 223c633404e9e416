/*
 * Serves register reads and writes, with the page word choosing between the normal map and a
 * record page. read() and write() do the work at the current time and then step the clock; a write
 * is also logged in between. Page 0 mixes fixed identity, writable parameters, freshly drawn live
 * values and a harmonic snapshot that stays the same until the next lock of page 0. The random
 * generator is shared by snapshots and live values, so the sequence of requests shapes the
 * answers.
 */
#include "sim/register_model.h"

#include <bit>
#include <chrono>

#include "sim/measurement.h"

namespace pq::sim {

Clock steady_clock_since_now() {
  const auto start = std::chrono::steady_clock::now();
  return [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
}

RegisterModel::RegisterModel(ModelConfig config)
    : clock_(config.clock ? config.clock : steady_clock_since_now()),
      step_s_(config.step_ms ? std::optional<double>(*config.step_ms / 1000.0) : std::nullopt),
      rng_(config.seed),
      profile_(config.seed),
      records_(config.seed, config.record_count, config.layout),
      identity_(identity_bytes()) {
  // Needs the clock, generator and profile set up above; without it the harmonic registers would
  // have no words to serve before the first lock.
  take_harmonic_snapshot();
}

void RegisterModel::take_harmonic_snapshot() {
  harmonic_ = make_harmonic_area(rng_, profile_.at(now()));
  harmonic_words_ = harmonic_.words();
}

// Advances the generator, so two calls differ even at the same time. read_now() calls it at most
// once per read, which keeps both halves of a float from the same sample.
std::array<float, kLiveValues> RegisterModel::live_values() {
  const Measurement m = live_measurement(profile_, harmonic_, now(), rng_);
  std::array<float, kLiveValues> out{};
  const MeasurementValues v = to_values(m);
  std::copy(v.begin(), v.end(), out.begin());
  out[26] = 0.0f;  // reserved
  return out;
}

std::optional<std::uint16_t> RegisterModel::page0_word(
    int reg, const std::array<float, kLiveValues>& live) const {
  if (reg == 0) return 0;
  if (reg == 1) return static_cast<std::uint16_t>(locked_ ? 0x0100 : 0x0000);  // lock flag, page 0
  if (reg >= kIdentityFirst && reg <= kIdentityLast) {
    const int at = 2 * (reg - kIdentityFirst);
    return static_cast<std::uint16_t>((std::uint8_t(identity_[at]) << 8) |
                                      std::uint8_t(identity_[at + 1]));
  }
  if (reg >= kParameterFirst && reg <= kParameterLast) return parameters_.word(reg);
  if (reg >= kLiveFirst && reg <= kLiveLast) {
    // Two registers a value, high word first: 256 and 257 hold live[0], 258 and 259 hold live[1].
    const auto bits = std::bit_cast<std::uint32_t>(live[(reg - kLiveFirst) / 2]);
    return static_cast<std::uint16_t>((reg - kLiveFirst) % 2 == 0 ? bits >> 16 : bits & 0xFFFF);
  }
  if (reg >= kHarmonicAreaFirst && reg <= kHarmonicAreaLast)
    return harmonic_words_[reg - kHarmonicAreaFirst];
  if (reg == kKeepAliveFirst) return 0;
  if (reg == kKeepAliveLast) return reads_served_;
  return std::nullopt;
}

RegisterRead RegisterModel::read(int first, int count) {
  RegisterRead result = read_now(first, count);
  // Stepped after the answer: with a 500 ms step, the first three requests see 0, 0.5 and 1.0 s.
  step_clock();
  return result;
}

ModbusError RegisterModel::write(int first, const QByteArray& data) {
  const ModbusError error = write_now(first, data);
  log_write(first, data, error);
  step_clock();
  return error;
}

void RegisterModel::note_refused_write(int first, const QByteArray& data, ModbusError error) {
  log_write(first, data, error);
}

void RegisterModel::log_write(int first, const QByteArray& data, ModbusError error) {
  // When full, the oldest 10000 entries go in one move, so the vector is not shifted for every
  // further write.
  if (write_log_.size() >= kWriteLogSize)
    write_log_.erase(write_log_.begin(), write_log_.begin() + kWriteLogSize / 10);
  write_log_.push_back({first, data, error});
  // The listener gets a reference into the log, which later writes can invalidate; it has to copy
  // what it keeps.
  if (write_listener_) write_listener_(write_log_.back());
}

RegisterRead RegisterModel::read_now(int first, int count) {
  if (count < 1 || first < 0 || first + count > 0x10000) return {ModbusError::IllegalValue, {}};
  // Counts record page reads too, and reads refused below for an unmapped register. The 16-bit
  // count wraps from 65535 to 0.
  ++reads_served_;
  if (page_ != 0) return {ModbusError::None, records_.read_page(page_, first, count, bad_records_)};

  // True if the range touches 256-309. Registers 250-255 end just before it, so no live values are
  // drawn and the generator stays put.
  const bool wants_live = first <= kLiveLast && first + count > kLiveFirst;
  const std::array<float, kLiveValues> live =
      wants_live ? live_values() : std::array<float, kLiveValues>{};
  RegisterRead result;
  result.data.reserve(2 * count);
  for (int reg = first; reg < first + count; ++reg) {
    const auto word = page0_word(reg, live);
    // One unmapped register refuses the whole read, with no partial data.
    if (!word) return {ModbusError::IllegalAddress, {}};
    result.data.append(static_cast<char>(*word >> 8));
    result.data.append(static_cast<char>(*word & 0xFF));
  }
  return result;
}

ModbusError RegisterModel::write_now(int first, const QByteArray& data) {
  const int count = static_cast<int>(data.size() / 2);
  if (count < 1 || data.size() % 2 != 0) return ModbusError::IllegalValue;
  const auto word_at = [&](int k) {
    return static_cast<std::uint16_t>((std::uint8_t(data[2 * k]) << 8) |
                                      std::uint8_t(data[2 * k + 1]));
  };
  // Checked before the page test, since this write is also the way out of a record page. It must
  // cover exactly registers 0 and 1.
  if (first == 0 && count == 2)
    return write_page_word(
        static_cast<std::int32_t>((std::uint32_t(word_at(0)) << 16) | word_at(1)));
  // A record page is read-only; on page 0 only the parameters take writes.
  if (page_ != 0 || first < kParameterFirst || first + count - 1 > kParameterLast)
    return ModbusError::IllegalAddress;
  // The whole range was checked above, so a refused write changes no parameter.
  for (int k = 0; k < count; ++k) parameters_.set_word(first + k, word_at(k));
  return ModbusError::None;
}

ModbusError RegisterModel::write_page_word(std::int32_t word) {
  // Locking page 0 again takes a new snapshot; releasing it or opening a record page keeps the old
  // one.
  if (word == 0 || word == kPageWordLock) {
    page_ = 0;
    locked_ = true;
    take_harmonic_snapshot();
    return ModbusError::None;
  }
  if (word == kPageWordRelease) {
    page_ = 0;
    locked_ = false;
    return ModbusError::None;
  }
  if (word >= 1 && word <= kLastRecordPage) {
    page_ = word;
    locked_ = true;
    return ModbusError::None;
  }
  return ModbusError::IllegalValue;
}

}  // namespace pq::sim
