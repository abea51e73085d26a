// The detector's block-wise scan against the scan sample by sample it replaces:
// every count, height, reference sum and synced pulse must be the same.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>
#include <vector>

#include "acquisition/TestSignal.h"
#include "dpp/DetectPulses.h"

namespace vx {
namespace {

// What the reference scan finds in one buffer.
struct Found {
  std::vector<std::uint32_t> histogram = std::vector<std::uint32_t>(kHistogramSize, 0);
  std::array<std::int32_t, kRefPulseWindow> ref{};
  bool referenceUsed = false;
  std::uint32_t pulses = 0;
  float windowCounts = 0.0f;
  std::vector<SyncedPulse> synced;
  std::int32_t edges = 0, firstEdge = 0, tenthEdge = 0;
};

// The scan sample by sample, as the detector has always been defined.
Found ReferenceScan(std::span<const std::int16_t> x, const DppSettings& s, std::int32_t windowLow,
                    std::int32_t windowHigh, bool windowUsable) {
  Found f;
  const std::int32_t n = static_cast<std::int32_t>(x.size());
  const std::int32_t minRise = s.MinPulseDuration;
  const std::int32_t maxRise = s.MaxPulseDuration;
  // Correction applies only past twice the longest front: with i > 2*maxRise and rise <= maxRise,
  // the index baseIndex - rise = i - 2*rise stays positive.
  const std::int64_t correctionFrom = 2 * static_cast<std::int64_t>(maxRise);
  // Baseline state starts at index 0 with value 0, so a peak reached before any local minimum is
  // measured from zero rather than from the first sample.
  std::int32_t baseValue = 0, baseIndex = 0, latestEdge = 0;
  // Each sample needs both neighbours, so the first and last samples are never examined and
  // buffers shorter than three samples find nothing.
  for (std::int32_t i = 1; i <= n - 2; ++i) {
    const std::int32_t prev = x[i - 1];
    const std::int32_t cur = x[i];
    const std::int32_t next = x[i + 1];
    // An edge is one step that crosses below the sync level and stays below for the next sample,
    // dropping by more than the minimum. It is checked before the minimum/peak tests so it counts
    // even on a sample that then continues.
    if (prev >= kSyncLevel && cur < kSyncLevel && next < kSyncLevel &&
        prev - cur > kSyncEdgeMinDrop) {
      latestEdge = i;
      ++f.edges;
      if (f.edges == 1) f.firstEdge = i;
      if (f.edges == 10) f.tenthEdge = i;
    }
    // A local minimum becomes the new base; `continue` keeps a sample from being both base and
    // peak.
    if (cur <= prev && next > cur) {
      baseValue = cur;
      baseIndex = i;
      continue;
    }
    // `cur >= prev` lets the last sample of a flat top count as the peak.
    if (!(cur >= prev && next < cur)) continue;
    const std::int32_t rise = i - baseIndex;
    // Both front-duration bounds are inclusive; a minimum above the maximum rejects every peak.
    if (rise < minRise || rise > maxRise) continue;
    std::int32_t corr = 0;
    // The tail's fall over a span as long as the front, added to undo pile-up on a decaying tail.
    if (i > correctionFrom) corr = x[baseIndex - rise] - x[baseIndex];
    const std::int32_t height = ShiftHeight(corr + cur - baseValue, s.GainShift);
    if (height < s.MinPulseHeight) continue;
    // Heights outside 0..1023 still count as pulses, window counts and reference sums, just not in
    // the histogram.
    if (height >= 0 && height <= 1023) ++f.histogram[height];
    // Only pulses after the first edge and before the tenth are kept, up to one less than the list
    // capacity.
    if (f.edges >= 1 && f.edges <= 9 && f.synced.size() < kSyncedPulsesCapacity - 1) {
      // Vertex offset of the parabola through the three samples; the denominator is negative at
      // any peak, never zero. Example: 500, 600, 400 at i = 1000 with the edge at 900 gives 50 /
      // -300 = -0.1667, so time 99.8333.
      const double vertex = (0.5 * prev - 0.5 * next) / static_cast<double>(prev - 2 * cur + next);
      f.synced.push_back({height, static_cast<float>(vertex + (i - latestEdge))});
    }
    if (windowUsable && windowLow <= height && height <= windowHigh) f.windowCounts += 1.0f;
    ++f.pulses;
    // The 100-sample lead and the end margin keep the summed window inside the buffer.
    if (i > 100 && i < n - 100) {
      f.referenceUsed = true;
      for (int k = 0; k < kRefPulseWindow; ++k) f.ref[k] += x[i - 100 + k];
    }
  }
  return f;
}

using Signal = std::vector<std::int16_t>;

const Signal& DetectorSignal(int which) {
  // Built once and shared by every test: three signals at rising pulse rates, each a fixed seed.
  static const std::array<Signal, 3> signals = [] {
    std::array<Signal, 3> made;
    const double rates[] = {2000.0, 20000.0, 60000.0};
    for (int k = 0; k < 3; ++k) {
      TestSignalConfig config = TestSignalConfig::CesiumLike();
      config.rate = rates[k];
      config.seed = 5 + k;
      TestSignalGenerator generator(config);
      Signal frames(2 * kBufferFrames);
      generator.Fill(frames);
      // The generator writes interleaved stereo frames; even indices are the left channel, leaving
      // kBufferFrames samples.
      for (std::size_t i = 0; i < frames.size(); i += 2) made[k].push_back(frames[i]);
    }
    return made;
  }();
  return signals[which];
}

// Detector signals, noise over the whole range, the rails, flat stretches,
// small noise, and sync-like drops around the level.
Signal MakeInput(int kind, std::size_t n, std::mt19937& rng) {
  Signal x(n);
  std::uniform_int_distribution<int> full(-32768, 32767);
  switch (kind) {
    case 0:
    case 1:
    case 2: {
      const Signal& left = DetectorSignal(kind);
      // Random offset in 0..size-n, so n must not exceed kBufferFrames.
      const std::size_t from = rng() % (left.size() - n + 1);
      std::copy(left.begin() + from, left.begin() + from + n, x.begin());
      break;
    }
    case 3:
      for (auto& v : x) v = static_cast<std::int16_t>(full(rng));
      break;
    case 4:
      for (auto& v : x) v = (rng() % 2) ? 32767 : -32768;
      break;
    case 5: {  // flat stretches at random levels, some below the sync level
      for (std::size_t i = 0; i < n;) {
        const std::size_t end = std::min(n, i + 1 + rng() % 200);
        // Dividing by 1..64 pulls many levels near zero, around the sync level.
        const std::int16_t level = static_cast<std::int16_t>(full(rng) / (1 + rng() % 64));
        for (; i < end; ++i) x[i] = level;
      }
      break;
    }
    default: {  // small noise with drops across the sync level and short pulses
      std::uniform_int_distribution<int> small(-3, 3);
      for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<std::int16_t>(small(rng));
        if (rng() % 50 == 0) x[i] = static_cast<std::int16_t>(-500 - rng() % 800);
        if (rng() % 40 == 0) x[i] = static_cast<std::int16_t>(rng() % 3000);
      }
      break;
    }
  }
  return x;
}

// Cases 0 to 5 plus the default, which covers kind 6.
constexpr int kInputKinds = 7;

void ExpectSameAsReference(std::span<const std::int16_t> x, const DppSettings& s,
                           const std::string& what) {
  Measurement m;
  DetectorWork work;
  // The reference gets the empty range 0..-1 and windowUsable false to match.
  const Calibration calibration;  // no usable window: WindowCounts stays 0 in both
  const ActivityState activity;
  DetectPulses(x, m, s, calibration, activity, work);
  const Found f = ReferenceScan(x, s, 0, -1, false);

  // Byte-wise comparison of kHistogramSize 32-bit bins.
  ASSERT_EQ(0, std::memcmp(m.SpectrumHistogram(), f.histogram.data(), kHistogramSize * 4)) << what;
  ASSERT_EQ(m.counters.TotalPulses, f.pulses) << what;
  // A fresh Measurement, so the last-second count equals the total.
  ASSERT_EQ(m.counters.LastSecPulses, f.pulses) << what;
  ASSERT_EQ(m.counters.WindowCounts, f.windowCounts) << what;
  for (int k = 0; k < kRefPulseWindow; ++k)
    ASSERT_EQ(m.RefPulseSum()[k], f.referenceUsed ? f.ref[k] : 0) << what << " k " << k;
  ASSERT_EQ(work.SyncEdgeCount, f.edges) << what;
  // Sync period is the mean spacing over the nine intervals between the first and tenth edges.
  ASSERT_EQ(m.sync.SyncPeriod, static_cast<float>((f.tenthEdge - f.firstEdge) / 9.0)) << what;
  ASSERT_EQ(work.SyncedPulseCount, static_cast<std::int32_t>(f.synced.size())) << what;
  for (std::size_t k = 0; k < f.synced.size(); ++k) {
    // The detector's synced list starts at index 1, hence k + 1.
    ASSERT_EQ((*work.SyncedPulses)[k + 1].height, f.synced[k].height) << what << " pulse " << k;
    ASSERT_EQ((*work.SyncedPulses)[k + 1].time, f.synced[k].time) << what << " pulse " << k;
  }
}

TEST(DetectPulsesScan, EqualsTheScanSampleBySample) {
  std::mt19937 rng(42);
  // Minimums include negative and zero, and 63..65 around the 64-sample block size.
  const std::int32_t minRises[] = {-5, 0, 1, 2, 5, 10, 25, 63, 64, 65, 100};
  const std::int32_t maxRises[] = {0, 5, 25, 60, 1000};
  // A shift of 40 exceeds the width of a 32-bit value.
  const std::uint8_t shifts[] = {0, 1, 3, 40};
  const std::int32_t minHeights[] = {-100, 0, 6, 50};
  int compared = 0;
  for (int kind = 0; kind < kInputKinds; ++kind) {
    for (int rep = 0; rep < 6; ++rep) {
      const Signal x = MakeInput(kind, kBufferFrames, rng);
      DppSettings s;
      if (rep > 0) {  // the first with the defaults
        s.MinPulseDuration = minRises[rng() % std::size(minRises)];
        s.MaxPulseDuration = maxRises[rng() % std::size(maxRises)];
        s.GainShift = shifts[rng() % std::size(shifts)];
        s.MinPulseHeight = minHeights[rng() % std::size(minHeights)];
      }
      ExpectSameAsReference(x, s,
                            "kind " + std::to_string(kind) + " minRise " +
                                std::to_string(s.MinPulseDuration) + " maxRise " +
                                std::to_string(s.MaxPulseDuration));
      ++compared;
    }
  }
  EXPECT_EQ(compared, kInputKinds * 6);
}

TEST(DetectPulsesScan, BuffersOfEveryLengthAroundTheBlocks) {
  // The blocks are 64 samples: lengths that end inside, at and just past one.
  std::mt19937 rng(9);
  // Lengths 0..2 give the scan no sample to examine.
  for (std::size_t n : {0u, 1u, 2u, 3u, 4u, 64u, 65u, 66u, 67u, 128u, 129u, 130u, 131u, 1000u}) {
    for (int kind = 0; kind < kInputKinds; ++kind) {
      const Signal x = MakeInput(kind, n, rng);
      DppSettings s;
      s.MinPulseDuration = static_cast<std::int32_t>(rng() % 4);
      s.MinPulseHeight = 0;
      ExpectSameAsReference(x, s, "n " + std::to_string(n) + " kind " + std::to_string(kind));
    }
  }
}

}  // namespace
}  // namespace vx
