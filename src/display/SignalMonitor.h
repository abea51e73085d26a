#pragma once
#include <cstdint>
#include <span>

#include "common/Rgb.h"
#include "display/PlotState.h"
#include "display/Surface.h"
#include "dpp/DppSettings.h"

namespace vx {

// Background of the RefPulse view: the usual light-grey face of push buttons.
inline constexpr Rgb kButtonFace{240, 240, 240};

// The "Input" monitor view: the samples `x` as an oscilloscope trace over the
// whole surface, amplified by the display gain 2^(5 - GainShift) and clamped to
// 16 bits. A GainShift above 5 divides by 2^(GainShift - 5), truncating toward
// zero, so the trace keeps shrinking instead of being undefined.
// The window passes the first 4410 samples of the current buffer.
// Does nothing when plot.DrawingBusy is set. User-interface thread only.
void DrawInputView(Surface& surface, PlotState& plot, std::span<const std::int16_t> x,
                   const DppSettings& settings);

// The "RefPulse" monitor view: `sums` scaled to their own minimum and maximum,
// the points where an accepted pulse's front may begin (100 - MaxPulseDuration
// .. 100 - MinPulseDuration, the peak being element 100) in black with a small
// cross, the others blue. The scaled values are written to `scaled`; the view
// draws as many points as both spans hold (the window passes 200).
// Does nothing when plot.DrawingBusy is set. User-interface thread only.
void DrawRefPulseView(Surface& surface, PlotState& plot, std::span<const double> sums,
                      std::span<float> scaled, const DppSettings& settings,
                      Rgb background = kButtonFace);

}  // namespace vx
