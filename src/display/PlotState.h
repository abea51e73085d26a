#pragma once
#include <array>
#include <cstdint>

#include "common/Constants.h"

namespace vx {

// What the spectrum plot keeps between drawings: the guard shared with the
// monitor views, the plot geometry that the mouse handlers read, and the
// spectrum on the current scale. One instance lives as long as the main window
// and is used on the user-interface thread only.
struct PlotState {
  // Set while any drawing (spectrum or monitor view) is in progress; a drawing
  // that finds it set is dropped, not queued.
  bool DrawingBusy = false;

  // Client pixels of the spectrum plot, zero until the first drawing. 64 bits
  // so that products such as channel x width cannot overflow.
  std::int64_t PlotLeft = 0;
  std::int64_t PlotTop = 0;
  std::int64_t PlotRight = 0;
  std::int64_t PlotBottom = 0;
  std::int64_t LeftMargin = 0;
  std::int64_t RightMargin = 0;

  std::array<float, kSpectrumChannels> DisplayValues{};
};

}  // namespace vx
