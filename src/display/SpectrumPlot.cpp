/*
 * Draws the main spectrum plot. It converts the histogram into display values on the linear or
 * log10 scale and sizes the plot rectangle from the label widths. It then draws the frame, the
 * dotted grids, the spectrum coloured by the selection, the drag bar and the fitted peak curve.
 * Isotope markers, the scale caption and a second trace for the mossbauer spectrum, on its own
 * scale, follow. DisplayValues and the plot geometry stay in PlotState for the mouse handlers and
 * DrawReferenceOverlay to read afterwards. Nothing happens while another drawing holds
 * DrawingBusy.
 */
#include "display/SpectrumPlot.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "analysis/CalibrationLine.h"
#include "common/Format.h"
#include "display/DrawingBusyScope.h"

namespace vx {
namespace {

constexpr std::int64_t kVerticalMargin = 20;  // above and below the plot
// The spectrum's x axis always spans 1024 channels, and the mossbauer trace spans 512 across the
// same width.
constexpr std::int64_t kSpectrumScaleChannels = 1024;
constexpr std::int64_t kMossbauerScaleChannels = 512;

// The model may return anything; a double outside the float range would make
// the narrowing undefined, so it saturates to an infinity (drawn clamped).
float ToSingle(double v) {
  if (v > FLT_MAX) return std::numeric_limits<float>::infinity();
  if (v < -FLT_MAX) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// Maps values of [min, max] onto the plot's rows, PlotBottom - 1 .. PlotTop + 1.
class CountAxis {
 public:
  // span_ is the number of rows between the two border rows. Plot rows 20..380 give bottom_ 379,
  // top_ 21 and span_ 358.
  CountAxis(const PlotState& plot, double min, double max)
      : bottom_(plot.PlotBottom - 1),
        top_(plot.PlotTop + 1),
        span_(static_cast<double>(plot.PlotBottom - plot.PlotTop - 2)),
        min_(min),
        max_(max) {}

  int Y(double v) const {
    if (v > max_) return static_cast<int>(top_);
    // Below the scale, and a model value that is not a number, sit on the bottom row.
    if (!(v >= min_)) return static_cast<int>(bottom_);
    // Example with rows 20..380, min 0 and max 100: v = 50 gives 379 - 179 = 200.
    return static_cast<int>(
        std::trunc(static_cast<double>(bottom_) - (v - min_) * span_ / (max_ - min_)));
  }

 private:
  std::int64_t bottom_;
  std::int64_t top_;
  double span_;
  double min_;
  double max_;
};

int ChannelX(const PlotState& plot, std::int64_t c, std::int64_t n) {
  // Integer division floors the column. Channel n lands on PlotRight. Example: PlotLeft 40, width
  // 900, c 512 of 1024 gives 490.
  return static_cast<int>(plot.PlotLeft + (c * (plot.PlotRight - plot.PlotLeft)) / n);
}

// A label centred on row yCentre that ends 5 pixels left of xRight.
void TextRightOf(Surface& s, std::int64_t xRight, std::int64_t yCentre, const std::string& text) {
  const TextSize e = s.TextExtent(text);
  // Example: a label 30 wide and 13 high goes to x = xRight - 35 and y = yCentre - 6.
  s.TextOut(static_cast<int>(xRight - e.w - 5), static_cast<int>(yCentre - e.h / 2), text);
}

void DrawCountGrid(Surface& s, const PlotState& plot, bool log10Scale, double min, double max) {
  // Plots under 400 pixels tall get 4 divisions, and taller ones get 8.
  const std::int64_t divisions = (plot.PlotBottom - plot.PlotTop < 400) ? 4 : 8;
  const std::int64_t h = plot.PlotBottom - plot.PlotTop;
  const int left = static_cast<int>(plot.PlotLeft);
  const int right = static_cast<int>(plot.PlotRight);
  if (!log10Scale) {
    // Only the inner lines are drawn, because the frame already marks both ends.
    for (std::int64_t k = 1; k <= divisions - 1; ++k) {
      const int y = static_cast<int>(plot.PlotBottom - (k * h) / divisions);
      s.MoveTo(left, y);
      s.LineTo(right, y);
    }
    for (std::int64_t k = 0; k <= divisions; ++k) {
      // Labels go at every division, both ends included, evenly between min and max. Min 0, max
      // 800 and 4 divisions give 0, 200, 400, 600 and 800.
      const double value = min + static_cast<double>(k) * (max - min) / divisions;
      // The label rows are inset 5 pixels at each end, so the end labels stay beside the plot.
      const std::int64_t y = (plot.PlotBottom - 5) - (k * (h - 10)) / divisions;
      TextRightOf(s, plot.PlotLeft, y, Format("%.0f", value));
    }
    return;
  }
  // Decades from 0 whatever the scale's min; from six decades on every other
  // decade gets a line and the others a label.
  const auto decades = static_cast<std::int64_t>(max);
  const std::int64_t step = max < 6.0 ? 1 : 2;
  for (std::int64_t k = 1; k <= decades; k += step) {
    const int y = static_cast<int>(
        std::trunc(static_cast<double>(plot.PlotBottom) - static_cast<double>(k * h) / max));
    s.MoveTo(left, y);
    s.LineTo(right, y);
  }
  for (std::int64_t k = 0; k <= decades; k += step) {
    const auto y = static_cast<std::int64_t>(std::trunc(static_cast<double>(plot.PlotBottom - 5) -
                                                        static_cast<double>(k * (h - 10)) / max));
    TextRightOf(s, plot.PlotLeft, y, Format("%d", static_cast<int>(k)));
  }
}

void DrawChannelGrid(Surface& s, const PlotState& plot) {
  const std::int64_t w = plot.PlotRight - plot.PlotLeft;
  // Plots under 512 pixels wide get 4 divisions, and wider ones get 8.
  const std::int64_t divisions = (w < 512) ? 4 : 8;
  for (std::int64_t k = 1; k <= divisions - 1; ++k) {
    const int x = static_cast<int>(plot.PlotLeft + (k * w) / divisions);
    s.MoveTo(x, static_cast<int>(plot.PlotTop));
    s.LineTo(x, static_cast<int>(plot.PlotBottom));
  }
  for (std::int64_t k = 1; k <= divisions - 1; ++k) {
    const std::int64_t x = plot.PlotLeft + (k * w) / divisions;
    // Labels are channel numbers. Eight divisions give 128, 256 and so on up to 896.
    const std::string text =
        Format("%.0f", static_cast<double>(k * kSpectrumScaleChannels) / divisions);
    const TextSize e = s.TextExtent(text);
    // Each label is centred under its grid line, just below the frame.
    s.TextOut(static_cast<int>(x - e.w / 2), static_cast<int>(plot.PlotBottom + e.h / 2 - 4), text);
  }
}

void DrawMossbauer(Surface& s, const PlotState& plot, std::span<const std::uint32_t> spectrum) {
  const std::size_t n =
      std::min<std::size_t>(spectrum.size(), static_cast<std::size_t>(kMossbauerScaleChannels));
  // An empty mossbauer span gives the scale 0..1 and draws no line.
  double min = n > 0 ? spectrum[0] : 0.0;
  double max = min;
  for (std::size_t j = 0; j < n; ++j) {
    min = std::min<double>(min, spectrum[j]);
    max = std::max<double>(max, spectrum[j]);
  }
  // A flat trace is widened by one, so CountAxis never divides by zero.
  if (!(min < max)) max = min + 1.0;
  const CountAxis axis(plot, min, max);
  s.SetPenColor(colors::Blue);
  for (std::size_t j = 0; j < n; ++j) {
    // The 512-channel axis makes the trace span the full plot width.
    const int x = ChannelX(plot, static_cast<std::int64_t>(j), kMossbauerScaleChannels);
    const int y = axis.Y(spectrum[j]);
    if (j == 0) {
      s.MoveTo(x, y);
    } else {
      s.LineTo(x, y);
    }
  }
  // The trace's own min and max are labelled inside the plot's right edge, at the bottom and top.
  TextRightOf(s, plot.PlotRight, plot.PlotBottom - 10, Format("%.0f", min));
  TextRightOf(s, plot.PlotRight, plot.PlotTop + 10, Format("%.0f", max));
}

}  // namespace

void DrawSpectrum(Surface& surface, PlotState& plot, std::span<const std::uint32_t> histogram,
                  std::span<const std::uint32_t> mossbauerSpectrum, const SelectionState& selection,
                  std::string_view scaleCaption, const PeakModelFunction& peakModel,
                  const std::function<void()>& refreshStatistics) {
  // This overload passes a default-constructed EnergyView.
  DrawSpectrum(surface, plot, histogram, mossbauerSpectrum, selection, scaleCaption, peakModel,
               refreshStatistics, EnergyView{});
}

void DrawSpectrum(Surface& surface, PlotState& plot, std::span<const std::uint32_t> histogram,
                  std::span<const std::uint32_t> mossbauerSpectrum, const SelectionState& selection,
                  std::string_view scaleCaption, const PeakModelFunction& peakModel,
                  const std::function<void()>& refreshStatistics, const EnergyView& energy) {
  // A busy plot returns before DisplayValues are touched.
  if (plot.DrawingBusy) return;
  const bool energyScale = EnergyScaleUsable(energy.calibration);
  Surface& s = surface;
  const bool log10Scale = IsLog10Scale(scaleCaption);
  // The count is never more than DisplayValues holds.
  const std::size_t n = std::min<std::size_t>(histogram.size(), plot.DisplayValues.size());

  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t count = histogram[i];
    if (!log10Scale) {
      plot.DisplayValues[i] = static_cast<float>(count);
    } else if (count >= 1) {
      // The log10 value is computed as ln(count) / ln(10), so 1000 gives 3. Counts 0 and 1 both
      // give 0.
      plot.DisplayValues[i] =
          static_cast<float>(std::log(static_cast<double>(count)) / std::log(10.0));
    } else {
      plot.DisplayValues[i] = 0.0f;
    }
  }

