#pragma once
#include <string>
#include <vector>

#include "analysis/Calibration.h"

namespace vx {

// The straight line through the calibration's two reference points:
// energy = Offset + KevPerChannel x channel, the same line as ChannelToEnergy.
struct CalibrationLine {
  double KevPerChannel = 0.0;
  double Offset = 0.0;  // keV at channel 0
};

// What is wrong with a pair of reference points, as the calibration dialog warns.
enum CalibrationWarning : unsigned {
  kChannelsTooClose = 1u << 0,  // less than one channel apart: no channel-to-energy conversion
  kEnergiesTooClose = 1u << 1,  // less than 1 keV apart: no activity window in channels
  kNegativeSlope = 1u << 2,     // the energy falls as the channel rises
};

struct CalibrationCheck {
  bool HasLine = false;  // the reference channels are far enough apart for a line
  CalibrationLine Line;  // valid when HasLine
  unsigned Warnings = 0;
  std::string LineText;                   // the line as the dialog shows it
  std::vector<std::string> WarningTexts;  // one sentence per warning, in flag order
};

// Checks the two points by the same truncated differences as the conversions'
// usable tests; the in-force flag plays no part.
CalibrationCheck CheckCalibration(const Calibration& c);

// The plot's energy axis and isotope markers need the calibration in force,
// a channel-to-energy conversion and an energy that rises with the channel.
bool EnergyScaleUsable(const Calibration& c);

// The fractional channel of an energy on the line of ChannelToEnergy (its
// exact inverse, unlike the activity window's ratio). Only meaningful while
// EnergyScaleUsable.
double ChannelOfEnergy(const Calibration& c, double energy);

}  // namespace vx
