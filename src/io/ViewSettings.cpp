/*
 * Reads and writes the plot's view keys in the [View] section of an IniFile. It also saves those
 * keys, or the calibration keys, into a settings file by loading the whole file, changing only
 * those keys and saving it back. The nuclide list is kept as one comma-joined key. The local Trim
 * strips only spaces and tabs.
 */
#include "io/ViewSettings.h"

namespace vx {
namespace {

constexpr const char* kEnergyAxisKey = "EnergyAxis";
constexpr const char* kIsotopeLinesKey = "IsotopeLines";

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

ViewSettings ReadViewSettings(const IniFile& ini) {
  ViewSettings v;
  // The current field value is passed as the default, so a missing flag leaves false.
  v.EnergyAxis = ini.ReadFlag(kViewSection, kEnergyAxisKey, v.EnergyAxis);
  const std::optional<std::string> names = ini.ReadString(kViewSection, kIsotopeLinesKey);
  if (!names) return v;
  std::string_view rest = *names;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    // substr with npos takes the rest of the text for the last name. " Cs-137, ,Co-60" gives
    // ["Cs-137", "Co-60"].
    const std::string_view name = Trim(rest.substr(0, comma));
    if (!name.empty()) v.IsotopeLines.emplace_back(name);
    // A trailing comma leaves the rest empty, and the loop ends there.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return v;
}

void WriteViewSettings(IniFile& ini, const ViewSettings& v) {
  ini.WriteFlag(kViewSection, kEnergyAxisKey, v.EnergyAxis);
  std::string names;
  for (const std::string& name : v.IsotopeLines) {
    if (!names.empty()) names += ',';
    names += name;
  }
  // An empty list is written as an empty value, which reads back as an empty list.
  ini.WriteString(kViewSection, kIsotopeLinesKey, names);
}

void SaveViewSettings(const std::string& path, const ViewSettings& v) {
  // The whole file is loaded first, so keys in other sections are saved back as they were.
  IniFile ini = IniFile::Load(path);
  WriteViewSettings(ini, v);
  ini.Save(path);
}

void SaveCalibrationKeys(const std::string& path, const Calibration& c) {
  IniFile ini = IniFile::Load(path);
  ini.WriteFloat("Calibration", "ch1", c.ch1);
  ini.WriteFloat("Calibration", "ch2", c.ch2);
  ini.WriteFloat("Calibration", "E1", c.E1);
  ini.WriteFloat("Calibration", "E2", c.E2);
  // The "ok" flag is written from InForce.
  ini.WriteFlag("Calibration", "ok", c.InForce);
  ini.Save(path);
}

}  // namespace vx
