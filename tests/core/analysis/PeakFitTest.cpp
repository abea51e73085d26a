#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <stdexcept>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/TestSignal.h"
#include "analysis/Calibration.h"
#include "analysis/FitReadout.h"
#include "analysis/PeakEstimate.h"
#include "analysis/PeakFit.h"
#include "common/Constants.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using test::Near;

struct Peak {
  double slope, intercept, amplitude, centre, fwhm;
};

double Gaussian(const Peak& p, double x) {
  const double u = (x - p.centre) / p.fwhm;
  return p.amplitude * std::exp(-4.0 * std::numbers::ln2 * u * u) + p.slope * x / 1024.0 +
         p.intercept;
}

// A histogram holding the rounded model between two channels, 0 elsewhere.
std::vector<std::uint32_t> HistogramOf(const Peak& p, int from, int to) {
  std::vector<std::uint32_t> h(kHistogramSize, 0);
  for (int c = from; c <= to; ++c) {
    h[c] = static_cast<std::uint32_t>(std::max(0.0, std::round(Gaussian(p, c))));
  }
  return h;
}

void Seed(PeakFit& fit, const Peak& p, const std::vector<std::uint32_t>& h, int b, int e) {
  fit.SeedFit(p.slope, p.intercept, p.amplitude, p.centre, p.fwhm, h.data(), b, e);
}

TEST(PeakFit, RecoversKnownGaussianOnSlopedBackground) {
  const Peak truth{1024.0, -300.0, 1000.0, 400.3, 25.0};  // background 40..160 in the range
  const auto h = HistogramOf(truth, 300, 500);
  PeakFit fit;
  const PeakEstimate e = EstimatePeak(h.data(), 340, 460);
  fit.SeedFit(e.slope, e.intercept, e.amplitude, e.centre, e.fwhm, h.data(), 340, 460);
  for (int n = 0; n < 40; ++n) fit.RefineFit();

  const FitParameters& p = fit.Parameters();
  // Only the rounding of the counts to whole numbers separates data and model.
  EXPECT_TRUE(Near(p.PeakCentre, truth.centre, 0.01));
  EXPECT_TRUE(Near(p.PeakFwhm, truth.fwhm, 0.02));
  EXPECT_TRUE(Near(p.PeakAmplitude, truth.amplitude, 1.0));
  EXPECT_TRUE(Near(p.BackgroundSlope, truth.slope, 5.0));
  EXPECT_TRUE(Near(p.BackgroundIntercept, truth.intercept, 2.0));
  EXPECT_LT(fit.Result().xi_2, 0.01);
  EXPECT_EQ(fit.Result().parameters.PeakCentre, p.PeakCentre);
}

