/*
 * Tests for RefreshActivity, which updates an ActivityState from Counters and returns the texts to
 * show. The count rate is WindowCounts divided by TotalTime and is only updated once more than one
 * second has passed; otherwise the stored rate stays. The activity is slope times the rate minus
 * bckg, keeping its sign. It is shown only with a calibration like the one in force here.
 */
#include <gtest/gtest.h>

#include "analysis/ActivityReadout.h"

namespace vx {
namespace {

// At 0 s and 1 s the stale rate of 7 is kept, so the activity is 2 * (7 - 1) = 12 and no rate text
// is produced.
TEST(RefreshActivity, RateOnlyAfterTheFirstSecondActivityEveryTime) {
  Counters counters;
  ActivityState a;
  a.bckg = 1.0f;
  a.slope = 2.0f;
  a.CountRate = 7.0f;  // from before a restart
  const Calibration calibrated{100, 0, 600, 1000, true};

  for (float t : {0.0f, 1.0f}) {
    counters.TotalTime = t;
    counters.WindowCounts = 100.0f;
    const ActivityReadout r = RefreshActivity(counters, a, calibrated);
    EXPECT_FALSE(r.CountRateText.has_value()) << t;
    EXPECT_EQ(a.CountRate, 7.0f);
    EXPECT_EQ(a.Activity, 12.0f);
    EXPECT_EQ(r.ActivityText, "A = 12.000 [Bq]");
    EXPECT_TRUE(r.ShowActivity);
  }

  // Two counts over 4 s give 0.5 cps, and 2 * (0.5 - 1) gives -1 Bq. With a default Calibration
  // the activity is not shown.
  counters.TotalTime = 4.0f;
  counters.WindowCounts = 2.0f;
  const ActivityReadout r = RefreshActivity(counters, a, Calibration{});
  ASSERT_TRUE(r.CountRateText.has_value());
  EXPECT_EQ(*r.CountRateText, "cps: 0.500 [1/s]");
  EXPECT_EQ(a.CountRate, 0.5f);
  EXPECT_EQ(r.ActivityText, "A = -1.000 [Bq]");  // below the background, with its sign
  EXPECT_FALSE(r.ShowActivity);
}

// With a fresh ActivityState the factor leaves the activity at zero whatever the rate, even with a
// background of 5.
TEST(RefreshActivity, ZeroFactorShowsZeroWhateverTheRate) {
  Counters counters;
  counters.TotalTime = 10.0f;
  ActivityState a;
  a.bckg = 5.0f;
  for (float counts : {0.0f, 30.0f, 1000.0f}) {
    counters.WindowCounts = counts;
    EXPECT_EQ(RefreshActivity(counters, a, Calibration{}).ActivityText, "A = 0.000 [Bq]") << counts;
  }
}

}  // namespace
}  // namespace vx
