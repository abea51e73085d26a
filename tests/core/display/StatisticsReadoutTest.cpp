#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "display/StatisticsReadout.h"

namespace vx {
namespace {

// One capture buffer as the acquisition cycle runs it: detection (unless
// paused) adds pulses and a second of counted time, every buffer adds a second
// to the last-second clock, then the spectrum drawing refreshes the labels
// (unless a monitor view is shown).
struct Buffer {
  std::uint32_t pulses;
  bool detected;
  bool drawn;
  // Expected after the refresh; nullopt: the label keeps its text.
  std::string totalPulses;
  std::optional<std::string> avgSpeed;
  std::optional<std::string> lastSecSpeed;
  std::string totalTime;
};

TEST(StatisticsReadout, LabelsOverARun) {
  const Buffer run[] = {
      // Start-up: the first buffer's pulses in its own second; no average yet.
      {10, true, true, "TotalPulses: 10", std::nullopt, "LastSecCountSpeed: 10 [1/s]",
       "TotalTime: 1.0 [s]"},
      {20, true, true, "TotalPulses: 30", "AvgCountSpeed: 15.000 [1/s]",
       "LastSecCountSpeed: 20 [1/s]", "TotalTime: 2.0 [s]"},
      {30, true, true, "TotalPulses: 60", "AvgCountSpeed: 20.000 [1/s]",
       "LastSecCountSpeed: 30 [1/s]", "TotalTime: 3.0 [s]"},
      // Paused: no counted time passes, the average holds, the last second is empty.
      {0, false, true, "TotalPulses: 60", "AvgCountSpeed: 20.000 [1/s]",
       "LastSecCountSpeed: 0 [1/s]", "TotalTime: 3.0 [s]"},
      // Three buffers under the monitor views, then the spectrum again: the
      // first refresh shows the mean over the gap, then one buffer per refresh.
      {40, true, false, "", std::nullopt, std::nullopt, ""},
      {40, true, false, "", std::nullopt, std::nullopt, ""},
      {40, true, false, "", std::nullopt, std::nullopt, ""},
      {40, true, true, "TotalPulses: 220", "AvgCountSpeed: 31.429 [1/s]",
       "LastSecCountSpeed: 40 [1/s]", "TotalTime: 7.0 [s]"},
      {13, true, true, "TotalPulses: 233", "AvgCountSpeed: 29.125 [1/s]",
       "LastSecCountSpeed: 13 [1/s]", "TotalTime: 8.0 [s]"},
  };
  Counters counters;
  int n = 0;
  for (const Buffer& b : run) {
    SCOPED_TRACE(testing::Message() << "buffer " << ++n);
    if (b.detected) {
      counters.TotalPulses += b.pulses;
      counters.LastSecPulses += b.pulses;
      counters.TotalTime += 1.0f;
    }
    counters.LastSecTime += 1.0f;
    if (b.drawn) {
      const StatisticsTexts t = RefreshStatistics(counters, false);
      EXPECT_EQ(t.TotalPulsesText, b.totalPulses);
      EXPECT_EQ(t.AverageRateText, b.avgSpeed);
      EXPECT_EQ(t.LastSecondRateText, b.lastSecSpeed);
      EXPECT_EQ(t.TotalTimeText, b.totalTime);
      if (t.LastSecondRateText) {
        EXPECT_EQ(counters.LastSecPulses, 0u);
        EXPECT_EQ(counters.LastSecTime, 0.0f);
      }
    }
  }
}

TEST(StatisticsReadout, LastSecondWindowAndAverageThreshold) {
  struct Case {
    float totalTime, lastSecTime;
    bool average, lastSecond;
  };
  const Case cases[] = {
      {1.0f, 1.0f, false, true},  {1.0001f, 1.0f, true, true}, {0.0f, 0.0f, false, false},
      {5.0f, 0.95f, true, false}, {5.0f, 0.96f, true, true},   {5.0f, 1.04f, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.totalTime << " / " << c.lastSecTime);
    Counters counters;
    counters.TotalPulses = 7;
    counters.LastSecPulses = 3;
    counters.TotalTime = c.totalTime;
    counters.LastSecTime = c.lastSecTime;
    const StatisticsTexts t = RefreshStatistics(counters, false);
    EXPECT_EQ(t.AverageRateText.has_value(), c.average);
    EXPECT_EQ(t.LastSecondRateText.has_value(), c.lastSecond);
    // Nothing is reset unless the label is refreshed.
    EXPECT_EQ(counters.LastSecPulses, c.lastSecond ? 0u : 3u);
    EXPECT_EQ(counters.LastSecTime, c.lastSecond ? 0.0f : c.lastSecTime);
    EXPECT_EQ(counters.TotalPulses, 7u);
    EXPECT_EQ(counters.TotalTime, c.totalTime);
  }
}

TEST(StatisticsReadout, ActivityGroupFollowsTheCalibrationFlag) {
  Counters counters;
  EXPECT_FALSE(RefreshStatistics(counters, false).ShowActivity);
  EXPECT_TRUE(RefreshStatistics(counters, true).ShowActivity);
  EXPECT_FALSE(RefreshStatistics(counters, false).ShowActivity);
}

TEST(StatisticsReadout, LargeCountsPrintInFull) {
  Counters counters;
  counters.TotalPulses = 4000000000u;
  counters.LastSecPulses = 3000000000u;
  counters.TotalTime = 2.0f;
  counters.LastSecTime = 1.0f;
  const StatisticsTexts t = RefreshStatistics(counters, false);
  EXPECT_EQ(t.TotalPulsesText, "TotalPulses: 4000000000");
  EXPECT_EQ(t.AverageRateText, "AvgCountSpeed: 2000000000.000 [1/s]");
  EXPECT_EQ(t.LastSecondRateText, "LastSecCountSpeed: 3000000000 [1/s]");
}

}  // namespace
}  // namespace vx
