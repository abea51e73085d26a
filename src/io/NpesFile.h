#pragma once
#include <string>
#include <string_view>

#include "io/GammaSpectrum.h"

namespace vx {

// NPES JSON spectrum files of sound-card spectrometer programs. We write
// "NPESv1": "resultData" with "startTime", "endTime" and "energySpectrum"
// ("numberOfChannels", "energyCalibration" coefficients from the constant term
// up, "validPulseCount", "measurementTime" = the real time, "spectrum").
std::string NpesText(const GammaSpectrum& s);

// Reads "NPESv1" and "NPESv2" (the latter's first "data" entry). Throws
// SpectrumFileError naming `name`, the place and the fault.
GammaSpectrum ReadNpes(std::string_view text, const std::string& name);

}  // namespace vx
