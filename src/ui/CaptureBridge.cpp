#include "ui/CaptureBridge.h"

CaptureBridge::CaptureBridge(std::unique_ptr<vx::CaptureDeviceSet> device, QObject* parent)
    : QObject(parent), device_(std::move(device)) {
  // The backend calls this on our thread, from the event loop.
  device_->SetDeviceListListener([this] { emit DeviceListChanged(); });
}

CaptureBridge::~CaptureBridge() {
  device_->SetDeviceListListener({});
  device_->Close();
}

vx::CaptureOpenResult CaptureBridge::Open(std::int32_t device) {
  device_->Close();
  NextTicket();
  return device_->Open(device, *this);
}

vx::CaptureOpenResult CaptureBridge::OpenTestSignal() {
  device_->Close();
  NextTicket();
  return device_->OpenTestSignal(*this);
}

vx::CaptureOpenResult CaptureBridge::OpenReplay(const std::string& path, vx::ReplayPace pace) {
  device_->Close();
  NextTicket();
  return device_->OpenReplay(std::make_unique<vx::ReplayDevice>(path, pace), *this);
}

bool CaptureBridge::Queue(std::span<std::int16_t> stereoFrames) {
  // Before the device has the buffer, so that its notification carries the new ticket.
  NextTicket();
  return device_->Queue(stereoFrames);
}

bool CaptureBridge::Release(quint64 ticket) {
  if (ticket != ticket_.load()) return false;
  NextTicket();
  return true;
}

void CaptureBridge::Close() {
  device_->Close();
  // After the device has let go: a notification sent during Close is stale.
  NextTicket();
}

void CaptureBridge::CaptureBufferFull() {
  emit BufferFull(ticket_.load());
}

void CaptureBridge::CaptureFault(const std::string& text) {
  emit DeviceFault(ticket_.load(), QString::fromStdString(text));
}

void CaptureBridge::CaptureStalled(const std::string& text) {
  emit DeviceStalled(ticket_.load(), QString::fromStdString(text));
}

void CaptureBridge::CaptureEnded(const std::string& text) {
  emit DeviceEnded(ticket_.load(), QString::fromStdString(text));
}
