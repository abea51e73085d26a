#pragma once
#include <cstdint>
#include <span>

namespace vx {

// The RC low-pass of one buffer: y[n] = b*y[n-1] + a*x[n] with a = fc/(fc+fs),
// b = fs/(fc+fs), every output truncated toward zero to 16 bits. Two passes over
// the same input: the first starts from the last output of the previous buffer
// (what `filtered` holds on entry), the second from the first pass's last output.
// On return `filtered` holds the second pass.
void RcLowPass(std::span<const std::int16_t> input, std::span<std::int16_t> filtered, float fc,
               float fs);

}  // namespace vx
