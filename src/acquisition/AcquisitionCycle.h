#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "analysis/Activity.h"
#include "analysis/Calibration.h"
#include "common/Constants.h"
#include "dpp/DetectPulses.h"
#include "dpp/DppSettings.h"
#include "dpp/LiveTime.h"
#include "dpp/Measurement.h"

namespace vx {

// The processing half of the one-second acquisition cycle, free of any window
// or device code. The main window and the command-line tool drive it alike:
//   SplitChannels -> (hand the buffer back) -> LowPass -> fit -> Detect -> draw -> AdvanceTime
// Called on one thread only (the user-interface thread in the program).
class AcquisitionCycle {
 public:
  AcquisitionCycle() = default;

  // Step 3: InputSignal = the left samples of 44100 interleaved stereo frames.
  void SplitChannels(std::span<const std::int16_t> stereoFrames);
  // Steps 5 and 6: the filter runs every buffer, its output replaces
  // InputSignal from sample 1 on while the filter is switched on; while it is
  // off only the carry into the next buffer is computed.
  void LowPass();
  // Step 8: pulse detection, only while Running. A detected buffer adds its
  // second to TotalTime and to the spectrum clock together with its pulses:
  // both are counted time, so paused seconds never dilute a rate or an
  // activity. The buffer's live time joins the spectrum clock's.
  void Detect();
  // One more second of capture for the last-second rate: LastSecTime grows for
  // every delivered buffer, detected or not (paused seconds show 0 pulses).
  void AdvanceTime();
  // The clear command.
  void Clear() { measurement.Clear(); }

  // The steps of one buffer in order, for callers without a window. `fitStep`
  // runs where the window refines the peak fit (between filter and detection).
  void ProcessBuffer(std::span<const std::int16_t> stereoFrames,
                     const std::function<void()>& fitStep = {});

  DppSettings settings;
  Calibration calibration;
  ActivityState activity;
  Measurement measurement;
  bool Running = true;  // "Stop" on the run button: detection runs

  std::array<std::int16_t, kBufferFrames> InputSignal{};
  // The filter's output while it is switched on. While it is off only the last
  // sample, which carries into the next buffer, is kept up to date.
  std::array<std::int16_t, kBufferFrames> FilteredSignal{};

  const DetectorWork& detectorWork() const { return work_; }
  // The live time of the latest detected buffer.
  const BufferLiveTime& lastBufferLiveTime() const { return lastLive_; }

 private:
  DetectorWork work_;
  BufferLiveTime lastLive_;
};

}  // namespace vx
