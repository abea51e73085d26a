#pragma once
#include <string>
#include <vector>

#include "analysis/Calibration.h"
#include "display/PlotState.h"
#include "display/Surface.h"

namespace vx {

// Round energies for the axis labels: every multiple of Step in the range,
// Step being 1, 2 or 5 times a power of ten.
struct EnergyTicks {
  double Step = 0.0;
  int Decimals = 0;  // digits after the point that the step needs
  std::vector<double> Values;
};

// The finest round step that puts at most `maxTicks` ticks into [low, high]
// (keV). Empty for an empty or non-finite range or maxTicks < 1.
EnergyTicks RoundEnergyTicks(double low, double high, int maxTicks);

// "%.*f" of the value with the ticks' decimals; a negative zero reads "0".
std::string EnergyTickLabel(double value, int decimals);

// A gamma line to mark on the plot.
struct IsotopeMarker {
  std::string Name;
  double Energy = 0.0;  // keV
};

// What the energy calibration adds to the spectrum plot. With the defaults
// (or while the calibration is not usable for an energy scale, see
// EnergyScaleUsable) the plot is drawn exactly as without it.
struct EnergyView {
  bool AxisInKeV = false;  // the user's choice; effective only with a usable calibration
  Calibration calibration;
  std::vector<IsotopeMarker> Markers;  // drawn only with a usable calibration
};

inline constexpr const char* kEnergyAxisTitle = "Energy, [keV]";
inline constexpr Rgb kIsotopeMarkerColor{128, 0, 128};
// The least room between two energy labels, pixels.
inline constexpr int kEnergyTickSpacing = 70;

// The x axis in keV instead of channels: dotted grid lines at round energies
// (the caller has set the grid pen), their labels below the frame as the
// channel labels sit, and the title at the right end of the label row. Labels
// on the frame's edges or under the title are left out.
void DrawEnergyGrid(Surface& s, const PlotState& plot, const Calibration& calibration);

// Thin vertical lines at the markers' channels with the nuclide's name at the
// top of the plot; names that would overlap move to the next row down, and a
// name that would leave the frame on the right goes left of its line. Markers
// outside the plot are left out.
void DrawIsotopeMarkers(Surface& s, const PlotState& plot, const Calibration& calibration,
                        const std::vector<IsotopeMarker>& markers);

}  // namespace vx
