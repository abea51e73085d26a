/*
 * Turns a peak fit result, or the seed of one, into the texts and lamp colour of the peak
 * evaluation group. GradeFit grades by xi_2 through a run of tests in which a later match
 * overwrites an earlier one, then formats centre, FWHM, energy and uncertainties. SeedTexts
 * formats the smaller set shown before any refinement.
 */
#include "analysis/FitReadout.h"

#include "common/Format.h"

namespace vx {

namespace {

// Percentages below 10 keep three decimals and others keep two: a FWHM of 46.3 channels at centre
// 662 gives 6.994.
std::string FwhmText(double percent) {
  return percent < 10.0 ? Format("FWHM, [%%]:  %.3f", percent)
                        : Format("FWHM, [%%]:  %.2f", percent);
}

constexpr const char* kFwhmUndefined = "FWHM, [%]:  undefined";

}  // namespace

FitReadout GradeFit(const FitResult& result, const Calibration& calibration) {
  FitReadout out;
  const double xi2 = result.xi_2;
  const double centre = result.parameters.PeakCentre;

  // Later grades override earlier ones.
  out.Xi2Text = Format("xi_2: %.3f", xi2);
  if (xi2 <= 10.0) {
    out.Lamp = colors::Green;
    out.Status = "In situ Least Squares Fit.";
  }
  if (xi2 > 10.0) {
    out.Lamp = colors::Yellow;
    out.Status = "Least Squares Fit: too high xi_2, correct model supposes a value near 1.";
  }
  if (xi2 > 100.0) {
    out.Lamp = colors::Red;
    out.Status = "Least Squares Fit fault, try new selection.";
    out.Xi2Text = "xi_2: incorrect";
  }
  // An xi_2 from 0.666 to 1.5 turns the green lamp lime but keeps the green status text; a NaN
  // xi_2 matches no test and leaves lamp and status unset.
  if (xi2 >= 0.666 && xi2 <= 1.5) out.Lamp = colors::Lime;

  out.FwhmPercentText =
      centre != 0.0 ? FwhmText(100.0 * result.parameters.PeakFwhm / centre) : kFwhmUndefined;
  out.CentreText = Format("Center, [ch.]:  %.2f", centre);

  if (!calibration.InForce) {
    out.EnergyText = "Energy, [keV]:   not calibrated";
  } else if (ChannelToEnergyUsable(calibration)) {
    // The energy passes through float before formatting, so it carries only single precision.
    const float energy = static_cast<float>(ChannelToEnergy(calibration, centre));
    out.EnergyText = Format("Energy, [keV]:  %.2f", static_cast<double>(energy));
  } else {
    // Reference channels less than one channel apart: no energy to show.
    out.EnergyText = "Energy, [keV]:  undefined";
  }

  // errors[4] and errors[3] are the FWHM and centre entries, in the parameter order of
  // FitParameters.
  out.FwhmErrorText =
      centre != 0.0 ? Format("%.3f", 100.0 * result.errors[4] / centre) : "undefined";
  out.CentreErrorText = Format("%.2f", result.errors[3]);
  return out;
}

SeedReadout SeedTexts(double xi2, const PeakEstimate& estimate) {
  SeedReadout out;
  out.Xi2Text = Format("xi_2: %.3f", xi2);
  // A centre of 0 comes from a peak in channel 0 alone (R = L = 0).
  out.FwhmPercentText =
      estimate.centre != 0.0f ? FwhmText(100.0 * estimate.fwhm / estimate.centre) : kFwhmUndefined;
  out.CentreText = Format("Center, [ch.]:  %.3f", static_cast<double>(estimate.centre));
  return out;
}

}  // namespace vx
