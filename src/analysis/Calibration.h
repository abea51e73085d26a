#pragma once
#include <cstdint>
#include <optional>

namespace vx {

// Two-point energy calibration, loaded from the settings file and fixed for the run.
struct Calibration {
  float ch1 = 0.0f;
  float E1 = 0.0f;
  float ch2 = 0.0f;
  float E2 = 0.0f;
  bool InForce = false;  // the "Ok" flag
};

// Channel to keV is usable when the reference channels are at least one channel apart.
bool ChannelToEnergyUsable(const Calibration& c);
// E1 + (x - ch1) * (E2 - E1) / (ch2 - ch1). Only meaningful when usable.
double ChannelToEnergy(const Calibration& c, double x);

// keV to channel, the inverse of ChannelToEnergy truncated toward zero:
// trunc(ch1 + (energy - E1) * (ch2 - ch1) / (E2 - E1)), in double, the
// multiplication first. Usable only while the reference energies are at least
// 1 keV apart. A channel beyond the 32-bit range is the nearest end of it (it
// lies beyond every channel either way); nothing when the result is not a
// number.
bool EnergyToChannelUsable(const Calibration& c);
std::optional<std::int32_t> EnergyToChannel(const Calibration& c, float energy);

}  // namespace vx
