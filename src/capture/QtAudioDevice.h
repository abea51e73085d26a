#pragma once
#include <QAudioDevice>
#include <QList>
#include <memory>
#include <mutex>
#include <vector>

#include "acquisition/CaptureDevice.h"
#include "acquisition/CaptureRing.h"

class QThread;

namespace vx {

class AudioInputList;
class QtAudioRecorder;

// The sound cards' inputs through Qt Multimedia (PulseAudio or PipeWire on
// Linux, the native audio APIs elsewhere), numbered in the order the platform
// lists them now; -1 is the system's default input.
//
// Recording never pauses while the device is open: a worker thread reads the
// input continuously into a ring of kRingSeconds (CaptureRing), and a queued
// buffer is filled from the ring. So the second that is recorded while the
// program processes the previous one is kept, and consecutive buffers are
// contiguous, even though the caller hands back its single buffer only after
// each buffer. Input the ring had to drop is counted (LostFrames).
//
// The worker thread owns the sound library's source: it is created, stopped
// and destroyed there, and Close returns only once it is gone.
//
// Needs a QCoreApplication. The public methods are called from one thread (the
// caller's); the sink is called on the worker thread or, when a buffer is
// already waiting in the ring, inside Queue.
class QtAudioDevice final : public CaptureDevice {
 public:
  // Seconds of input the ring holds while the caller is busy.
  static constexpr int kRingSeconds = 8;

  // The list of input devices follows the platform's while the caller's event
  // loop runs (see AudioInputList). The platform may fill the list only once
  // its sound server has answered: with `listWaitMs` above 0, waits at most
  // that long for a first entry (for callers without an event loop; the
  // window does not wait).
  explicit QtAudioDevice(int listWaitMs = 0);
  ~QtAudioDevice() override;
  QtAudioDevice(const QtAudioDevice&) = delete;
  QtAudioDevice& operator=(const QtAudioDevice&) = delete;

  std::vector<std::string> DeviceNames() const override;
  // QAudioDevice::id(): the sound server's name of the input.
  std::vector<std::string> DeviceIds() const override;
  void SetDeviceListListener(std::function<void()> listener) override;
  CaptureOpenResult Open(std::int32_t device, CaptureSink& sink) override;
  bool Queue(std::span<std::int16_t> stereoFrames) override;
  void Stop() override;
  void Close() override;
  bool IsOpen() const override;

  std::uint64_t LostFrames() const override;

 private:
  friend class QtAudioRecorder;
  // Called by the recorder on the worker thread.
  void Received(const char* bytes, qint64 count);
  void Failed(const std::string& text);
  void Stalled(const std::string& text);

  std::unique_ptr<AudioInputList> devices_;  // lives on the caller's thread
  QThread* thread_ = nullptr;
  QtAudioRecorder* recorder_ = nullptr;  // lives on thread_, owned here

  mutable std::mutex mutex_;
  // Guarded by mutex_:
  CaptureSink* sink_ = nullptr;
  bool open_ = false;
  CaptureRing ring_;
};

}  // namespace vx
