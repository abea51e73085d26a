#pragma once
#include <QObject>
#include <atomic>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "acquisition/CaptureDeviceSet.h"

// Runs a capture backend for the main window and turns its "buffer full" into
// the BufferFull signal on the user-interface thread, one buffer at a time and
// in order (the connection to the handler is queued).
//
// Each notification carries a ticket: the number of the Queue it answers.
// Queue, Stop, Close and Open all move the ticket on, so a notification that
// was already waiting in the event queue when its buffer was taken back
// (device change, closing) is recognised by Release and dropped.
//
// Owned by the main window; used on the user-interface thread only, apart from
// CaptureBufferFull, which the backend may call on its own thread.
class CaptureBridge : public QObject, private vx::CaptureSink {
  Q_OBJECT

 public:
  explicit CaptureBridge(std::unique_ptr<vx::CaptureDeviceSet> device, QObject* parent = nullptr);
  ~CaptureBridge() override;

  // The sound inputs as listed now; DeviceListChanged tells when that changes.
  std::vector<std::string> DeviceNames() const { return device_->DeviceNames(); }
  std::vector<std::string> DeviceIds() const { return device_->DeviceIds(); }
  // Opens a sound input (never the test signal).
  vx::CaptureOpenResult Open(std::int32_t device);
  vx::CaptureOpenResult OpenTestSignal();
  bool TestSignalOpen() const { return device_->TestSignalOpen(); }
  std::string TestSignalName() const { return device_->TestSignalName(); }
  // A recording as the input (see CaptureDeviceSet::OpenReplay).
  vx::CaptureOpenResult OpenReplay(const std::string& path, vx::ReplayPace pace);
  // False when the device refuses the buffer.
  bool Queue(std::span<std::int16_t> stereoFrames);
  // The buffer of notification `ticket` is the caller's now. False for a
  // notification whose buffer was taken back in the meantime, or a repeat.
  bool Release(quint64 ticket);
  // True when `ticket` is still the current one (the fault is about the device in use).
  bool IsCurrent(quint64 ticket) const { return ticket == ticket_.load(); }
  void Close();
  bool IsOpen() const { return device_->IsOpen(); }

  vx::CaptureDeviceSet& device() { return *device_; }

 signals:
  void BufferFull(quint64 ticket);
  // The open device stopped delivering; `ticket` as for BufferFull, so a fault
  // of a device that has been closed or reopened since is recognised as stale.
  void DeviceFault(quint64 ticket, QString text);
  // The open device has gone quiet; its buffer may still fill.
  void DeviceStalled(quint64 ticket, QString text);
  // The open device (a recording) has delivered its last buffer; no fault.
  void DeviceEnded(quint64 ticket, QString text);
  // Sound inputs appeared or vanished: DeviceNames and DeviceIds changed.
  void DeviceListChanged();

 private:
  void CaptureBufferFull() override;
  void CaptureFault(const std::string& text) override;
  void CaptureStalled(const std::string& text) override;
  void CaptureEnded(const std::string& text) override;
  void NextTicket() { ticket_.fetch_add(1); }

  std::unique_ptr<vx::CaptureDeviceSet> device_;
  // Written on the user-interface thread, read by the backend's thread in
  // CaptureBufferFull; the backend's lock orders the two (see CaptureSink).
  std::atomic<quint64> ticket_{0};
};
