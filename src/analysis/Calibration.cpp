#include "analysis/Calibration.h"

#include <cmath>

namespace vx {

namespace {

// |trunc(a - b)| >= 1 without converting to an integer: the difference of two
// floats may lie far beyond any integer type, and NaN is never usable.
bool AtLeastOneApart(float a, float b) {
  return std::fabs(static_cast<double>(a) - b) >= 1.0;
}

}  // namespace

bool ChannelToEnergyUsable(const Calibration& c) {
  return AtLeastOneApart(c.ch1, c.ch2);
}

double ChannelToEnergy(const Calibration& c, double x) {
  return c.E1 +
         (x - c.ch1) * (static_cast<double>(c.E2) - c.E1) / (static_cast<double>(c.ch2) - c.ch1);
}

bool EnergyToChannelUsable(const Calibration& c) {
  return AtLeastOneApart(c.E2, c.E1);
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
