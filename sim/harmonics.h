// Harmonic content of the measured voltage and current, and the waveforms
// built from it: the harmonic tables, THD, fundamental and samples that the
// instrument shows are all derived from one profile, so they agree.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace pq::sim {

constexpr int kHarmonicOrders = 50;
constexpr int kWaveformSamples = 1000;
constexpr int kSamplesPerPeriod = 500;  // the 1000 samples span two periods

struct HarmonicProfile {
  // Amplitude of order k+1 in % of the fundamental; entry 0 is 100.
  std::array<float, kHarmonicOrders> voltage_percent{};
  std::array<float, kHarmonicOrders> current_percent{};
  // Phase of order k+1 in radians; the current's fundamental lags by the load angle.
  std::array<double, kHarmonicOrders> voltage_phase{};
  std::array<double, kHarmonicOrders> current_phase{};
};

HarmonicProfile make_harmonic_profile(std::mt19937& rng, double load_angle_deg);

// sqrt(sum of squares of orders 2..50), in % of the fundamental.
double thd_percent(const std::array<float, kHarmonicOrders>& percent);

// Ratio of the total rms to the fundamental's rms.
double rms_over_fundamental(const std::array<float, kHarmonicOrders>& percent);

// `count` samples from sample 0, `step` samples apart, of the same channel;
// the phasors are turned step by step instead of calling sin for each point.
std::vector<double> synthesize(const std::array<float, kHarmonicOrders>& percent,
                               const std::array<double, kHarmonicOrders>& phase,
                               double fundamental_rms, int count, int step = 1);

// Peak over rms of one period, sampled coarsely (enough for logged records).
double crest_factor(const std::array<float, kHarmonicOrders>& percent,
                    const std::array<double, kHarmonicOrders>& phase);

}  // namespace pq::sim
