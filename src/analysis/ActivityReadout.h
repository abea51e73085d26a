#pragma once
#include <optional>
#include <string>

#include "analysis/Activity.h"
#include "analysis/Calibration.h"
#include "dpp/Measurement.h"

namespace vx {

// The "Activity measurements" group after one refresh.
struct ActivityReadout {
  std::optional<std::string> CountRateText;  // the rate; empty when it keeps its previous text
  std::string ActivityText;                  // the activity
  bool ShowActivity = false;                 // shown while the calibration is in force
};

// The rate and activity refresh of every spectrum drawing. The window rate is
// recomputed only once more than one second has been counted; the activity is
// recomputed every time, from the last rate. Updates CountRate and Activity.
ActivityReadout RefreshActivity(const Counters& counters, ActivityState& activity,
                                const Calibration& calibration);

}  // namespace vx
