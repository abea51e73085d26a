#pragma once
#include <memory>

#include "acquisition/CaptureDeviceSet.h"

namespace vx {

// The program's inputs: the sound cards' inputs in the platform's order, and
// the built-in test signal apart from them (opened only by asking for it).
// `listWaitMs`: see QtAudioDevice. Needs a QCoreApplication.
std::unique_ptr<CaptureDeviceSet> MakeCaptureDevices(int listWaitMs = 0);

}  // namespace vx
