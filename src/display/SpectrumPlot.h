#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "display/EnergyAxis.h"
#include "display/PlotState.h"
#include "display/SelectionState.h"
#include "display/Surface.h"

namespace vx {

// The scale mode is the caption of the main window's hidden scale button. The
// caption names the scale that a right click switches to, so "Log" (the
// initial caption) means linear counts are drawn and "Linear" means log10.
inline constexpr std::string_view kScaleCaptionLog = "Log";
inline constexpr std::string_view kScaleCaptionLinear = "Linear";
inline bool IsLog10Scale(std::string_view scaleCaption) {
  return scaleCaption == kScaleCaptionLinear;
}

// The fitted peak model: its value at a (fractional) channel number.
using PeakModelFunction = std::function<double(double)>;

// Redraws the whole spectrum plot into `surface` (sized by the caller to the
// plot's paint box; its client rectangle starts at (0, 0)): frame, dotted grid,
// labels, the spectrum of `histogram` (its first 1024 entries at most) in red
// with the selection in grey (black while dragging), the selection bar, the
// fitted curve of `peakModel` over a valid selection, the axis title and
// `mossbauerSpectrum` (512 values) on its own linear scale.
//
// `scaleCaption` is the scale button's caption (see IsLog10Scale).
// `refreshStatistics` runs in the middle of the drawing, after the spectrum
// line; the window refreshes the statistics and activity labels in it.
// `peakModel` is called only for a valid selection while not dragging; either
// callback may be empty.
//
// Does nothing when plot.DrawingBusy is set. Updates the plot geometry and
// DisplayValues in `plot`. Showing the surface afterwards is the caller's job.
// User-interface thread only.
void DrawSpectrum(Surface& surface, PlotState& plot, std::span<const std::uint32_t> histogram,
                  std::span<const std::uint32_t> mossbauerSpectrum, const SelectionState& selection,
                  std::string_view scaleCaption, const PeakModelFunction& peakModel,
                  const std::function<void()>& refreshStatistics);

// The same plot with what the energy calibration adds: the x axis in keV when
// `energy` asks for it, and the isotope markers over the spectrum, both only
// while the calibration is usable for an energy scale. Otherwise identical to
// the drawing above.
void DrawSpectrum(Surface& surface, PlotState& plot, std::span<const std::uint32_t> histogram,
                  std::span<const std::uint32_t> mossbauerSpectrum, const SelectionState& selection,
                  std::string_view scaleCaption, const PeakModelFunction& peakModel,
                  const std::function<void()>& refreshStatistics, const EnergyView& energy);

}  // namespace vx
