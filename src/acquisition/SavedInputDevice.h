#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vx {

// Which sound input the saved `AudioDevice` number meant: device numbers move
// when other inputs come and go, the system's identity of a device does not.
struct InputDeviceIdentity {
  std::string Id;    // empty: none known (the default input, or an older settings file)
  std::string Name;  // for messages only
  // The AudioDevice number this identity was saved with. When the settings'
  // AudioDevice differs (edited by hand, or saved by a program that does not
  // know the identity), the number is what the user wants.
  std::int32_t AudioDevice = 0;
};

// What to do with the saved input device, given the list as it is now.
struct SavedDeviceLookup {
  enum class Action {
    Open,     // listed: open `device` now
    Wait,     // not listed (yet): look again when the list changes
    Missing,  // not listed and the wait is over: say so and keep looking. The
              // reason is `errorText`, or, when that is empty, what the sound
              // system says when `device` is opened.
  };
  Action action = Action::Wait;
  std::int32_t device = 0;
  std::string errorText;
};

// `audioDevice`: the settings' number (-1 the default input); `ids`: the
// identities of the sound inputs listed now, in device-number order;
// `waitOver`: the short start-up wait for the list has passed.
//
// The identity, when it belongs to `audioDevice`, is looked up by itself and
// gives the device's current number. Otherwise the number is used once it is
// listed, the default input once any input is listed.
SavedDeviceLookup FindSavedDevice(std::int32_t audioDevice, const InputDeviceIdentity& saved,
                                  const std::vector<std::string>& ids, bool waitOver);

}  // namespace vx
