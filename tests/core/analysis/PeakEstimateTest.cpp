/*
 * Checks EstimatePeak, which draws a straight background between the counts at the range's two
 * ends and takes the highest net count above it as the amplitude. It finds the left and right
 * channels at or above half that height. Their midpoint is the centre and their distance is the
 * width.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "analysis/PeakEstimate.h"
#include "common/Constants.h"

namespace vx {
namespace {

// Slope is per 1024 channels. In the rising case it is (8 - 0) / 8 x 1024 = 1024. In the last case
// it is (0 - 100) / 4 x 1024 = -25600, with intercept 100 + 1020 x 25 = 25600.
TEST(EstimatePeak, FindsLineAmplitudeAndHalfHeightChannels) {
  struct Case {
    const char* what;
    std::map<int, std::uint32_t> counts;  // channels not listed hold `base`
    std::uint32_t base;
    std::uint32_t b, e;
    PeakEstimate expected;
  };
  const Case cases[] = {
      {"triangle on a flat line",
       {{14, 20}, {15, 30}, {16, 20}},
       10,
       10,
       20,
       {0.0f, 10.0f, 20.0f, 15.0f, 2.0f, 16, 14}},
      {"single channel on a rising line: width 0",
       {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 14}, {5, 5}, {6, 6}, {7, 7}, {8, 8}},
       0,
       0,
       8,
       {1024.0f, 0.0f, 10.0f, 4.0f, 0.0f, 4, 4}},
      {"dip below the line: amplitude 0, the whole range at or above half of it",
       {{30, 10}, {31, 5}, {32, 4}, {33, 5}, {34, 10}},
       0,
       30,
       34,
       {0.0f, 10.0f, 0.0f, 32.0f, 4.0f, 34, 30}},
      {"range ending at 1024, whose count reads 0",
       {{1020, 100}, {1021, 100}, {1022, 100}, {1023, 100}},
       0,
       1020,
       1024,
       // line from 100 down to 0: net heights 0, 25, 50, 75, 0
       {-25600.0f, 25600.0f, 75.0f, 1022.5f, 1.0f, 1023, 1022}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint32_t> h(kHistogramSize, 0);
    // Only channels below kSpectrumChannels get the base value, so channel 1024 keeps 0 in the
    // last case.
    for (std::uint32_t ch = c.b; ch <= c.e && ch < kSpectrumChannels; ++ch) h[ch] = c.base;
    for (const auto& [ch, n] : c.counts) h[ch] = n;
    const PeakEstimate got = EstimatePeak(h.data(), c.b, c.e);
    EXPECT_EQ(got.slope, c.expected.slope);
    EXPECT_EQ(got.intercept, c.expected.intercept);
    EXPECT_EQ(got.amplitude, c.expected.amplitude);
    EXPECT_EQ(got.right, c.expected.right);
    EXPECT_EQ(got.left, c.expected.left);
    EXPECT_EQ(got.centre, c.expected.centre);
    EXPECT_EQ(got.fwhm, c.expected.fwhm);
  }
}

TEST(EstimatePeak, ValuesAreRoundedToSinglePrecision) {
  std::vector<std::uint32_t> h(kHistogramSize, 0);
  h[3] = 1;
  h[10] = 2;
  h[6] = 16777223;  // net 16777221.57..., between floats 2 apart
  const PeakEstimate got = EstimatePeak(h.data(), 3, 10);
  // The slope is rounded to float before it enters the intercept, and each result is rounded to
  // float again, so values kept as doubles would fail these exact checks.
  EXPECT_EQ(got.slope, static_cast<float>(1024.0 / 7.0));
  EXPECT_EQ(got.intercept,
            static_cast<float>(1.0 - 3.0 * static_cast<float>(1024.0 / 7.0) / 1024.0));
  // The line at channel 6 is 1 + 3/7, and the net count rounds to the nearer float, 16777222.
  EXPECT_EQ(got.amplitude, 16777222.0f);
  EXPECT_EQ(got.centre, 6.0f);
  EXPECT_EQ(got.fwhm, 0.0f);
}

}  // namespace
}  // namespace vx
