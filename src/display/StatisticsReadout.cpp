/*
 * Turns the counters into the label captions for one statistics refresh, and restarts the
 * last-second window only when it produces a last-second rate.
 */
#include "display/StatisticsReadout.h"

#include "common/Format.h"

namespace vx {

StatisticsTexts RefreshStatistics(Counters& counters, bool calibrationInForce) {
  StatisticsTexts t;
  t.TotalPulsesText = Format("TotalPulses: %ld", static_cast<long>(counters.TotalPulses));
  if (counters.TotalTime > 1.0f) {
    t.AverageRateText = Format("AvgCountSpeed: %.3f [1/s]",
                               static_cast<double>(counters.TotalPulses) / counters.TotalTime);
  }
  // Close to one second, the raw pulse count is shown as the rate.
  if (counters.LastSecTime > 0.95f && counters.LastSecTime < 1.05f) {
    t.LastSecondRateText =
        Format("LastSecCountSpeed: %ld [1/s]", static_cast<long>(counters.LastSecPulses));
  } else if (counters.LastSecTime >= 1.05f) {
    // After a longer gap the count is averaged over it: 300 pulses over 1.5 s shows 200.
    t.LastSecondRateText = Format(
        "LastSecCountSpeed: %ld [1/s]",
        static_cast<long>(static_cast<double>(counters.LastSecPulses) / counters.LastSecTime));
  }
  // Under 0.95 s nothing resets, so the pulses and the time keep adding up until the next refresh.
  if (t.LastSecondRateText) {
    counters.LastSecPulses = 0;
    counters.LastSecTime = 0.0f;
  }
  t.TotalTimeText = Format("TotalTime: %.1f [s]", static_cast<double>(counters.TotalTime));
  t.ShowActivity = calibrationInForce;
  return t;
}

}  // namespace vx
