/*
 * Tests for GradeFit and SeedTexts, which turn a fit result or a peak estimate into a colour lamp,
 * a status text and label texts. The grade comes from bands of xi_2. The FWHM is shown as a
 * percentage of the centre, with two decimals from 10 % upward and three decimals below. The
 * energy is shown only when the calibration is in force and usable. A zero centre gives
 * "undefined" instead of a division.
 */
#include <gtest/gtest.h>

#include "analysis/FitReadout.h"

namespace vx {
namespace {

// errors[3] is the sigma of the centre and errors[4] that of the FWHM, which is why 0.126 shows as
// "0.13" and 0.5 at centre 100 shows as "0.500".
FitResult ResultWith(double xi2, double centre = 500.0, double fwhm = 30.0) {
  FitResult r;
  r.xi_2 = xi2;
  r.parameters.PeakCentre = centre;
  r.parameters.PeakFwhm = fwhm;
  r.errors = {1.0, 2.0, 3.0, 0.126, 0.5};
  return r;
}

TEST(GradeFit, LampAndStatusFollowXi2Bounds) {
  const char* ok = "In situ Least Squares Fit.";
  const char* high = "Least Squares Fit: too high xi_2, correct model supposes a value near 1.";
  const char* fault = "Least Squares Fit fault, try new selection.";
  struct Case {
    double xi2;
    Rgb lamp;
    const char* status;
    const char* label11;
  };
  // The bands are inclusive at their edges: green below 0.666, lime from 0.666 to 1.5, green up to
  // 10, yellow with the high status up to 100, and red with "incorrect" above 100.
  const Case cases[] = {
      {0.0, colors::Green, ok, "xi_2: 0.000"},
      {0.6659, colors::Green, ok, "xi_2: 0.666"},
      {0.666, colors::Lime, ok, "xi_2: 0.666"},
      {1.0, colors::Lime, ok, "xi_2: 1.000"},
      {1.5, colors::Lime, ok, "xi_2: 1.500"},
      {1.5001, colors::Green, ok, "xi_2: 1.500"},
      {10.0, colors::Green, ok, "xi_2: 10.000"},
      {10.0001, colors::Yellow, high, "xi_2: 10.000"},
      {100.0, colors::Yellow, high, "xi_2: 100.000"},
      {100.0001, colors::Red, fault, "xi_2: incorrect"},
      {1e9, colors::Red, fault, "xi_2: incorrect"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.xi2);
    const FitReadout r = GradeFit(ResultWith(c.xi2), Calibration{});
    EXPECT_EQ(r.Lamp, c.lamp);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(r.Xi2Text, c.label11);
  }
}

TEST(GradeFit, FwhmSwitchesToTwoDecimalsAtTenPercent) {
  struct Case {
    double fwhm;  // the centre is 100: the FWHM is the percentage
    const char* label12;
    const char* label14;  // 100 * sigma_fwhm / centre
  };
  // 9.9999 is below 10, so it takes the three-decimal form, and that form rounds it to "10.000".
  const Case cases[] = {
      {10.0, "FWHM, [%]:  10.00", "0.500"},    {9.999, "FWHM, [%]:  9.999", "0.500"},
      {9.9999, "FWHM, [%]:  10.000", "0.500"},  // below 10, rounded by the three-decimal form
      {55.555, "FWHM, [%]:  55.55", "0.500"},  {1.0, "FWHM, [%]:  1.000", "0.500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fwhm);
    const FitReadout r = GradeFit(ResultWith(1.0, 100.0, c.fwhm), Calibration{});
    EXPECT_EQ(r.FwhmPercentText, c.label12);
    EXPECT_EQ(r.FwhmErrorText, c.label14);
    EXPECT_EQ(r.CentreText, "Center, [ch.]:  100.00");
    EXPECT_EQ(r.CentreErrorText, "0.13");  // sigma of the centre
  }
}

TEST(GradeFit, EnergyOnlyWithUsableCalibrationInForce) {
  const FitResult r = ResultWith(1.0, 350.0);
  struct Case {
    Calibration cal;
    const char* label22;
  };
  // For centre 350 on the (100, 0)-(600, 1000) line, 2 * 350 - 200 = 500. Channels 100 and 101
  // give 1000 keV per channel, so 350000 - 100000 = 250000.
  const Case cases[] = {
      {{100, 0, 600, 1000, true}, "Energy, [keV]:  500.00"},
      {{100, 0, 600, 1000, false}, "Energy, [keV]:   not calibrated"},
      {{0, 0, 0, 0, true}, "Energy, [keV]:  undefined"},
      {{100, 0, 100.9f, 1000, true}, "Energy, [keV]:  undefined"},  // less than a channel apart
      {{100, 0, 101.0f, 1000, true}, "Energy, [keV]:  250000.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GradeFit(r, c.cal).EnergyText, c.label22);
  }
}

TEST(GradeFit, UnfilledRecordShowsUndefinedInsteadOfDividingByZero) {
  // A default FitResult has centre 0, so both FWHM texts read "undefined" instead of dividing by
  // it.
  const FitReadout r = GradeFit(FitResult{}, Calibration{});
  EXPECT_EQ(r.Xi2Text, "xi_2: 0.000");
  EXPECT_EQ(r.FwhmPercentText, "FWHM, [%]:  undefined");
  EXPECT_EQ(r.CentreText, "Center, [ch.]:  0.00");
  EXPECT_EQ(r.FwhmErrorText, "undefined");
  EXPECT_EQ(r.CentreErrorText, "0.00");
}

TEST(SeedTexts, ShowSeedWithThreeDecimalCentre) {
  PeakEstimate e;
  e.centre = 500.0f;
  e.fwhm = 30.0f;
  // 30 / 500 gives 6 %, printed with three decimals. 50 / 500 reaches 10 % and switches to two.
  SeedReadout r = SeedTexts(2.5, e);
  EXPECT_EQ(r.Xi2Text, "xi_2: 2.500");
  EXPECT_EQ(r.FwhmPercentText, "FWHM, [%]:  6.000");
  EXPECT_EQ(r.CentreText, "Center, [ch.]:  500.000");

  e.fwhm = 50.0f;
  EXPECT_EQ(SeedTexts(2.5, e).FwhmPercentText, "FWHM, [%]:  10.00");

  e.centre = 0.0f;  // a peak in channel 0 alone
  e.fwhm = 0.0f;
  r = SeedTexts(2.5, e);
  EXPECT_EQ(r.FwhmPercentText, "FWHM, [%]:  undefined");
  EXPECT_EQ(r.CentreText, "Center, [ch.]:  0.000");
}

}  // namespace
}  // namespace vx
