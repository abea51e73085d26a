/*
 * Turns mouse events over the spectrum plot into a channel selection and the scale toggle, and
 * reads out the channel or energy under the cursor. PixelToPosition maps a pixel to a fractional
 * position on a 1024-channel scale measured from LeftMargin. The press, move and release handlers
 * share one SelectionState: a left press starts dragging and a left release ends it.
 */
#include "display/MouseSelection.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "common/Constants.h"
#include "common/Format.h"
#include "display/SpectrumPlot.h"

namespace vx {
namespace {

constexpr std::uint32_t kRightEdgeChannel = kSpectrumChannels;

}  // namespace

std::optional<double> PixelToPosition(const PlotState& plot, std::int64_t x) {
  const std::int64_t w = plot.PlotRight - plot.PlotLeft;
  if (x < plot.LeftMargin || w <= 0) return std::nullopt;
  // The +0.5 rounds to the nearest channel once truncated: with a width of 1024, a pixel 10 right
  // of LeftMargin gives 10.5, which is channel 10.
  return static_cast<double>(x - plot.LeftMargin) / static_cast<double>(w) * 1024.0 + 0.5;
}

std::optional<std::uint32_t> PixelToChannel(const PlotState& plot, std::int64_t x) {
  const std::optional<double> p = PixelToPosition(plot, x);
  if (!p) return std::nullopt;
  // Positions at or past the right end are clamped to 1024, one past the last channel, so a
  // selection can reach the end of the spectrum.
  if (*p >= kRightEdgeChannel) return kRightEdgeChannel;
  return static_cast<std::uint32_t>(*p);
}

void ToggleScaleCaption(std::string& scaleCaption) {
  scaleCaption = scaleCaption == kScaleCaptionLog ? kScaleCaptionLinear : kScaleCaptionLog;
}

void SelectionMouseDown(SelectionState& selection, std::string& scaleCaption, const PlotState& plot,
                        MouseButton button, std::int64_t x) {
  switch (button) {
    case MouseButton::Left:
      if (const auto c = PixelToChannel(plot, x)) selection.SelectionBegin = *c;
      // A press left of LeftMargin keeps the previous begin, still clamped to 1024.
      selection.SelectionBegin = std::min(selection.SelectionBegin, kRightEdgeChannel);
      selection.SelectionDragging = true;
      break;
    case MouseButton::Right:
      ToggleScaleCaption(scaleCaption);
      break;
    case MouseButton::Middle:
      break;
  }
}

void SelectionMouseMove(SelectionState& selection, const PlotState& plot, std::int64_t x) {
  if (!selection.SelectionDragging) return;
  if (const auto c = PixelToChannel(plot, x)) selection.SelectionEnd = *c;
  selection.SelectionEnd = std::min(selection.SelectionEnd, kRightEdgeChannel);
}

SelectionRelease SelectionMouseUp(SelectionState& selection, const PlotState& plot,
                                  MouseButton button, std::int64_t x) {
  if (button != MouseButton::Left) return SelectionRelease::Ignored;
  if (selection.SelectionDragging) {
    if (const auto c = PixelToChannel(plot, x)) selection.SelectionEnd = *c;
  }
  selection.SelectionEnd = std::min(selection.SelectionEnd, kRightEdgeChannel);
  // A right-to-left drag is put in order, so begin never exceeds end afterwards.
  if (selection.SelectionEnd < selection.SelectionBegin) {
    std::swap(selection.SelectionBegin, selection.SelectionEnd);
  }
  selection.SelectionDragging = false;
  return selection.IsValid() ? SelectionRelease::Valid : SelectionRelease::TooSmall;
}

std::optional<std::string> CursorReadout(const PlotState& plot, std::int64_t x,
                                         const Calibration& calibration) {
  const std::optional<double> p = PixelToPosition(plot, x);
  if (!p) return std::nullopt;
  const double value = calibration.InForce && ChannelToEnergyUsable(calibration)
                           ? ChannelToEnergy(calibration, *p)
                           : std::trunc(*p);
  // Values of 100000 or more, and NaN, show nothing.
  if (!(value < 100000.0)) return std::nullopt;
  return calibration.InForce ? Format("Energy: %.0f keV", value) : Format("Channel: %.0f", value);
}

}  // namespace vx
