#pragma once
#include <optional>
#include <string>

#include "analysis/Activity.h"
#include "analysis/Calibration.h"
#include "dpp/Measurement.h"

namespace vx {

// The "Activity measurements" group after one refresh.
struct ActivityReadout {
  std::optional<std::string> Label10;  // the rate; empty when it keeps its previous text
  std::string Label8;                  // the activity
  bool ShowGroup = false;              // GroupBox4 follows the calibration's "Ok" flag
};

// The rate and activity refresh of every spectrum drawing. The window rate is
// recomputed only once more than one second has been counted; the activity is
// recomputed every time, from the last rate. Updates CountRate and Activity.
ActivityReadout RefreshActivity(const Counters& counters, ActivityState& activity,
                                const Calibration& calibration);

}  // namespace vx
