#pragma once
#include <string>

#include "analysis/Activity.h"
#include "dpp/Measurement.h"

namespace vx {

// The live-time captions beside the counting statistics and the activity, for
// one statistics refresh. All rates here divide by live seconds: the counters'
// LiveTime, the live part of TotalTime.
struct LiveTimeTexts {
  std::string LiveTime;           // "LiveTime: 12.3 [s]"
  std::string DeadTime;           // "Dead time: 4.5 %"
  std::string CorrectedRate;      // average pulses per live second; empty until 1 s counted
  std::string CorrectedActivity;  // the activity formula on the window's rate per live second
  bool Warning = false;           // the correction cannot be trusted at this rate
  std::string ToolTip;            // why, or what the dead time is
};

LiveTimeTexts RefreshLiveTime(const Measurement& m, const ActivityState& activity);

}  // namespace vx
