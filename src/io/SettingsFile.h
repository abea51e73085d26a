#pragma once
#include <cstdint>
#include <string>

#include "analysis/Activity.h"
#include "analysis/Calibration.h"
#include "dpp/DppSettings.h"
#include "io/IniFile.h"
#include "io/InputDeviceIdentity.h"

namespace vx {

// The sixteen values that survive a restart, as the settings file holds them.
struct StoredSettings {
  // [Settings]
  std::int32_t MinPulseHeight = 6;
  std::int32_t MinPulseDuration = 5;
  std::int32_t MaxPulseDuration = 25;
  std::int32_t LPF_Hz = 20000;
  bool LPF_on = false;
  std::int32_t AudioDevice = 0;
  std::int32_t Gain = 0;
  // [Calibration]
  float ch1 = 0.0f, ch2 = 0.0f, E1 = 0.0f, E2 = 0.0f;
  bool ok = false;
  // [ActivityMeasurements]
  float Emin = 0.0f, Emax = 0.0f, bckg = 0.0f, slope = 0.0f;
};

// The settings file's name for an executable: its extension replaced by
// ".ini", or ".ini" appended when it has none ("/opt/vx/velantrix" -> "/opt/vx/velantrix.ini").
std::string SettingsFileNameFor(const std::string& executablePath);

StoredSettings ReadSettings(const IniFile& ini);
// All sixteen keys, in the order of sections and keys the program writes them.
void WriteSettings(IniFile& ini, const StoredSettings& s);
// Load, update and save in one go, with the input device's identity when
// given; raises IniWriteError on failure.
void SaveSettingsFile(const std::string& path, const StoredSettings& s,
                      const InputDeviceIdentity* device = nullptr);

// Moving between the file's form and the running program's.
DppSettings ToDppSettings(const StoredSettings& s);
Calibration ToCalibration(const StoredSettings& s);
ActivityState ToActivity(const StoredSettings& s);
StoredSettings FromRunning(const DppSettings& d, const Calibration& c, const ActivityState& a);

}  // namespace vx
