#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/Calibration.h"
#include "display/PlotState.h"
#include "display/SelectionState.h"

namespace vx {

enum class MouseButton { Left, Right, Middle };

// What a button release on the plot asks of the window.
enum class SelectionRelease {
  Ignored,   // not the left button: nothing changed
  TooSmall,  // three channels or fewer: hide the peak group, empty the status bar
  Valid,     // begin + 2 < end: estimate the peak and seed the fit
};

// The unrounded channel position of client pixel column x on the plot,
// (x - LeftMargin) / W * 1024 + 0.5 with W the plot width. Empty left of the
// plot and while the plot has no width (before the first drawing): such
// positions are ignored by the mouse handlers.
std::optional<double> PixelToPosition(const PlotState& plot, std::int64_t x);

// The channel under x: the position truncated, at most 1024 (right of the plot).
std::optional<std::uint32_t> PixelToChannel(const PlotState& plot, std::int64_t x);

// "Log" becomes "Linear", anything else becomes "Log".
void ToggleScaleCaption(std::string& scaleCaption);

// Left press: starts a drag, the begin following x when x is on the plot.
// Right press: toggles the scale caption. The selection's end is left alone.
void SelectionMouseDown(SelectionState& selection, std::string& scaleCaption, const PlotState& plot,
                        MouseButton button, std::int64_t x);

// While dragging, the end follows x when x is on the plot.
void SelectionMouseMove(SelectionState& selection, const PlotState& plot, std::int64_t x);

// Left release: takes the end from x, sorts the bounds, ends the drag and
// tells whether the selection is large enough for the peak estimate. Other
// buttons change nothing, not even the drag.
SelectionRelease SelectionMouseUp(SelectionState& selection, const PlotState& plot,
                                  MouseButton button, std::int64_t x);

// The cursor readout text for x: "Energy: ... keV" while the calibration is in
// force, "Channel: ..." otherwise. Empty when the label keeps its text: x left
// of the plot, no plot yet, or a value of 100000 or more.
std::optional<std::string> CursorReadout(const PlotState& plot, std::int64_t x,
                                         const Calibration& calibration);

}  // namespace vx
