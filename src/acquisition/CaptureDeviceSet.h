#pragma once
#include <memory>
#include <vector>

#include "acquisition/CaptureDevice.h"

namespace vx {

// Several capture backends as one list of devices: the first backend's devices
// are numbered 0, 1, ..., the next backend's follow on. The system default
// (-1) is the first backend's default when that backend has any device, else
// the next one's. One backend is open at a time.
//
// The program lists the sound cards first and the built-in test signal after
// them, so that on a machine without sound devices the test signal is device 0.
class CaptureDeviceSet final : public CaptureDevice {
 public:
  explicit CaptureDeviceSet(std::vector<std::unique_ptr<CaptureDevice>> backends);
  ~CaptureDeviceSet() override;

  std::vector<std::string> DeviceNames() const override;
  CaptureOpenResult Open(std::int32_t device, CaptureSink& sink) override;
  bool Queue(std::span<std::int16_t> stereoFrames) override;
  void Stop() override;
  void Close() override;
  bool IsOpen() const override;
  std::uint64_t LostFrames() const override { return open_ ? open_->LostFrames() : 0; }

 private:
  std::vector<std::unique_ptr<CaptureDevice>> backends_;
  std::vector<std::size_t> counts_;  // devices per backend, fixed at construction
  CaptureDevice* open_ = nullptr;
};

}  // namespace vx
