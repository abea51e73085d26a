#pragma once
#include <string>
#include <string_view>

#include "io/GammaSpectrum.h"

namespace vx {

// ANSI N42.42-2011 ("N42-2012") XML: one RadMeasurement with the spectrum,
// RealTimeDuration, StartDateTime, LiveTimeDuration, an EnergyCalibration when
// calibrated, and the instrument information with the remarks. A Mossbauer
// spectrum goes in as a second Spectrum with id "MossbauerSpectrum" and a
// remark saying what it is.
std::string N42Text(const GammaSpectrum& s);

// Reads N42-2012 and the older N42 form (N42InstrumentData with Measurement,
// Spectrum, RealTime, LiveTime, StartTime and a Calibration equation), with
// "CountedZeroes" channel data. Takes the first spectrum of the first
// measurement. Throws SpectrumFileError naming `name`, the element and its line.
GammaSpectrum ReadN42(std::string_view text, const std::string& name);

}  // namespace vx
