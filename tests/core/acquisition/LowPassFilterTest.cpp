// The filter against the plain two-pass loop it replaces, sample for sample.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/LowPassFilter.h"
#include "acquisition/TestSignal.h"

namespace vx {
namespace {

// The reference: both passes sample by sample, as the filter has always been defined.
std::int16_t ReferenceSample(double y) {
  if (!(y > -32768.0)) return y != y ? 0 : -32768;
  if (y > 32767.0) return 32767;
  return static_cast<std::int16_t>(y);
}

void ReferenceRcLowPass(std::span<const std::int16_t> input, std::span<std::int16_t> filtered,
                        float fc, float fs) {
  if (input.empty()) return;
  const double sum = static_cast<double>(fc) + fs;
  const double a = static_cast<double>(fc) / sum;
  const double b = static_cast<double>(fs) / sum;
  const std::size_t n = input.size();
  for (int pass = 0; pass < 2; ++pass) {
    std::int16_t y = filtered[n - 1];
    for (std::size_t i = 0; i < n; ++i) {
      y = ReferenceSample(b * y + a * input[i]);
      filtered[i] = y;
    }
  }
}

using Signal = std::vector<std::int16_t>;

std::int16_t Clamp16(long v) {
  return static_cast<std::int16_t>(std::clamp(v, -32768L, 32767L));
}

// Two seconds of the left channel of the test signal at a low and a high pulse
// rate, made once: generating it is far slower than filtering it.
const Signal& DetectorSignal(int which) {
  static const std::array<Signal, 2> signals = [] {
    std::array<Signal, 2> made;
    for (int k = 0; k < 2; ++k) {
      TestSignalConfig config = TestSignalConfig::CesiumLike();
      config.rate = k == 0 ? 2000.0 : 20000.0;
      TestSignalGenerator generator(config);
      Signal frames(4 * kBufferFrames);
      generator.Fill(frames);
      for (std::size_t i = 0; i < frames.size(); i += 2) made[k].push_back(frames[i]);
    }
    return made;
  }();
  return signals[which];
}

// Inputs that take every path: noise over the whole range, the rails, flat
// stretches (where truncation leaves bands of stable values), steps, and a
// detector signal with pulses and sync.
Signal MakeInput(int kind, std::size_t n, std::mt19937& rng) {
  Signal x(n);
  std::uniform_int_distribution<int> full(-32768, 32767);
  switch (kind) {
    case 0:  // noise over the whole range
      for (auto& v : x) v = static_cast<std::int16_t>(full(rng));
      break;
    case 1: {  // rail to rail, in runs of random length
      std::uniform_int_distribution<int> run(1, 300);
      std::int16_t level = -32768;
      for (std::size_t i = 0; i < n;) {
        const std::size_t end = std::min(n, i + static_cast<std::size_t>(run(rng)));
        for (; i < end; ++i) x[i] = level;
        level = level == -32768 ? 32767 : -32768;
      }
      break;
    }
    case 2: {  // flat at one value
      const std::int16_t values[] = {0, 1, -1, 1000, -1000, 32767, -32768, 12345};
      const std::int16_t v = values[rng() % 8];
      for (auto& s : x) s = v;
      break;
    }
    case 3: {  // flat stretches and steps between random levels
      std::uniform_int_distribution<int> run(50, 20000);
      for (std::size_t i = 0; i < n;) {
        const std::size_t end = std::min(n, i + static_cast<std::size_t>(run(rng)));
        const std::int16_t level = static_cast<std::int16_t>(full(rng) / (1 + rng() % 64));
        for (; i < end; ++i) x[i] = level;
      }
      break;
    }
    case 4: {  // a detector signal, its left channel, from a random place
      const Signal& left = DetectorSignal(rng() % 2);
      const std::size_t from = rng() % (left.size() - n + 1);
      std::copy(left.begin() + from, left.begin() + from + n, x.begin());
      break;
    }
    default: {  // small noise on a flat offset, with rare large spikes
      std::uniform_int_distribution<int> small(-2, 2);
      const long offset = full(rng) / 8;
      for (std::size_t i = 0; i < n; ++i)
        x[i] = Clamp16(offset + small(rng) + ((rng() % 997) == 0 ? full(rng) : 0));
      break;
    }
  }
  return x;
}

constexpr int kInputKinds = 6;

std::vector<float> CutOffs(std::mt19937& rng) {
  std::vector<float> fc = {0.0f,
                           -0.0f,
                           1.0f,
                           5.0f,
                           50.0f,
                           200.0f,
                           1000.0f,
                           3000.0f,
                           5000.0f,
                           10000.0f,
                           20000.0f,
                           22050.0f,
                           30000.0f,
                           44100.0f,
                           1.0e6f,
                           -1.0f,
                           -100.0f,
                           -22050.0f,
                           -44100.0f,
                           -50000.0f,
                           -88200.0f,
                           -1.0e6f,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN()};
  std::uniform_real_distribution<float> any(-60000.0f, 100000.0f);
  std::uniform_real_distribution<float> usual(100.0f, 22050.0f);
  for (int k = 0; k < 6; ++k) fc.push_back(any(rng));
  for (int k = 0; k < 6; ++k) fc.push_back(usual(rng));
  return fc;
}

std::string Describe(float fc, float fs, int kind, std::size_t n, int buffer) {
  return "fc " + std::to_string(fc) + " fs " + std::to_string(fs) + " input kind " +
         std::to_string(kind) + " n " + std::to_string(n) + " buffer " + std::to_string(buffer);
}

TEST(LowPassFilter, EqualsThePlainLoopForEveryCutOffAndInput) {
  std::mt19937 rng(20261212);
  const std::vector<float> cutOffs = CutOffs(rng);
  const float rates[] = {44100.0f, 8000.0f, 0.0f, -44100.0f};
  int compared = 0;
  for (float fs : rates) {
    for (float fc : cutOffs) {
      if (fs != 44100.0f && rng() % 3 != 0) continue;  // other rates: a sample of cut-offs
      // Several buffers in a row: each carries its last output into the next.
      // Every input kind follows every other at least once over the buffers.
      std::int16_t carry = static_cast<std::int16_t>(rng());
      Signal expected(kBufferFrames), actual(kBufferFrames);
      expected.back() = actual.back() = carry;
      for (int buffer = 0; buffer < 4; ++buffer) {
        const int kind = static_cast<int>(rng() % kInputKinds);
        const Signal x = MakeInput(kind, kBufferFrames, rng);
        ReferenceRcLowPass(x, expected, fc, fs);
        const std::int16_t previous = actual.back();
        if (rng() % 2) {
          RcLowPass(x, actual, fc, fs);
          ASSERT_EQ(actual, expected) << Describe(fc, fs, kind, x.size(), buffer);
        } else {
          // Only the carry, as while the low-pass is switched off.
          actual.back() = RcLowPassCarry(x, previous, fc, fs);
          ASSERT_EQ(actual.back(), expected.back()) << Describe(fc, fs, kind, x.size(), buffer);
          actual = expected;
        }
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 100);
}

TEST(LowPassFilter, EveryInputKindAtTheUsualCutOffs) {
  // Each kind at the cut-offs where the short cuts run, both outputs, from
  // many starting states.
  std::mt19937 rng(7);
  for (float fc : {20000.0f, 5000.0f, 1000.0f, 300.0f}) {
    for (int kind = 0; kind < kInputKinds; ++kind) {
      for (int rep = 0; rep < 3; ++rep) {
        const Signal x = MakeInput(kind, kBufferFrames, rng);
        Signal expected(kBufferFrames), actual(kBufferFrames);
        expected.back() = actual.back() = static_cast<std::int16_t>(rng());
        const std::int16_t carry = actual.back();
        ReferenceRcLowPass(x, expected, fc, 44100.0f);
        RcLowPass(x, actual, fc, 44100.0f);
        ASSERT_EQ(actual, expected) << Describe(fc, 44100.0f, kind, x.size(), rep);
        EXPECT_EQ(RcLowPassCarry(x, carry, fc, 44100.0f), expected.back())
            << Describe(fc, 44100.0f, kind, x.size(), rep);
      }
    }
  }
}

TEST(LowPassFilter, ShortBuffers) {
  std::mt19937 rng(11);
  for (std::size_t n : {0u, 1u, 2u, 3u, 17u, 100u, 1000u, 5000u, 44099u}) {
    for (float fc : {0.0f, 1000.0f, 20000.0f, 44100.0f, -30000.0f}) {
      for (int kind = 0; kind < kInputKinds; ++kind) {
        const Signal x = MakeInput(kind, n, rng);
        Signal expected(n), actual(n);
        const std::int16_t carry = static_cast<std::int16_t>(rng());
        if (n > 0) expected.back() = actual.back() = carry;
        ReferenceRcLowPass(x, expected, fc, 44100.0f);
        RcLowPass(x, actual, fc, 44100.0f);
        ASSERT_EQ(actual, expected) << Describe(fc, 44100.0f, kind, n, 0);
        if (n > 0) {
          EXPECT_EQ(RcLowPassCarry(x, carry, fc, 44100.0f), expected.back())
              << Describe(fc, 44100.0f, kind, n, 0);
        }
      }
    }
  }
}

TEST(LowPassFilter, CycleShowsWhatThePlainLoopGaveWithTheSwitchFlipping) {
  // What every reader of the cycle sees (InputSignal, and FilteredSignal while
  // the filter is on) over buffers with the switch and the cut-off changing,
  // against the cycle as it was: the filter always run in full.
  std::mt19937 rng(3);
  AcquisitionCycle cycle;
  Signal reference(kBufferFrames, 0);  // the always-filtered output
  for (int buffer = 0; buffer < 24; ++buffer) {
    const int kind = static_cast<int>(rng() % kInputKinds);
    const Signal left = MakeInput(kind, kBufferFrames, rng);
    Signal frames(2 * kBufferFrames);
    for (int i = 0; i < kBufferFrames; ++i) frames[2 * i] = left[i];
    cycle.settings.LpfOn = rng() % 2;
    const float cutOffs[] = {20000.0f, 1000.0f, 5.0f, -50000.0f};
    cycle.settings.LPF_Hz = cutOffs[rng() % 4];

    cycle.SplitChannels(frames);
    cycle.LowPass();
    ReferenceRcLowPass(left, reference, cycle.settings.LPF_Hz, cycle.settings.FilterRateHz);
    Signal expectedInput = left;
    if (cycle.settings.LpfOn)
      std::copy(reference.begin() + 1, reference.end(), expectedInput.begin() + 1);
    const std::string what =
        Describe(cycle.settings.LPF_Hz, cycle.settings.FilterRateHz, kind, kBufferFrames, buffer) +
        (cycle.settings.LpfOn ? " on" : " off");
    ASSERT_TRUE(std::equal(expectedInput.begin(), expectedInput.end(), cycle.InputSignal.begin()))
        << what;
    if (cycle.settings.LpfOn) {
      ASSERT_TRUE(std::equal(reference.begin(), reference.end(), cycle.FilteredSignal.begin()))
          << what;
    }
    ASSERT_EQ(cycle.FilteredSignal.back(), reference.back()) << what;
  }
}

}  // namespace
}  // namespace vx
