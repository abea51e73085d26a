#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/TestSignal.h"
#include "dpp/LiveTime.h"

namespace vx {
namespace {

// The detector's busy time is the rise of each counted pulse, base to peak.
// A pulse it refuses for its rise is counted as refused; a step on a tail is
// no pulse.
TEST(LiveTime, DetectorReportsBusySamplesAndRefusedPulses) {
  std::vector<std::int16_t> x(kBufferFrames, 0);
  auto pulse = [&x](int start, int rise, int height) {
    for (int k = 1; k <= rise; ++k) x[start + k] = static_cast<std::int16_t>(height * k / rise);
  };
  pulse(1000, 7, 500);
  // A long flat step on its tail ends in a peak too, with no minimum between.
  for (int k = 1008; k <= 1030; ++k) x[k] = 300;
  x[1031] = 200;
  pulse(2000, 12, 500);
  pulse(3000, 40, 500);  // longer than MaxPulseDuration
  pulse(4000, 3, 500);   // shorter than MinPulseDuration
  pulse(5000, 3, 5);     // too low to be a pulse at all
  Measurement m;
  DetectorWork work;
  DetectPulses(x, m, DppSettings{}, Calibration{}, ActivityState{}, work);
  EXPECT_EQ(m.counters.TotalPulses, 2u);
  EXPECT_EQ(work.BusySamples, 7 + 12);
  EXPECT_EQ(work.RefusedPulses, 2);
}

TEST(LiveTime, BufferLiveTimeSolvesTheParalyzableCounter) {
  // Nothing counted: all of the buffer is live.
  BufferLiveTime b = LiveTimeOfBuffer(0, 0, 0, kBufferFrames);
  EXPECT_EQ(b.LiveTime, 1.0);
  EXPECT_TRUE(b.Reliable);
  // 1000 true pulses per second with tau = 10 samples give m = n exp(-n tau).
  const double x = 1000.0 * 10.0 / kSampleRate;
  const auto m = static_cast<std::uint32_t>(std::lround(1000.0 * std::exp(-x)));
  b = LiveTimeOfBuffer(m, 10 * static_cast<std::int64_t>(m), 0, kBufferFrames);
  EXPECT_NEAR(m / b.LiveTime, 1000.0, 1.0);
  EXPECT_DOUBLE_EQ(b.DeadTimeSamples, 10.0);
  EXPECT_TRUE(b.Reliable);
  // Past the counter's maximum (m tau >= 1/e) there is no solution: the least live time, flagged.
  b = LiveTimeOfBuffer(2000, 2000 * 10, 0, kBufferFrames);
  EXPECT_DOUBLE_EQ(b.LiveTime, std::exp(-1.0));
  EXPECT_FALSE(b.Reliable);
  // Refused pulses are events too: the counted share of the live time is left.
  const BufferLiveTime counted = LiveTimeOfBuffer(500, 500 * 10, 0, kBufferFrames);
  b = LiveTimeOfBuffer(500, 500 * 10, 20, kBufferFrames);
  EXPECT_LT(b.LiveTime, counted.LiveTime * 500.0 / 520.0);
  EXPECT_TRUE(b.Reliable);
  // More refused pulses than the correction holds for.
  b = LiveTimeOfBuffer(500, 500 * 10, 50, kBufferFrames);
  EXPECT_FALSE(b.Reliable);
}

struct Shape {
  double front, tail;
};

struct Outcome {
  double trueRate, rawRate, correctedRate, deadPercent, tau;
  bool reliable;
};

// A generated recording of one line well above the threshold, no noise, no
// continuum, no sync, through the program's own acquisition cycle.
Outcome Measure(Shape shape, double rate, int seconds) {
  TestSignalConfig c;
  c.rate = rate;
  c.riseSamples = shape.front;
  c.decaySamples = shape.tail;
  c.noiseRms = 0.0;
  c.lines = {{662.0, 1.0, 7.0}};
  c.syncHz = 0.0;
  c.dipDepth = 0.0;
  c.seed = 7;
  TestSignalGenerator gen(c);
  AcquisitionCycle cycle;
  std::vector<std::int16_t> frames(2 * kBufferFrames);
  double busy = 0.0;
  for (int s = 0; s < seconds; ++s) {
    gen.Fill(frames);
    cycle.ProcessBuffer(frames);
    busy += cycle.lastBufferLiveTime().DeadTimeSamples;
  }
  const Measurement& m = cycle.measurement;
  const SpectrumClock& clock = m.spectrumClock;
  return {static_cast<double>(gen.pulsesGenerated()) / seconds,
          m.counters.TotalPulses / clock.RealTime,
          m.counters.TotalPulses / clock.LiveTime,
          DeadTimePercent(clock.LiveTime, clock.RealTime),
          busy / seconds,
          clock.LiveTimeReliable};
}

// The corrected rate (counts per live second) against the generator's truth.
TEST(LiveTime, CorrectedRateMatchesTheTrueRate) {
  struct Case {
    Shape shape;
    double rate;
    double tolerance;  // relative
  } cases[] = {
      {{8, 25}, 300, 0.03},  {{8, 25}, 1000, 0.03},  {{8, 25}, 2000, 0.05},
      {{12, 60}, 300, 0.05}, {{12, 60}, 1000, 0.05},
  };
  for (const Case& k : cases) {
    const Outcome r = Measure(k.shape, k.rate, 8);
    SCOPED_TRACE(::testing::Message()
                 << "front " << k.shape.front << " tail " << k.shape.tail << " rate " << k.rate
                 << ": raw " << r.rawRate << " corrected " << r.correctedRate);
    EXPECT_LT(r.rawRate, r.trueRate);  // the detector does lose pulses here
    EXPECT_NEAR(r.correctedRate / r.trueRate, 1.0, k.tolerance);
    EXPECT_TRUE(r.reliable);
  }
}

// The dead time follows the detector's front, and past the rate where the
// correction holds the measurement says so.
TEST(LiveTime, DeadTimeFollowsTheFrontAndHighRatesAreFlagged) {
  const Outcome shortFront = Measure({8, 25}, 1000, 3);
  const Outcome longFront = Measure({12, 60}, 1000, 3);
  EXPECT_NEAR(shortFront.tau, 8.2, 0.5);
  EXPECT_NEAR(longFront.tau, 12.0, 0.6);
  EXPECT_GT(longFront.deadPercent, shortFront.deadPercent);
  // Past the tolerances (bench/live-time.md: +17 % and +19 %), and past the
  // counter's maximum.
  for (auto [s, rate] : {std::pair{Shape{8, 25}, 3000.0}, std::pair{Shape{12, 60}, 2500.0},
                         std::pair{Shape{8, 25}, 5000.0}}) {
    const Outcome r = Measure(s, rate, 3);
    EXPECT_FALSE(r.reliable) << "front " << s.front << " rate " << rate;
  }
}

// The live time lives beside the spectrum clock: paused detection advances
// neither, clearing restarts both.
TEST(LiveTime, PausedDetectionAndClearingFollowTheSpectrumClock) {
  TestSignalConfig c;
  c.rate = 5000.0;
  c.syncHz = 0.0;
  TestSignalGenerator gen(c);
  AcquisitionCycle cycle;
  std::vector<std::int16_t> frames(2 * kBufferFrames);
  gen.Fill(frames);
  cycle.ProcessBuffer(frames);
  const SpectrumClock& clock = cycle.measurement.spectrumClock;
  const double live = clock.LiveTime;
  EXPECT_GT(live, 0.0);
  EXPECT_LT(live, 1.0);
  cycle.Running = false;
  cycle.ProcessBuffer(frames);
  EXPECT_EQ(clock.LiveTime, live);
  EXPECT_EQ(clock.RealTime, 1.0);
  cycle.Clear();
  EXPECT_EQ(clock.LiveTime, 0.0);
  EXPECT_TRUE(clock.LiveTimeReliable);
}

}  // namespace
}  // namespace vx
