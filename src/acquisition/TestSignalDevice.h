#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "acquisition/CaptureDevice.h"
#include "acquisition/TestSignal.h"

namespace vx {

// The built-in test signal as a capture device: one input device (number 0,
// also the default) that records a synthetic detector signal in real time,
// one buffer per `period` after each Queue. Its name and its opening note say
// that it is synthetic: the program never opens it in place of a sound input
// (see CaptureDeviceSet).
//
// Recording runs on a worker thread that lives from Open to Close. It writes
// only the queued buffer and calls the sink with the device's lock held, so
// once Stop or Close has returned, the buffer is the caller's again and no
// further sink call can come.
class TestSignalDevice final : public CaptureDevice {
 public:
  static constexpr const char* kName = "Test signal (synthetic, not a measurement)";
  // The note of every opening.
  static constexpr const char* kOpenNote =
      "The input is the built-in test signal (synthetic): nothing it shows is a measurement.";

  explicit TestSignalDevice(TestSignalConfig config = TestSignalConfig::CesiumLike(),
                            std::chrono::milliseconds period = std::chrono::seconds(1));
  ~TestSignalDevice() override;
  TestSignalDevice(const TestSignalDevice&) = delete;
  TestSignalDevice& operator=(const TestSignalDevice&) = delete;

  std::vector<std::string> DeviceNames() const override;
  CaptureOpenResult Open(std::int32_t device, CaptureSink& sink) override;
  bool Queue(std::span<std::int16_t> stereoFrames) override;
  void Stop() override;
  void Close() override;
  bool IsOpen() const override;

 private:
  using Clock = std::chrono::steady_clock;
  void Record();

  const std::chrono::milliseconds period_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread worker_;
  // Guarded by mutex_:
  TestSignalGenerator generator_;
  CaptureSink* sink_ = nullptr;
  std::span<std::int16_t> queued_;
  Clock::time_point due_;
  bool open_ = false;
  bool closing_ = false;
};

}  // namespace vx
