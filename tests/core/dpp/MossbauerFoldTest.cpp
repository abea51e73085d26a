// The folded Mossbauer spectrum, kept as a running total, against folding the
// whole table afresh.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "acquisition/TestSignal.h"
#include "dpp/DetectPulses.h"

namespace vx {
namespace {

std::array<std::uint32_t, kMossbauerSpectrumSize> FoldTable(const Measurement& m) {
  std::array<std::uint32_t, kMossbauerSpectrumSize> folded{};
  for (int row = 0; row < 128; ++row) {
    const std::uint32_t* r = m.MossbauerTable() + row * kMossbauerColumns;
    for (int c = 0; c < kMossbauerSpectrumSize; ++c) folded[c] += r[c] + r[1023 - c];
  }
  return folded;
}

TEST(MossbauerFold, RunningTotalEqualsTheFoldedTableAfterEveryBuffer) {
  // A detector with a 10 Hz sync at 5000 pulses per second, so that both
  // half-periods and many rows fill; a gain shift now and then that moves the
  // heights to other rows, and a clear midway.
  TestSignalConfig config = TestSignalConfig::CesiumLike();
  config.rate = 5000.0;
  TestSignalGenerator generator(config);
  std::vector<std::int16_t> frames(2 * kBufferFrames);
  std::vector<std::int16_t> left(kBufferFrames);
  Measurement m;
  DppSettings settings;
  const Calibration calibration;
  const ActivityState activity;
  DetectorWork work;
  std::uint64_t binned = 0;
  for (int buffer = 0; buffer < 8; ++buffer) {
    generator.Fill(frames);
    for (int i = 0; i < kBufferFrames; ++i) left[i] = frames[2 * i];
    settings.GainShift = static_cast<std::uint8_t>(buffer % 3 == 2 ? 1 : 0);
    if (buffer == 5) {
      m.Clear();
      for (std::uint32_t v : m.MossbauerSpectrum) ASSERT_EQ(v, 0u);
    }
    DetectPulses(left, m, settings, calibration, activity, work);
    ASSERT_EQ(m.MossbauerSpectrum, FoldTable(m)) << "buffer " << buffer;
    binned = 0;
    for (std::uint32_t v : m.MossbauerSpectrum) binned += v;
  }
  // The comparison was not between two empty spectra.
  EXPECT_GT(binned, 1000u);
}

}  // namespace
}  // namespace vx
