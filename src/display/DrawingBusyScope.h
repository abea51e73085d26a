#pragma once
#include "display/PlotState.h"

namespace vx {

// Holds PlotState::DrawingBusy for the length of one drawing and clears it on
// every way out, so an error thrown by a callback inside the drawing cannot
// leave the plot locked for the rest of the run.
class DrawingBusyScope {
 public:
  explicit DrawingBusyScope(PlotState& plot) : plot_(plot) { plot_.DrawingBusy = true; }
  ~DrawingBusyScope() { plot_.DrawingBusy = false; }
  DrawingBusyScope(const DrawingBusyScope&) = delete;
  DrawingBusyScope& operator=(const DrawingBusyScope&) = delete;

 private:
  PlotState& plot_;
};

}  // namespace vx
