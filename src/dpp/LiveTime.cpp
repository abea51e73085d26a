#include "dpp/LiveTime.h"

#include <cmath>

#include "common/Constants.h"

namespace vx {

BufferLiveTime LiveTimeOfBuffer(std::uint32_t pulses, std::int64_t busySamples,
                                std::int32_t refused, std::int32_t samples) {
  BufferLiveTime b;
  b.RealTime = static_cast<double>(samples) / kSampleRate;
  b.LiveTime = b.RealTime;
  if (samples <= 0) return b;
  if (pulses == 0) return b;  // no pulse to measure a rise on: nothing to correct
  const double tau = static_cast<double>(busySamples) / pulses;  // samples
  b.DeadTimeSamples = tau;
  const double events = static_cast<double>(pulses) + (refused > 0 ? refused : 0);
  // y = events * tau = x * exp(-x) with x = n * tau on the counter's rising branch, 0 <= x <= 1.
  const double y = events * tau / samples;
  double x = 1.0;
  if (y < std::exp(-1.0)) {
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 60; ++k) {
      const double mid = 0.5 * (lo + hi);
      (mid * std::exp(-mid) < y ? lo : hi) = mid;
    }
    x = 0.5 * (lo + hi);
  }
  b.LiveTime = b.RealTime * std::exp(-x) * pulses / events;
  b.Reliable = x <= kReliableLimit && refused <= kRefusedLimit * pulses;
  return b;
}

double DeadTimePercent(double liveTime, double realTime) {
  if (!(realTime > 0.0)) return 0.0;
  return 100.0 * (1.0 - liveTime / realTime);
}

}  // namespace vx
