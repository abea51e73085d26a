#pragma once
#include <string>
#include <vector>

#include "analysis/Calibration.h"
#include "io/IniFile.h"

namespace vx {

// The plot's choices that survive a restart, in a section of the settings file
// of their own; the sixteen calibration, activity and DPP keys are not touched.
inline constexpr const char* kViewSection = "View";

struct ViewSettings {
  bool EnergyAxis = false;                // x axis in keV while a usable calibration is in force
  std::vector<std::string> IsotopeLines;  // the nuclides whose lines are marked
};

// A missing section or key gives the defaults; the nuclides are one key,
// separated by commas, blanks around them ignored, empty names dropped.
ViewSettings ReadViewSettings(const IniFile& ini);
void WriteViewSettings(IniFile& ini, const ViewSettings& v);

// Writes the [View] keys, or the five calibration keys (ch1, ch2, E1, E2, ok),
// into the settings file at once, every other line as it was. Raises
// IniWriteError when the file cannot be written; it is then left intact.
void SaveViewSettings(const std::string& path, const ViewSettings& v);
void SaveCalibrationKeys(const std::string& path, const Calibration& c);

}  // namespace vx
