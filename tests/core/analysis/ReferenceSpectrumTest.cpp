#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

#include "analysis/ReferenceSpectrum.h"
#include "display/RecordingSurface.h"
#include "display/ReferenceOverlay.h"
#include "display/SpectrumPlot.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

GammaSpectrum Flat(std::size_t channels, std::uint64_t count, std::vector<double> cal = {}) {
  GammaSpectrum s;
  s.counts.assign(channels, count);
  s.realTime = 100;
  s.energyCoefficients = std::move(cal);
  return s;
}

TEST(ReferenceSpectrum, PlacedByChannelOrByEnergyOrRefused) {
  std::string why;
  // Same channel count: channel by channel, calibrated or not.
  GammaSpectrum same = Flat(1024, 0, {0, 1});
  same.counts[17] = 5;
  auto r = PlaceReference(same, "a.n42", std::vector<double>{0, 3}, 1024, &why);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->byEnergy);
  EXPECT_EQ(r->channels[17], 5.0);

  // 4096 channels of 0.5 keV onto 1024 of 2 keV starting at 1 keV: four
  // reference channels per measurement channel, half a channel of offset.
  GammaSpectrum fine = Flat(4096, 1, {0, 0.5});
  r = PlaceReference(fine, "fine.spe", std::vector<double>{1, 2}, 1024, &why);
  ASSERT_TRUE(r) << why;
  EXPECT_TRUE(r->byEnergy);
  EXPECT_DOUBLE_EQ(r->channels[0], 4.0);     // 1..3 keV: reference channels 2..5
  EXPECT_DOUBLE_EQ(r->channels[1022], 4.0);  // 2045..2047 keV
  EXPECT_DOUBLE_EQ(r->channels[1023], 2.0);  // 2047..2049 keV: the reference ends at 2048
  // Every count lands somewhere, except those below the measurement's 1 keV.
  EXPECT_DOUBLE_EQ(std::accumulate(r->channels.begin(), r->channels.end(), 0.0), 4096.0 - 2.0);

  // Fewer channels, both calibrated: by energy too (2 keV channels onto 1 keV ones).
  r = PlaceReference(Flat(1000, 2, {0, 2}), "gs.json", std::vector<double>{0, 1}, 1024, &why);
  ASSERT_TRUE(r);
  EXPECT_TRUE(r->byEnergy);
  EXPECT_DOUBLE_EQ(r->channels[0], 1.0);
  EXPECT_DOUBLE_EQ(r->channels[1023], 1.0);

  // A smaller uncalibrated spectrum fits channel by channel.
  r = PlaceReference(Flat(1000, 2), "gs.json", std::vector<double>{0, 3}, 1024, &why);
  ASSERT_TRUE(r);
  EXPECT_FALSE(r->byEnergy);
  EXPECT_EQ(r->channels[999], 2.0);
  EXPECT_EQ(r->channels[1000], 0.0);

  // More channels and a calibration missing on either side: refused.
  EXPECT_FALSE(
      PlaceReference(Flat(4094, 1), "SGM102432.spe", std::vector<double>{0, 3}, 1024, &why));
  EXPECT_EQ(why,
            "SGM102432.spe: 4094 channels do not fit in the 1024 of the measurement, and without "
            "an energy calibration in both it cannot be shown by energy");
  EXPECT_FALSE(PlaceReference(Flat(2048, 1, {0, 1}), "b.n42", {}, 1024, &why));
}

TEST(ReferenceSpectrum, ComparisonScalesToTheMeasurementTimeWithPoissonSigmas) {
  ReferenceSpectrum r;
  r.name = "bg.n42";
  r.realTime = 400;
  r.channels.assign(1024, 0.0);
  std::array<std::uint32_t, 1024> h{};
  for (int c = 100; c <= 109; ++c) {
    h[c] = 30;
    r.channels[c] = 40;  // 400 counts in 400 s
  }
  const ReferenceComparison c = CompareWithReference(h, r, 100, 100, 109);
  EXPECT_EQ(c.gross, 300);
  EXPECT_DOUBLE_EQ(c.grossSigma, std::sqrt(300.0));
  EXPECT_DOUBLE_EQ(c.scaled, 100);
  EXPECT_DOUBLE_EQ(c.scaledSigma, 0.25 * 20);
  EXPECT_DOUBLE_EQ(c.net, 200);
  EXPECT_DOUBLE_EQ(c.netSigma, std::sqrt(300.0 + 25.0));
  EXPECT_EQ(ComparisonText(c, 100, 109),
            "Gross 300 \xC2\xB1 17.3  Reference 100.0 \xC2\xB1 5.0  Net 200.0 \xC2\xB1 18.0 "
            "counts (ch. 100..109)");
  EXPECT_EQ(ReferenceLegend(r, 100), "Reference: bg.n42, 400 s, x 0.25");
  EXPECT_DOUBLE_EQ(ScaledReference(r, 100)[105], 10.0);
  r.realTime = 0;
  EXPECT_EQ(ReferenceLegend(r, 100), "Reference: bg.n42, no time, not scaled");
  EXPECT_DOUBLE_EQ(CompareWithReference(h, r, 100, 100, 109).scaled, 400);
}

TEST(ReferenceOverlay, DrawnOnTheSpectrumsScaleInItsOwnColour) {
  RecordingSurface s(1060, 400);
  PlotState plot;
  std::array<std::uint32_t, 1024> h{};
  h[10] = 100;
  DrawSpectrum(s, plot, h, std::array<std::uint32_t, 512>{}, SelectionState{}, "Log", {}, {});
  std::vector<double> ref(1024, 0.0);
  ref[10] = 50;   // half the spectrum's maximum
  ref[20] = 1e9;  // above the scale: clamped to the top
  RecordingSurface o(1060, 400);
  DrawReferenceOverlay(o, plot, ref, false, {"Reference: bg.n42", "Gross 1"});
  const auto segments = o.Segments(kReferenceColor);
  ASSERT_GE(segments.size(), 1023u);
  // The line reaches channel 10 at half height and channel 20 at the top row.
  const int x10 = static_cast<int>(plot.PlotLeft + 10 * (plot.PlotRight - plot.PlotLeft) / 1024);
  const int mid = static_cast<int>(
      std::trunc((plot.PlotBottom - 1) - 50.0 * (plot.PlotBottom - plot.PlotTop - 2) / 100.0));
  EXPECT_EQ(segments[9].x1, x10);
  EXPECT_EQ(segments[9].y1, mid);
  EXPECT_EQ(segments[19].y1, plot.PlotTop + 1);
  EXPECT_NE(kReferenceColor, colors::Red);
  EXPECT_NE(kReferenceColor, colors::Blue);
  EXPECT_NE(kReferenceColor, colors::Lime);
  const auto texts = o.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].text, "Reference: bg.n42");
  EXPECT_GT(texts[1].y, texts[0].y);
}

}  // namespace
}  // namespace vx
