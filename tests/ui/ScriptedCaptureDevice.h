#pragma once
#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "acquisition/CaptureDevice.h"

// A capture device that records nothing by itself: the test hands it each
// buffer's frames, and it fills the queued buffer and tells the sink exactly
// as a recording device does when its buffer is full.
class ScriptedCaptureDevice : public vx::CaptureDevice {
 public:
  std::vector<std::string> names{"Scripted input A", "Scripted input B"};
  std::vector<std::string> ids;    // the system identities; none by default
  std::set<std::int32_t> failing;  // device numbers whose opening fails
  std::string failText = "The device is in use by another program.";
  bool refuseBuffers = false;
  std::string openNote;    // what an opening tells the user besides success
  std::uint64_t lost = 0;  // what LostFrames says

  std::vector<std::int32_t> opened;  // every successful opening, in order
  int closes = 0;                    // closings of an open device
  int queued = 0;                    // accepted buffers

  // Fills the queued buffer with `stereoFrames` and tells the sink. False when
  // no buffer is queued (nothing happens then).
  bool Deliver(std::span<const std::int16_t> stereoFrames);
  bool HasBuffer() const { return !buffer_.empty(); }
  // The open device stops delivering, as an unplugged one does.
  void Fault(const std::string& text);
  // The open device goes quiet; its buffer stays queued.
  void Stall(const std::string& text);
  // Inputs appear or vanish: the list becomes `newNames` and `newIds`, and
  // the listener hears of it as from the event loop.
  void ChangeList(std::vector<std::string> newNames, std::vector<std::string> newIds);

  std::vector<std::string> DeviceNames() const override { return names; }
  std::vector<std::string> DeviceIds() const override { return ids; }
  void SetDeviceListListener(std::function<void()> listener) override {
    listener_ = std::move(listener);
  }
  vx::CaptureOpenResult Open(std::int32_t device, vx::CaptureSink& sink) override;
  bool Queue(std::span<std::int16_t> stereoFrames) override;
  void Stop() override { buffer_ = {}; }
  void Close() override;
  bool IsOpen() const override { return sink_ != nullptr; }
  std::uint64_t LostFrames() const override { return lost; }

 private:
  std::function<void()> listener_;
  vx::CaptureSink* sink_ = nullptr;
  std::span<std::int16_t> buffer_;
};
