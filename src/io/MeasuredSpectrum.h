#pragma once
#include <string>
#include <vector>

#include "analysis/Calibration.h"
#include "dpp/DppSettings.h"
#include "dpp/Measurement.h"
#include "io/GammaSpectrum.h"

namespace vx {

// The running measurement as a spectrum file's content: the 1024 channels,
// the spectrum clock's real and live time, its start, the calibration as a polynomial when one is
// in force and usable, the program, the input and the DPP settings as remarks, and the folded
// Mossbauer spectrum when it holds counts.
GammaSpectrum MeasuredSpectrum(const Measurement& m, const Calibration& calibration,
                               const DppSettings& settings, const std::string& inputName);

// The two-point calibration as polynomial coefficients: a reader that takes
// a0 + a1*c as the energy of channel c's lower edge gets ChannelToEnergy(c).
// Empty when the calibration is not in force or not usable.
std::vector<double> CalibrationCoefficients(const Calibration& calibration);

// Loads a spectrum file's content as the measurement: histogram, TotalPulses,
// TotalTime and the spectrum clock with its live time, the Mossbauer spectrum when it has 512
// channels. A calibrated spectrum gives a two-point calibration through its
// first and last channel (exact for a straight line). Throws SpectrumFileError
// when it has more than 1024 channels or a count above 2^32 - 1; `m` is then
// untouched.
void LoadMeasurement(const GammaSpectrum& s, const std::string& name, Measurement& m,
                     Calibration& calibration);

}  // namespace vx
