#include "ui/InputDeviceChoice.h"

#include <QTimer>
#include <algorithm>

#include "ui/Audio.h"
#include "ui/CaptureBridge.h"
#include "ui/Settings.h"
#include "ui/Unit1.h"

InputDeviceChoice::InputDeviceChoice(TForm1& window, CaptureBridge& capture)
    : QObject(&window), window_(window), capture_(capture), wait_(new QTimer(this)) {
  wait_->setSingleShot(true);
  connect(wait_, &QTimer::timeout, this, &InputDeviceChoice::WaitOver);
}

void InputDeviceChoice::OpenAtStart(std::int32_t audioDevice, const vx::InputDeviceIdentity& saved,
                                    bool testSignal) {
  savedAudioDevice_ = audioDevice;
  saved_ = saved;
  // An identity saved with another number no longer describes AudioDevice;
  // the default input follows the system and has none.
  if (saved_.AudioDevice != audioDevice || audioDevice == vx::kDefaultInputDevice)
    saved_ = {{}, {}, audioDevice};
  chosen_ = saved_;
  if (testSignal) {
    window_.OpenTestSignal();
    return;
  }
  pending_ = true;
  OpenSaved();
  if (pending_) wait_->start(kSavedDeviceWaitMs);
}

std::vector<std::string> InputDeviceChoice::ListedIds() const {
  std::vector<std::string> ids = capture_.DeviceIds();
  ids.resize(capture_.DeviceNames().size());
  return ids;
}

void InputDeviceChoice::OpenSaved() {
  const std::vector<std::string> ids = ListedIds();
  const vx::SavedDeviceLookup found =
      vx::FindSavedDevice(savedAudioDevice_, saved_, ids, waitOver_);
  switch (found.action) {
    case vx::SavedDeviceLookup::Action::Wait:
      return;
    case vx::SavedDeviceLookup::Action::Open:
      pending_ = false;
      wait_->stop();
      if (!saved_.Id.empty()) {
        // Found by its identity, perhaps under another number now.
        chosen_.AudioDevice = found.device;
        if (FormSettings) FormSettings->AudioDevice = found.device;
      } else if (found.device >= 0) {
        // Found by its number (an older settings file): its identity is saved from now on.
        const auto n = static_cast<std::size_t>(found.device);
        chosen_ = {ids[n], capture_.DeviceNames()[n], found.device};
      }
      window_.OpenInputDevice(found.device);
      return;
    case vx::SavedDeviceLookup::Action::Missing:
      if (found.errorText.empty()) {
        // The sound system says why it has no such device.
        window_.OpenInputDevice(found.device);
        pending_ = !capture_.IsOpen();
      } else {
        window_.ShowOpening({false, found.errorText, {}});
      }
      return;
  }
}

void InputDeviceChoice::WaitOver() {
  waitOver_ = true;
  if (pending_) OpenSaved();
}

void InputDeviceChoice::ListChanged() {
  if (pending_) OpenSaved();
  const std::vector<std::string> names = capture_.DeviceNames();
  const std::vector<std::string> ids = ListedIds();
  // AudioDevice follows the chosen input to its number in the new list.
  if (!chosen_.Id.empty() && !pending_) {
    const auto at = std::find(ids.begin(), ids.end(), chosen_.Id);
    if (at != ids.end()) {
      chosen_.AudioDevice = static_cast<std::int32_t>(at - ids.begin());
      if (FormSettings) FormSettings->AudioDevice = chosen_.AudioDevice;
    }
  }
  if (!FormAudio) return;
  const std::int32_t audioDevice = FormSettings ? FormSettings->AudioDevice : savedAudioDevice_;
  FormAudio->SetDevices(names, ids,
                        capture_.TestSignalOpen() ? TFormAudio::kSelectTestSignal : audioDevice);
}

void InputDeviceChoice::Picked() {
  // The user's pick replaces the saved device, also when it is applied later.
  pending_ = false;
  wait_->stop();
  if (FormAudio->RequestedTestSignal) return;
  const std::vector<std::string> names = capture_.DeviceNames();
  const auto n = static_cast<std::size_t>(FormAudio->RequestedDevice);
  chosen_ = {FormAudio->RequestedId, n < names.size() ? names[n] : std::string(),
             FormAudio->RequestedDevice};
}

void InputDeviceChoice::ApplyPick() {
  FormAudio->DeviceChangePending = false;
  window_.CloseInputDevice();
  if (FormAudio->RequestedTestSignal) {
    window_.OpenTestSignal();
    return;
  }
  // By its identity: the list may have changed since the pick.
  const vx::SavedDeviceLookup found =
      vx::FindSavedDevice(chosen_.AudioDevice, chosen_, ListedIds(), true);
  if (found.action == vx::SavedDeviceLookup::Action::Missing && !found.errorText.empty()) {
    window_.ShowOpening({false, found.errorText, {}});
    return;
  }
  chosen_.AudioDevice = found.device;
  if (FormSettings) FormSettings->AudioDevice = found.device;
  window_.OpenInputDevice(found.device);
}

vx::InputDeviceIdentity InputDeviceChoice::IdentityFor(std::int32_t audioDevice) const {
  if (chosen_.AudioDevice != audioDevice || audioDevice == vx::kDefaultInputDevice)
    return {{}, {}, audioDevice};
  return chosen_;
}

void InputDeviceChoice::StopWaiting() {
  pending_ = false;
  wait_->stop();
}
