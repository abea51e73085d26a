#pragma once
#include <cstdint>

namespace vx {

// A first guess of a Gaussian on a straight background inside a selection,
// the seed of the peak fit. The values are the single-precision ones the
// selection keeps; they widen to double exactly when handed to SeedFit.
struct PeakEstimate {
  float slope = 0.0f;      // background rise over 1024 channels
  float intercept = 0.0f;  // background at channel 0
  float amplitude = 0.0f;  // highest net count, never negative
  float centre = 0.0f;     // (R + L) / 2
  float fwhm = 0.0f;       // R - L, may be 0 or negative
  std::int32_t right = 0;  // R: last channel at or above half height, B - 1 if none
  std::int32_t left = 0;   // L: first channel at or above half height, E + 1 if none
};

// The estimate over channels [begin, end] of `histogram` (kHistogramSize
// counts); channel 1024 and above read as empty. Meant for a valid selection,
// begin + 2 < end <= 1024.
PeakEstimate EstimatePeak(const std::uint32_t* histogram, std::uint32_t begin, std::uint32_t end);

}  // namespace vx
