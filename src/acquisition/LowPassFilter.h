#pragma once
#include <cstdint>
#include <span>

namespace vx {

// The RC low-pass of one buffer: y[n] = b*y[n-1] + a*x[n] with a = fc/(fc+fs),
// b = fs/(fc+fs), every output truncated toward zero to 16 bits. Two passes over
// the same input: the first starts from the last output of the previous buffer
// (what `filtered` holds on entry), the second from the first pass's last output.
// On return `filtered` holds the second pass.
//
// The result is exactly that of running both passes sample by sample, but the
// work is only what the output needs: the first pass's last output is found
// from the buffer's last samples, and the second pass runs as several
// independent stretches side by side (LowPassFilter.cpp says why this is exact).
void RcLowPass(std::span<const std::int16_t> input, std::span<std::int16_t> filtered, float fc,
               float fs);

// Only the last output of RcLowPass (the carry into the next buffer) for a
// previous buffer ending in `carry`: what `filtered.back()` would hold.
std::int16_t RcLowPassCarry(std::span<const std::int16_t> input, std::int16_t carry, float fc,
                            float fs);

}  // namespace vx
