#include "analysis/ActivityReadout.h"

#include "common/Format.h"

namespace vx {

ActivityReadout RefreshActivity(const Counters& counters, ActivityState& activity,
                                const Calibration& calibration) {
  ActivityReadout out;
  if (counters.TotalTime > 1.0f) {
    activity.CountRate = counters.WindowCounts / counters.TotalTime;
    out.CountRateText = Format("cps: %.3f [1/s]", static_cast<double>(activity.CountRate));
  }
  out.ShowActivity = calibration.InForce;
  activity.Activity = (activity.CountRate - activity.bckg) * activity.slope;
  // A zero factor gives zero whatever the rate; keep a rate below the
  // background from showing it as "-0.000".
  if (activity.Activity == 0.0f) activity.Activity = 0.0f;
  out.ActivityText = Format("A = %.3f [Bq]", static_cast<double>(activity.Activity));
  return out;
}

}  // namespace vx
