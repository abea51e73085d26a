#include <gtest/gtest.h>

#include <vector>

#include "dpp/DetectPulses.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

// One buffer of the left channel, built pulse by pulse on a flat baseline of 0.
struct Buffer {
  std::vector<std::int16_t> x = std::vector<std::int16_t>(kBufferFrames, 0);

  // A pulse whose minimum is the baseline sample at `start`: a straight front of
  // `rise` samples up to `height`, then straight back to the baseline.
  Buffer& Pulse(int start, int rise, int height) {
    for (int k = 1; k <= rise; ++k) x[start + k] = static_cast<std::int16_t>(height * k / rise);
    return *this;
  }
  // A peak at `peak` with its neighbours at equal height, so the parabola's
  // vertex is the peak sample itself.
  Buffer& SymmetricPulse(int peak, int height) {
    for (int k = 1; k <= 10; ++k) x[peak - 10 + k] = static_cast<std::int16_t>(height * k / 10);
    x[peak + 1] = x[peak - 1];
    return *this;
  }
  // A negative-going sync pulse whose edge is at `edge`.
  Buffer& Sync(int edge, int depth = 2000, int width = 20) {
    for (int k = 0; k < width; ++k) x[edge + k] = static_cast<std::int16_t>(-depth);
    return *this;
  }
};

class Detector : public ::testing::Test {
 protected:
  void Detect(const Buffer& b) { DetectPulses(b.x, m, settings, calibration, activity, work); }
  std::uint32_t Histogram(int channel) const { return m.SpectrumHistogram()[channel]; }
  std::uint32_t HistogramTotal() const {
    std::uint32_t total = 0;
    for (int c = 0; c < kHistogramSize; ++c) total += m.SpectrumHistogram()[c];
    return total;
  }
  std::uint32_t Table(int row, int column) const {
    return m.MossbauerTable()[row * kMossbauerColumns + column];
  }

  Measurement m;
  DppSettings settings;
  Calibration calibration;
  ActivityState activity;
  DetectorWork work;
};

TEST_F(Detector, ConstantBufferCountsNothingAndShowsNoSync) {
  Buffer b;
  for (auto& s : b.x) s = 300;
  Detect(b);
  EXPECT_EQ(m.counters.TotalPulses, 0u);
  EXPECT_EQ(HistogramTotal(), 0u);
  EXPECT_EQ(m.sync.Text, "Sync: NOT DETECTED\n");
  EXPECT_EQ(m.sync.Lamp, colors::Red);
  EXPECT_EQ(m.sync.SyncFrequency, 0.0f);
}

TEST_F(Detector, PeakBeforeAnyMinimumIsMeasuredFromZero) {
  // Rising from the first sample: no minimum before the peak at 10, so the
  // base is index 0 with value 0, not the first sample's 30.
  Buffer b;
  for (int k = 0; k <= 10; ++k) b.x[k] = static_cast<std::int16_t>(30 + 10 * k);
  Detect(b);
  EXPECT_EQ(m.counters.TotalPulses, 1u);
  EXPECT_EQ(Histogram(130), 1u);
}

TEST_F(Detector, FrontDurationBoundsAreInclusive) {
  struct Case {
    int rise;
    bool accepted;
  };
  for (const Case c : {Case{4, false}, Case{5, true}, Case{25, true}, Case{26, false}}) {
    Measurement fresh;
    Buffer b;
    b.Pulse(1000, c.rise, 400);
    DetectPulses(b.x, fresh, settings, calibration, activity, work);
    EXPECT_EQ(fresh.counters.TotalPulses, c.accepted ? 1u : 0u) << "rise " << c.rise;
  }
}

TEST_F(Detector, HeightThresholdAndGainShift) {
  struct Case {
    int height;
    std::uint8_t shift;
    std::int32_t minHeight;
    int channel;  // -1: rejected
  };
  const Case cases[] = {
      {6, 0, 6, 6},       // exactly the minimum is accepted
      {5, 0, 6, -1},      // one below is not
      {100, 2, 6, 25},    // heights are shifted right
      {27, 2, 6, 6},      // 27 >> 2 = 6, accepted
      {23, 2, 6, -1},     // 23 >> 2 = 5, rejected
      {1000, 5, 6, 31},   // gain 1
      {1000, 40, -5, 0},  // a shift of 32 or more (settings file) leaves 0, never UB
  };
  for (const Case& c : cases) {
    Measurement fresh;
    Buffer b;
    b.Pulse(1000, 5, c.height);  // a short front keeps small heights strictly rising
    settings.GainShift = c.shift;
    settings.MinPulseHeight = c.minHeight;
    DetectPulses(b.x, fresh, settings, calibration, activity, work);
    if (c.channel < 0) {
      EXPECT_EQ(fresh.counters.TotalPulses, 0u) << "height " << c.height;
    } else {
      EXPECT_EQ(fresh.counters.TotalPulses, 1u) << "height " << c.height;
      EXPECT_EQ(fresh.SpectrumHistogram()[c.channel], 1u) << "height " << c.height;
    }
  }
}

