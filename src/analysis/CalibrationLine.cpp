/*
 * Turns the two calibration reference points into a line with warnings for the dialog, and decides
 * whether the plot may use an energy axis. CheckCalibration reuses the conversions' usable tests,
 * so kChannelsTooClose is set exactly when HasLine is false.
 */
#include "analysis/CalibrationLine.h"

#include <cmath>

#include "common/Format.h"

namespace vx {

CalibrationCheck CheckCalibration(const Calibration& c) {
  CalibrationCheck out;
  if (!ChannelToEnergyUsable(c)) out.Warnings |= kChannelsTooClose;
  if (!EnergyToChannelUsable(c)) out.Warnings |= kEnergiesTooClose;
  if (ChannelToEnergyUsable(c)) {
    const double slope = (static_cast<double>(c.E2) - c.E1) / (static_cast<double>(c.ch2) - c.ch1);
    out.HasLine = true;
    out.Line.KevPerChannel = slope;
    // Example: the points (100 ch, 100 keV) and (600 ch, 600 keV) give a slope of 1 keV per
    // channel and an offset of 100 - 1 x 100 = 0 keV.
    out.Line.Offset = c.E1 - slope * c.ch1;
    if (slope < 0.0) out.Warnings |= kNegativeSlope;
    out.LineText = Format("%.5f keV per channel, offset %.2f keV", slope, out.Line.Offset);
  } else {
    out.LineText = "No line: the reference channels coincide.";
  }
  if (out.Warnings & kChannelsTooClose) {
    out.WarningTexts.emplace_back(
        "The reference channels are less than one channel apart: no energy can be shown.");
  }
  if (out.Warnings & kEnergiesTooClose) {
    out.WarningTexts.emplace_back(
        "The reference energies are less than 1 keV apart: the activity window cannot be "
        "counted.");
  }
  if (out.Warnings & kNegativeSlope) {
    out.WarningTexts.emplace_back("The slope is negative: the energy falls as the channel rises.");
  }
  return out;
}

bool EnergyScaleUsable(const Calibration& c) {
  if (!c.InForce) return false;
  const CalibrationCheck check = CheckCalibration(c);
  // A positive finite slope also means E2 differs from E1, so ChannelOfEnergy has a nonzero
  // divisor whenever this returns true.
  return check.HasLine && check.Line.KevPerChannel > 0.0 &&
         std::isfinite(check.Line.KevPerChannel) && std::isfinite(check.Line.Offset);
}

double ChannelOfEnergy(const Calibration& c, double energy) {
  return c.ch1 + (energy - c.E1) * (static_cast<double>(c.ch2) - c.ch1) /
                     (static_cast<double>(c.E2) - c.E1);
}

}  // namespace vx