  // The guard is held until return and covers all the drawing below.
  const DrawingBusyScope busy(plot);

  // The scale is not forced to start at 0. It is held in double so that
  // max = min + 1 stays above min even for counts beyond float's integers.
  double min = n > 0 ? plot.DisplayValues[0] : 0.0;
  double max = 0.0;
  for (std::size_t i = 0; i < n; ++i) {
    min = std::min<double>(min, plot.DisplayValues[i]);
    max = std::max<double>(max, plot.DisplayValues[i]);
  }
  // Example: all counts 7 give min 7 and max 8.
  if (!(max > min)) max = min + 1.0;

  const int width = s.Width();
  const int height = s.Height();
  s.FillRect(0, 0, width, height, colors::White);

  // The left margin fits the label of max plus 10 pixels. With the recording surface, max 12345
  // gives 5 * 6 + 10 = 40.
  plot.LeftMargin = s.TextExtent(Format("%.0f", max)).w + 10;
  plot.RightMargin = s.TextExtent("0").w + 10;
  plot.PlotLeft = plot.LeftMargin;
  plot.PlotRight = width - plot.RightMargin;
  plot.PlotTop = kVerticalMargin;
  // This geometry is what PixelToPosition and DrawReferenceOverlay read after the drawing.
  plot.PlotBottom = height - kVerticalMargin;