TEST_F(Detector, PileUpCorrectionAddsTheTailFallOverTheFront) {
  // Minimum at 200 (value 100) on the tail of an earlier pulse, peak at 210
  // (700); the sample as far before the minimum, 190, is 160.
  Buffer b;
  for (int k = 0; k <= 190; ++k) b.x[k] = 160;
  for (int k = 191; k <= 200; ++k) b.x[k] = static_cast<std::int16_t>(160 - 6 * (k - 190));
  for (int k = 201; k <= 210; ++k) b.x[k] = static_cast<std::int16_t>(100 + 60 * (k - 200));
  for (int k = 211; k < kBufferFrames; ++k) b.x[k] = 100;
  Detect(b);
  EXPECT_EQ(m.counters.TotalPulses, 1u);
  EXPECT_EQ(Histogram(660), 1u);  // 60 + 700 - 100
}

TEST_F(Detector, PileUpCorrectionStartsAfterTwiceTheLongestFront) {
  // The same tail and front as above, ending at `peak`: the correction of 60
  // applies only when peak > 2 x MaxPulseDuration.
  struct Case {
    std::int32_t maxRise;
    int peak;
    int channel;
  };
  const Case cases[] = {{25, 50, 600}, {25, 51, 660}, {30, 60, 600}, {30, 61, 660}};
  for (const Case& c : cases) {
    settings.MaxPulseDuration = c.maxRise;
    Measurement fresh;
    Buffer b;
    const int minimum = c.peak - 10;
    for (int k = 0; k <= minimum - 10; ++k) b.x[k] = 160;
    for (int k = minimum - 9; k <= minimum; ++k)
      b.x[k] = static_cast<std::int16_t>(160 - 6 * (k - minimum + 10));
    for (int k = minimum + 1; k <= c.peak; ++k)
      b.x[k] = static_cast<std::int16_t>(100 + 60 * (k - minimum));
    for (int k = c.peak + 1; k < kBufferFrames; ++k) b.x[k] = 100;
    DetectPulses(b.x, fresh, settings, calibration, activity, work);
    EXPECT_EQ(fresh.counters.TotalPulses, 1u) << "peak " << c.peak;
    EXPECT_EQ(fresh.SpectrumHistogram()[c.channel], 1u) << "peak " << c.peak;
  }
}

TEST_F(Detector, HeightAboveTheSpectrumCountsEverywhereButTheHistogram) {
  calibration = {0.0f, 0.0f, 1000.0f, 1000.0f, true};  // 1 keV per channel
  activity.Emin = 1400.0f;
  activity.Emax = 1600.0f;
  Buffer b;
  for (int k = 0; k < 10; ++k) b.Sync(100 + 4410 * k);
  b.Pulse(990, 10, 1500);  // peak at 1000, 900 samples after the first edge
  Detect(b);
  EXPECT_EQ(m.counters.TotalPulses, 1u);
  EXPECT_EQ(m.counters.LastSecPulses, 1u);
  EXPECT_EQ(m.counters.WindowCounts, 1.0f);
  EXPECT_EQ(HistogramTotal(), 0u);
  EXPECT_NE(m.RefPulseSum()[100], 0.0);
  // Row (1500 / 8 = 187) & 127 = 59; t = 900 lies in the first half period.
  std::uint32_t row59 = 0;
  for (int c = 0; c < kMossbauerColumns; ++c) row59 += Table(59, c);
  EXPECT_EQ(row59, 1u);
}

TEST_F(Detector, SyncedTimeIsTheParabolaVertexAfterTheLatestEdge) {
  Buffer b;
  b.x[899] = 0;
  b.x[900] = -600;
  b.x[901] = -550;
  for (int k = 986; k <= 998; ++k) b.x[k] = static_cast<std::int16_t>(35 * (k - 985));
  b.x[999] = 500;
  b.x[1000] = 600;
  b.x[1001] = 400;
  Detect(b);
  ASSERT_EQ(work.SyncEdgeCount, 1);
  ASSERT_EQ(work.SyncedPulseCount, 1);
  EXPECT_TRUE(test::Near((*work.SyncedPulses)[1].time, 99.8333, 1e-4));
  // One edge only: nothing is binned and the sync is not detected.
  EXPECT_EQ(m.sync.Text, "Sync: NOT DETECTED\n");
  for (std::uint32_t v : m.MossbauerSpectrum) EXPECT_EQ(v, 0u);
}

