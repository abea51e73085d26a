/*
 * Estimates a peak inside a selection from the histogram alone. It fits a straight background
 * through the two end channels, finds the highest net count above it, and takes the outermost
 * channels that reach half that height.
 */
#include "analysis/PeakEstimate.h"

#include "common/Constants.h"

namespace vx {

PeakEstimate EstimatePeak(const std::uint32_t* histogram, std::uint32_t begin, std::uint32_t end) {
  const std::int64_t b = begin;
  const std::int64_t e = end;
  auto count = [histogram](std::int64_t c) -> double {
    return c < kSpectrumChannels ? static_cast<double>(histogram[c]) : 0.0;
  };

  PeakEstimate est;
  // The line through the two end points; the differences are taken as real
  // numbers, so a falling background gives a negative slope.
  est.slope = static_cast<float>((count(e) - count(b)) * 1024.0 / static_cast<double>(e - b));
  est.intercept = static_cast<float>(count(b) - static_cast<double>(b) * est.slope / 1024.0);
  auto net = [&](std::int64_t c) {
    return count(c) - static_cast<double>(c) / 1024.0 * est.slope - est.intercept;
  };

  for (std::int64_t c = b; c <= e; ++c) {
    const double n = net(c);
    if (n > est.amplitude) est.amplitude = static_cast<float>(n);
  }
  const double half = est.amplitude / 2.0;

  est.right = static_cast<std::int32_t>(b - 1);
  for (std::int64_t c = e; c >= b; --c) {
    if (net(c) >= half) {
      est.right = static_cast<std::int32_t>(c);
      break;
    }
  }
  est.left = static_cast<std::int32_t>(e + 1);
  for (std::int64_t c = b; c <= e; ++c) {
    if (net(c) >= half) {
      est.left = static_cast<std::int32_t>(c);
      break;
    }
  }
  // When no channel reaches half height, R = B - 1 and L = E + 1, so the width is negative.
  est.fwhm = static_cast<float>(est.right - est.left);
  est.centre = static_cast<float>((est.right + est.left) * 0.5);
  return est;
}

}  // namespace vx
