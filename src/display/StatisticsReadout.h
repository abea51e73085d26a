#pragma once
#include <optional>
#include <string>

#include "dpp/Measurement.h"

namespace vx {

// The captions one statistics refresh gives the labels above the plot. An
// empty optional means: keep the label's previous text.
struct StatisticsTexts {
  std::string TotalPulsesText;  // "TotalPulses: ..."
  // "AvgCountSpeed: ...", once more than 1 s is counted
  std::optional<std::string> AverageRateText;
  std::optional<std::string> LastSecondRateText;  // "LastSecCountSpeed: ..."
  std::string TotalTimeText;                      // "TotalTime: ..."
  bool ShowActivity = false;  // the activity readout follows the calibration flag
};

// The counting-statistics refresh, run once per spectrum drawing (inside the
// drawing's refresh callback; the window runs the activity refresh right after
// it, in the same callback). Resets LastSecPulses and LastSecTime whenever
// LastSecondRateText is refreshed. User-interface thread only.
//
// LastSecondRateText is refreshed when about one second has passed since its last refresh.
// After a longer gap (buffers during which the monitor views were drawn instead
// of the spectrum) it shows the pulses per second over the gap and restarts, so
// the once-per-second refresh resumes instead of stopping for good.
StatisticsTexts RefreshStatistics(Counters& counters, bool calibrationInForce);

}  // namespace vx
