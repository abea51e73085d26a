#include "io/InputDeviceIdentity.h"

namespace vx {

InputDeviceIdentity ReadInputDeviceIdentity(const IniFile& ini) {
  InputDeviceIdentity d;
  d.Id = ini.ReadString(kInputDeviceSection, "Id").value_or("");
  d.Name = ini.ReadString(kInputDeviceSection, "Name").value_or("");
  d.AudioDevice = ini.ReadInteger(kInputDeviceSection, "AudioDevice", 0);
  // Without its number the identity cannot be matched to AudioDevice.
  if (!ini.ReadString(kInputDeviceSection, "AudioDevice")) d.Id.clear();
  return d;
}

namespace {
// A value is one line; an identity that does not fit on one (or is cut by the
// reader's length limit) could not be matched again, so it is not kept.
bool FitsOneValue(const std::string& s) {
  if (s.size() > 2047 || s.find_first_of("\r\n") != std::string::npos) return false;
  // The reader trims blanks around a value.
  return s.empty() ||
         (s.front() != ' ' && s.front() != '\t' && s.back() != ' ' && s.back() != '\t');
}
}  // namespace

void WriteInputDeviceIdentity(IniFile& ini, const InputDeviceIdentity& identity) {
  // A file that never had an identity keeps just the sixteen keys.
  if (identity.Id.empty() && !ini.ReadString(kInputDeviceSection, "Id") &&
      !ini.ReadString(kInputDeviceSection, "AudioDevice"))
    return;
  ini.WriteString(kInputDeviceSection, "Id", FitsOneValue(identity.Id) ? identity.Id : "");
  ini.WriteString(kInputDeviceSection, "Name", FitsOneValue(identity.Name) ? identity.Name : "");
  ini.WriteInteger(kInputDeviceSection, "AudioDevice", identity.AudioDevice);
}

}  // namespace vx
