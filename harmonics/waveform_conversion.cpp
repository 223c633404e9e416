/*
 * Scales a raw count: with coefficient 0.5 and zero point 2048, a count of 2148 becomes 50.0.
 */
#include "harmonics/waveform_conversion.h"

namespace pq::harmonics {

double convert_sample(const WaveformConstants& constants, int channel, std::int32_t count) {
  if (!constants.usable()) return count;
  const std::int32_t difference = count - constants.zero_point[channel];
  return constants.coefficient[channel] * static_cast<double>(difference);
}

}  // namespace pq::harmonics
