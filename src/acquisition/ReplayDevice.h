#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "acquisition/CaptureDevice.h"

namespace vx {

class WavReader;

enum class ReplayPace {
  RealTime,  // one buffer a second, as a sound card delivers
  Fast,      // each buffer as soon as one is queued
};

// A recording as the input: one device (number 0, also the default) that
// delivers the file's consecutive one-second buffers through the capture
// interface, so that everything downstream runs as with a sound card. It
// takes the recordings that velantrix-dpp takes (44100 Hz 16-bit PCM, stereo
// or mono; mono reads as the left channel) and refuses anything else at Open
// with the tool's message. A trailing part of less than one buffer is
// skipped, as the tool skips it. After the last whole buffer the sink is told
// CaptureEnded, and nothing more is delivered until the device is opened again
// (which starts the file from its beginning).
//
// Reading runs on a worker thread that lives from Open to Close; it reads
// only into the queued buffer and calls the sink with the device's lock held,
// so once Stop or Close has returned, the buffer is the caller's again and no
// further sink call can come.
class ReplayDevice final : public CaptureDevice {
 public:
  ReplayDevice(std::string path, ReplayPace pace,
               std::chrono::milliseconds period = std::chrono::seconds(1));
  ~ReplayDevice() override;
  ReplayDevice(const ReplayDevice&) = delete;
  ReplayDevice& operator=(const ReplayDevice&) = delete;

  std::vector<std::string> DeviceNames() const override;
  CaptureOpenResult Open(std::int32_t device, CaptureSink& sink) override;
  bool Queue(std::span<std::int16_t> stereoFrames) override;
  void Stop() override;
  void Close() override;
  bool IsOpen() const override;

  const std::string& path() const { return path_; }
  ReplayPace pace() const;
  // Changes the pace from the next buffer on; back in real time, the next
  // buffer is due a period after the change.
  void SetPace(ReplayPace pace);
  // Whole buffers in the file; 0 before the first Open.
  std::int64_t buffers() const;
  // Buffers delivered since Open.
  std::int64_t delivered() const;
  bool ended() const;

 private:
  using Clock = std::chrono::steady_clock;
  void Run();
  std::string EndText() const;

  const std::string path_;
  const std::chrono::milliseconds period_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread worker_;
  // Guarded by mutex_:
  ReplayPace pace_;
  std::unique_ptr<WavReader> reader_;
  std::int64_t buffers_ = 0;
  std::int64_t skippedFrames_ = 0;
  std::int64_t delivered_ = 0;
  CaptureSink* sink_ = nullptr;
  std::span<std::int16_t> queued_;
  Clock::time_point due_;
  bool scheduled_ = false;  // due_ runs on from the previous buffer
  bool open_ = false;
  bool closing_ = false;
  bool ended_ = false;
};

}  // namespace vx