// A generated recording with one line, through the same acquisition cycle the
// program runs; the fit is compared with moments of the measured histogram.
TEST(PeakFit, ConvergesOnPeakOfGeneratedRecording) {
  TestSignalConfig config;
  config.rate = 300.0;  // little pile-up
  config.lines = {{500.0, 1.0, 6.0}};
  TestSignalGenerator generator(config);
  AcquisitionCycle cycle;
  std::vector<std::int16_t> frames(2 * kBufferFrames);
  for (int s = 0; s < 40; ++s) {
    generator.Fill(frames);
    cycle.ProcessBuffer(frames);
    cycle.AdvanceTime();
  }
  const std::uint32_t* h = cycle.measurement.SpectrumHistogram();

  const PeakEstimate e = EstimatePeak(h, 440, 560);
  PeakFit fit;
  fit.SeedFit(e.slope, e.intercept, e.amplitude, e.centre, e.fwhm, h, 440, 560);
  double lastCentre = 0.0;
  for (int n = 0; n < 15; ++n) {
    lastCentre = fit.Parameters().PeakCentre;
    fit.RefineFit();
    EXPECT_LE(fit.LastEvaluationCount(), PeakFit::kMaxXi2Evaluations);
  }
  const FitResult& r = fit.Result();
  const FitParameters& p = r.parameters;
  const double sigmaCentre = r.errors[3];
  const double sigmaFwhm = r.errors[4];
  ASSERT_GT(sigmaCentre, 0.0);
  ASSERT_GT(sigmaFwhm, 0.0);
  EXPECT_LT(std::fabs(p.PeakCentre - lastCentre), 0.1 * sigmaCentre) << "still moving";
  EXPECT_LT(r.xi_2, 1.5);

  // Net counts within one FWHM of the centre: their mean is the centre, and
  // their spread, corrected for the cut at +-FWHM = +-a sigma, the width.
  double n = 0.0, s1 = 0.0, s2 = 0.0;
  for (int c = static_cast<int>(std::ceil(p.PeakCentre - p.PeakFwhm));
       c <= static_cast<int>(std::floor(p.PeakCentre + p.PeakFwhm)); ++c) {
    const double y = h[c] - (p.BackgroundSlope * c / 1024.0 + p.BackgroundIntercept);
    n += y;
    s1 += y * c;
    s2 += y * c * c;
  }
  const double mean = s1 / n;
  const double a = 2.0 * std::sqrt(2.0 * std::numbers::ln2);
  const double phi = std::exp(-a * a / 2.0) / std::sqrt(2.0 * std::numbers::pi);
  const double inside = std::erf(a / std::sqrt(2.0));
  const double cutVariance = 1.0 - 2.0 * a * phi / inside;
  const double momentFwhm = a * std::sqrt((s2 / n - mean * mean) / cutVariance);

  EXPECT_TRUE(Near(p.PeakCentre, mean, 3.0 * sigmaCentre));
  EXPECT_TRUE(Near(p.PeakFwhm, momentFwhm, 3.0 * sigmaFwhm));
  // The detector measures the line a little high and a little wider than the
  // generator's nominal 500 and 6 % (noise on the edge and on the baseline).
  EXPECT_TRUE(Near(p.PeakCentre, 500.0, 10.0));
  const double percent = 100.0 * p.PeakFwhm / p.PeakCentre;
  EXPECT_GT(percent, 6.0);
  EXPECT_LT(percent, 8.0);
}

// The standard errors against an independent estimate: the spread of the
// fitted values over many Poisson-drawn copies of the same peak.
TEST(PeakFit, StandardErrorsMatchTheSpreadOfRefitsOverPoissonCopies) {
  const Peak truth{0.0, 50.0, 400.0, 500.3, 20.0};
  const int b = 460, e = 540;
  std::mt19937 random(20261212);
  constexpr int kCopies = 120;
  constexpr int kParams[] = {2, 3, 4};  // amplitude, centre, FWHM
  double sum[5] = {}, sum2[5] = {}, reported[5] = {};
  std::vector<std::uint32_t> h(kHistogramSize, 0);
  for (int copy = 0; copy < kCopies; ++copy) {
    for (int c = b; c <= e; ++c) {
      std::poisson_distribution<int> counts(Gaussian(truth, c));
      h[c] = static_cast<std::uint32_t>(counts(random));
    }
    PeakFit fit;
    Seed(fit, truth, h, b, e);
    for (int n = 0; n < 8; ++n) fit.RefineFit();
    const FitResult& r = fit.Result();
    for (int k : kParams) {
      sum[k] += r.parameters[k];
      sum2[k] += r.parameters[k] * r.parameters[k];
      reported[k] += r.errors[k];
    }
  }
  for (int k : kParams) {
    const double mean = sum[k] / kCopies;
    const double spread = std::sqrt((sum2[k] - kCopies * mean * mean) / (kCopies - 1));
    const double error = reported[k] / kCopies;
    // 120 copies measure the spread to about 7 %; a factor 2 either way is far outside.
    EXPECT_GT(error, 0.7 * spread)
        << "parameter " << k << ": error " << error << ", spread " << spread;
    EXPECT_LT(error, 1.4 * spread)
        << "parameter " << k << ": error " << error << ", spread " << spread;
  }
}

