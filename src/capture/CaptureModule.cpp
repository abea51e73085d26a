#include "capture/CaptureModule.h"

#include <QCoreApplication>
#include <memory>
#include <type_traits>

#include "capture/CaptureDevices.h"

namespace vx {
namespace {

// The input devices and the application object the sound-card backend needs.
// The members' order destroys the devices first.
class ModuleDevices final : public CaptureDevice {
 public:
  ModuleDevices(int& argc, char** argv)
      : app_(std::make_unique<QCoreApplication>(argc, argv)), devices_(MakeCaptureDevices()) {}

  std::vector<std::string> DeviceNames() const override { return devices_->DeviceNames(); }
  CaptureOpenResult Open(std::int32_t device, CaptureSink& sink) override {
    return devices_->Open(device, sink);
  }
  bool Queue(std::span<std::int16_t> stereoFrames) override {
    return devices_->Queue(stereoFrames);
  }
  void Stop() override { devices_->Stop(); }
  void Close() override { devices_->Close(); }
  bool IsOpen() const override { return devices_->IsOpen(); }

 private:
  std::unique_ptr<QCoreApplication> app_;
  std::unique_ptr<CaptureDevice> devices_;
};

}  // namespace
}  // namespace vx

extern "C" __attribute__((visibility("default"))) vx::CaptureDevice* VelantrixMakeCaptureDevices(
    int& argc, char** argv) {
  static_assert(std::is_same_v<decltype(&VelantrixMakeCaptureDevices), vx::CaptureModuleEntry>);
  return new vx::ModuleDevices(argc, argv);
}
