// Where the instrument keeps its harmonic summary, harmonic tables, waveform
// constants and waveform samples (page 0, read while the page is locked).
#pragma once

namespace pq::harmonics {

constexpr int kSummaryFirst = 354;  // 8 floats: THDu, U1, U, -, THDi, I1, I, -
constexpr int kSummaryRegisters = 16;
constexpr int kVoltageTableFirst = 370;  // 50 floats, order k+1 at entry k
constexpr int kCurrentTableFirst = 470;
constexpr int kTableRegisters = 100;
constexpr int kOrders = 50;
constexpr int kCoefficientFirst = 608;  // 2 floats: voltage, current
constexpr int kCoefficientRegisters = 4;
constexpr int kZeroPointFirst = 612;  // 2 int16: voltage, current
constexpr int kZeroPointRegisters = 2;
constexpr int kSamplesFirst = 614;  // voltage 614-1613, current 1614-2613, one running address
constexpr int kBlockRegisters = 100;
constexpr int kBlocksPerChannel = 10;
constexpr int kSamplesPerChannel = kBlockRegisters * kBlocksPerChannel;  // 1000
constexpr int kChannels = 2;                                             // 0 voltage, 1 current

}  // namespace pq::harmonics
