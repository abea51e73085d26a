#pragma once
#include <cstdint>

namespace vx {

// The channel range picked with the mouse on the spectrum plot. Bounds run
// 0..1024; channel 1024 is the plot's right edge and reads as an empty channel.
// Written by the mouse handlers, read by the drawing, the acquisition cycle and
// the peak fit, all on the user-interface thread.
struct SelectionState {
  std::uint32_t SelectionBegin = 0;
  std::uint32_t SelectionEnd = 0;
  bool SelectionDragging = false;

  // Four channels or more: enough for the peak estimate, the plot's colouring
  // and the fitted curve.
  bool IsValid() const { return SelectionBegin + 2 < SelectionEnd; }
};

}  // namespace vx
