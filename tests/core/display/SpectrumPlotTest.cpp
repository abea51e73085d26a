/*
 * Checks DrawSpectrum by drawing onto a RecordingSurface and inspecting the recorded calls: the
 * fill, the frame, the navy dotted grids, the label texts and their positions, and the red
 * spectrum line on a linear or log10 count scale. It also checks the selection colouring, the
 * selection bar, the fitted curve and the blue Mossbauer line on its own scale. DrawSpectrum
 * writes the plot layout into PlotState and calls the refresh callback once partway through
 * drawing. The DrawingBusy flag in PlotState is shared with the monitor views, so a drawing
 * started while another one runs records nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/RecordingSurface.h"
#include "display/SignalMonitor.h"
#include "display/SpectrumPlot.h"

namespace vx {
namespace {

using Kind = RecordingSurface::Kind;
using Segment = RecordingSurface::Segment;
using Text = RecordingSurface::Text;

// The plot's size at the main window's first-start size. With the 6 x 13 fake
// font and a scale maximum of one digit: PlotLeft 16, PlotRight 991, PlotTop 20,
// PlotBottom 407, so the plot is 975 wide (8 channel divisions) and 387 high
// (4 count divisions).
constexpr int kWidth = 1007;
constexpr int kHeight = 427;

// Holds DrawSpectrum's inputs with empty defaults: 1024 pulse-height channels, 512 Mossbauer
// points, no selection, and the kScaleCaptionLog caption, under which the count scale is linear.
// state survives between draws of one Plot, so a test can read the layout after Draw.
struct Plot {
  std::vector<std::uint32_t> histogram = std::vector<std::uint32_t>(1024, 0);
  std::vector<std::uint32_t> mossbauer = std::vector<std::uint32_t>(512, 0);
  SelectionState selection;
  std::string caption{kScaleCaptionLog};
  PeakModelFunction model;
  std::function<void()> refresh;
  PlotState state;

  RecordingSurface Draw(int width = kWidth, int height = kHeight) {
    RecordingSurface s(width, height);
    DrawSpectrum(s, state, histogram, mossbauer, selection, caption, model, refresh);
    return s;
  }
};

std::vector<std::string> Strings(const std::vector<Text>& texts) {
  std::vector<std::string> out;
  for (const Text& t : texts) out.push_back(t.text);
  return out;
}

// Horizontal navy lines across the plot: the count grid.
std::vector<int> CountGridRows(const RecordingSurface& s) {
  std::vector<int> rows;
  for (const Segment& g : s.Segments(colors::Navy)) {
    // Vertical navy segments belong to the channel grid; only the horizontal ones are count grid
    // lines.
    if (g.y0 == g.y1) rows.push_back(g.y0);
  }
  return rows;
}

// The 1023 segments of the spectrum line, whatever their colour.
std::vector<Segment> SpectrumSegments(const RecordingSurface& s) {
  std::vector<Segment> out;
  for (const Segment& g : s.Segments()) {
    // The spectrum line is the first run of solid non-navy segments, so the cap of 1023 drops the
    // selection bar, the fitted curve and the Mossbauer line drawn after it.
    if (g.style == PenStyle::Solid && !(g.pen == colors::Navy) && out.size() < 1023) {
      out.push_back(g);
    }
  }
  return out;
}

TEST(SpectrumPlot, EmptyHistogramDrawsFlatLineWithFullLayout) {
  Plot p;
  RecordingSurface s = p.Draw();

  EXPECT_EQ(p.state.LeftMargin, 16);
  EXPECT_EQ(p.state.RightMargin, 16);
  EXPECT_EQ(p.state.PlotLeft, 16);
  EXPECT_EQ(p.state.PlotRight, 991);
  EXPECT_EQ(p.state.PlotTop, 20);
  EXPECT_EQ(p.state.PlotBottom, 407);
  EXPECT_FALSE(p.state.DrawingBusy);

  const auto fills = s.CallsOf(Kind::FillRect);
  ASSERT_EQ(fills.size(), 1u);
  EXPECT_EQ(std::vector<int>({fills[0].x0, fills[0].y0, fills[0].x1, fills[0].y1}),
            std::vector<int>({0, 0, kWidth, kHeight}));
  EXPECT_EQ(fills[0].color, colors::White);

  const auto frames = s.CallsOf(Kind::Rectangle);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(std::vector<int>({frames[0].x0, frames[0].y0, frames[0].x1, frames[0].y1}),
            std::vector<int>({16, 20, 991, 407}));
  EXPECT_EQ(frames[0].pen, colors::Black);
  EXPECT_EQ(frames[0].penStyle, PenStyle::Solid);
  EXPECT_EQ(frames[0].brushStyle, BrushStyle::Clear);

  // Empty: min = max = 0, so max becomes 1 and every channel sits on the bottom row.
  const auto red = s.Segments(colors::Red);
  // 1024 points are joined by 1023 segments; row 406, one above PlotBottom, is where the scale
  // minimum sits.
  ASSERT_EQ(red.size(), 1023u);
  for (const Segment& g : red) {
    EXPECT_EQ(g.y0, 406);
    EXPECT_EQ(g.y1, 406);
    EXPECT_EQ(g.style, PenStyle::Solid);
  }
  EXPECT_EQ(red.front().x0, 16);
  EXPECT_EQ(red.back().x1, 990);  // 16 + 1023 * 975 / 1024

  // Four count divisions at rows 407 - k * 387 / 4 in integer arithmetic give 407 - 96, 407 - 193
  // and 407 - 290; the frame edges get no grid line.
  EXPECT_EQ(CountGridRows(s), std::vector<int>({311, 214, 117}));
  std::vector<int> columns;
  for (const Segment& g : s.Segments(colors::Navy)) {
    EXPECT_EQ(g.style, PenStyle::Dotted);
    if (g.x0 == g.x1) {
      EXPECT_EQ(g.y0, 20);
      EXPECT_EQ(g.y1, 407);
      columns.push_back(g.x0);
    }
  }
  // Eight channel divisions at 16 + k * 975 / 8: for k = 1, 121.875 truncates to 121, giving 137.
  EXPECT_EQ(columns, std::vector<int>({137, 259, 381, 503, 625, 747, 869}));

  // Every text and where it goes: count labels, channel labels, title, Mossbauer scale.
  const std::vector<Text> expected = {
      {5, 396, "0"},     {5, 302, "0"},     {5, 208, "0"},     {5, 114, "1"},     {5, 19, "1"},
      {128, 409, "128"}, {250, 409, "256"}, {372, 409, "384"}, {494, 409, "512"}, {616, 409, "640"},
      {738, 409, "768"}, {860, 409, "896"}, {16, 4, "Counts"}, {980, 391, "0"},   {980, 24, "1"},
  };
  // Channel labels are centred on their grid column, 137 - 3 * 6 / 2 = 128, two rows under
  // PlotBottom; the Mossbauer labels end five pixels left of PlotRight, 991 - 6 - 5 = 980.
  EXPECT_EQ(s.Texts(), expected);
  for (const auto& t : s.CallsOf(Kind::TextOut)) EXPECT_EQ(t.brushStyle, BrushStyle::Clear);
}

TEST(SpectrumPlot, LinearScaleStartsAtTheEmptiestChannel) {
  Plot p;
  // Counts 5..14 repeat every ten channels, so the linear scale runs from the smallest count, 5,
  // not from 0.
  for (int i = 0; i < 1024; ++i) p.histogram[i] = 5 + i % 10;
  RecordingSurface s = p.Draw();
  const auto texts = Strings(s.Texts());
  EXPECT_EQ(texts.front(), "5");
  EXPECT_EQ(texts[4], "14");
  // The left margin is the widest count label plus 10 pixels.
  EXPECT_EQ(p.state.LeftMargin, 2 * 6 + 10);  // "14"
  const auto red = s.Segments(colors::Red);
  EXPECT_EQ(red[8].y1, 21);   // channel 9 holds the maximum: top row inside the frame
  EXPECT_EQ(red[9].y1, 406);  // channel 10 holds the minimum
}

TEST(SpectrumPlot, Log10ScaleDecadeGridAndLabels) {
  struct Case {
    std::uint32_t largest;
    std::vector<std::string> labels;
    std::vector<int> gridRows;
  };
  // Plot height 387 from row 20 to 407.
  const Case cases[] = {
      {0, {"0", "1"}, {20}},  // empty: the scale is [0, 1]
      {1, {"0", "1"}, {20}},  // log10(1) = 0, raised to [0, 1]
      {1000, {"0", "1", "2", "3"}, {278, 149, 20}},
      {99999, {"0", "1", "2", "3", "4"}, {329, 252, 174, 97}},
      // From six decades on, lines on odd decades, labels on even ones.
      {1000000, {"0", "2", "4", "6"}, {342, 213, 84}},
      {4000000000u, {"0", "2", "4", "6", "8"}, {366, 286, 205, 124, 44}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.largest);
    Plot p;
    // A kScaleCaptionLinear caption selects the log10 count scale.
    p.caption = kScaleCaptionLinear;
    p.histogram[300] = c.largest;
    p.histogram[301] = 1;
    RecordingSurface s = p.Draw();
    std::vector<std::string> labels = Strings(s.Texts());
    labels.resize(c.labels.size());
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(s.Texts()[c.labels.size()].text, "128") << "no label past the last decade";
    // Grid rows are trunc(407 - k * 387 / top), with top the log10 of the largest count: for
    // 99999, 407 - 77.4 gives 329; for 1000000 the odd decades give 342, 213 and 84.
    EXPECT_EQ(CountGridRows(s), c.gridRows);
    // The title follows the decade labels and the seven channel labels.
    EXPECT_EQ(s.Texts()[c.labels.size() + 7].text, "log10(Counts)");

    const auto red = s.Segments(colors::Red);
    EXPECT_EQ(red[298].y1, 406) << "an empty channel is drawn at 0";
    // With a largest count of 1, both filled channels map to log10 0, so no point reaches the top.
    if (c.largest > 1) {
      EXPECT_EQ(red[299].y1, 21) << "the largest count at the top";
    }
  }
}

TEST(SpectrumPlot, Log10LabelsAreCentredOnTheirDecade) {
  Plot p;
  p.caption = kScaleCaptionLinear;
  p.histogram[0] = 1000000;
  RecordingSurface s = p.Draw();
  // y = trunc(402 - k * 377 / 6), top-left 6 rows higher.
  const std::vector<Text> expected = {{5, 396, "0"}, {5, 270, "2"}, {5, 144, "4"}, {5, 19, "6"}};
  std::vector<Text> texts = s.Texts();
  texts.resize(4);
  EXPECT_EQ(texts, expected);
}

// Eight channel divisions need a plot at least 512 wide, and eight count divisions need one at
// least 400 high; below that there are four. The plot is the surface less 32 pixels of margin
// across and 40 down, so a width of 543 gives 511 and a width of 544 gives 512.
TEST(SpectrumPlot, DivisionsFollowThePlotSize) {
  struct Case {
    int width, height;
    std::vector<std::string> channelLabels;
    std::vector<int> columns;
    std::size_t countLabels;
  };
  const Case cases[] = {
      {400, kHeight, {"256", "512", "768"}, {108, 200, 292}, 5},  // plot 368 wide
      {543, kHeight, {"256", "512", "768"}, {143, 271, 399}, 5},  // 511 wide
      {544, kHeight, {"128", "256", "384", "512", "640", "768", "896"}, {}, 5},
      {kWidth, 439, {"128", "256", "384", "512", "640", "768", "896"}, {}, 5},  // 399 high
      {kWidth, 440, {"128", "256", "384", "512", "640", "768", "896"}, {}, 9},  // 400 high
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Plot p;
    RecordingSurface s = p.Draw(c.width, c.height);
    const auto texts = Strings(s.Texts());
    EXPECT_EQ(std::vector<std::string>(texts.begin() + c.countLabels,
                                       texts.begin() + c.countLabels + c.channelLabels.size()),
              c.channelLabels);
    // Count labels also sit on both frame edges, which have no grid line, hence two fewer rows
    // than labels.
    EXPECT_EQ(CountGridRows(s).size(), c.countLabels - 2);
    if (!c.columns.empty()) {
      std::vector<int> columns;
      for (const Segment& g : s.Segments(colors::Navy)) {
        if (g.x0 == g.x1) columns.push_back(g.x0);
      }
      EXPECT_EQ(columns, c.columns);
    }
  }
}

TEST(SpectrumPlot, SelectionColouringBarAndFittedCurve) {
  struct Case {
    std::uint32_t begin, end;
    bool dragging;
    Rgb selectedColour;  // colour of the points begin..end; red: not coloured
    bool bar;
    bool curve;
  };
  // Points inside begin..end are grey for a standing selection and black while dragging; a
  // reversed drag, or a span under four channels, is not coloured. The blue bar appears only while
  // dragging, and the fitted curve only for a standing span of four or more channels.
  const Case cases[] = {
      {100, 200, false, colors::Grey, false, true},  // a standing selection
      {100, 200, true, colors::Black, true, false},  // while dragging
      {200, 100, true, colors::Red, true, false},    // reversed drag: bar only
      {100, 102, false, colors::Red, false, false},  // three channels: too small
      {100, 103, false, colors::Grey, false, true},  // four channels
      {100, 103, true, colors::Black, true, false},
      {1020, 1024, false, colors::Grey, false, true},  // up to the right edge
      {0, 0, false, colors::Red, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.begin << ".." << c.end << (c.dragging ? " dragging" : ""));
    Plot p;
    for (int i = 1; i < 1024; ++i) p.histogram[i] = 100;  // scale [0, 100]
    p.selection = {c.begin, c.end, c.dragging};
    std::vector<double> modelCalls;
    p.model = [&](double ch) {
      modelCalls.push_back(ch);
      return 50.0;
    };
    RecordingSurface s = p.Draw();
    // Mirrors the channel-to-pixel mapping with integer division, so channel 1024 lands on
    // PlotRight.
    const auto x = [&](std::uint32_t c) {
      return static_cast<int>(p.state.PlotLeft + c * (p.state.PlotRight - p.state.PlotLeft) / 1024);
    };

    const auto spectrum = SpectrumSegments(s);
    ASSERT_EQ(spectrum.size(), 1023u);
    const std::uint32_t lo = std::min(c.begin, c.end), hi = std::max(c.begin, c.end);
    for (std::uint32_t i = 1; i < 1024; ++i) {
      const bool inside = lo <= i && i <= hi;
      // The segment that ends at point i takes point i's colour.
      EXPECT_EQ(spectrum[i - 1].pen, inside ? c.selectedColour : colors::Red) << "point " << i;
    }

    std::vector<Segment> bars;
    for (const Segment& g : s.Segments(colors::Blue)) {
      // The selection bar is the blue horizontal line at row 18, two above PlotTop, running from
      // the begin pixel to the end pixel even when the end lies left of the begin.
      if (g.y0 == 18) bars.push_back(g);
    }
    if (c.bar) {
      ASSERT_EQ(bars.size(), 1u);
      EXPECT_EQ(bars[0].x0, x(c.begin));
      EXPECT_EQ(bars[0].x1, x(c.end));
      EXPECT_EQ(bars[0].y1, 18);
    } else {
      EXPECT_TRUE(bars.empty());
    }

    const auto curve = s.Segments(colors::Lime);
    if (c.curve) {
      // The model is sampled at each channel from begin to end inclusive, with one segment between
      // neighbouring samples.
      ASSERT_EQ(modelCalls.size(), c.end - c.begin + 1);
      EXPECT_EQ(modelCalls.front(), c.begin);
      EXPECT_EQ(modelCalls.back(), c.end);
      ASSERT_EQ(curve.size(), c.end - c.begin);
      EXPECT_EQ(curve.front().x0, x(c.begin));
      EXPECT_EQ(curve.back().x1, x(c.end));
      for (const Segment& g : curve) EXPECT_EQ(g.y1, 213);  // trunc(406 - 50 * 385 / 100)
    } else {
      EXPECT_TRUE(modelCalls.empty());
      EXPECT_TRUE(curve.empty());
    }
  }
}

TEST(SpectrumPlot, FittedCurveIsClampedToTheSpectrumScale) {
  struct Case {
    double model;
    bool log10Scale;
    int row;
  };
  const double nan = std::nan("");
  // On the linear [0, 100] scale, values above the top clamp to row 21 and negative or NaN values
  // clamp to row 406. On the log10 [0, 2] scale the log of the model is drawn: 10 gives 1 and
  // trunc(406 - 1 * 385 / 2) = 213, while 0.1 gives -1 and clamps to the bottom.
  const Case cases[] = {
      {1000.0, false, 21}, {1e300, false, 21}, {-5.0, false, 406}, {nan, false, 406},
      {100.0, true, 21},   {10.0, true, 213},  {0.1, true, 406},   {-3.0, true, 406},
      {1e300, true, 21},   {nan, true, 406},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << (c.log10Scale ? " log10" : " linear"));
    Plot p;
    // Linear [0, 100]; log10 [0, 2].
    for (int i = 1; i < 1024; ++i) p.histogram[i] = 100;
    if (c.log10Scale) p.caption = kScaleCaptionLinear;
    p.selection = {10, 20, false};
    p.model = [&](double) { return c.model; };
    RecordingSurface s = p.Draw();
    const auto curve = s.Segments(colors::Lime);
    // Selection 10..20 yields 11 model points and so 10 segments.
    ASSERT_EQ(curve.size(), 10u);
    for (const Segment& g : curve) EXPECT_EQ(g.y1, c.row);
  }
}

TEST(SpectrumPlot, MossbauerSpectrumOnItsOwnScale) {
  struct Case {
    std::vector<std::uint32_t> values;  // repeated over the 512 points
    std::string minLabel, maxLabel;
    int firstRow, lastRow;
  };
  // A flat Mossbauer spectrum has min = max, so the maximum is raised by one: 0 gives the scale
  // [0, 1], 7 gives [7, 8], and the line lies on the bottom row. Alternating 1000 and 2000 ends on
  // odd point 511, which holds 2000, at the top row.
  const Case cases[] = {
      {{0}, "0", "1", 406, 406},
      {{7}, "7", "8", 406, 406},
      {{1000, 2000}, "1000", "2000", 406, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxLabel);
    Plot p;
    p.histogram.assign(1024, 1000000);  // the pulse-height scale does not matter here
    for (int j = 0; j < 512; ++j) p.mossbauer[j] = c.values[j % c.values.size()];
    RecordingSurface s = p.Draw();

    const auto segments = s.Segments();
    // The Mossbauer line is the last segment run drawn, so its 512 points are the final 511
    // segments.
    const std::vector<Segment> line(segments.end() - 511, segments.end());
    for (const Segment& g : line) EXPECT_EQ(g.pen, colors::Blue);
    EXPECT_EQ(line.front().x0, p.state.PlotLeft);
    EXPECT_EQ(line.front().y0, c.firstRow);
    EXPECT_EQ(line.back().x1,
              p.state.PlotLeft + 511 * (p.state.PlotRight - p.state.PlotLeft) / 512);
    EXPECT_EQ(line.back().y1, c.lastRow);

    const auto texts = s.Texts();
    const Text& low = texts[texts.size() - 2];
    const Text& high = texts[texts.size() - 1];
    EXPECT_EQ(low.text, c.minLabel);
    EXPECT_EQ(high.text, c.maxLabel);
    // The labels are right-aligned five pixels inside PlotRight at 6 pixels per character, and
    // placed 6 rows above rows 397 and 30.
    EXPECT_EQ(low.x, 991 - 6 * static_cast<int>(c.minLabel.size()) - 5);
    EXPECT_EQ(high.x, 991 - 6 * static_cast<int>(c.maxLabel.size()) - 5);
    EXPECT_EQ(low.y, 397 - 6);
    EXPECT_EQ(high.y, 30 - 6);
  }
}

TEST(SpectrumPlot, StatisticsRefreshRunsAfterTheSpectrumLine) {
  Plot p;
  p.selection = {10, 20, true};
  RecordingSurface* drawing = nullptr;
  std::size_t callsAtRefresh = 0;
  int refreshes = 0;
  // The callback records how many calls the surface held when it ran, so the test can inspect the
  // calls just before and after it.
  p.refresh = [&] {
    ++refreshes;
    callsAtRefresh = drawing->Calls().size();
  };
  RecordingSurface s(kWidth, kHeight);
  drawing = &s;
  // Called directly rather than through Plot::Draw, because that creates its surface internally,
  // where the lambda could not reach it.
  DrawSpectrum(s, p.state, p.histogram, p.mossbauer, p.selection, p.caption, p.model, p.refresh);
  ASSERT_EQ(refreshes, 1);
  const auto& calls = s.Calls();
  ASSERT_LT(callsAtRefresh, calls.size());
  // callsAtRefresh - 1 is the last call before the refresh: the segment ending at x 990, channel
  // 1023.
  EXPECT_EQ(calls[callsAtRefresh - 1].kind, Kind::LineTo);  // the last spectrum segment
  EXPECT_EQ(calls[callsAtRefresh - 1].x1, 990);
  // Next come the blue pen and the selection bar.
  EXPECT_EQ(calls[callsAtRefresh].kind, Kind::SetPenColor);
  EXPECT_EQ(calls[callsAtRefresh].color, colors::Blue);
}

TEST(SpectrumPlot, DrawingBusyGuardsTheSharedDrawing) {
  Plot p;
  p.histogram[5] = 3;

  // Busy: the call is dropped without a trace.
  p.state.DrawingBusy = true;
  int refreshes = 0;
  p.refresh = [&] { ++refreshes; };
  EXPECT_TRUE(p.Draw().Calls().empty());
  EXPECT_EQ(refreshes, 0);
  // A busy flag drops the call before any layout is written, so PlotRight keeps its zero default.
  EXPECT_EQ(p.state.PlotRight, 0);
  EXPECT_TRUE(p.state.DrawingBusy);

  // A monitor drawing attempted while the spectrum draws is skipped.
  p.state.DrawingBusy = false;
  RecordingSurface monitor(100, 50);
  bool busyInside = false;
  p.refresh = [&] {
    // The flag stays set for the whole drawing, so the input view drawn from inside refresh finds
    // it set and records nothing.
    busyInside = p.state.DrawingBusy;
    DrawInputView(monitor, p.state, std::vector<std::int16_t>(10, 0), DppSettings{});
  };
  p.Draw();
  EXPECT_TRUE(busyInside);
  EXPECT_TRUE(monitor.Calls().empty());
  EXPECT_FALSE(p.state.DrawingBusy);
  // After a completed draw the flag is cleared, and DisplayValues holds each channel's value on
  // the linear scale in use.
  EXPECT_EQ(p.state.DisplayValues[5], 3.0f);

  // An error escaping the refresh must not lock the plot for good.
  p.refresh = [] { throw std::runtime_error("refresh failed"); };
  EXPECT_THROW(p.Draw(), std::runtime_error);
  EXPECT_FALSE(p.state.DrawingBusy);
}

}  // namespace
}  // namespace vx
