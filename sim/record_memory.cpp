/*
 * Computes log records on demand from the seed and the record index, and cuts register ranges out
 * of the pages they form. record() builds one record: load, harmonics, derived values, mode code
 * and checksum. read_page() maps each register to a record and a byte position in it, and calls
 * record() when it reaches a new one. Nothing is stored between calls, so reads may come in any
 * order.
 */
#include "sim/record_memory.h"

#include <bit>
#include <cmath>
#include <random>

#include "link/codec.h"
#include "sim/harmonics.h"
#include "sim/measurement.h"

namespace pq::sim {

namespace {

// The log began an hour after power-on, so its energy counters start above 0.
constexpr double kLogStartS = 3600.0;

void append_float(QByteArray& out, double value) { out.append(float_to_bytes(float(value))); }

// Bytes are added as unsigned; a plain char may be signed and would make 0xFF count as -1.
std::int32_t byte_sum(const QByteArray& bytes) {
  std::int32_t sum = 0;
  for (char c : bytes) sum += static_cast<std::uint8_t>(c);
  return sum;
}

}  // namespace

RecordMemory::RecordMemory(std::uint32_t seed, int record_count, RecordLayout layout)
    : seed_(seed), record_count_(record_count), layout_(layout), profile_(seed) {}

int RecordMemory::record_size() const {
  return layout_ == RecordLayout::Small ? kSmallRecordBytes : kLargeRecordBytes;
}

// A full page has to fit the 65536 registers: 1170 small records of 112 bytes take 65520
// registers, plus 6 for the header.
int RecordMemory::page_capacity() const {
  return layout_ == RecordLayout::Small ? kSmallPageRecords : kLargePageRecords;
}

QByteArray RecordMemory::record(int index, bool bad_checksum) const {
  // Each record has its own generator, so its content does not depend on which records were read
  // before. The order of the draws below matters: an added or moved draw changes the values that
  // follow it.
  std::seed_seq seq{seed_, static_cast<std::uint32_t>(index), 0x7ec0bdu};
  std::mt19937 rng(seq);
  std::normal_distribution<double> noise(0.0, 1.0);

  const double t = kLogStartS + index * kRecordIntervalS;
  LoadState s = profile_.at(t);
  s.voltage += 0.3 * noise(rng);
  s.active += 8.0 * noise(rng);
  // Recomputed from the noisy voltage and active power, so that the logged power, current and
  // power factor still agree with each other.
  s.apparent = s.active / s.power_factor;
  s.current = s.apparent / s.voltage;
  s.reactive = std::sqrt(s.apparent * s.apparent - s.active * s.active);
  const HarmonicProfile h = make_harmonic_profile(rng, s.angle_deg);
  const double u_crest = crest_factor(h.voltage_percent, h.voltage_phase);
  const double i_crest = crest_factor(h.current_percent, h.current_phase);

  Measurement m;
  m.load = s;
  m.voltage_peak_pos = s.voltage * u_crest;
  m.voltage_peak_neg = -s.voltage * u_crest;
  m.current_peak_pos = s.current * i_crest;
  m.current_peak_neg = -s.current * i_crest;
  m.power_peak_pos = s.active + s.apparent;  // extremes of U*I over a cycle
  m.power_peak_neg = s.active - s.apparent;
  m.voltage_crest = u_crest;
  m.current_crest = i_crest;
  m.thd_voltage = thd_percent(h.voltage_percent);
  m.thd_current = thd_percent(h.current_percent);
  m.integration_s = t;
  m.energy_wh = profile_.active_energy_wh(t);
  m.amp_hours = profile_.amp_hours(t);

  // With 2000 records a setting, indexes 0-1999 give mode 0 and standard 0, 2000-3999 mode 1 and
  // standard 0, 4000-5999 mode 0 and standard 1; the pattern repeats from 8000.
  const int setting = index / kRecordsPerSetting;
  const std::int32_t mode_code = setting % 2;            // RMS, then AC
  const std::int32_t standard_code = (setting / 2) % 2;  // IEC, then CSA

  QByteArray out;
  out.reserve(record_size());
  for (float v : to_values(m)) append_float(out, v);
  if (layout_ == RecordLayout::Large) {
    out.append(long_to_bytes(standard_code));
    const double u_ratio = rms_over_fundamental(h.voltage_percent);
    const double i_ratio = rms_over_fundamental(h.current_percent);
    append_float(out, m.thd_voltage);
    // Total RMS divided by the ratio of RMS to fundamental gives the fundamental alone.
    append_float(out, s.voltage / u_ratio);
    append_float(out, s.voltage);
    append_float(out, u_crest);
    append_float(out, m.thd_current);
    append_float(out, s.current / i_ratio);
    append_float(out, s.current);
    append_float(out, i_crest);
    for (float p : h.voltage_percent) append_float(out, p);
    for (float p : h.current_percent) append_float(out, p);
  }
  out.append(long_to_bytes(mode_code));
  // The sum is taken before the append, so it covers everything up to and including the mode code
  // but not itself.
  out.append(long_to_bytes(byte_sum(out) + (bad_checksum ? 1 : 0)));
  return out;
}

QByteArray RecordMemory::read_page(int page, int first, int count,
                                   const std::set<int>& bad_records) const {
  QByteArray header;
  header.append(long_to_bytes(page));
  header.append(long_to_bytes(record_count_));
  header.append(long_to_bytes(record_size()));

  QByteArray out;
  out.reserve(2 * count);
  const int size = record_size();
  int cached_slot = -1;
  QByteArray cached;
  for (int reg = first; reg < first + count; ++reg) {
    if (reg < kPageHeaderRegisters) {
      out.append(header.mid(2 * reg, 2));
      continue;
    }
    // For small records, register 62 gives offset 112, so slot 1, byte 0; on page 2 that is index
    // 1170 + 1 = 1171.
    const long long offset = 2LL * (reg - kPageHeaderRegisters);
    const int slot = static_cast<int>(offset / size);
    const int at = static_cast<int>(offset % size);
    const long long index = static_cast<long long>(page - 1) * page_capacity() + slot;
    if (slot >= page_capacity() || index >= record_count_) {
      out.append(2, '\0');
      continue;
    }
    // Neighbouring registers mostly share a record, so it is rebuilt only when the slot changes.
    if (slot != cached_slot) {
      cached = record(static_cast<int>(index), bad_records.count(static_cast<int>(index) + 1) > 0);
      cached_slot = slot;
    }
    // A register may straddle two records only if the size were odd; it is not.
    out.append(cached.mid(at, 2));
  }
  return out;
}

}  // namespace pq::sim
