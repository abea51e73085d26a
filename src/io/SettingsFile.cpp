/*
 * Moves the settings kept in an INI file between the file and the running program. ReadSettings
 * and WriteSettings pass the sixteen StoredSettings fields through IniFile by section and key, and
 * a missing key reads as the default in StoredSettings. SaveSettingsFile loads the existing file
 * and overwrites these keys before saving. The To* functions split a StoredSettings into DPP,
 * calibration and activity state, and FromRunning joins them back.
 */
#include "io/SettingsFile.h"

namespace vx {

std::string SettingsFileNameFor(const std::string& executablePath) {
  const auto slash = executablePath.find_last_of('/');
  const auto dot = executablePath.find_last_of('.');
  // A dot counts as an extension only after the last slash: "/opt/v1.2/vx" becomes
  // "/opt/v1.2/vx.ini", and "/opt/vx/velantrix.exe" becomes "/opt/vx/velantrix.ini".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
    return executablePath.substr(0, dot) + ".ini";
  return executablePath + ".ini";
}

StoredSettings ReadSettings(const IniFile& ini) {
  // A default-constructed StoredSettings supplies the fallback for each key that the file lacks.
  StoredSettings d;  // defaults
  StoredSettings s;
  s.MinPulseHeight = ini.ReadInteger("Settings", "MinPulseHeight", d.MinPulseHeight);
  s.MinPulseDuration = ini.ReadInteger("Settings", "MinPulseDuration", d.MinPulseDuration);
  s.MaxPulseDuration = ini.ReadInteger("Settings", "MaxPulseDuration", d.MaxPulseDuration);
  s.LPF_Hz = ini.ReadInteger("Settings", "LPF_Hz", d.LPF_Hz);
  s.LPF_on = ini.ReadFlag("Settings", "LPF_on", d.LPF_on);
  s.AudioDevice = ini.ReadInteger("Settings", "AudioDevice", d.AudioDevice);
  s.Gain = ini.ReadInteger("Settings", "Gain", d.Gain);
  s.ch1 = ini.ReadFloat("Calibration", "ch1", d.ch1);
  s.ch2 = ini.ReadFloat("Calibration", "ch2", d.ch2);
  s.E1 = ini.ReadFloat("Calibration", "E1", d.E1);
  s.E2 = ini.ReadFloat("Calibration", "E2", d.E2);
  s.ok = ini.ReadFlag("Calibration", "ok", d.ok);
  s.Emin = ini.ReadFloat("ActivityMeasurements", "Emin", d.Emin);
  s.Emax = ini.ReadFloat("ActivityMeasurements", "Emax", d.Emax);
  s.bckg = ini.ReadFloat("ActivityMeasurements", "bckg", d.bckg);
  s.slope = ini.ReadFloat("ActivityMeasurements", "slope", d.slope);
  return s;
}

void WriteSettings(IniFile& ini, const StoredSettings& s) {
  ini.WriteInteger("Settings", "MinPulseHeight", s.MinPulseHeight);
  ini.WriteInteger("Settings", "MinPulseDuration", s.MinPulseDuration);
  ini.WriteInteger("Settings", "MaxPulseDuration", s.MaxPulseDuration);
  ini.WriteInteger("Settings", "LPF_Hz", s.LPF_Hz);
  ini.WriteFlag("Settings", "LPF_on", s.LPF_on);
  ini.WriteInteger("Settings", "AudioDevice", s.AudioDevice);
  ini.WriteInteger("Settings", "Gain", s.Gain);
  ini.WriteFloat("Calibration", "ch1", s.ch1);
  ini.WriteFloat("Calibration", "ch2", s.ch2);
  ini.WriteFloat("Calibration", "E1", s.E1);
  ini.WriteFloat("Calibration", "E2", s.E2);
  ini.WriteFlag("Calibration", "ok", s.ok);
  ini.WriteFloat("ActivityMeasurements", "Emin", s.Emin);
  ini.WriteFloat("ActivityMeasurements", "Emax", s.Emax);
  ini.WriteFloat("ActivityMeasurements", "bckg", s.bckg);
  ini.WriteFloat("ActivityMeasurements", "slope", s.slope);
}

void SaveSettingsFile(const std::string& path, const StoredSettings& s,
                      const InputDeviceIdentity* device) {
  IniFile ini = IniFile::Load(path);
  WriteSettings(ini, s);
  // The device identity is written only when a device is passed in.
  if (device) WriteInputDeviceIdentity(ini, *device);
  ini.Save(path);
}

DppSettings ToDppSettings(const StoredSettings& s) {
  DppSettings d;
  d.MinPulseHeight = s.MinPulseHeight;
  d.MinPulseDuration = s.MinPulseDuration;
  d.MaxPulseDuration = s.MaxPulseDuration;
  d.LPF_Hz = static_cast<float>(s.LPF_Hz);
  d.LpfOn = s.LPF_on;
  d.AudioDevice = s.AudioDevice;
  // Only the low 8 bits of Gain survive: 0x105 gives 5, and FromRunning then stores 5, so Gain
  // values above 255 do not round-trip.
  d.GainShift = static_cast<std::uint8_t>(s.Gain & 0xFF);  // the low 8 bits
  return d;
}

Calibration ToCalibration(const StoredSettings& s) {
  // The Calibration initialiser takes ch1, E1, ch2, E2, ok, which is not the order the file lists
  // them in (ch1, ch2, E1, E2).
  return Calibration{s.ch1, s.E1, s.ch2, s.E2, s.ok};
}

ActivityState ToActivity(const StoredSettings& s) {
  ActivityState a;
  a.Emin = s.Emin;
  a.Emax = s.Emax;
  a.bckg = s.bckg;
  a.slope = s.slope;
  return a;
}

namespace {
// LPF_Hz is written truncated toward zero; keep values the 32-bit key cannot hold in range.
std::int32_t TruncateToInt(float v) {
  // NaN fails every comparison and is caught by v != v, giving 0. Minus infinity and anything at
  // or below -2^31 give INT32_MIN.
  if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
  // As a float, 2147483647 rounds to 2^31, so this catches every value too large for int32: 3e9
  // gives INT32_MAX, while 20000.7 truncates to 20000.
  if (v >= 2147483647.0f) return INT32_MAX;
  return static_cast<std::int32_t>(v);
}
}  // namespace

StoredSettings FromRunning(const DppSettings& d, const Calibration& c, const ActivityState& a) {
  StoredSettings s;
  s.MinPulseHeight = d.MinPulseHeight;
  s.MinPulseDuration = d.MinPulseDuration;
  s.MaxPulseDuration = d.MaxPulseDuration;
  s.LPF_Hz = TruncateToInt(d.LPF_Hz);
  s.LPF_on = d.LpfOn;
  s.AudioDevice = d.AudioDevice;
  s.Gain = d.GainShift;
  s.ch1 = c.ch1;
  s.ch2 = c.ch2;
  s.E1 = c.E1;
  s.E2 = c.E2;
  // The calibration's InForce flag is what the file stores as "ok".
  s.ok = c.InForce;
  s.Emin = a.Emin;
  s.Emax = a.Emax;
  s.bckg = a.bckg;
  s.slope = a.slope;
  return s;
}

}  // namespace vx
