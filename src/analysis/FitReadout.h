#pragma once
#include <string>

#include "analysis/Calibration.h"
#include "analysis/PeakEstimate.h"
#include "analysis/PeakFit.h"
#include "common/Rgb.h"

namespace vx {

// The status text the acquisition cycle shows when a refinement fails; the
// grading of the same buffer's readout replaces it at once.
inline constexpr const char* kFitFaultStatus = "Least squares fit fault, try another selection.";

// The "Peak evaluations" texts, the lamp and the status bar text for one fit
// result. The window only places them.
struct FitReadout {
  std::string Xi2Text;          // xi_2
  std::string FwhmPercentText;  // FWHM in percent
  std::string CentreText;       // centre
  std::string FwhmErrorText;    // uncertainty of the FWHM, percent
  std::string CentreErrorText;  // uncertainty of the centre, channels
  std::string EnergyText;       // energy
  Rgb Lamp;                     // the grading as a colour
  std::string Status;           // the status text
};

// Grades the fit by its xi_2 and formats the result. Values that would be
// divided by a zero centre (a record never filled because the very first
// refinement failed) read "undefined".
FitReadout GradeFit(const FitResult& result, const Calibration& calibration);

// What the group shows right after a valid selection seeds the fit.
struct SeedReadout {
  std::string Xi2Text;
  std::string FwhmPercentText;
  std::string CentreText;
};

// `xi2` is FitXi2 of the freshly seeded model.
SeedReadout SeedTexts(double xi2, const PeakEstimate& estimate);

}  // namespace vx
