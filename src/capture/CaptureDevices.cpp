/*
 * Builds the capture set from the sound-card backend, which waits up to listWaitMs for inputs,
 * plus the test-signal device.
 */
#include "capture/CaptureDevices.h"

#include "acquisition/TestSignalDevice.h"
#include "capture/QtAudioDevice.h"

namespace vx {

std::unique_ptr<CaptureDeviceSet> MakeCaptureDevices(int listWaitMs) {
  return std::make_unique<CaptureDeviceSet>(std::make_unique<QtAudioDevice>(listWaitMs),
                                            std::make_unique<TestSignalDevice>());
}

}  // namespace vx