TEST_F(Detector, SyncEdgeNeedsAOneSampleDropAcrossTheLevel) {
  struct Case {
    std::int16_t before, at, after;
    bool edge;
  };
  const Case cases[] = {
      {0, -600, -550, true},      // drop of 600 across -512
      {-500, -600, -600, false},  // drop of only 100
      {-513, -900, -900, false},  // already below the level
      {-512, -641, -641, true},   // -512 itself is not below the level; drop 129
      {-512, -640, -640, false},  // drop of exactly 128 is not enough
      {0, -600, -400, false},     // the next sample is back above the level
  };
  for (const Case& c : cases) {
    Buffer b;
    // Approach `before` gently, so that only the tested step can be an edge.
    for (int k = 1; k <= 20; ++k) b.x[1980 + k] = static_cast<std::int16_t>(c.before * k / 20);
    b.x[2000] = c.before;
    b.x[2001] = c.at;
    b.x[2002] = c.after;
    Detect(b);
    EXPECT_EQ(work.SyncEdgeCount, c.edge ? 1 : 0) << c.before << " " << c.at << " " << c.after;
  }
}

TEST_F(Detector, NineEdgesAreNotASync) {
  Buffer b;
  for (int k = 0; k < 9; ++k) b.Sync(100 + 4410 * k);
  b.SymmetricPulse(100 + 1000, 400);
  Detect(b);
  EXPECT_EQ(work.SyncEdgeCount, 9);
  EXPECT_EQ(m.sync.Text, "Sync: NOT DETECTED\n");
  EXPECT_EQ(m.sync.Lamp, colors::Red);
  for (std::uint32_t v : m.MossbauerSpectrum) EXPECT_EQ(v, 0u);
  EXPECT_EQ(m.counters.TotalPulses, 1u);
}

TEST_F(Detector, OnlyTheFirstAndTenthEdgesTimeTheSync) {
  // Ten edges 4410 apart, an eleventh 2000 after the tenth: still 10 Hz, and
  // only a pulse between the first and the tenth edge is binned.
  struct Case {
    int peak;
    bool binned;
  };
  const int tenth = 100 + 9 * 4410;
  const Case cases[] = {{60, false},             // before the first edge
                        {tenth - 3410, true},    // 1000 after the ninth edge
                        {tenth + 1000, false},   // after the tenth edge
                        {tenth + 3000, false}};  // after the eleventh edge
  for (const Case& c : cases) {
    Measurement fresh;
    Buffer b;
    for (int k = 0; k < 10; ++k) b.Sync(100 + 4410 * k);
    b.Sync(tenth + 2000);
    b.SymmetricPulse(c.peak, 400);  // row 50
    DetectPulses(b.x, fresh, settings, calibration, activity, work);
    EXPECT_EQ(work.SyncEdgeCount, 11) << "peak " << c.peak;
    EXPECT_EQ(fresh.sync.Text, "Sync: 10.00 Hz\n") << "peak " << c.peak;
    EXPECT_EQ(fresh.sync.SyncFrequency, 10.0f) << "peak " << c.peak;
    EXPECT_EQ(work.SyncedPulseCount, c.binned ? 1 : 0) << "peak " << c.peak;
    // 1000 samples after its edge: column (1000 - 200) * 512 / 1805 = 226.
    EXPECT_EQ(fresh.MossbauerTable()[50 * kMossbauerColumns + 226], c.binned ? 1u : 0u)
        << "peak " << c.peak;
  }
}

TEST_F(Detector, TenHertzSyncBinsBothHalfPeriods) {
  // Edges every 4410 samples: P = 4410, first half (200, 2005), second (2405, 4210).
  struct Case {
    int t;       // samples after the edge
    int column;  // -1: not binned
  };
  const Case cases[] = {{200, -1},  {201, 0},     {2004, 511}, {2005, -1},
                        {2405, -1}, {2406, 1023}, {4209, 512}, {4210, -1}};
  for (const Case& c : cases) {
    Measurement fresh;
    Buffer b;
    for (int k = 0; k < 10; ++k) b.Sync(100 + 4410 * k);
    b.SymmetricPulse(100 + 4410 + c.t, 400);  // height 400: row 50
    DetectPulses(b.x, fresh, settings, calibration, activity, work);
    ASSERT_EQ(fresh.sync.Text, "Sync: 10.00 Hz\n");
    ASSERT_EQ(fresh.sync.Lamp, colors::Green);
    std::uint32_t total = 0;
    for (int col = 0; col < kMossbauerColumns; ++col)
      total += fresh.MossbauerTable()[50 * kMossbauerColumns + col];
    if (c.column < 0) {
      EXPECT_EQ(total, 0u) << "t " << c.t;
    } else {
      EXPECT_EQ(total, 1u) << "t " << c.t;
      EXPECT_EQ(fresh.MossbauerTable()[50 * kMossbauerColumns + c.column], 1u) << "t " << c.t;
      // The folded spectrum sees column c and its mirror 1023 - c alike.
      const int folded = c.column < 512 ? c.column : 1023 - c.column;
      EXPECT_EQ(fresh.MossbauerSpectrum[folded], 1u) << "t " << c.t;
    }
  }
}

