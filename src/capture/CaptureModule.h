#pragma once
#include <string>

#include "acquisition/CaptureDevice.h"

namespace vx {

// What the module hands over: the sound inputs by number, as every capture
// device, and the built-in test signal, which is only ever opened by name.
class CaptureModuleDevices : public CaptureDevice {
 public:
  virtual CaptureOpenResult OpenTestSignal(CaptureSink& sink) = 0;
  virtual std::string TestSignalName() const = 0;
};

// velantrix-dpp loads the sound-card backend as a module, only to capture or
// to list devices, so that processing a file never loads Qt. The module file
// sits beside the executable and exports one function of this type under the
// name kCaptureModuleEntry: it makes the program's input devices
// (MakeCaptureDevices) together with the application object they need, and
// hands both over in the returned object, which the caller deletes. `argc` and
// `argv` must outlive that object. Called once, on the caller's main thread.
using CaptureModuleEntry = CaptureModuleDevices* (*)(int& argc, char** argv);

inline constexpr char kCaptureModuleFile[] = "libvelantrix_capture_module.so";
inline constexpr char kCaptureModuleEntry[] = "VelantrixMakeCaptureDevices";

}  // namespace vx
