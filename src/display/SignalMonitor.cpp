/*
 * Draws the two monitor views onto a Surface: the raw input samples as a trace, and the
 * reference-pulse sums normalised to their own range. Both views return at once while
 * plot.DrawingBusy is set. Otherwise they hold a DrawingBusyScope on plot for the whole drawing,
 * so they share the guard with DrawSpectrum. Each view ends with LeaveCanvas, which leaves a black
 * solid pen and a clear brush for the next user of the surface. DrawRefPulseView also writes its
 * normalised values back into the caller's span.
 */
#include "display/SignalMonitor.h"

#include <algorithm>
#include <cmath>

#include "display/DrawingBusyScope.h"

namespace vx {
namespace {

// The gain is 2^(5 - gainShift). GainShift 3 multiplies by 4, so 1000 becomes 4000. GainShift 0
// turns 2000 into 64000, which the clamp limits to 32767. GainShift 8 divides by 8 and truncates
// toward zero, so -7 becomes 0.
std::int64_t DisplayLevel(std::int16_t sample, int gainShift) {
  std::int64_t v = sample;
  if (gainShift <= 5) {
    v *= std::int64_t{1} << (5 - gainShift);
  } else {
    // Past 2^-16 every sample is 0 anyway; the cap keeps the shift defined.
    v /= std::int64_t{1} << std::min(gainShift - 5, 20);
  }
  return std::clamp<std::int64_t>(v, -32768, 32767);
}

void LeaveCanvas(Surface& s) {
  s.SetPenColor(colors::Black);
  s.SetPenStyle(PenStyle::Solid);
  s.SetBrushStyle(BrushStyle::Clear);
}

}  // namespace

void DrawInputView(Surface& surface, PlotState& plot, std::span<const std::int16_t> x,
                   const DppSettings& settings) {
  if (plot.DrawingBusy) return;
  const DrawingBusyScope busy(plot);
  Surface& s = surface;

  // The trace is inset by 20 pixels at both sides and 5 at top and bottom.
  const std::int64_t x0 = 20 + 1;
  const std::int64_t x1 = (s.Width() - 20) - 1;
  const std::int64_t y0 = 0 + 5;
  const std::int64_t y1 = s.Height() - 5;
  s.FillRect(0, 0, s.Width(), s.Height(), colors::White);

  s.SetPenColor(colors::Black);
  s.SetPenStyle(PenStyle::Solid);
  const auto count = static_cast<std::int64_t>(x.size());
  for (std::int64_t k = 0; k < count; ++k) {
    const std::int64_t v = DisplayLevel(x[static_cast<std::size_t>(k)], settings.GainShift);
    // Samples spread evenly from x0 toward x1. With width 400 (x0 21, x1 379) and 4410 samples,
    // sample 2205 lands at 21 + 2205 * 358 / 4410 = 200.
    const auto px = static_cast<int>(x0 + (k * (x1 - x0)) / count);
    // Level -32768 lands on row y1 - 1. With height 100 (y0 5, y1 95), level 0 lands on row 94 -
    // 44 = 50.
    const auto py = static_cast<int>((y1 - 1) - ((v + 32768) * (y1 - y0 - 2)) / 65536);
    if (k == 0) {
      s.MoveTo(px, py);
    } else {
      s.LineTo(px, py);
    }
  }
  LeaveCanvas(s);
}

void DrawRefPulseView(Surface& surface, PlotState& plot, std::span<const double> sums,
                      std::span<float> scaled, const DppSettings& settings, Rgb background) {
  if (plot.DrawingBusy) return;
  const DrawingBusyScope busy(plot);
  Surface& s = surface;

  s.FillRect(0, 0, s.Width(), s.Height(), background);
  const std::size_t count = std::min(sums.size(), scaled.size());
  // With no samples in either span, only the background is drawn.
  if (count == 0) {
    LeaveCanvas(s);
    return;
  }

  float min = static_cast<float>(sums[0]);
  float max = min;
  for (std::size_t k = 0; k < count; ++k) {
    min = std::min(min, static_cast<float>(sums[k]));
    max = std::max(max, static_cast<float>(sums[k]));
  }
  // Flat sums are widened by one, so the scale has a nonzero range.
  if (!(max > min)) max = min + 1.0f;
  // Past 2^24 adding 1 does not change a float; the next float up keeps the
  // divisions below finite.
  if (!(max > min)) max = std::nextafter(min, HUGE_VALF);
  const double range = static_cast<double>(max) - min;
  for (std::size_t k = 0; k < count; ++k) {
    // Each written value is (sum - min) / range, which is 0 at the minimum and about 1 at the
    // maximum. Only the first count elements of scaled are written.
    scaled[k] = static_cast<float>((sums[k] - min) / range);
  }

  const std::int64_t x0 = 0 + 1;
  const std::int64_t x1 = s.Width() - 1;
  const std::int64_t y0 = 0;
  const std::int64_t y1 = s.Height();
  // Counted back from the peak at element 100: where an accepted pulse's front may begin.
  const std::int64_t frontFirst = 100 - std::int64_t{settings.MaxPulseDuration};
  const std::int64_t frontLast = 100 - std::int64_t{settings.MinPulseDuration};

  s.SetPenStyle(PenStyle::Solid);
  bool penBlack = false;
  s.SetPenColor(colors::Blue);
  for (std::size_t i = 0; i < count; ++i) {
    const auto k = static_cast<std::int64_t>(i);
    const bool front = frontFirst <= k && k <= frontLast;
    // The pen changes only where a point enters or leaves the front window, not at every point.
    if (front != penBlack) {
      s.SetPenColor(front ? colors::Black : colors::Blue);
      penBlack = front;
    }
    const auto px = static_cast<int>(x0 + (k * (x1 - x0)) / static_cast<std::int64_t>(count));
    // min and max were rounded to float, so a sum can lie just outside them.
    const double v = std::clamp<double>(sums[i], min, max);
    // min maps to row y1 - 1 and max maps to row 1. Truncation rounds the rows in between toward
    // zero.
    const auto py = static_cast<int>(std::trunc(
        static_cast<double>(y1 - 1) - (v - min) * static_cast<double>(y1 - y0 - 2) / range));
    if (i == 0) {
      s.MoveTo(px, py);
    } else {
      s.LineTo(px, py);
    }
    if (front) {
      // Each front point is marked with a four-pixel cross around it.
      s.SetPixel(px, py - 1, colors::Black);
      s.SetPixel(px, py + 1, colors::Black);
      s.SetPixel(px - 1, py, colors::Black);
      s.SetPixel(px + 1, py, colors::Black);
    }
  }
  LeaveCanvas(s);
}

}  // namespace vx