TEST(SyncLampTest, BoundsAreStrict) {
  struct Case {
    float f;
    Rgb lamp;
  };
  for (const Case c :
       {Case{10.0f, colors::Green}, Case{8.5f, colors::Yellow}, Case{9.0f, colors::Yellow},
        Case{11.0f, colors::Yellow}, Case{12.0f, colors::Red}, Case{8.0f, colors::Red},
        Case{0.0f, colors::Red}}) {
    EXPECT_EQ(SyncLamp(c.f), c.lamp) << c.f;
  }
}

TEST_F(Detector, ReferencePulseWindowStaysInsideTheBuffer) {
  struct Case {
    int peak;
    bool adds;
  };
  for (const Case c : {Case{50, false}, Case{100, false}, Case{101, true}, Case{43999, true},
                       Case{44000, false}}) {
    Measurement fresh;
    Buffer b;
    b.Pulse(c.peak - 10, 10, 400);
    DetectPulses(b.x, fresh, settings, calibration, activity, work);
    ASSERT_EQ(fresh.counters.TotalPulses, 1u) << c.peak;
    const double* ref = fresh.RefPulseSum();
    if (!c.adds) {
      for (int k = 0; k < kRefPulseSize; ++k) EXPECT_EQ(ref[k], 0.0) << c.peak;
      continue;
    }
    // Element 100 + k holds the sample k after the peak: samples peak-100 .. peak+99.
    for (int k = 0; k < kRefPulseWindow; ++k) EXPECT_EQ(ref[k], b.x[c.peak - 100 + k]) << c.peak;
    for (int k = kRefPulseWindow; k < kRefPulseSize; ++k) EXPECT_EQ(ref[k], 0.0);
  }
}

TEST_F(Detector, ReferenceSumsGrowAcrossBuffers) {
  Buffer b;
  b.Pulse(990, 10, 400);
  Detect(b);
  Detect(b);
  EXPECT_EQ(m.RefPulseSum()[100], 800.0);
  EXPECT_EQ(m.counters.TotalPulses, 2u);
}

TEST_F(Detector, ActivityWindowSelectsTheEnergiesTyped) {
  // ch 100..600 for 0..1000 keV: 500..600 keV is channels 350..400.
  calibration = {100.0f, 0.0f, 600.0f, 1000.0f, true};
  activity.Emin = 500.0f;
  activity.Emax = 600.0f;
  struct Case {
    int height;
    float counted;
  };
  for (const Case c : {Case{349, 0.0f}, Case{350, 1.0f}, Case{400, 1.0f}, Case{401, 0.0f}}) {
    Measurement fresh;
    Buffer b;
    b.Pulse(1000, 10, c.height);
    DetectPulses(b.x, fresh, settings, calibration, activity, work);
    EXPECT_EQ(fresh.counters.WindowCounts, c.counted) << c.height;
  }
  // Reference energies less than 1 keV apart: the window counts nothing.
  calibration = {100.0f, 10.0f, 600.0f, 10.5f, true};
  activity.Emin = 0.0f;
  activity.Emax = 100000.0f;
  Buffer b;
  b.Pulse(1000, 10, 300);
  Detect(b);
  EXPECT_EQ(m.counters.TotalPulses, 1u);
  EXPECT_EQ(m.counters.WindowCounts, 0.0f);
}

TEST_F(Detector, MoreSyncedPulsesThanTheListHoldsAreDropped) {
  // With a front of one sample, a sawtooth gives a pulse every other sample:
  // far more synced pulses than the 9999 entries of the list.
  settings.MinPulseDuration = 1;
  Buffer b;
  for (int k = 0; k < kBufferFrames; ++k) b.x[k] = (k % 2) ? 100 : 0;
  for (int k = 0; k < 10; ++k) b.Sync(100 + 4410 * k);
  Detect(b);
  EXPECT_GT(m.counters.TotalPulses, 10000u);
  EXPECT_EQ(work.SyncedPulseCount, kSyncedPulsesCapacity - 1);
}

}  // namespace
}  // namespace vx
