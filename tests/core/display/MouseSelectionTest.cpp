/*
 * Checks the mouse handling of the spectrum plot. PixelToChannel maps an x position to a channel,
 * and SelectionMouseDown, SelectionMouseMove and SelectionMouseUp drive a SelectionState through a
 * press, drag and release. CursorReadout turns a position and a calibration into the status text.
 * Every test uses the layout from DrawnPlot, so expected channels come from a 975 pixel plot that
 * starts at x 16. The press handler also receives the scale caption, because a right press toggles
 * the caption instead of selecting.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "display/MouseSelection.h"
#include "display/SpectrumPlot.h"

namespace vx {
namespace {

// The geometry of a drawn plot: margins of 16 pixels, 975 pixels wide.
PlotState DrawnPlot() {
  PlotState plot;
  plot.LeftMargin = 16;
  plot.RightMargin = 16;
  plot.PlotLeft = 16;
  // PlotRight - PlotLeft = 975 is the width the 1024 channels are spread over; these are the
  // numbers SpectrumPlotTest expects from a 1007 x 427 surface.
  plot.PlotRight = 991;
  plot.PlotTop = 20;
  plot.PlotBottom = 407;
  return plot;
}

// Each expected channel is the listed p truncated, with p = (x - 16) * 1024 / 975 + 0.5: x 504
// gives 488 * 1.0503 + 0.5 = 513.03, so 513. Positions left of PlotLeft give no channel, and
// positions at or right of PlotRight clamp to 1024.
TEST(MouseSelection, PixelToChannel) {
  struct Case {
    std::int64_t x;
    std::optional<std::uint32_t> channel;
  };
  const Case cases[] = {
      {16, 0u},       // left edge: p = 0.5
      {17, 1u},       // p = 1.55
      {503, 511u},    // p = 511.97
      {504, 513u},    // p = 513.03
      {990, 1023u},   // p = 1023.45
      {991, 1024u},   // right edge
      {2000, 1024u},  // right of the plot
      {15, std::nullopt}, {-400, std::nullopt},
  };
  const PlotState plot = DrawnPlot();
  for (const Case& c : cases) {
    EXPECT_EQ(PixelToChannel(plot, c.x), c.channel) << "x " << c.x;
  }
  // Before the first drawing (or with no plot width) positions are not taken.
  EXPECT_EQ(PixelToChannel(PlotState{}, 100), std::nullopt);
  // PlotRight three pixels left of PlotLeft makes the width negative, which yields no channel,
  // like the zero width of a default PlotState.
  PlotState squeezed = plot;
  squeezed.PlotRight = squeezed.PlotLeft - 3;
  EXPECT_EQ(PixelToChannel(squeezed, 100), std::nullopt);
}

// One scripted mouse event, replayed through the handler that matches its type.
struct Event {
  enum Type { Down, Move, Up } type;
  MouseButton button;
  std::int64_t x;
};

// Each case starts from its own SelectionState, replays its events in order, and compares begin,
// end, the dragging flag and the result of the last release.
TEST(MouseSelection, PressMoveRelease) {
  struct Case {
    const char* name;
    SelectionState before;
    std::vector<Event> events;
    SelectionState after;
    SelectionRelease release;  // of the last event, when it is a release
  };
  const auto L = MouseButton::Left;
  const auto R = MouseButton::Right;
  const auto M = MouseButton::Middle;
  // A press sets the begin and starts a drag, and moves set the end only while dragging. A release
  // sorts begin and end, clamps the end to 1024 and judges the span: 1..3 is three channels and
  // TooSmall, 1..4 is Valid. Positions left of the plot change neither begin nor end, but a left
  // press there still starts the drag.
  const Case cases[] = {
      {"left to right",
       {},
       {{Event::Down, L, 17}, {Event::Move, L, 503}, {Event::Up, L, 504}},
       {1, 513, false},
       SelectionRelease::Valid},
      {"right to left gives the same selection",
       {},
       {{Event::Down, L, 504}, {Event::Move, L, 300}, {Event::Up, L, 17}},
       {1, 513, false},
       SelectionRelease::Valid},
      {"press right of the plot selects 1024",
       {},
       {{Event::Down, L, 2000}},
       {1024, 0, true},
       SelectionRelease::Ignored},
      {"press left of the plot keeps the begin but drags",
       {300, 400, false},
       {{Event::Down, L, 5}},
       {300, 400, true},
       SelectionRelease::Ignored},
      {"moves left of the plot are ignored",
       {},
       {{Event::Down, L, 17}, {Event::Move, L, 503}, {Event::Move, L, 3}},
       {1, 511, true},
       SelectionRelease::Ignored},
      {"release left of the plot keeps the last end",
       {},
       {{Event::Down, L, 503}, {Event::Move, L, 990}, {Event::Up, L, 3}},
       {511, 1023, false},
       SelectionRelease::Valid},
      {"three channels are too small",
       {},
       {{Event::Down, L, 17}, {Event::Up, L, 19}},
       {1, 3, false},
       SelectionRelease::TooSmall},
      {"four channels are enough",
       {},
       {{Event::Down, L, 17}, {Event::Up, L, 20}},
       {1, 4, false},
       SelectionRelease::Valid},
      {"a click selects one channel",
       {100, 200, false},
       {{Event::Down, L, 503}, {Event::Up, L, 503}},
       {511, 511, false},
       SelectionRelease::TooSmall},
      {"moves without a press change nothing",
       {100, 200, false},
       {{Event::Move, L, 503}},
       {100, 200, false},
       SelectionRelease::Ignored},
      {"release without a drag still sorts",
       {500, 100, false},
       {{Event::Up, L, 700}},
       {100, 500, false},
       SelectionRelease::Valid},
      {"release clamps the end",
       {5, 5000, true},
       {{Event::Up, L, 3}},
       {5, 1024, false},
       SelectionRelease::Valid},
      {"right and middle buttons leave the selection",
       {100, 200, true},
       {{Event::Down, R, 503}, {Event::Down, M, 503}, {Event::Up, R, 600}, {Event::Up, M, 600}},
       {100, 200, true},
       SelectionRelease::Ignored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PlotState plot = DrawnPlot();
    SelectionState s = c.before;
    std::string caption(kScaleCaptionLog);
    SelectionRelease last = SelectionRelease::Ignored;
    for (const Event& e : c.events) {
      // Reset before every event so that only a release that is the last event reports its result;
      // a trailing press or move leaves Ignored.
      last = SelectionRelease::Ignored;
      switch (e.type) {
        case Event::Down:
          SelectionMouseDown(s, caption, plot, e.button, e.x);
          break;
        case Event::Move:
          SelectionMouseMove(s, plot, e.x);
          break;
        case Event::Up:
          last = SelectionMouseUp(s, plot, e.button, e.x);
          break;
      }
    }
    EXPECT_EQ(s.SelectionBegin, c.after.SelectionBegin);
    EXPECT_EQ(s.SelectionEnd, c.after.SelectionEnd);
    EXPECT_EQ(s.SelectionDragging, c.after.SelectionDragging);
    EXPECT_EQ(last, c.release);
  }
}

// A zero PlotState maps every x to no channel, so the press starts a drag without moving the
// begin, the move changes nothing, and the release judges the old 10..20 span as Valid.
TEST(MouseSelection, BeforeTheFirstDrawingPositionsAreIgnored) {
  const PlotState plot;  // all zero
  SelectionState s{10, 20, false};
  std::string caption(kScaleCaptionLog);
  SelectionMouseDown(s, caption, plot, MouseButton::Left, 300);
  EXPECT_TRUE(s.SelectionDragging);
  SelectionMouseMove(s, plot, 400);
  EXPECT_EQ(SelectionMouseUp(s, plot, MouseButton::Left, 500), SelectionRelease::Valid);
  EXPECT_EQ(s.SelectionBegin, 10u);
  EXPECT_EQ(s.SelectionEnd, 20u);
}

// A right press toggles the caption wherever it lands, even left of the plot, and never starts a
// drag; a middle press leaves the caption alone. The caption names the other scale: IsLog10Scale
// is true while it reads "Linear".
TEST(MouseSelection, RightPressTogglesTheScale) {
  const PlotState plot = DrawnPlot();
  SelectionState s;
  std::string caption(kScaleCaptionLog);
  EXPECT_FALSE(IsLog10Scale(caption));
  SelectionMouseDown(s, caption, plot, MouseButton::Right, 500);
  EXPECT_EQ(caption, "Linear");
  EXPECT_TRUE(IsLog10Scale(caption));
  SelectionMouseDown(s, caption, plot, MouseButton::Right, 5);
  EXPECT_EQ(caption, "Log");
  SelectionMouseDown(s, caption, plot, MouseButton::Middle, 500);
  EXPECT_EQ(caption, "Log");
  caption = "log";  // anything but "Log" switches to "Log"
  ToggleScaleCaption(caption);
  EXPECT_EQ(caption, "Log");
  EXPECT_FALSE(s.SelectionDragging);
}

// With 2 keV per channel, x 503 gives p = 511.97, and 1023.94 rounds to 1024 keV, where the
// truncated channel 511 would give 1022. With the steep calibration, x 110 gives p = 99.224 and so
// 99224 keV, while x 503 passes 100000 and yields no text. Channel text is not clamped: x 1500
// gives p = 1559.1.
TEST(MouseSelection, CursorReadout) {
  struct Case {
    const char* name;
    Calibration calibration;
    std::int64_t x;
    std::optional<std::string> text;
  };
  const Calibration none;
  Calibration twoKeVPerChannel{0.0f, 0.0f, 1024.0f, 2048.0f, true};
  Calibration notInForce = twoKeVPerChannel;
  notInForce.InForce = false;
  const Calibration sameChannel{100.0f, 50.0f, 100.5f, 662.0f, true};
  const Calibration steep{0.0f, 0.0f, 1.0f, 1000.0f, true};
  const Case cases[] = {
      {"left edge", none, 16, "Channel: 0"},
      {"mid plot", none, 503, "Channel: 511"},
      {"right of the plot is not clamped", none, 1500, "Channel: 1559"},
      {"left of the plot", none, 15, std::nullopt},
      {"energy from the unrounded position", twoKeVPerChannel, 503, "Energy: 1024 keV"},
      {"energy at the left edge", twoKeVPerChannel, 16, "Energy: 1 keV"},
      {"calibration not in force", notInForce, 503, "Channel: 511"},
      {"same channel: channel in the energy format", sameChannel, 503, "Energy: 511 keV"},
      {"100000 or more keeps the label", steep, 503, std::nullopt},
      {"just below 100000", steep, 110, "Energy: 99224 keV"},
  };
  const PlotState plot = DrawnPlot();
  for (const Case& c : cases) {
    EXPECT_EQ(CursorReadout(plot, c.x, c.calibration), c.text) << c.name;
  }
  EXPECT_EQ(CursorReadout(PlotState{}, 500, none), std::nullopt) << "no plot yet";
}

}  // namespace
}  // namespace vx
