#pragma once
#include <memory>
#include <vector>

#include "acquisition/CaptureDevice.h"
#include "acquisition/ReplayDevice.h"

namespace vx {

// The program's inputs: the sound inputs, numbered as their backend numbers
// them, and the built-in test signal apart from them. A device number, the
// default (-1) included, only ever reaches the sound inputs: with none, the
// opening fails. The test signal is opened only by asking for it by name
// (OpenTestSignal), so that a saved or mistyped number can never slide onto
// synthetic data. One of the two is open at a time.
//
// Called on one thread, as every CaptureDevice.
class CaptureDeviceSet final : public CaptureDevice {
 public:
  CaptureDeviceSet(std::unique_ptr<CaptureDevice> soundInputs,
                   std::unique_ptr<CaptureDevice> testSignal);
  ~CaptureDeviceSet() override;

  // The sound inputs only.
  std::vector<std::string> DeviceNames() const override;
  std::vector<std::string> DeviceIds() const override;
  void SetDeviceListListener(std::function<void()> listener) override;
  CaptureOpenResult Open(std::int32_t device, CaptureSink& sink) override;

  // Closes whatever is open and opens the test signal.
  CaptureOpenResult OpenTestSignal(CaptureSink& sink);
  // The test signal is the device that is open.
  bool TestSignalOpen() const;
  std::string TestSignalName() const;

  // Closes whatever is open and opens `replay`, a recording as the input,
  // which replaces the replay kept before. Like the test signal, a recording
  // is opened only by asking for it.
  CaptureOpenResult OpenReplay(std::unique_ptr<ReplayDevice> replay, CaptureSink& sink);
  // The recording being replayed, while it is the device that is open; else null.
  const ReplayDevice* Replay() const;
  ReplayDevice* Replay();

  bool Queue(std::span<std::int16_t> stereoFrames) override;
  void Stop() override;
  void Close() override;
  bool IsOpen() const override;
  std::uint64_t LostFrames() const override { return open_ ? open_->LostFrames() : 0; }

 private:
  std::unique_ptr<CaptureDevice> soundInputs_;
  std::unique_ptr<CaptureDevice> testSignal_;
  std::unique_ptr<ReplayDevice> replay_;
  CaptureDevice* open_ = nullptr;
};

}  // namespace vx
