#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/LowPassFilter.h"

namespace vx {
namespace {

// Interleaved stereo frames whose left channel is `left` and right channel is
// something the cycle must never read.
std::vector<std::int16_t> Stereo(const std::vector<std::int16_t>& left) {
  std::vector<std::int16_t> frames(2 * left.size());
  for (std::size_t n = 0; n < left.size(); ++n) {
    frames[2 * n] = left[n];
    frames[2 * n + 1] = static_cast<std::int16_t>(-30000 + (n % 7));
  }
  return frames;
}

std::vector<std::int16_t> Step(std::int16_t from, std::int16_t to, int at) {
  std::vector<std::int16_t> left(kBufferFrames, from);
  for (int n = at; n < kBufferFrames; ++n) left[n] = to;
  return left;
}

TEST(LowPass, StepResponseTruncatesTowardZero) {
  struct Case {
    float fc;
    std::int16_t to;
    std::vector<std::int16_t> first;  // InputSignal[100..]
    std::int16_t settled;
  };
  const Case cases[] = {
      {20000.0f, 1000, {312, 526, 673, 775, 845, 893}, 997},
      {20000.0f, -1000, {-312, -526, -673, -775, -845, -893}, -997},
      {1000.0f, 1000, {}, 955},
      {1000.0f, -1000, {}, -955},
  };
  for (const Case& c : cases) {
    AcquisitionCycle cycle;
    cycle.settings.LpfOn = true;
    cycle.settings.LPF_Hz = c.fc;
    cycle.SplitChannels(Stereo(Step(0, c.to, 100)));
    cycle.LowPass();
    for (std::size_t k = 0; k < c.first.size(); ++k)
      EXPECT_EQ(cycle.InputSignal[100 + k], c.first[k]) << "fc " << c.fc << " sample " << 100 + k;
    EXPECT_EQ(cycle.InputSignal[kBufferFrames - 1], c.settled) << "fc " << c.fc;
    // At 20 kHz the wrap-around from the buffer's own end has died out by
    // sample 99; at 1 kHz it has not (the second pass starts at the settled value).
    if (c.fc == 20000.0f) {
      EXPECT_EQ(cycle.InputSignal[99], 0);
    } else {
      EXPECT_NE(cycle.InputSignal[99], 0);
    }
  }
}

TEST(LowPass, SampleZeroStaysRawAndTheSwitchDecides) {
  // A buffer at 1000 throughout: the second pass starts settled, so the
  // filtered sample 0 is 997 while the raw one is 1000.
  const auto left = std::vector<std::int16_t>(kBufferFrames, 1000);
  AcquisitionCycle on;
  on.settings.LpfOn = true;
  on.SplitChannels(Stereo(left));
  on.LowPass();
  EXPECT_EQ(on.FilteredSignal[0], 997);
  EXPECT_EQ(on.InputSignal[0], 1000);
  EXPECT_EQ(on.InputSignal[1], 997);

  // Switched off the filter still runs, but the signal is the raw left channel.
  AcquisitionCycle off;
  off.settings.LpfOn = false;
  off.settings.LPF_Hz = 5.0f;
  const auto step = Step(-7, 1234, 500);
  off.SplitChannels(Stereo(step));
  off.LowPass();
  EXPECT_TRUE(std::equal(step.begin(), step.end(), off.InputSignal.begin()));
  EXPECT_NE(off.FilteredSignal[600], 1234);
}

TEST(LowPass, FirstPassStartsFromThePreviousBuffersEnd) {
  // fc = fs gives weights of one half: explicit numbers for a short run.
  std::vector<std::int16_t> input = {0, 0, 0};
  std::vector<std::int16_t> filtered = {0, 0, 1000};  // last output of the previous buffer
  RcLowPass(input, filtered, 44100.0f, 44100.0f);
  // First pass 500, 250, 125; the second starts from 125.
  EXPECT_EQ(filtered, (std::vector<std::int16_t>{62, 31, 15}));
}

TEST(LowPass, ZeroCutoffHoldsTheLastValue) {
  std::vector<std::int16_t> input = {100, -200, 300};
  std::vector<std::int16_t> filtered = {0, 0, 42};
  RcLowPass(input, filtered, 0.0f, 44100.0f);
  EXPECT_EQ(filtered, (std::vector<std::int16_t>{42, 42, 42}));
}

TEST(Cycle, StopSkipsDetectionAndItsTimeButNotTheLastSecond) {
  AcquisitionCycle cycle;
  std::vector<std::int16_t> left(kBufferFrames, 0);
  for (int k = 1; k <= 10; ++k) left[1000 + k] = static_cast<std::int16_t>(40 * k);
  const auto frames = Stereo(left);

  cycle.ProcessBuffer(frames);
  EXPECT_EQ(cycle.measurement.counters.TotalPulses, 1u);
  EXPECT_EQ(cycle.measurement.counters.TotalTime, 1.0f);  // with its pulses, before any drawing
  cycle.AdvanceTime();

  cycle.Running = false;
  cycle.ProcessBuffer(frames);
  cycle.AdvanceTime();
  EXPECT_EQ(cycle.measurement.counters.TotalPulses, 1u);
  EXPECT_EQ(cycle.measurement.counters.TotalTime, 1.0f);
  EXPECT_EQ(cycle.measurement.counters.LastSecTime, 2.0f);
}

TEST(Cycle, FitStepRunsBetweenFilterAndDetection) {
  AcquisitionCycle cycle;
  cycle.settings.LpfOn = true;
  std::vector<std::int16_t> left = Step(0, 1000, 100);
  bool ran = false;
  cycle.ProcessBuffer(Stereo(left), [&] {
    ran = true;
    EXPECT_EQ(cycle.InputSignal[100], 312);                 // filtered already
    EXPECT_EQ(cycle.measurement.counters.TotalPulses, 0u);  // not yet detected
  });
  EXPECT_TRUE(ran);
}

TEST(Cycle, ClearEmptiesTheAccumulatorsButNotTheLastSecond) {
  AcquisitionCycle cycle;
  Measurement& m = cycle.measurement;
  m.SpectrumHistogram()[5] = 3;
  m.SpectrumHistogram()[30000] = 1;
  m.RefPulseSum()[100] = 7.0;
  m.MossbauerTable()[kMossbauerTableSize - 1] = 9;
  m.counters = {10, 4, 2.0f, 12.0f, 1.0f};
  cycle.Clear();
  EXPECT_EQ(m.SpectrumHistogram()[5], 0u);
  EXPECT_EQ(m.SpectrumHistogram()[30000], 0u);
  EXPECT_EQ(m.RefPulseSum()[100], 0.0);
  EXPECT_EQ(m.MossbauerTable()[kMossbauerTableSize - 1], 0u);
  EXPECT_EQ(m.counters.TotalPulses, 0u);
  EXPECT_EQ(m.counters.TotalTime, 0.0f);
  EXPECT_EQ(m.counters.WindowCounts, 0.0f);
  EXPECT_EQ(m.counters.LastSecPulses, 4u);
  EXPECT_EQ(m.counters.LastSecTime, 1.0f);
}

// The spectrum's own clock: one second per buffer the detector ran on; only
// clearing the histogram restarts it, and then it starts anew from now.
TEST(Cycle, SpectrumClockCountsDetectedBuffersAndRestartsWithTheHistogram) {
  AcquisitionCycle cycle;
  Measurement& m = cycle.measurement;
  const WallTime startUp = m.spectrumClock.Start;
  EXPECT_LE(std::abs(UtcSeconds(startUp) - UtcSeconds(WallTimeNow())), 5);
  EXPECT_TRUE(startUp.utcOffsetMinutes);
  const auto frames = Stereo(std::vector<std::int16_t>(kBufferFrames, 0));
  cycle.ProcessBuffer(frames);
  cycle.ProcessBuffer(frames);
  EXPECT_EQ(m.spectrumClock.RealTime, 2.0);
  cycle.Running = false;
  cycle.ProcessBuffer(frames);
  EXPECT_EQ(m.spectrumClock.RealTime, 2.0);
  cycle.Running = true;
  // An activity-window edit restarts TotalTime alone.
  m.counters.TotalTime = 0.0f;
  cycle.ProcessBuffer(frames);
  EXPECT_EQ(m.spectrumClock.RealTime, 3.0);
  m.spectrumClock.Start.wallSeconds -= 3600;
  cycle.Clear();
  EXPECT_EQ(m.spectrumClock.RealTime, 0.0);
  EXPECT_LE(std::abs(UtcSeconds(m.spectrumClock.Start) - UtcSeconds(WallTimeNow())), 5);
}

}  // namespace
}  // namespace vx
