#pragma once
#include <cstdint>

namespace vx {

// The pulse-processing parameters. The settings dialog owns them; the detector
// and the filter read them afresh at every buffer.
struct DppSettings {
  std::int32_t MinPulseHeight = 6;     // channels, after the gain shift
  std::int32_t MinPulseDuration = 5;   // samples
  std::int32_t MaxPulseDuration = 25;  // samples
  float LPF_Hz = 20000.0f;             // 1/RC of the low-pass filter
  float FilterRateHz = 44100.0f;       // constant
  bool LpfOn = false;                  // the "LPF" check box
  std::int32_t AudioDevice = 0;        // -1 is the system's default input
  std::uint8_t GainShift = 0;          // heights are shifted right by this
};

}  // namespace vx
