/*
 * Decides whether the saved input device can be opened now, must be waited for, or is missing. A
 * saved identity is used only when it belongs to the same explicit device number. Otherwise the
 * number itself, or the default input, is checked against the current list.
 */
#include "acquisition/SavedInputDevice.h"

#include <algorithm>

#include "acquisition/CaptureDevice.h"
#include "common/Format.h"

namespace vx {

SavedDeviceLookup FindSavedDevice(std::int32_t audioDevice, const InputDeviceIdentity& saved,
                                  const std::vector<std::string>& ids, bool waitOver) {
  using Action = SavedDeviceLookup::Action;
  const auto count = static_cast<std::int64_t>(ids.size());
  // The identity is ignored for the default input or a hand-edited number, so the settings' number
  // wins.
  if (!saved.Id.empty() && saved.AudioDevice == audioDevice && audioDevice != kDefaultInputDevice) {
    const auto at = std::find(ids.begin(), ids.end(), saved.Id);
    // The identity's position in the list is the device's current number.
    if (at != ids.end()) return {Action::Open, static_cast<std::int32_t>(at - ids.begin()), {}};
    if (!waitOver) return {Action::Wait, audioDevice, {}};
    const std::string& name = saved.Name.empty() ? saved.Id : saved.Name;
    return {Action::Missing, audioDevice,
            Format("The input device \"%s\" is not listed (unplugged, or its sound server is not "
                   "running).",
                   name.c_str())};
  }
  const bool listed =
      audioDevice == kDefaultInputDevice ? count > 0 : audioDevice >= 0 && audioDevice < count;
  if (listed) return {Action::Open, audioDevice, {}};
  return {waitOver ? Action::Missing : Action::Wait, audioDevice, {}};
}

}  // namespace vx
