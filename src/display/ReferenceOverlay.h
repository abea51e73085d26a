#pragma once
#include <span>
#include <string>
#include <vector>

#include "common/Rgb.h"
#include "display/PlotState.h"
#include "display/Surface.h"

namespace vx {

// The reference spectrum's colour: one the plot uses for nothing else.
inline constexpr Rgb kReferenceColor{0, 139, 139};

// Draws a reference spectrum over the spectrum that DrawSpectrum has just
// drawn, on the same count scale (taken from plot.DisplayValues, clamped like
// the spectrum), in kReferenceColor, with `legend` lines at the top left of
// the plot, the first one keyed by a short line in the reference's colour.
// `scaledCounts` holds one value per channel of the 1024-channel axis.
// User-interface thread only.
void DrawReferenceOverlay(Surface& s, const PlotState& plot, std::span<const double> scaledCounts,
                          bool log10Scale, const std::vector<std::string>& legend);

}  // namespace vx
