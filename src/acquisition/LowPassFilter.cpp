#include "acquisition/LowPassFilter.h"

#include <cassert>
#include <cmath>

namespace vx {

namespace {

std::int16_t ToSample(double y) {
  // Truncation toward zero. The output stays within the input's range for the
  // weights 0..1 of a real filter; saturate instead of wrapping for settings
  // that make them negative or larger than one.
  if (!(y > -32768.0)) return y != y ? 0 : -32768;
  if (y > 32767.0) return 32767;
  return static_cast<std::int16_t>(y);
}

}  // namespace

void RcLowPass(std::span<const std::int16_t> input, std::span<std::int16_t> filtered, float fc,
               float fs) {
  assert(input.size() == filtered.size());
  if (input.empty()) return;
  const double sum = static_cast<double>(fc) + fs;
  const double a = static_cast<double>(fc) / sum;
  const double b = static_cast<double>(fs) / sum;
  const std::size_t n = input.size();
  for (int pass = 0; pass < 2; ++pass) {
    std::int16_t y = filtered[n - 1];
    for (std::size_t i = 0; i < n; ++i) {
      y = ToSample(b * y + a * input[i]);
      filtered[i] = y;
    }
  }
}

}  // namespace vx
