/*
 * Times DrawSpectrum on the fixture's spectrum, selection, fitted curve and Mossbauer line,
 * drawing into a surface that only tallies calls and sums coordinates. The figure is the plot's
 * own layout and scaling work, with no rasteriser behind it.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "SpectrumFixture.h"
#include "display/SpectrumPlot.h"
#include "display/Surface.h"

namespace vx {
namespace {

// Counts calls and draws nothing: measures the plot's own arithmetic, not a
// painter's rasterisation.
class CountingSurface : public Surface {
 public:
  CountingSurface(int width, int height) : width_(width), height_(height) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void SetPenColor(Rgb) override { ++calls; }
  void SetPenStyle(PenStyle) override { ++calls; }
  void SetBrushColor(Rgb) override { ++calls; }
  void SetBrushStyle(BrushStyle) override { ++calls; }
  void FillRect(int, int, int, int, Rgb) override { ++calls; }
  void Rectangle(int, int, int, int) override { ++calls; }
  // Coordinates are folded into sum, which is passed to DoNotOptimize after each draw, so the
  // compiler cannot drop the point arithmetic that leads to them.
  void MoveTo(int x, int y) override { sum += x + y; }
  void LineTo(int x, int y) override { sum += x ^ y; }
  void SetPixel(int, int, Rgb) override { ++calls; }
  void TextOut(int, int, std::string_view text) override { calls += text.size(); }
  TextSize TextExtent(std::string_view text) const override {
    // A fixed 7 pixels per character by 15 high, so layout that depends on text size is repeatable
    // without fonts: "1024" measures 28 by 15.
    return {static_cast<int>(text.size()) * 7, 15};
  }

  std::int64_t calls = 0;
  std::int64_t sum = 0;

 private:
  int width_;
  int height_;
};

// The fixture's spectrum drawn on both scales.
void BM_DrawSpectrum(benchmark::State& state) {
  const SpectrumFixture f;
  const std::string caption(state.range(0) ? kScaleCaptionLinear : kScaleCaptionLog);
  PlotState plot;
  // The same size as the picture in the QImage benchmark, so the two timings compare the same
  // layout.
  CountingSurface surface(1007, 427);
  int refreshes = 0;
  // plot is declared outside the loop, so every iteration after the first draws with the state the
  // earlier draws left in it.
  const std::function<void()> refresh = [&] { ++refreshes; };
  for (auto _ : state) {
    DrawSpectrum(surface, plot, f.histogram, f.mossbauer, f.selection, caption, f.model, refresh);
    benchmark::DoNotOptimize(surface.sum);
  }
  state.SetLabel(state.range(0) ? "log10" : "linear");
}
BENCHMARK(BM_DrawSpectrum)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vx
