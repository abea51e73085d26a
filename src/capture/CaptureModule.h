#pragma once
#include "acquisition/CaptureDevice.h"

namespace vx {

// velantrix-dpp loads the sound-card backend as a module, only to capture or
// to list devices, so that processing a file never loads Qt. The module file
// sits beside the executable and exports one function of this type under the
// name kCaptureModuleEntry: it makes the program's input devices
// (MakeCaptureDevices) together with the application object they need, and
// hands both over in the returned object, which the caller deletes. `argc` and
// `argv` must outlive that object. Called once, on the caller's main thread.
using CaptureModuleEntry = CaptureDevice* (*)(int& argc, char** argv);

inline constexpr char kCaptureModuleFile[] = "libvelantrix_capture_module.so";
inline constexpr char kCaptureModuleEntry[] = "VelantrixMakeCaptureDevices";

}  // namespace vx
