#include "analysis/PeakFit.h"

#include <cmath>
#include <numbers>

#include "common/Constants.h"

namespace vx {

namespace {

constexpr int kN = FitParameters::kCount;
constexpr double kXi2TooHighToMove = 1000000.0;
constexpr int kMaxHalvings = 16;

// Faults are found by testing every value the refinement keeps: an overflow,
// a division by zero or an invalid operation always leaves an infinity or a
// NaN behind, and nothing non-finite is ever stored.
double Checked(double v) {
  if (!std::isfinite(v)) throw FitFault();
  return v;
}

}  // namespace

void InvertWithoutPivoting(const FitMatrix& h, FitMatrix& lu, FitMatrix& x) {
  lu = h;
  for (int i = 0; i < kN - 1; ++i) {
    for (int j = i + 1; j < kN; ++j) {
      if (lu[i][i] != 0.0) lu[j][i] = Checked(lu[j][i] / lu[i][i]);
    }
    for (int j = i + 1; j < kN; ++j) {
      for (int k = i + 1; k < kN; ++k) lu[j][k] = Checked(lu[j][k] - lu[i][k] * lu[j][i]);
    }
  }
  // U is lu on and above the diagonal, L is lu below it with a unit diagonal.
  for (int i = kN - 1; i >= 0; --i) {
    double s = 0.0;
    for (int j = i + 1; j < kN; ++j) s += lu[i][j] * x[j][i];
    if (lu[i][i] != 0.0) x[i][i] = Checked((1.0 - s) / lu[i][i]);
    for (int k = i - 1; k >= 0; --k) {
      s = 0.0;
      for (int m = k + 1; m < kN; ++m) s += lu[k][m] * x[m][i];
      if (lu[k][k] != 0.0) x[k][i] = Checked(-s / lu[k][k]);
      s = 0.0;
      for (int m = k + 1; m < kN; ++m) s += x[i][m] * lu[m][k];
      x[i][k] = Checked(-s);
    }
  }
}

double& FitParameters::operator[](int k) {
  switch (k) {
    case 0:
      return BackgroundSlope;
    case 1:
      return BackgroundIntercept;
    case 2:
      return PeakAmplitude;
    case 3:
      return PeakCentre;
    default:
      return PeakFwhm;
  }
}

double FitParameters::operator[](int k) const {
  return const_cast<FitParameters&>(*this)[k];
}

void PeakFit::SeedFit(double slope, double intercept, double amplitude, double centre, double fwhm,
                      const std::uint32_t* data, std::int32_t begin, std::int32_t end) {
  params_.BackgroundSlope = slope;
  params_.BackgroundIntercept = intercept;
  params_.PeakAmplitude = amplitude;
  params_.PeakCentre = centre;
  params_.PeakFwhm = fwhm;
  data_ = data;
  begin_ = begin;
  end_ = end;
}

double PeakFit::PeakModel(double x) {
  double width = params_.PeakFwhm;
  if (width < 1.0) {
    width = 1.0;
    if (!trialPoint_) params_.PeakFwhm = 1.0;
  }
  double u = (x - params_.PeakCentre) / width;
  if (u < -10.0) u = -10.0;
  if (u > 10.0) u = 10.0;
  return params_.PeakAmplitude * std::exp(-4.0 * std::numbers::ln2 * u * u) +
         params_.BackgroundSlope * x / 1024.0 + params_.BackgroundIntercept;
}

double PeakFit::FitXi2() {
  if (!data_) return 0.0;
  double sum = 0.0;
  for (std::int64_t i = begin_; i <= end_; ++i) {
    // Channels outside the histogram read as empty, like channel 1024 does.
    const double y = (i >= 0 && i < kHistogramSize) ? static_cast<double>(data_[i]) : 0.0;
    const double d = PeakModel(static_cast<double>(i)) - y;
    sum += y > 0.0 ? d * d / y : d * d;
  }
  const std::int64_t n = static_cast<std::int64_t>(end_) - begin_ + 1;
  return sum / static_cast<double>(n);
}

double PeakFit::CheckedXi2() {
  ++evaluations_;
  return Checked(FitXi2());
}

// A trial width below 1 is evaluated at 1 but not stored: raising it would
// shift every later trial point of the damped step away from p.
double PeakFit::TrialXi2() {
  trialPoint_ = true;
  const double c = FitXi2();
  trialPoint_ = false;
  ++evaluations_;
  return Checked(c);
}

// D_k F on the live parameters: +h/2, F, -h, F, +h/2. A fault inside F leaves
// parameter k where it was moved to.
template <typename F>
double PeakFit::CentralDifference(int k, F&& f) {
  if (k < 0 || k >= kN) return 0.0;
  double& p = params_[k];
  p += DiffStep / 2.0;
  const double f1 = f();
  p -= DiffStep;
  const double f2 = f();
  p += DiffStep / 2.0;
  return Checked((f1 - f2) / DiffStep);
}

void PeakFit::ApplyLimits() {
  const double b = begin_;
  const double e = end_;
  double& centre = params_.PeakCentre;
  double& fwhm = params_.PeakFwhm;
  if (centre < 1.01) centre = 1.01;
  if (centre > 1024.0) centre = 1024.0;
  if (centre < b) centre = b;
  if (centre > e) centre = e;
  if (fwhm > 0.99 * centre) fwhm = 0.99 * centre;
  if (fwhm < 1.0) fwhm = 1.0;
  if (fwhm > 2.0 * (e - b)) fwhm = 2.0 * (e - b);
  if (fwhm < 0.1 * (e - b)) fwhm = 0.1 * (e - b);
  if (params_.PeakAmplitude < 1.0) params_.PeakAmplitude = 1.0;
}

const FitResult& PeakFit::RefineFit() {
  if (!data_) throw std::logic_error("peak fit refined before it was seeded");
  evaluations_ = 0;
  auto xi2 = [this] { return CheckedXi2(); };

  for (int k = 0; k < kN; ++k) g_[k] = CentralDifference(k, xi2);

  // All 25 entries, symmetric or not: the derivative in i of the derivative in j.
  for (int i = 0; i < kN; ++i) {
    for (int j = 0; j < kN; ++j) {
      H_[i][j] = CentralDifference(i, [&, j] { return CentralDifference(j, xi2); });
    }
  }

  InvertWithoutPivoting(H_, M_, X_);

  std::array<double, kN> delta{};
  for (int j = 0; j < kN; ++j) {
    double s = 0.0;
    for (int k = 0; k < kN; ++k) s += g_[k] * X_[k][j];
    delta[j] = Checked(s);
  }
  result_.step = delta;

  const double c0 = CheckedXi2();
  if (c0 <= kXi2TooHighToMove) {
    for (int k = 0; k < kN; ++k) params_[k] = Checked(params_[k] - delta[k]);
    // Back off by halves until the trial point is no worse than the start;
    // the parameters always end at half of the last step tried, p - delta / 2^n.
    for (int pass = 0; pass < kMaxHalvings; ++pass) {
      const double c = TrialXi2();
      for (int k = 0; k < kN; ++k) {
        delta[k] /= 2.0;
        params_[k] = Checked(params_[k] + delta[k]);
      }
      if (c0 >= c) break;
    }
  }

  ApplyLimits();

  result_.parameters = params_;
  const double n = static_cast<double>(static_cast<std::int64_t>(end_) - begin_ + 1);
  for (int k = 0; k < kN; ++k) {
    result_.errors[k] = X_[k][k] > 0.0 && n > 0.0 ? std::sqrt(2.0 * X_[k][k] / n) : 0.0;
  }
  result_.xi_2 = CheckedXi2();
  return result_;
}

}  // namespace vx