// A peak at 300 over a flat background, nothing above channel 600.
std::vector<std::uint32_t> AwkwardData() {
  return HistogramOf({0.0, 10.0, 500.0, 300.0, 20.0}, 0, 600);
}

TEST(PeakFit, LimitsAndDampedStepHoldAfterEveryRefinement) {
  struct Case {
    const char* what;
    Peak seed;
    int b, e;
  };
  const Case cases[] = {
      {"width 0", {0, 10, 500, 300, 0}, 250, 350},
      {"centre far above the range", {0, 10, 500, 900, 20}, 250, 350},
      {"negative amplitude", {0, 10, -50, 300, 20}, 250, 350},
      {"everything 0 at the bottom", {0, 0, 0, 0, 0}, 0, 3},
      {"range ending at 1024", {0, 0, 5, 1024, 3}, 1021, 1024},
      {"huge width", {0, 10, 500, 300, 5000}, 250, 350},
      {"xi_2 above a million", {0, 0, 1e5, 750, 10}, 700, 800},
      {"whole spectrum, steep line", {1e4, -1e4, 500, 300, 20}, 0, 1024},
      {"four channels beside the peak", {0, 10, 500, 300.5, 20}, 296, 299},
      {"width above the centre", {0, 10, 500, 2, 30}, 0, 10},
      {"centre below the range", {0, 10, 500, -40, 20}, 250, 350},
  };
  const auto h = AwkwardData();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeakFit fit;
    Seed(fit, c.seed, h, c.b, c.e);
    for (int n = 0; n < 3; ++n) {
      PeakFit before = fit;
      const double c0 = before.FitXi2();
      ASSERT_NO_THROW(fit.RefineFit());
      EXPECT_LE(fit.LastEvaluationCount(), PeakFit::kMaxXi2Evaluations);

      const FitParameters& p = fit.Parameters();
      const double b = c.b, e = c.e;
      EXPECT_GE(p.PeakAmplitude, 1.0);
      EXPECT_GE(p.PeakCentre, b);
      EXPECT_LE(p.PeakCentre, e);
      if (e >= 1.01) {
        EXPECT_GE(p.PeakCentre, 1.01);
      }
      const double lowest = std::max(1.0, 0.1 * (e - b));
      EXPECT_GE(p.PeakFwhm, lowest);
      EXPECT_LE(p.PeakFwhm, 2.0 * (e - b));
      if (0.99 * p.PeakCentre >= lowest) {
        EXPECT_LE(p.PeakFwhm, 0.99 * p.PeakCentre);
      }

      // The background has no limits: it shows the damped move itself, either
      // none (xi_2 above a million) or half of the last trial, delta / 2^n.
      const FitResult& r = fit.Result();
      for (int k = 0; k < 2; ++k) {
        const double from = before.Parameters()[k];
        const double moved = from - p[k];
        const double tol = 1e-9 * (std::fabs(from) + std::fabs(r.step[k])) + 1e-9;
        if (c0 > 1e6) {
          EXPECT_TRUE(Near(moved, 0.0, tol)) << "parameter " << k;
          continue;
        }
        bool found = false;
        for (int halvings = 1; halvings <= 16 && !found; ++halvings) {
          found = std::fabs(moved - std::ldexp(r.step[k], -halvings)) <= tol;
        }
        EXPECT_TRUE(found) << "parameter " << k << " moved by " << moved << ", step " << r.step[k];
      }
      EXPECT_EQ(r.parameters.PeakCentre, p.PeakCentre);
      EXPECT_EQ(r.parameters.PeakFwhm, p.PeakFwhm);
    }
  }
}

