/*
 * Allocates the large zeroed arrays once, and clears the accumulated data on the clear command
 * while leaving the last-second counters for the statistics refresh.
 */
#include "dpp/Measurement.h"

namespace vx {

Measurement::Measurement()
    : SpectrumHistogramStore(std::make_unique<std::array<std::uint32_t, kHistogramSize>>()),
      RefPulseSumStore(std::make_unique<std::array<double, kRefPulseSize>>()),
      MossbauerTableStore(std::make_unique<std::array<std::uint32_t, kMossbauerTableSize>>()) {
  // make_unique value-initialises: the arrays start zeroed.
  spectrumClock.Start = WallTimeNow();
}

void Measurement::Clear() {
  SpectrumHistogramStore->fill(0);
  RefPulseSumStore->fill(0.0);
  counters.TotalPulses = 0;
  counters.TotalTime = 0.0f;
  counters.LiveTime = 0.0;
  counters.WindowCounts = 0.0f;
  MossbauerTableStore->fill(0);
  // RealTime, LiveTime and the reliability flag restart together, and the start stamp is taken
  // now.
  spectrumClock = SpectrumClock{0.0, WallTimeNow()};
  MossbauerSpectrum.fill(0);
}

}  // namespace vx
