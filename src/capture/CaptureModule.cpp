#include "capture/CaptureModule.h"

#include <QCoreApplication>
#include <memory>
#include <type_traits>

#include "capture/CaptureDevices.h"

namespace vx {
namespace {

// The input devices and the application object the sound-card backend needs.
// The members' order destroys the devices first.
class ModuleDevices final : public CaptureModuleDevices {
 public:
  // No window to show meanwhile: a short wait for a sound server that lists late.
  ModuleDevices(int& argc, char** argv)
      : app_(std::make_unique<QCoreApplication>(argc, argv)), devices_(MakeCaptureDevices(1000)) {}

  std::vector<std::string> DeviceNames() const override { return devices_->DeviceNames(); }
  std::vector<std::string> DeviceIds() const override { return devices_->DeviceIds(); }
  void SetDeviceListListener(std::function<void()> listener) override {
    devices_->SetDeviceListListener(std::move(listener));
  }
  CaptureOpenResult Open(std::int32_t device, CaptureSink& sink) override {
    return devices_->Open(device, sink);
  }
  bool Queue(std::span<std::int16_t> stereoFrames) override {
    return devices_->Queue(stereoFrames);
  }
  void Stop() override { devices_->Stop(); }
  void Close() override { devices_->Close(); }
  bool IsOpen() const override { return devices_->IsOpen(); }
  std::uint64_t LostFrames() const override { return devices_->LostFrames(); }
  CaptureOpenResult OpenTestSignal(CaptureSink& sink) override {
    return devices_->OpenTestSignal(sink);
  }
  std::string TestSignalName() const override { return devices_->TestSignalName(); }

 private:
  std::unique_ptr<QCoreApplication> app_;
  std::unique_ptr<CaptureDeviceSet> devices_;
};

}  // namespace
}  // namespace vx

extern "C" __attribute__((visibility("default"))) vx::CaptureModuleDevices*
VelantrixMakeCaptureDevices(int& argc, char** argv) {
  static_assert(std::is_same_v<decltype(&VelantrixMakeCaptureDevices), vx::CaptureModuleEntry>);
  return new vx::ModuleDevices(argc, argv);
}
