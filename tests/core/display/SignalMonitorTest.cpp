#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "display/RecordingSurface.h"
#include "display/SignalMonitor.h"

namespace vx {
namespace {

using Kind = RecordingSurface::Kind;
using Segment = RecordingSurface::Segment;

// The window's design sizes of the two paint boxes.
constexpr int kInputWidth = 737, kInputHeight = 121;
constexpr int kRefWidth = 134, kRefHeight = 97;

// Points of a polyline: the MoveTo, then the end of every LineTo.
std::vector<std::pair<int, int>> Points(const RecordingSurface& s) {
  std::vector<std::pair<int, int>> out;
  for (const auto& c : s.Calls()) {
    if (c.kind == Kind::MoveTo) out.emplace_back(c.x0, c.y0);
    if (c.kind == Kind::LineTo) out.emplace_back(c.x1, c.y1);
  }
  return out;
}

void ExpectLeftWithBlackPenAndClearBrush(const RecordingSurface& s) {
  EXPECT_EQ(s.Pen(), colors::Black);
  EXPECT_EQ(s.CurrentPenStyle(), PenStyle::Solid);
  EXPECT_EQ(s.CurrentBrushStyle(), BrushStyle::Clear);
}

TEST(InputView, TraceLevelFollowsTheDisplayGain) {
  // Frame: x 21..716, y 5..116; -32768 at row 115, 0 at row 61, 32767 at row 7.
  struct Case {
    int gainShift;
    std::int16_t sample;
    int row;
  };
  const Case cases[] = {
      {0, 1024, 7},                                       // 32768 clamped to 32767: the top
      {0, 0, 61},                                         // silence: through the middle
      {0, -1024, 115},                                    // -32768: the bottom
      {0, 32767, 7},    {0, -32768, 115}, {3, 8192, 7},   // x 4 reaches the top
      {3, 1024, 54},    {5, 1024, 59},                    // gain 1: just above the middle
      {5, -32768, 115}, {5, 32767, 7},    {6, 2048, 59},  // above shift 5 the gain halves per step
      {7, 4096, 59},    {255, 32767, 61},                 // far beyond: everything reads 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "shift " << c.gainShift << " sample " << c.sample);
    DppSettings settings;
    settings.GainShift = static_cast<std::uint8_t>(c.gainShift);
    PlotState plot;
    RecordingSurface s(kInputWidth, kInputHeight);
    const std::vector<std::int16_t> x(4410, c.sample);
    DrawInputView(s, plot, x, settings);

    const auto points = Points(s);
    ASSERT_EQ(points.size(), 4410u);
    EXPECT_EQ(points.front(), std::make_pair(21, c.row));
    EXPECT_EQ(points.back(), std::make_pair(715, c.row));  // 21 + 4409 * 695 / 4410
    for (const auto& pt : points) ASSERT_EQ(pt.second, c.row);
  }
}

TEST(InputView, DrawsTheWholeSurfaceAndSpreadsSamplesOverTheWidth) {
  PlotState plot;
  RecordingSurface s(kInputWidth, kInputHeight);
  std::vector<std::int16_t> x(4410, 0);
  x[2205] = 1024;
  DrawInputView(s, plot, x, DppSettings{});

  const auto fills = s.CallsOf(Kind::FillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(std::vector<int>({fills[0].x0, fills[0].y0, fills[0].x1, fills[0].y1}),
            std::vector<int>({0, 0, kInputWidth, kInputHeight}));
  EXPECT_EQ(fills[0].color, colors::White);
  const auto points = Points(s);
  EXPECT_EQ(points[2205], std::make_pair(21 + 2205 * 695 / 4410, 7));
  for (const Segment& g : s.Segments()) {
    EXPECT_EQ(g.pen, colors::Black);
    EXPECT_EQ(g.style, PenStyle::Solid);
  }
  ExpectLeftWithBlackPenAndClearBrush(s);
  EXPECT_FALSE(plot.DrawingBusy);

  // No samples: a blank view, no division by the count.
  RecordingSurface empty(kInputWidth, kInputHeight);
  DrawInputView(empty, plot, {}, DppSettings{});
  EXPECT_TRUE(Points(empty).empty());
  EXPECT_EQ(empty.CallsOf(Kind::FillRect).size(), 1u);
}

struct RefPulse {
  std::array<double, 1024> sums{};
  std::array<float, 1024> scaled{};
  DppSettings settings;
  PlotState plot;

  RecordingSurface Draw() {
    RecordingSurface s(kRefWidth, kRefHeight);
    DrawRefPulseView(s, plot, std::span<const double>(sums).first(200), scaled, settings);
    return s;
  }
};

TEST(RefPulseView, FrontWindowPointsAreBlackWithCrosses) {
  struct Case {
    std::int32_t minDuration, maxDuration;
    int firstBlack, lastBlack;  // -1: none
  };
  const Case cases[] = {
      {5, 25, 75, 95},   // the defaults
      {30, 10, -1, -1},  // inverted window: nothing
      {0, 100, 0, 100},
      {-50, 300, 0, 150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minDuration << ".." << c.maxDuration);
    RefPulse r;  // empty sums, as after a clear
    r.settings.MinPulseDuration = c.minDuration;
    r.settings.MaxPulseDuration = c.maxDuration;
    RecordingSurface s = r.Draw();

    const auto fills = s.CallsOf(Kind::FillRect);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].color, kButtonFace);

    const auto points = Points(s);
    ASSERT_EQ(points.size(), 200u);
    const auto segments = s.Segments();
    std::vector<std::pair<int, int>> crosses;
    for (const auto& px : s.CallsOf(Kind::SetPixel)) {
      EXPECT_EQ(px.color, colors::Black);
      crosses.emplace_back(px.x0, px.y0);
    }
    std::vector<std::pair<int, int>> expectedCrosses;
    for (int k = 0; k < 200; ++k) {
      const bool black = c.firstBlack <= k && k <= c.lastBlack;
      const int x = 1 + k * 132 / 200;
      // All sums 0: max becomes min + 1 and the line lies one row above the bottom edge.
      EXPECT_EQ(points[k], std::make_pair(x, 96)) << k;
      if (k > 0) {
        EXPECT_EQ(segments[k - 1].pen, black ? colors::Black : colors::Blue) << k;
      }
      if (black) {
        expectedCrosses.insert(expectedCrosses.end(), {{x, 95}, {x, 97}, {x - 1, 96}, {x + 1, 96}});
      }
    }
    EXPECT_EQ(crosses, expectedCrosses);
    ExpectLeftWithBlackPenAndClearBrush(s);
  }
}

TEST(RefPulseView, ScalesToItsOwnMinimumAndMaximum) {
  RefPulse r;
  // A pulse: baseline 1000, rising to 9000 at the peak element 100.
  for (int k = 0; k < 200; ++k)
    r.sums[k] = 1000.0 + (k <= 100 ? 80.0 * k : 8000.0 - 40.0 * (k - 100));
  r.scaled[200] = 42.0f;  // beyond the drawn count: untouched
  RecordingSurface s = r.Draw();

  EXPECT_FLOAT_EQ(r.scaled[0], 0.0f);
  EXPECT_FLOAT_EQ(r.scaled[50], 0.5f);
  EXPECT_FLOAT_EQ(r.scaled[100], 1.0f);
  EXPECT_FLOAT_EQ(r.scaled[150], 0.75f);
  EXPECT_EQ(r.scaled[200], 42.0f);

  const auto points = Points(s);
  EXPECT_EQ(points[0], std::make_pair(1, 96));
  EXPECT_EQ(points[100], std::make_pair(67, 1));  // the peak: top row inside
  EXPECT_EQ(points[50].second, 48);               // trunc(96 - 0.5 * 95)
  EXPECT_EQ(points[199].first, 1 + 199 * 132 / 200);
}

TEST(RefPulseView, HugeFlatSumsStayFinite) {
  RefPulse r;
  // Beyond 2^24 adding 1 to a float changes nothing; the view must still divide by a non-zero
  // range.
  for (int k = 0; k < 200; ++k) r.sums[k] = 3.0e10;
  RecordingSurface s = r.Draw();
  // min and max are floats, so the scaled values may sit just outside 0..1; they stay finite.
  for (int k = 0; k < 200; ++k) ASSERT_TRUE(std::isfinite(r.scaled[k]));
  for (const auto& pt : Points(s)) EXPECT_EQ(pt.second, 96);
}

TEST(MonitorViews, SkipWhileAnotherDrawingIsBusy) {
  PlotState plot;
  plot.DrawingBusy = true;
  RecordingSurface input(kInputWidth, kInputHeight);
  DrawInputView(input, plot, std::vector<std::int16_t>(4410, 5), DppSettings{});
  RefPulse r;
  r.plot.DrawingBusy = true;
  r.scaled[0] = 7.0f;
  RecordingSurface ref = r.Draw();
  EXPECT_TRUE(input.Calls().empty());
  EXPECT_TRUE(ref.Calls().empty());
  EXPECT_EQ(r.scaled[0], 7.0f);
  EXPECT_TRUE(plot.DrawingBusy);
  EXPECT_TRUE(r.plot.DrawingBusy);
}

}  // namespace
}  // namespace vx
