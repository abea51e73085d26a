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
  std::string Label11;  // xi_2
  std::string Label12;  // FWHM in percent
  std::string Label13;  // centre
  std::string Label14;  // uncertainty of the FWHM, percent
  std::string Label15;  // uncertainty of the centre, channels
  std::string Label22;  // energy
  Rgb Lamp;             // Panel1
  std::string Status;   // StatusBar1
};

// Grades the fit by its xi_2 and formats the result. Values that would be
// divided by a zero centre (a record never filled because the very first
// refinement failed) read "undefined".
FitReadout GradeFit(const FitResult& result, const Calibration& calibration);

// What the group shows right after a valid selection seeds the fit.
struct SeedReadout {
  std::string Label11;
  std::string Label12;
  std::string Label13;
};

// `xi2` is FitXi2 of the freshly seeded model.
SeedReadout SeedTexts(double xi2, const PeakEstimate& estimate);

}  // namespace vx
