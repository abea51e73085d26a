/*
 * Builds the live-time captions and their tool tip from a measurement's counters and the activity
 * settings.
 */
#include "display/LiveTimeReadout.h"

#include "common/Format.h"
#include "dpp/LiveTime.h"

namespace vx {

LiveTimeTexts RefreshLiveTime(const Measurement& m, const ActivityState& activity) {
  const Counters& c = m.counters;
  LiveTimeTexts t;
  t.LiveTime = Format("LiveTime: %.1f [s]", c.LiveTime);
  t.DeadTime =
      Format("Dead time: %.1f %%", DeadTimePercent(c.LiveTime, static_cast<double>(c.TotalTime)));
  // Rates need more than one second of total time and some live time. Until then they read "---",
  // which also keeps a zero LiveTime out of the division.
  const bool counted = c.TotalTime > 1.0f && c.LiveTime > 0.0;
  if (counted) {
    t.CorrectedRate = Format("AvgCountSpeed (live): %.3f [1/s]", c.TotalPulses / c.LiveTime);
    const double rate = static_cast<double>(c.WindowCounts) / c.LiveTime;
    // Example: 150 window counts in 10 live seconds with bckg 5 and slope 2 give (15 - 5) * 2 = 20
    // Bq.
    double a = (rate - static_cast<double>(activity.bckg)) * static_cast<double>(activity.slope);
    if (a == 0.0) a = 0.0;  // no "-0.000"
    t.CorrectedActivity = Format("A (live time) = %.3f [Bq]", a);
  } else {
    t.CorrectedRate = "AvgCountSpeed (live): ---";
    t.CorrectedActivity = "A (live time) = ---";
  }
  t.Warning = !m.spectrumClock.LiveTimeReliable;
  t.ToolTip =
      t.Warning
          ? "The count rate has been past the point where the dead-time correction can be "
            "trusted (piled-up pulses the model does not see): LiveTime, the dead time and the "
            "rates per live second are not reliable until the spectrum is cleared."
          : "Share of TotalTime in which a pulse merged with the front of the one before; "
            "the rates marked (live) divide by LiveTime.";
  return t;
}

}  // namespace vx