TEST(PeakFit, EvaluationCountFollowsTheDampedStep) {
  const auto h = AwkwardData();
  PeakFit fit;
  // Far above a million: no trial at all.
  Seed(fit, {0, 0, 1e5, 750, 10}, h, 700, 800);
  fit.RefineFit();
  EXPECT_EQ(fit.LastEvaluationCount(), 10 + 100 + 1 + 1);
  // Close to the data: the first trial is already better.
  Seed(fit, {0, 10, 480, 301, 21}, h, 250, 350);
  fit.RefineFit();
  EXPECT_EQ(fit.LastEvaluationCount(), 10 + 100 + 1 + 1 + 1);
}

TEST(PeakFit, WidthBelowOneIsRaisedInTheParametersAndKept) {
  const auto h = AwkwardData();
  for (double seedWidth : {0.0, -3.0, 0.999}) {
    SCOPED_TRACE(seedWidth);
    PeakFit fit;
    Seed(fit, {0, 10, 500, 300, seedWidth}, h, 280, 320);
    EXPECT_EQ(fit.Parameters().PeakFwhm, seedWidth);  // SeedFit stores without a check
    const double xi2 = fit.FitXi2();
    EXPECT_EQ(fit.Parameters().PeakFwhm, 1.0);

    PeakFit one;
    Seed(one, {0, 10, 500, 300, 1.0}, h, 280, 320);
    EXPECT_EQ(xi2, one.FitXi2());
    EXPECT_EQ(fit.PeakModel(300.0), 510.0);
    EXPECT_EQ(fit.Parameters().PeakFwhm, 1.0);
  }
}

