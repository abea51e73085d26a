#pragma once
#include "acquisition/SavedInputDevice.h"
#include "io/IniFile.h"

namespace vx {

// The input device's identity in a section of its own beside the sixteen keys:
//
//   [InputDevice]
//   Id=alsa_input.usb-0d8c_USB_Sound_Device-00.analog-stereo
//   Name=USB Sound Device Analog Stereo
//   AudioDevice=1
inline constexpr const char* kInputDeviceSection = "InputDevice";

// A section without its AudioDevice key gives no identity (Id empty).
InputDeviceIdentity ReadInputDeviceIdentity(const IniFile& ini);
// Writes nothing for an empty identity when the file has no such section.
void WriteInputDeviceIdentity(IniFile& ini, const InputDeviceIdentity& identity);

}  // namespace vx
