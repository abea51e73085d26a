#include "capture/CaptureDevices.h"

#include <vector>

#include "acquisition/CaptureDeviceSet.h"
#include "acquisition/TestSignalDevice.h"
#include "capture/QtAudioDevice.h"

namespace vx {

std::unique_ptr<CaptureDevice> MakeCaptureDevices() {
  std::vector<std::unique_ptr<CaptureDevice>> backends;
  backends.push_back(std::make_unique<QtAudioDevice>());
  backends.push_back(std::make_unique<TestSignalDevice>());
  return std::make_unique<CaptureDeviceSet>(std::move(backends));
}

}  // namespace vx