TEST(PeakFit, TrialWidthBelowOneDoesNotPullTheDampedStepAway) {
  // A narrow peak (FWHM 2) seeded so that the full Newton step takes the width
  // below 1: the trial points are evaluated at width 1, yet every parameter,
  // the width included, ends at p - delta / 2^n with one n for all five.
  const auto h = HistogramOf({0.0, 10.0, 500.0, 300.0, 2.0}, 0, 600);
  struct Case {
    Peak seed;
    int halvings;
  };
  const Case cases[] = {
      {{0, 0, 50, 296, 2}, 1},
      {{0, 50, 200, 296, 1.5}, 3},
      {{0, 10, 500, 298, 1.5}, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seed width " << c.seed.fwhm << " centre " << c.seed.centre);
    PeakFit fit;
    Seed(fit, c.seed, h, 295, 305);  // a width limit of 1: only the damped step moves it
    const FitParameters p = fit.Parameters();
    fit.RefineFit();
    const FitResult& r = fit.Result();
    ASSERT_LT(p.PeakFwhm - r.step[4], 1.0) << "the first trial width is not below 1";
    for (int k = 0; k < FitParameters::kCount; ++k) {
      const double expected = p[k] - std::ldexp(r.step[k], -c.halvings);
      EXPECT_TRUE(Near(r.parameters[k], expected, 1e-9 * (std::fabs(p[k]) + std::fabs(r.step[k]))))
          << "parameter " << k;
    }
    EXPECT_GE(r.parameters.PeakFwhm, 1.0);
  }
}

TEST(PeakFit, LiveFitOnTheBuiltInTestSignalFollowsItsStep) {
  // The built-in test signal's X-ray line, selected after five seconds and
  // refined once per buffer as the program does. Two seconds later a Newton
  // step takes the trial width below 1; raising it in the parameters used to
  // push the width the wrong way (13.5 to 32.5 channels, xi_2 3.4 to 6.7).
  TestSignalGenerator generator(TestSignalConfig::CesiumLike());
  AcquisitionCycle cycle;
  PeakFit fit;
  const int b = 20, e = 45;
  const double lowest = std::max(1.0, 0.1 * (e - b));
  std::vector<std::int16_t> frames(2 * kBufferFrames);
  int trialsBelowOne = 0;
  for (int second = 0; second < 12; ++second) {
    generator.Fill(frames);
    cycle.ProcessBuffer(frames, [&] {
      if (!fit.Seeded()) return;
      const FitParameters p = fit.Parameters();
      fit.RefineFit();
      const FitResult& r = fit.Result();
      if (p.PeakFwhm - r.step[4] >= 1.0) return;
      ++trialsBelowOne;
      SCOPED_TRACE(testing::Message() << "second " << second);
      // The background has no limits: it gives n; the width went the same way.
      int n = 0;
      for (int halvings = 1; halvings <= 16 && n == 0; ++halvings) {
        const double moved = p.BackgroundIntercept - r.parameters.BackgroundIntercept;
        if (Near(moved, std::ldexp(r.step[1], -halvings), 1e-9 * (1.0 + std::fabs(r.step[1]))))
          n = halvings;
      }
      ASSERT_NE(n, 0);
      const double width = std::max(lowest, p.PeakFwhm - std::ldexp(r.step[4], -n));
      EXPECT_TRUE(Near(r.parameters.PeakFwhm, width, 1e-9 * (1.0 + std::fabs(r.step[4]))));
    });
    cycle.AdvanceTime();
    if (second == 5) {
      const PeakEstimate est = EstimatePeak(cycle.measurement.SpectrumHistogram(), b, e);
      fit.SeedFit(est.slope, est.intercept, est.amplitude, est.centre, est.fwhm,
                  cycle.measurement.SpectrumHistogram(), b, e);
    }
  }
  EXPECT_GE(trialsBelowOne, 1);
}

TEST(PeakFit, Xi2WeighsEachChannelByItsCount) {
  std::vector<std::uint32_t> h(kHistogramSize, 0);
  PeakFit fit;
  // Empty channels weigh 1: the mean squared model value, here the line 3 + 1024 c / 1024.
  fit.SeedFit(1024.0, 3.0, 0.0, 50.0, 5.0, h.data(), 100, 102);
  EXPECT_DOUBLE_EQ(fit.FitXi2(), (103.0 * 103.0 + 104.0 * 104.0 + 105.0 * 105.0) / 3.0);

  // A flat model of 6 against counts 4, 9 and 0: (4/4 + 9/9 + 36) / 3.
  h[200] = 4;
  h[201] = 9;
  fit.SeedFit(0.0, 6.0, 0.0, 50.0, 5.0, h.data(), 200, 202);
  EXPECT_DOUBLE_EQ(fit.FitXi2(), (1.0 + 1.0 + 36.0) / 3.0);

  // The fit reads the histogram live; it keeps no copy.
  h[202] = 36;
  EXPECT_DOUBLE_EQ(fit.FitXi2(), (1.0 + 1.0 + 30.0 * 30.0 / 36.0) / 3.0);
}

TEST(PeakFit, ModelIsGaussianOfGivenFwhmOnALine) {
  std::vector<std::uint32_t> h(kHistogramSize, 0);
  PeakFit fit;
  fit.SeedFit(512.0, 10.0, 100.0, 200.0, 8.0, h.data(), 190, 210);
  EXPECT_DOUBLE_EQ(fit.PeakModel(200.0), 100.0 + 100.0 + 10.0);
  EXPECT_TRUE(
      Near(fit.PeakModel(204.0), 50.0 + 102.0 + 10.0, 1e-12));  // half height at centre + FWHM/2
  // u is held at 10 far from the centre.
  const double tail = 100.0 * std::exp(-400.0 * std::numbers::ln2);
  EXPECT_DOUBLE_EQ(fit.PeakModel(1000.0), tail + 500.0 + 10.0);
  EXPECT_DOUBLE_EQ(fit.PeakModel(-500.0), tail - 250.0 + 10.0);
}

TEST(PeakFit, UnseededFitDoesNotRefine) {
  PeakFit fit;
  EXPECT_FALSE(fit.Seeded());
  EXPECT_EQ(fit.FitXi2(), 0.0);
  EXPECT_THROW(fit.RefineFit(), std::logic_error);
  std::vector<std::uint32_t> h(kHistogramSize, 0);
  fit.SeedFit(0, 0, 0, 0, 0, h.data(), 0, 10);
  EXPECT_TRUE(fit.Seeded());
}

TEST(PeakFit, OverflowIsAFaultThatLeavesMovedParametersAndTheRecord) {
  const auto h = AwkwardData();
  PeakFit fit;
  Seed(fit, {0, 10, 1e200, 300, 20}, h, 250, 350);

  // The very first evaluation, slope + DiffStep / 2, overflows.
  EXPECT_THROW(fit.RefineFit(), FitFault);
  EXPECT_EQ(fit.Parameters().BackgroundSlope, PeakFit::DiffStep / 2.0);
  EXPECT_EQ(fit.Parameters().BackgroundIntercept, 10.0);
  EXPECT_EQ(fit.Parameters().PeakAmplitude, 1e200);
  EXPECT_EQ(fit.Parameters().PeakCentre, 300.0);
  EXPECT_EQ(fit.Parameters().PeakFwhm, 20.0);
  EXPECT_EQ(fit.Result().parameters.PeakCentre, 0.0);  // never filled
  EXPECT_EQ(fit.Result().xi_2, 0.0);

  // The readout of the unfilled record: nothing to divide by.
  const FitReadout shown = GradeFit(fit.Result(), Calibration{});
  EXPECT_EQ(shown.FwhmPercentText, "FWHM, [%]:  undefined");
  EXPECT_EQ(shown.FwhmErrorText, "undefined");
  EXPECT_EQ(shown.CentreText, "Center, [ch.]:  0.00");

  // The next buffer tries again from where the fault left the parameters.
  EXPECT_THROW(fit.RefineFit(), FitFault);
  EXPECT_EQ(fit.Parameters().BackgroundSlope, PeakFit::DiffStep);

  // A new selection reseeds and the fit runs again.
  Seed(fit, {0, 10, 480, 301, 21}, h, 250, 350);
  ASSERT_NO_THROW(fit.RefineFit());
  EXPECT_GE(fit.Result().parameters.PeakCentre, 250.0);
  EXPECT_TRUE(std::isfinite(fit.Result().xi_2));
}

TEST(InvertWithoutPivoting, InvertsARegularMatrix) {
  const FitMatrix h = {{{4, 1, 0.5, 0, 2},
                        {1, 5, 1, 0.3, 0},
                        {0.5, 1, 6, 1, 0.2},
                        {0, 0.3, 1, 3, 1},
                        {2, 0, 0.2, 1, 7}}};
  FitMatrix lu{}, x{};
  InvertWithoutPivoting(h, lu, x);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 5; ++j) {
      double s = 0.0;
      for (int k = 0; k < 5; ++k) s += h[i][k] * x[k][j];
      EXPECT_TRUE(Near(s, i == j ? 1.0 : 0.0, 1e-12)) << i << "," << j;
    }
  }
}

TEST(InvertWithoutPivoting, ZeroPivotKeepsThePreviousElements) {
  FitMatrix h{};
  for (int i = 1; i < 5; ++i) h[i][i] = 2.0;  // h[0][0] = 0: a zero first pivot
  FitMatrix lu{}, x{};
  for (auto& row : x) row.fill(7.0);
  InvertWithoutPivoting(h, lu, x);
  EXPECT_EQ(x[0][0], 7.0);
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(x[0][i], 7.0) << i;  // divided by U[0][0] = 0: skipped
    EXPECT_EQ(x[i][0], 0.0) << i;
    for (int j = 1; j < 5; ++j) EXPECT_EQ(x[i][j], i == j ? 0.5 : 0.0) << i << "," << j;
  }
}

TEST(InvertWithoutPivoting, OverflowIsAFault) {
  FitMatrix h{};
  for (int i = 0; i < 5; ++i) h[i][i] = 1.0;
  h[0][0] = 1e-300;
  h[1][0] = 1e300;
  FitMatrix lu{}, x{};
  EXPECT_THROW(InvertWithoutPivoting(h, lu, x), FitFault);
}

}  // namespace
}  // namespace vx
