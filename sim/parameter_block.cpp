#include "sim/parameter_block.h"

#include <bit>

namespace pq::sim {

QByteArray identity_bytes() {
  static const char* const kFields[9] = {"PQA-30", "V2.105", "H1.03 ", "HARM50", "REC64K",
                                         "RS485 ", "TCP   ", "------", "------"};
  QByteArray out;
  for (const char* field : kFields) out.append(field, 6);
  return out;
}

namespace {

struct AlarmDefault {
  std::int32_t enabled;
  float upper;
  float lower;
};

// Voltage, current, P, S, Q, PF, U frequency, I frequency, U peak, I peak, THD-U, THD-I.
constexpr AlarmDefault kAlarmDefaults[12] = {
    {1, 253.0f, 207.0f},  {1, 5.0f, 0.0f},  {0, 1200.0f, 0.0f}, {0, 1300.0f, 0.0f},
    {0, 600.0f, -600.0f}, {0, 1.0f, 0.8f},  {1, 50.5f, 49.5f},  {0, 50.5f, 49.5f},
    {0, 360.0f, -360.0f}, {0, 8.0f, -8.0f}, {1, 5.0f, 0.0f},    {0, 30.0f, 0.0f}};

}  // namespace

ParameterBlock::ParameterBlock() {
  put_int(64, 0);       // ratios off
  put_float(66, 1.0f);  // voltage ratio
  put_float(68, 1.0f);  // current ratio
  put_float(70, 1.0f);  // power ratio
  put_float(72, 1.0f);  // external current sensor factor
  put_int(74, 0);       // sync source: voltage
  put_int(76, 4);       // update interval: 1 s
  put_int(78, 0);       // averaging off
  put_int(80, 0);       // linear averaging
  put_int(82, 1);       // 16 values
  put_int(84, 1);       // math item: voltage crest factor
  put_int(86, 0);       // crest factor 3
  put_int(88, 1);       // integration running
  put_int(90, 3);       // integration time
  put_int(92, 1);       // logging running
  put_int(94, 3);       // logging interval, s
  put_int(96, 1);       // ring logging
  put_int(98, 1);       // harmonic display on
  put_int(100, 0);      // harmonic PLL source: voltage
  put_int(102, 0);      // harmonic standard: IEC
  put_int(104, 0);      // voltage range: auto
  put_int(106, 0);      // current range: auto
  put_int(108, 0);      // measuring mode: RMS
  put_int(110, 0);      // keys unprotected
  put_int(112, 0);      // data unlocked
  put_int(114, 0);      // max hold off
  put_int(116, 0);      // filter off
  put_int(126, 1);      // alarms on
  for (int r = 0; r < 12; ++r) {
    const int base = 128 + 6 * r;
    put_int(base, kAlarmDefaults[r].enabled);
    put_float(base + 2, kAlarmDefaults[r].upper);
    put_float(base + 4, kAlarmDefaults[r].lower);
  }
  put_int(200, 3);  // alarm delay count
  put_int(202, 0);  // zero alarm off
  put_int(204, 0);  // relay high/low mode
  put_int(206, 1);  // flashing on
  put_int(208, 2);  // beep length
}

std::int32_t ParameterBlock::int_at(int reg) const {
  return static_cast<std::int32_t>((std::uint32_t(word(reg)) << 16) | word(reg + 1));
}

float ParameterBlock::float_at(int reg) const {
  return std::bit_cast<float>(static_cast<std::uint32_t>(int_at(reg)));
}

void ParameterBlock::put_int(int reg, std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  set_word(reg, static_cast<std::uint16_t>(bits >> 16));
  set_word(reg + 1, static_cast<std::uint16_t>(bits & 0xFFFF));
}

void ParameterBlock::put_float(int reg, float value) {
  put_int(reg, static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(value)));
}

}  // namespace pq::sim
