/*
 * Forwards every CaptureDevice call to whichever held backend is open (sound inputs, test signal
 * or a replay), which open_ points at, or to none when it is null. Each opening closes first and
 * sets open_ only on success, so a failed opening leaves nothing open. The device list and its
 * listener always go to the sound inputs.
 */
#include "acquisition/CaptureDeviceSet.h"

namespace vx {

CaptureDeviceSet::CaptureDeviceSet(std::unique_ptr<CaptureDevice> soundInputs,
                                   std::unique_ptr<CaptureDevice> testSignal)
    : soundInputs_(std::move(soundInputs)), testSignal_(std::move(testSignal)) {}

CaptureDeviceSet::~CaptureDeviceSet() {
  // Stops the open backend before the member unique_ptrs destroy the backends.
  Close();
}

std::vector<std::string> CaptureDeviceSet::DeviceNames() const {
  return soundInputs_->DeviceNames();
}

std::vector<std::string> CaptureDeviceSet::DeviceIds() const {
  return soundInputs_->DeviceIds();
}

void CaptureDeviceSet::SetDeviceListListener(std::function<void()> listener) {
  soundInputs_->SetDeviceListListener(std::move(listener));
}

CaptureOpenResult CaptureDeviceSet::Open(std::int32_t device, CaptureSink& sink) {
  Close();
  CaptureOpenResult r = soundInputs_->Open(device, sink);
  // On failure open_ stays null, because the Close above cleared it.
  if (r.ok) open_ = soundInputs_.get();
  return r;
}

CaptureOpenResult CaptureDeviceSet::OpenTestSignal(CaptureSink& sink) {
  Close();
  CaptureOpenResult r = testSignal_->Open(0, sink);
  if (r.ok) open_ = testSignal_.get();
  return r;
}

CaptureOpenResult CaptureDeviceSet::OpenReplay(std::unique_ptr<ReplayDevice> replay,
                                               CaptureSink& sink) {
  Close();
  // The previous replay is destroyed here, after the Close above has closed it if it was the open
  // device.
  replay_ = std::move(replay);
  CaptureOpenResult r = replay_->Open(0, sink);
  if (r.ok) open_ = replay_.get();
  return r;
}

const ReplayDevice* CaptureDeviceSet::Replay() const {
  // replay_ outlives Close, so this comparison with open_ yields null once another device is open
  // or nothing is.
  return replay_ && open_ == replay_.get() ? replay_.get() : nullptr;
}

ReplayDevice* CaptureDeviceSet::Replay() {
  return replay_ && open_ == replay_.get() ? replay_.get() : nullptr;
}

bool CaptureDeviceSet::TestSignalOpen() const {
  // The IsOpen check gives false when open_ still points at the test signal but that backend no
  // longer reports itself open.
  return open_ == testSignal_.get() && open_->IsOpen();
}

std::string CaptureDeviceSet::TestSignalName() const {
  const auto names = testSignal_->DeviceNames();
  return names.empty() ? std::string() : names.front();
}

bool CaptureDeviceSet::Queue(std::span<std::int16_t> stereoFrames) {
  // False with no device open: nothing is recorded.
  return open_ && open_->Queue(stereoFrames);
}

void CaptureDeviceSet::Stop() {
  if (open_) open_->Stop();
}

void CaptureDeviceSet::Close() {
  if (open_) open_->Close();
  // open_ is null afterwards, whether or not anything was open.
  open_ = nullptr;
}

bool CaptureDeviceSet::IsOpen() const {
  return open_ && open_->IsOpen();
}

}  // namespace vx
