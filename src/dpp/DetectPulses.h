#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "analysis/Activity.h"
#include "analysis/Calibration.h"
#include "dpp/DppSettings.h"
#include "dpp/Measurement.h"

namespace vx {

inline constexpr int kSyncLevel = -512;
inline constexpr int kSyncEdgeMinDrop = 128;
inline constexpr float kTurnaroundMargin = 200.0f;
inline constexpr int kSyncedPulsesCapacity = 10000;  // entry 0 unused
// The sync readout of a buffer with fewer than ten sync edges.
inline constexpr const char* kSyncNotDetectedText = "Sync: NOT DETECTED\n";

// A refused front shorter than MinPulseDuration counts as a pulse only this
// many times above MinPulseHeight: baseline noise makes short low peaks.
inline constexpr std::int32_t kRefusedShortHeightFactor = 4;

struct SyncedPulse {
  std::int32_t height = 0;
  float time = 0.0f;  // samples from the latest sync edge to the interpolated peak
};

// Scratch space of one detection pass, allocated once so that the per-buffer
// path allocates nothing. Nothing in here survives from one buffer to the next.
struct DetectorWork {
  DetectorWork();
  std::unique_ptr<std::array<SyncedPulse, kSyncedPulsesCapacity>> SyncedPulses;
  // Reference-pulse sums of the current buffer in 32 bits: 44100 pulses of at most
  // 32768 each still fit, and adding the integer totals to the double sums once
  // per buffer gives exactly what adding every sample would.
  std::array<std::int32_t, 200> RefPulseBuffer{};
  std::int32_t SyncedPulseCount = 0;
  std::int32_t SyncEdgeCount = 0;
  // Samples of this buffer during which the detector was busy with a counted
  // pulse: the sum of their rise durations, base to peak. A pulse that starts
  // inside another's rise merges with it and is lost, so this is the dead time
  // as the detector itself sees it (see LiveTime.h).
  std::int64_t BusySamples = 0;
  // Pulses of this buffer the detector saw but refused for their rise: the
  // first peak after a minimum, as high as a counted pulse, whose front was
  // shorter than MinPulseDuration (cut short on another pulse's tail) or
  // longer than MaxPulseDuration (several merged fronts). Tail steps and noise
  // after a peak are not pulses and are left out.
  std::int32_t RefusedPulses = 0;
};

// Arithmetic right shift that also works for shifts of 32 and more (a gain
// shift read from the settings file can be up to 255).
constexpr std::int32_t ShiftHeight(std::int32_t v, unsigned shift) {
  if (shift >= 31) return v < 0 ? -1 : 0;
  return v >> shift;
}

// The sync lamp: green between 9 and 11 Hz, yellow between 8 and 12 Hz, red
// otherwise (all bounds strict), so an undetected sync (0 Hz) is red.
Rgb SyncLamp(float frequency);

// One pass over one buffer of the left channel: pulse heights by edge height
// measurement with pile-up correction into the histogram, the reference pulse
// and the counters; the sync frequency; the Mossbauer table and its folded
// spectrum. Calibration and the activity limits give the activity window.
// The scan covers i = 1 .. n-2 and the reference window needs 100 < i < n-100;
// the program always passes n = 44100.
void DetectPulses(std::span<const std::int16_t> x, Measurement& m, const DppSettings& s,
                  const Calibration& calibration, const ActivityState& activity,
                  DetectorWork& work);

}  // namespace vx
