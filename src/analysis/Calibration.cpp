#include "analysis/Calibration.h"

#include <cmath>

namespace vx {

bool ChannelToEnergyUsable(const Calibration& c) {
  // |trunc(ch1 - ch2)| >= 1; the float difference is truncated toward zero.
  return static_cast<std::int64_t>(static_cast<double>(c.ch1) - c.ch2) != 0;
}

double ChannelToEnergy(const Calibration& c, double x) {
  return c.E1 +
         (x - c.ch1) * (static_cast<double>(c.E2) - c.E1) / (static_cast<double>(c.ch2) - c.ch1);
}

bool EnergyToChannelUsable(const Calibration& c) {
  return static_cast<std::int64_t>(static_cast<double>(c.E2) - c.E1) != 0;
}

std::optional<std::int32_t> EnergyToChannel(const Calibration& c, float energy) {
  const double v = c.ch1 + (static_cast<double>(energy) - c.E1) *
                               (static_cast<double>(c.ch2) - c.ch1) /
                               (static_cast<double>(c.E2) - c.E1);
  if (std::isnan(v)) return std::nullopt;
  // Truncation toward zero; saturate far outside the 32-bit range.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<std::int32_t>(v);
}

}  // namespace vx
