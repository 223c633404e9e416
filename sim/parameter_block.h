// Identity block (registers 2-28) and the parameter and alarm registers
// (64-209) with the instrument's factory settings. Parameters keep what the
// master writes for as long as the instrument runs.
#pragma once

#include <QByteArray>
#include <array>
#include <cstdint>

namespace pq::sim {

constexpr int kIdentityFirst = 2;
constexpr int kIdentityLast = 28;
constexpr int kParameterFirst = 64;
constexpr int kParameterLast = 209;

// Nine 6-character fields: model, software, hardware, then extensions.
QByteArray identity_bytes();

class ParameterBlock {
 public:
  ParameterBlock();  // factory settings

  std::uint16_t word(int reg) const { return words_[reg - kParameterFirst]; }
  void set_word(int reg, std::uint16_t value) { words_[reg - kParameterFirst] = value; }

  std::int32_t int_at(int reg) const;
  float float_at(int reg) const;

 private:
  void put_int(int reg, std::int32_t value);
  void put_float(int reg, float value);
  std::array<std::uint16_t, kParameterLast - kParameterFirst + 1> words_{};
};

}  // namespace pq::sim
