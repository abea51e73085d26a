#include "acquisition/AcquisitionCycle.h"

#include <algorithm>
#include <cassert>

#include "acquisition/LowPassFilter.h"

namespace vx {

void AcquisitionCycle::SplitChannels(std::span<const std::int16_t> stereoFrames) {
  assert(stereoFrames.size() == 2 * InputSignal.size());
  for (std::size_t n = 0; n < InputSignal.size(); ++n) InputSignal[n] = stereoFrames[2 * n];
}

void AcquisitionCycle::LowPass() {
  if (settings.LpfOn) {
    RcLowPass(InputSignal, FilteredSignal, settings.LPF_Hz, settings.FilterRateHz);
    std::copy(FilteredSignal.begin() + 1, FilteredSignal.end(), InputSignal.begin() + 1);
  } else {
    // Nothing reads the filtered signal while the filter is off; only the carry
    // goes on, so that switching it on continues as if it had run all along.
    FilteredSignal.back() =
        RcLowPassCarry(InputSignal, FilteredSignal.back(), settings.LPF_Hz, settings.FilterRateHz);
  }
}

void AcquisitionCycle::Detect() {
  if (!Running) return;
  const std::uint32_t before = measurement.counters.TotalPulses;
  DetectPulses(InputSignal, measurement, settings, calibration, activity, work_);
  measurement.counters.TotalTime += 1.0f;
  // The spectrum holds this buffer's pulses now, so it has counted one more second.
  SpectrumClock& clock = measurement.spectrumClock;
  clock.RealTime += 1.0;
  lastLive_ = LiveTimeOfBuffer(measurement.counters.TotalPulses - before, work_.BusySamples,
                               work_.RefusedPulses, static_cast<std::int32_t>(InputSignal.size()));
  clock.LiveTime += lastLive_.LiveTime;
  measurement.counters.LiveTime += lastLive_.LiveTime;
  clock.LiveTimeReliable = clock.LiveTimeReliable && lastLive_.Reliable;
}

void AcquisitionCycle::AdvanceTime() {
  measurement.counters.LastSecTime += 1.0f;
}

void AcquisitionCycle::ProcessBuffer(std::span<const std::int16_t> stereoFrames,
                                     const std::function<void()>& fitStep) {
  SplitChannels(stereoFrames);
  LowPass();
  if (fitStep) fitStep();
  Detect();
}

}  // namespace vx
