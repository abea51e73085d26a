#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace vx {

// Device number of the system's default input device.
inline constexpr std::int32_t kDefaultInputDevice = -1;

// Told when the buffer handed over by CaptureDevice::Queue is full.
class CaptureSink {
 public:
  virtual ~CaptureSink() = default;
  // Called once per queued buffer, on whatever thread the backend records on
  // (a worker thread, or the caller's own thread for backends driven by its
  // event loop), possibly with the backend's lock held. It must not call back
  // into the device: it only passes the news on to the thread that owns the
  // buffer, which takes the buffer back from then on.
  virtual void CaptureBufferFull() = 0;
  // Called, on the backend's thread, when an open device stops delivering
  // (unplugged, its sound server gone, no data for too long). No further
  // buffer arrives until the device is opened again. `text` says what happened.
  virtual void CaptureFault(const std::string& text) { (void)text; }
  // Called, on the backend's thread, when an open device has delivered nothing
  // for a while but may still resume (a silent pipe, a stalled server). The
  // queued buffer stays queued and fills if the input comes back.
  virtual void CaptureStalled(const std::string& text) { (void)text; }
  // Called, on the backend's thread, when a device whose input has an end (a
  // recording being replayed) has delivered its last buffer. No further
  // buffer arrives; this is no fault. `text` says what was delivered.
  virtual void CaptureEnded(const std::string& text) { (void)text; }
};

struct CaptureOpenResult {
  bool ok = false;
  std::string errorText;  // the reason, when not ok
  std::string note;       // something the user should know about an opened device
};

// A sound input as the acquisition cycle sees it. Every backend records one
// fixed format, 44100 frames per second, two channels, signed 16-bit, left
// sample first, into ONE buffer that the caller owns: the caller queues it,
// the backend fills it with the next kBufferFrames frames of input and tells
// the sink; the caller copies what it needs and queues the same buffer again.
// Input that arrives while no buffer is queued is lost, as with a sound card
// that has nowhere to put it, unless the backend holds it for the next buffer
// (the sound-card backend holds several seconds); input a backend had to drop
// after the first Queue is counted by LostFrames.
//
// Devices are numbered 0 .. DeviceNames().size() - 1; kDefaultInputDevice (-1)
// stands for the system's default input. All methods are called from the
// caller's thread only (the user-interface thread in the program).
//
// Backends: the built-in test signal (TestSignalDevice), a recording replayed
// (ReplayDevice) and the sound-card backend, all of the same shape (record on
// their own clock into the queued buffer, tell the sink when it is full).
class CaptureDevice {
 public:
  virtual ~CaptureDevice() = default;

  // The input devices' names in device-number order.
  virtual std::vector<std::string> DeviceNames() const = 0;

  // The input devices' system identities in device-number order. An identity
  // stays with its device while numbers move as other devices come and go.
  // Empty when the backend has none.
  virtual std::vector<std::string> DeviceIds() const { return {}; }

  // `listener` is called on the caller's thread, from its event loop, after
  // the list of DeviceNames and DeviceIds has changed. Backends whose list
  // never changes ignore it.
  virtual void SetDeviceListListener(std::function<void()> listener) { (void)listener; }

  // Opens `device` in the fixed format; `sink` must outlive the opening. An
  // open device is closed first. Nothing is recorded until a buffer is queued.
  virtual CaptureOpenResult Open(std::int32_t device, CaptureSink& sink) = 0;

  // Hands `stereoFrames` (kBufferFrames frames, 2 * kBufferFrames samples) to
  // the open device and (re)starts recording into it. The caller must not
  // touch the buffer until the sink has been told it is full, or until Stop or
  // Close has returned. False when the device refuses it (not open, wrong
  // size): nothing is recorded then.
  virtual bool Queue(std::span<std::int16_t> stereoFrames) = 0;

  // Stops recording and takes the queued buffer back unfilled. The sink is not
  // called for it, neither during nor after Stop.
  virtual void Stop() = 0;

  // Stop, then close. Safe on a device that is not open. Returns quickly (well
  // under a quarter of a second).
  virtual void Close() = 0;

  virtual bool IsOpen() const = 0;

  // Frames of input dropped since Open because no buffer took them in time
  // (the caller was busy for longer than the backend can hold input). Grows
  // on the backend's thread, read from the caller's. Backends that make their
  // input on demand lose nothing and keep 0.
  virtual std::uint64_t LostFrames() const { return 0; }
};

}  // namespace vx
