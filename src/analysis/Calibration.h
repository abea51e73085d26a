#pragma once
#include <cstdint>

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

// keV to channel has no offset term: trunc((ch2 - ch1) * energy / (E2 - E1)).
// Usable only while the reference energies are at least 1 keV apart.
bool EnergyToChannelUsable(const Calibration& c);
std::int32_t EnergyToChannel(const Calibration& c, float energy);

}  // namespace vx
