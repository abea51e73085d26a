/*
 * Draws the keV side of the spectrum plot: grid lines at round energies with their labels, and
 * isotope markers with their names. Energies go through the calibration to fractional channels,
 * then to pixel columns on a fixed 1024-channel scale. RoundEnergyTicks chooses the step and
 * EnergyTickLabel formats each value. Both drawing functions skip whatever falls outside the
 * frame.
 */
#include "display/EnergyAxis.h"

#include <algorithm>
#include <cmath>

#include "analysis/CalibrationLine.h"
#include "common/Format.h"

namespace vx {
namespace {

constexpr double kSpectrumScaleChannels = 1024.0;
constexpr int kMarkerNameRows = 6;

// The pixel column of a fractional channel, as the channel grid maps whole ones.
std::int64_t ColumnOf(const PlotState& plot, double channel) {
  // Truncation toward zero: channel 512 on a 1000-pixel-wide plot gives PlotLeft + 500.
  return plot.PlotLeft + static_cast<std::int64_t>(std::trunc(
                             channel * static_cast<double>(plot.PlotRight - plot.PlotLeft) /
                             kSpectrumScaleChannels));
}

bool InsideSpectrum(double channel) {
  return channel >= 0.0 && channel <= kSpectrumScaleChannels;
}

}  // namespace

EnergyTicks RoundEnergyTicks(double low, double high, int maxTicks) {
  EnergyTicks out;
  if (!(high > low) || !std::isfinite(low) || !std::isfinite(high) || maxTicks < 1) return out;
  const double raw = (high - low) / maxTicks;
  // power is the power of ten at or below the raw step: the range 0..3000 with 10 ticks gives raw
  // 300 and power 100.
  double power = std::pow(10.0, std::floor(std::log10(raw)));
  // The indices of the first and last multiple of the step inside the range.
  auto first = [&](double step) { return std::ceil(low / step - 1e-9); };
  auto last = [&](double step) { return std::floor(high / step + 1e-9); };
  double step = power;
  // Tries 1, 2 and 5 times power, then ten times larger, for at most 8 decades. For 0..3000 with
  // 10 ticks, step 100 gives 31 ticks, 200 gives 16 and 500 gives 7, so the step is 500.
  for (int guard = 0; guard < 8; ++guard) {
    bool found = false;
    for (double m : {1.0, 2.0, 5.0}) {
      step = m * power;
      if (last(step) - first(step) + 1.0 <= maxTicks) {
        found = true;
        break;
      }
    }
    if (found) break;
    power *= 10.0;
  }
  out.Step = step;
  // Step 0.5 gives 1 decimal; step 500 gives -2, which is clamped to 0.
  out.Decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
  for (double k = first(step); k <= last(step); k += 1.0) out.Values.push_back(k * step);
  return out;
}

std::string EnergyTickLabel(double value, int decimals) {
  std::string text = Format("%.*f", decimals, value);
  // A value that rounds to zero from below prints as "-0".
  if (text.find_first_not_of("-0.") == std::string::npos && text.front() == '-') text.erase(0, 1);
  return text;
}

void DrawEnergyGrid(Surface& s, const PlotState& plot, const Calibration& calibration) {
  const std::int64_t w = plot.PlotRight - plot.PlotLeft;
  const double low = ChannelToEnergy(calibration, 0.0);
  const double high = ChannelToEnergy(calibration, kSpectrumScaleChannels);
  // Aims at one tick per kEnergyTickSpacing pixels of width, and at least one tick.
  const EnergyTicks ticks = RoundEnergyTicks(
      low, high, static_cast<int>(std::max<std::int64_t>(1, w / kEnergyTickSpacing)));

  const TextSize title = s.TextExtent(kEnergyAxisTitle);
  const std::int64_t titleLeft = plot.PlotRight - title.w;
  for (double energy : ticks.Values) {
    const std::int64_t x = ColumnOf(plot, ChannelOfEnergy(calibration, energy));
    // A line on or past the frame's left or right edge is skipped, together with its label.
    if (x <= plot.PlotLeft || x >= plot.PlotRight) continue;
    s.MoveTo(static_cast<int>(x), static_cast<int>(plot.PlotTop));
    s.LineTo(static_cast<int>(x), static_cast<int>(plot.PlotBottom));
    const std::string text = EnergyTickLabel(energy, ticks.Decimals);
    const TextSize e = s.TextExtent(text);
    // The label is centred under its line and must end 4 pixels before the title.
    if (x - e.w / 2 + e.w + 4 > titleLeft) continue;  // would run into the title
    s.TextOut(static_cast<int>(x - e.w / 2), static_cast<int>(plot.PlotBottom + e.h / 2 - 4), text);
  }
  s.TextOut(static_cast<int>(titleLeft), static_cast<int>(plot.PlotBottom + title.h / 2 - 4),
            kEnergyAxisTitle);
}

void DrawIsotopeMarkers(Surface& s, const PlotState& plot, const Calibration& calibration,
                        const std::vector<IsotopeMarker>& markers) {
  struct Placed {
    std::int64_t x;
    const IsotopeMarker* marker;
  };
  std::vector<Placed> placed;
  for (const IsotopeMarker& m : markers) {
    const double channel = ChannelOfEnergy(calibration, m.Energy);
    if (!InsideSpectrum(channel)) continue;
    placed.push_back({ColumnOf(plot, channel), &m});
  }
  // Sorting by column lets each row's end only grow as names fill it from left to right; the
  // stable sort keeps the list order for equal columns.
  std::stable_sort(placed.begin(), placed.end(),
                   [](const Placed& a, const Placed& b) { return a.x < b.x; });

  s.SetPenColor(kIsotopeMarkerColor);
  s.SetPenStyle(PenStyle::Solid);
  for (const Placed& p : placed) {
    s.MoveTo(static_cast<int>(p.x), static_cast<int>(plot.PlotTop + 1));
    s.LineTo(static_cast<int>(p.x), static_cast<int>(plot.PlotBottom));
  }

  // Each row remembers where its last name ends.
  std::vector<std::int64_t> rowEnd(kMarkerNameRows, plot.PlotLeft);
  for (const Placed& p : placed) {
    const TextSize e = s.TextExtent(p.marker->Name);
    std::int64_t left = p.x + 2;
    if (left + e.w > plot.PlotRight - 1) left = p.x - 2 - e.w;
    for (int row = 0; row < kMarkerNameRows; ++row) {
      // The name takes the first row whose last name ends at least 3 pixels before it. With none
      // of the 6 rows free, or when the row would pass the plot's bottom, the name is not drawn.
      if (left < rowEnd[static_cast<std::size_t>(row)] + 3) continue;
      const std::int64_t top = plot.PlotTop + 2 + static_cast<std::int64_t>(row) * e.h;
      if (top + e.h > plot.PlotBottom) break;
      s.TextOut(static_cast<int>(left), static_cast<int>(top), p.marker->Name);
      rowEnd[static_cast<std::size_t>(row)] = left + e.w;
      break;
    }
  }
}

}  // namespace vx
