/*
 * Draws a reference spectrum and its legend over the spectrum plot. The count scale is recomputed
 * from plot.DisplayValues, so the overlay shares the scale of the live trace. The clamped row
 * mapping is the same as CountAxis in the spectrum code, and channel columns use the same integer
 * division by kSpectrumChannels.
 */
#include "display/ReferenceOverlay.h"

#include <algorithm>
#include <cmath>

namespace vx {

void DrawReferenceOverlay(Surface& s, const PlotState& plot, std::span<const double> scaledCounts,
                          bool log10Scale, const std::vector<std::string>& legend) {
  // Before the first spectrum drawing the plot has no width, so nothing is drawn.
  if (plot.PlotRight <= plot.PlotLeft) return;  // nothing drawn yet
  // The live spectrum's scale, as DrawSpectrum computed it.
  double min = plot.DisplayValues[0];
  // As in DrawSpectrum, max starts at 0, so the top of the scale is never below 0.
  double max = 0.0;
  for (float v : plot.DisplayValues) {
    min = std::min<double>(min, v);
    max = std::max<double>(max, v);
  }
  // A flat spectrum is widened by one unit to keep max - min nonzero.
  if (!(max > min)) max = min + 1.0;
  const double bottom = static_cast<double>(plot.PlotBottom - 1);
  const double top = static_cast<double>(plot.PlotTop + 1);
  const double span = static_cast<double>(plot.PlotBottom - plot.PlotTop - 2);
  auto y = [&](double count) {
    double v = count;
    // On the log scale, counts below 1 are taken as 0.
    if (log10Scale) v = count >= 1.0 ? std::log10(count) : 0.0;
    if (v > max) return static_cast<int>(top);
    // A value that is not a number fails this test and sits on the bottom row.
    if (!(v >= min)) return static_cast<int>(bottom);
    return static_cast<int>(std::trunc(bottom - (v - min) * span / (max - min)));
  };
  // Values past the 1024-channel axis are ignored.
  const std::size_t n = std::min<std::size_t>(scaledCounts.size(), kSpectrumChannels);
  s.SetPenColor(kReferenceColor);
  s.SetPenStyle(PenStyle::Solid);
  for (std::size_t i = 0; i < n; ++i) {
    const int x = static_cast<int>(
        plot.PlotLeft +
        (static_cast<std::int64_t>(i) * (plot.PlotRight - plot.PlotLeft)) / kSpectrumChannels);
    if (i == 0) {
      s.MoveTo(x, y(scaledCounts[i]));
    } else {
      s.LineTo(x, y(scaledCounts[i]));
    }
  }
  s.SetBrushStyle(BrushStyle::Clear);
  int line = static_cast<int>(plot.PlotTop) + 4;
  const int left = static_cast<int>(plot.PlotLeft) + 6;
  for (std::size_t k = 0; k < legend.size(); ++k) {
    const TextSize e = s.TextExtent(legend[k]);
    if (k == 0) {
      s.SetPenColor(kReferenceColor);
      for (int d = 0; d < 2; ++d) {
        s.MoveTo(left, line + e.h / 2 + d);
        s.LineTo(left + 20, line + e.h / 2 + d);
      }
    }
    s.TextOut(left + 26, line, legend[k]);
    // Legend lines stack downward by the text height plus 2 pixels.
    line += e.h + 2;
  }
}

}  // namespace vx