  s.SetPenColor(colors::Black);
  s.SetPenStyle(PenStyle::Solid);
  s.SetBrushStyle(BrushStyle::Clear);
  s.Rectangle(static_cast<int>(plot.PlotLeft), static_cast<int>(plot.PlotTop),
              static_cast<int>(plot.PlotRight), static_cast<int>(plot.PlotBottom));

  s.SetPenColor(colors::Navy);
  s.SetPenStyle(PenStyle::Dotted);
  DrawCountGrid(s, plot, log10Scale, min, max);
  // The energy grid replaces the channel grid only when the calibration is usable and AxisInKeV is
  // set.
  if (energyScale && energy.AxisInKeV) {
    DrawEnergyGrid(s, plot, energy.calibration);
  } else {
    DrawChannelGrid(s, plot);
  }

  const CountAxis axis(plot, min, max);
  const bool selectionValid = selection.IsValid();
  s.SetPenStyle(PenStyle::Solid);
  Rgb pen = colors::Navy;
  for (std::size_t i = 0; i < n; ++i) {
    Rgb color = colors::Red;
    // Both selection bounds are inclusive. Inside a valid selection the trace is black while
    // dragging and grey afterwards, and red elsewhere. The pen changes only at these boundaries.
    if (selectionValid && selection.SelectionBegin <= i && i <= selection.SelectionEnd) {
      color = selection.SelectionDragging ? colors::Black : colors::Grey;
    }
    if (color != pen) {
      s.SetPenColor(color);
      pen = color;
    }
    const int x = ChannelX(plot, static_cast<std::int64_t>(i), kSpectrumScaleChannels);
    const int y = axis.Y(plot.DisplayValues[i]);
    if (i == 0) {
      s.MoveTo(x, y);
    } else {
      s.LineTo(x, y);
    }
  }

  // The statistics refresh runs after the spectrum line and before the overlays.
  if (refreshStatistics) refreshStatistics();

  s.SetPenColor(colors::Blue);
  if (selection.SelectionDragging) {
    // The drag bar runs 2 pixels above the frame, from the begin channel to the end channel. It is
    // drawn while dragging, valid or not.
    const int y = static_cast<int>(plot.PlotTop - 2);
    s.MoveTo(ChannelX(plot, selection.SelectionBegin, kSpectrumScaleChannels), y);
    s.LineTo(ChannelX(plot, selection.SelectionEnd, kSpectrumScaleChannels), y);
  }

  s.SetPenColor(colors::Lime);
  // The fitted curve is drawn only after the drag ends, for a valid selection and a set model. It
  // is evaluated at each channel from begin to end inclusive.
  if (!selection.SelectionDragging && selectionValid && peakModel) {
    for (std::uint32_t c = selection.SelectionBegin; c <= selection.SelectionEnd; ++c) {
      float v = ToSingle(peakModel(static_cast<double>(c)));
      // On the log scale, model values of 0.1 or less go to 0. A model value of 1000 gives 3.
      if (log10Scale) v = v > 0.1f ? static_cast<float>(std::log10(static_cast<double>(v))) : 0.0f;
      const int x = ChannelX(plot, c, kSpectrumScaleChannels);
      const int y = axis.Y(v);
      if (c == selection.SelectionBegin) {
        s.MoveTo(x, y);
      } else {
        s.LineTo(x, y);
      }
    }
  }

  if (energyScale && !energy.Markers.empty()) {
    DrawIsotopeMarkers(s, plot, energy.calibration, energy.Markers);
  }

  // The caption goes at the top left, above the frame.
  s.TextOut(static_cast<int>(plot.PlotLeft), 4, log10Scale ? "log10(Counts)" : "Counts");

  // The mossbauer trace is drawn last, over everything else, on its own scale.
  DrawMossbauer(s, plot, mossbauerSpectrum);
}

}  // namespace vx
