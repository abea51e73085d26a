#pragma once
#include <array>
#include <cstdint>
#include <stdexcept>

namespace vx {

// The five values of the Gaussian-on-a-line model. The index k used by the
// gradient, the Hessian, the Newton step and the errors is the order below.
struct FitParameters {
  double BackgroundSlope = 0.0;      // background rise over 1024 channels, counts
  double BackgroundIntercept = 0.0;  // background at channel 0, counts
  double PeakAmplitude = 0.0;        // Gaussian height above the background, counts
  double PeakCentre = 0.0;           // channels
  double PeakFwhm = 0.0;             // full width at half maximum, channels

  static constexpr int kCount = 5;
  // Index 0..4 in the order above; the caller keeps k inside that range.
  double& operator[](int k);
  double operator[](int k) const;
};

// What one refinement leaves for the readout; all zero before the first one.
struct FitResult {
  std::array<double, FitParameters::kCount> step{};    // full Newton step, before any halving
  FitParameters parameters;                            // after the step and the limits
  std::array<double, FitParameters::kCount> errors{};  // standard error per parameter
  double xi_2 = 0.0;
};

// A floating-point fault (overflow, division by zero, an invalid operation)
// inside a refinement. The refinement stops where it happened; whatever it had
// already changed stays changed.
class FitFault : public std::runtime_error {
 public:
  FitFault() : std::runtime_error("floating-point fault in the peak fit") {}
};

using FitMatrix = std::array<std::array<double, FitParameters::kCount>, FitParameters::kCount>;

// X = H^-1 through an LU factorisation of H without pivoting (`lu` receives the
// factors: U on and above the diagonal, L below it with an implied unit
// diagonal). A zero pivot leaves its column undivided, and a division by a zero
// diagonal element of U is skipped: that element of X keeps the value it had.
// Raises FitFault on a non-finite element, leaving the elements done so far.
void InvertWithoutPivoting(const FitMatrix& h, FitMatrix& lu, FitMatrix& x);

// In-situ least-squares fit of one peak on the live spectrum: seeded from the
// user's selection, then refined by one damped Newton step per capture buffer.
// Lives for the whole run; used on the user-interface thread only.
class PeakFit {
 public:
  static constexpr double DiffStep = 0.001;       // finite-difference step
  static constexpr int kMaxXi2Evaluations = 128;  // per RefineFit

  // Stores the seed and the range [begin, end] over `data` (the live
  // histogram of kHistogramSize counts). No check and no evaluation. The fit
  // keeps the pointer and reads the counts afresh at every evaluation; the
  // histogram must outlive the fit or be reseeded.
  void SeedFit(double slope, double intercept, double amplitude, double centre, double fwhm,
               const std::uint32_t* data, std::int32_t begin, std::int32_t end);
  // False until the first SeedFit: there is nothing to refine before.
  bool Seeded() const { return data_ != nullptr; }

  // Mean over the range of (model - count)^2 / count, empty channels weighing 1.
  // Applies the width rule of PeakModel. Not finite after an overflow. 0 while unseeded.
  double FitXi2();
  // The model at channel x. A width below 1 is raised to 1 in the parameters
  // themselves, and stays so; only the trial points of RefineFit's damped step
  // are evaluated at width 1 and keep their own width, so that its halvings
  // walk back toward the starting point.
  double PeakModel(double x);

  // One refinement over the seeded range: gradient, Hessian, its inverse, the
  // Newton step, the damped move and the limits. Raises FitFault on a
  // floating-point fault and std::logic_error while unseeded.
  const FitResult& RefineFit();

  const FitParameters& Parameters() const { return params_; }
  const FitResult& Result() const { return result_; }
  const std::uint32_t* FitData() const { return data_; }
  std::int32_t FitRangeBegin() const { return begin_; }
  std::int32_t FitRangeEnd() const { return end_; }
  // FitXi2 evaluations of the last RefineFit, for tests and benchmarks.
  int LastEvaluationCount() const { return evaluations_; }

 private:
  double CheckedXi2();
  double TrialXi2();
  template <typename F>
  double CentralDifference(int k, F&& f);
  void ApplyLimits();

  FitParameters params_;
  const std::uint32_t* data_ = nullptr;
  std::int32_t begin_ = 0;
  std::int32_t end_ = 0;

  // Work arrays kept between refinements: X in particular keeps old elements
  // wherever a zero pivot skips a division.
  std::array<double, FitParameters::kCount> g_{};
  FitMatrix H_{};
  FitMatrix M_{};
  FitMatrix X_{};
  FitResult result_;
  int evaluations_ = 0;
  bool trialPoint_ = false;  // set during the damped step's evaluations only
};

}  // namespace vx
