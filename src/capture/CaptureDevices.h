#pragma once
#include <memory>

#include "acquisition/CaptureDevice.h"

namespace vx {

// The program's input devices: the sound cards' inputs in the platform's
// order, then the built-in test signal, so that a machine without sound
// devices still has device 0 to show. Needs a QCoreApplication.
std::unique_ptr<CaptureDevice> MakeCaptureDevices();

}  // namespace vx
