#pragma once
#include <QObject>
#include <cstdint>
#include <string>
#include <vector>

#include "acquisition/SavedInputDevice.h"

class CaptureBridge;
class QTimer;
class TForm1;

// Which input the main window records from: the saved sound input, found by
// its identity as soon as the sound system lists it; the user's pick in the
// input device dialog; or, for the session only, the test signal. Keeps
// AudioDevice (of the DPP settings) and the dialog's list in step with the
// sound inputs as they come and go, and gives the identity to save with
// AudioDevice.
//
// Owned by the main window; user-interface thread only. It opens through the
// window's OpenInputDevice and OpenTestSignal, so that every outcome is shown
// the same way.
class InputDeviceChoice : public QObject {
  Q_OBJECT

 public:
  // How long the start waits for the saved device to be listed before saying
  // that it is missing. The window is shown meanwhile.
  static constexpr int kSavedDeviceWaitMs = 1500;

  InputDeviceChoice(TForm1& window, CaptureBridge& capture);

  // At the window's construction: `audioDevice` and `saved` as the settings
  // file has them; `testSignal` runs the test signal for this session instead.
  void OpenAtStart(std::int32_t audioDevice, const vx::InputDeviceIdentity& saved, bool testSignal);
  // The sound inputs' list changed (and once after the dialogs are made).
  void ListChanged();
  // The start's wait is over: a saved device still not listed is reported,
  // and still opened if it appears later, until the user picks an input.
  void WaitOver();
  // The user picked an entry in the dialog: remembered at once (it is what
  // the settings file keeps), applied by ApplyPick now or at the next buffer.
  void Picked();
  void ApplyPick();
  // Another input (a recording) replaces the saved device for this session:
  // it is no longer waited for.
  void StopWaiting();

  // The identity to save with `audioDevice`: none for the default input or
  // for a number this choice did not make.
  vx::InputDeviceIdentity IdentityFor(std::int32_t audioDevice) const;

 private:
  void OpenSaved();
  // The identities listed now, one per name (empty where the backend has none).
  std::vector<std::string> ListedIds() const;

  TForm1& window_;
  CaptureBridge& capture_;
  QTimer* wait_;
  std::int32_t savedAudioDevice_ = 0;  // as the settings file has it
  vx::InputDeviceIdentity saved_;      // as the settings file has it
  // The sound input chosen (saved, or picked since); the test signal never replaces it.
  vx::InputDeviceIdentity chosen_;
  bool pending_ = false;  // the saved device waits to be listed
  bool waitOver_ = false;
};
