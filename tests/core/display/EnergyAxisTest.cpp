#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "analysis/CalibrationLine.h"
#include "display/EnergyAxis.h"
#include "display/RecordingSurface.h"
#include "display/SpectrumPlot.h"

namespace vx {
namespace {

using Call = RecordingSurface::Call;
using Kind = RecordingSurface::Kind;
using Segment = RecordingSurface::Segment;
using Text = RecordingSurface::Text;

TEST(RoundEnergyTicks, RoundStepsForTheRange) {
  struct Case {
    double low, high;
    int maxTicks;
    double step;
    int decimals;
    std::vector<double> values;
  };
  const Case cases[] = {
      {0, 1024, 13, 100, 0, {0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}},
      {0, 1024, 8, 200, 0, {0, 200, 400, 600, 800, 1000}},
      {-200, 1848, 13, 200, 0, {-200, 0, 200, 400, 600, 800, 1000, 1200, 1400, 1600, 1800}},
      {0, 3072, 13, 500, 0, {0, 500, 1000, 1500, 2000, 2500, 3000}},
      {612.5, 701.3, 5, 20, 0, {620, 640, 660, 680, 700}},
      {0, 102.4, 13, 10, 0, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {3.05, 4.1, 6, 0.2, 1, {3.2, 3.4, 3.6, 3.8, 4.0}},
      {0.0, 0.05, 3, 0.02, 2, {0.0, 0.02, 0.04}},
      {0, 1024, 1, 2000, 0, {0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.low << ".." << k.high << " max " << k.maxTicks);
    const EnergyTicks t = RoundEnergyTicks(k.low, k.high, k.maxTicks);
    EXPECT_DOUBLE_EQ(t.Step, k.step);
    EXPECT_EQ(t.Decimals, k.decimals);
    ASSERT_EQ(t.Values.size(), k.values.size());
    for (std::size_t i = 0; i < k.values.size(); ++i) EXPECT_NEAR(t.Values[i], k.values[i], 1e-9);
    EXPECT_LE(t.Values.size(), static_cast<std::size_t>(k.maxTicks));
  }
  // No range, no ticks.
  for (auto [low, high, n] : {std::tuple{5.0, 5.0, 8}, {6.0, 5.0, 8}, {0.0, 100.0, 0}}) {
    EXPECT_TRUE(RoundEnergyTicks(low, high, n).Values.empty()) << low << " " << high << " " << n;
  }
}

TEST(EnergyTickLabel, DecimalsOfTheStepAndNoNegativeZero) {
  EXPECT_EQ(EnergyTickLabel(200.0, 0), "200");
  EXPECT_EQ(EnergyTickLabel(3.4000000001, 1), "3.4");
  EXPECT_EQ(EnergyTickLabel(-1e-12, 1), "0.0");
  EXPECT_EQ(EnergyTickLabel(-100.0, 0), "-100");
}

// The plot at the window's first size, as in the spectrum plot's tests:
// PlotLeft 16, PlotRight 991 (975 wide), PlotTop 20, PlotBottom 407.
constexpr int kWidth = 1007;
constexpr int kHeight = 427;

struct Plot {
  std::vector<std::uint32_t> histogram = std::vector<std::uint32_t>(1024, 0);
  std::vector<std::uint32_t> mossbauer = std::vector<std::uint32_t>(512, 0);
  SelectionState selection;
  PlotState state;

  RecordingSurface Draw(const EnergyView& energy) {
    RecordingSurface s(kWidth, kHeight);
    DrawSpectrum(s, state, histogram, mossbauer, selection, kScaleCaptionLog, {}, {}, energy);
    return s;
  }
  RecordingSurface DrawPlain() {
    RecordingSurface s(kWidth, kHeight);
    DrawSpectrum(s, state, histogram, mossbauer, selection, kScaleCaptionLog, {}, {});
    return s;
  }
};

bool SameCalls(const RecordingSurface& a, const RecordingSurface& b) {
  const auto& x = a.Calls();
  const auto& y = b.Calls();
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (x[i].kind != y[i].kind || x[i].x0 != y[i].x0 || x[i].y0 != y[i].y0 || x[i].x1 != y[i].x1 ||
        x[i].y1 != y[i].y1 || x[i].text != y[i].text || !(x[i].pen == y[i].pen) ||
        x[i].penStyle != y[i].penStyle)
      return false;
  }
  return true;
}

std::vector<Segment> VerticalGrid(const RecordingSurface& s) {
  std::vector<Segment> out;
  for (const Segment& g : s.Segments(colors::Navy)) {
    if (g.x0 == g.x1) out.push_back(g);
  }
  return out;
}

const Text* FindText(const std::vector<Text>& texts, const std::string& text) {
  auto it = std::find_if(texts.begin(), texts.end(), [&](const Text& t) { return t.text == text; });
  return it == texts.end() ? nullptr : &*it;
}

TEST(EnergyAxis, LabelsSitAtTheChannelsOfRoundEnergies) {
  Plot p;
  p.histogram[500] = 7;
  // 2 keV per channel, offset -200 keV: the plot spans -200 .. 1848 keV, so
  // 975 / 70 = 13 labels at most give a step of 200 keV.
  EnergyView v;
  v.AxisInKeV = true;
  v.calibration = Calibration{100, 0, 600, 1000, true};
  const RecordingSurface s = p.Draw(v);
  const std::vector<Text> texts = s.Texts();

  // 600 keV is channel 400: x = 16 + trunc(400 x 975 / 1024) = 396; the
  // label "600" (18 x 13) centred on it, below the frame as channel labels are.
  const Text* label = FindText(texts, "600");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->x, 396 - 9);
  EXPECT_EQ(label->y, 407 + 6 - 4);
  std::vector<int> columns;
  for (const Segment& g : VerticalGrid(s)) {
    columns.push_back(g.x0);
    EXPECT_EQ(g.y0, 20);
    EXPECT_EQ(g.y1, 407);
    EXPECT_EQ(g.style, PenStyle::Dotted);
  }
  // 0 keV (channel 100) .. 1800 keV (channel 1000): -200 keV falls on the frame's left edge.
  std::vector<int> expected;
  for (int e = 0; e <= 1800; e += 200) {
    const double channel = 100 + e / 2.0;
    expected.push_back(16 + static_cast<int>(channel * 975 / 1024));
  }
  EXPECT_EQ(columns, expected);
  EXPECT_EQ(FindText(texts, "-200"), nullptr);
  // The axis title at the right end of the label row; the channel labels are gone.
  const Text* title = FindText(texts, kEnergyAxisTitle);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->x, 991 - 6 * 13);
  EXPECT_EQ(title->y, 407 + 6 - 4);
  EXPECT_EQ(FindText(texts, "128"), nullptr);
  // "1800" would run into the title and is left out; its grid line stays.
  EXPECT_EQ(FindText(texts, "1800"), nullptr);
  EXPECT_NE(FindText(texts, "1600"), nullptr);
}

TEST(EnergyAxis, ChannelsAsBeforeUnlessAskedForAndUsable) {
  Plot p;
  p.histogram[300] = 40;
  p.selection = {280, 320, false};
  const RecordingSurface plain = p.DrawPlain();
  const Calibration usable{100, 100, 600, 600, true};
  struct Case {
    bool axis;
    Calibration c;
  };
  const Case cases[] = {
      {false, usable},                      // the axis not asked for
      {true, {100, 100, 600, 600, false}},  // not in force
      {true, {100, 100, 100.5f, 600, true}},
      {true, {100, 600, 600, 100, true}},  // falling energy
  };
  for (const Case& k : cases) {
    EnergyView v;
    v.AxisInKeV = k.axis;
    v.calibration = k.c;
    EXPECT_TRUE(SameCalls(p.Draw(v), plain)) << k.axis << " " << k.c.InForce << " " << k.c.ch2;
  }
  // Markers are hidden as well while the calibration is not usable.
  EnergyView hidden;
  hidden.AxisInKeV = true;
  hidden.calibration = {100, 100, 600, 600, false};
  hidden.Markers = {{"Cs-137", 661.66}};
  EXPECT_TRUE(SameCalls(p.Draw(hidden), plain));
}

TEST(IsotopeMarkers, ThinLinesAtTheirChannelsNamedAtTheTop) {
  Plot p;
  EnergyView v;
  v.calibration = Calibration{100, 100, 600, 600, true};  // one keV per channel
  v.Markers = {{"Cs-137", 661.66}, {"Co-60", 1173.23}, {"Am-241", 59.54}, {"Ba-133", 80.99}};
  const RecordingSurface s = p.Draw(v);

  std::vector<Segment> lines = s.Segments(kIsotopeMarkerColor);
  ASSERT_EQ(lines.size(), 3u);  // Co-60 lies beyond channel 1024
  std::vector<int> columns;
  for (const Segment& g : lines) {
    columns.push_back(g.x0);
    EXPECT_EQ(g.x1, g.x0);
    EXPECT_EQ(g.y0, 21);
    EXPECT_EQ(g.y1, 407);
    EXPECT_EQ(g.style, PenStyle::Solid);
  }
  // Left to right: 59.54 -> 16 + trunc(59.54 x 975 / 1024) = 72, 80.99 -> 93, 661.66 -> 645.
  EXPECT_EQ(columns, (std::vector<int>{72, 93, 645}));
  const std::vector<Text> texts = s.Texts();
  const Text* am = FindText(texts, "Am-241");
  const Text* ba = FindText(texts, "Ba-133");
  const Text* cs = FindText(texts, "Cs-137");
  ASSERT_TRUE(am && ba && cs);
  EXPECT_EQ(am->x, 74);
  EXPECT_EQ(am->y, 22);
  // Ba-133's name would overlap Am-241's: it goes one row down.
  EXPECT_EQ(ba->x, 95);
  EXPECT_EQ(ba->y, 22 + 13);
  EXPECT_EQ(cs->x, 647);
  EXPECT_EQ(cs->y, 22);
  EXPECT_EQ(FindText(texts, "Co-60"), nullptr);
  // The channel axis stays: markers do not switch the axis.
  EXPECT_NE(FindText(texts, "128"), nullptr);
}

TEST(IsotopeMarkers, NameNearTheRightEdgeGoesLeftOfItsLine) {
  Plot p;
  EnergyView v;
  v.calibration = Calibration{0, 0, 1024, 1024, true};
  v.Markers = {{"Tl-208", 1020.0}};
  const RecordingSurface s = p.Draw(v);
  const std::vector<Text> texts = s.Texts();
  const Text* t = FindText(texts, "Tl-208");
  ASSERT_NE(t, nullptr);
  const int x = 16 + static_cast<int>(1020.0 * 975 / 1024);
  EXPECT_EQ(t->x, x - 2 - 36);
}

}  // namespace
}  // namespace vx
