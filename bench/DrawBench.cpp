#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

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
  void MoveTo(int x, int y) override { sum += x + y; }
  void LineTo(int x, int y) override { sum += x ^ y; }
  void SetPixel(int, int, Rgb) override { ++calls; }
  void TextOut(int, int, std::string_view text) override { calls += text.size(); }
  TextSize TextExtent(std::string_view text) const override {
    return {static_cast<int>(text.size()) * 7, 15};
  }

  std::int64_t calls = 0;
  std::int64_t sum = 0;

 private:
  int width_;
  int height_;
};

// A full spectrum: falling background with a peak at channel 500, a selection
// around the peak with its fitted Gaussian, a Mossbauer line, on both scales.
void BM_DrawSpectrum(benchmark::State& state) {
  std::mt19937 rng(7);
  std::vector<std::uint32_t> histogram(1024);
  for (int i = 0; i < 1024; ++i) {
    const double mean =
        20000.0 * std::exp(-i / 300.0) + 50000.0 * std::exp(-0.5 * std::pow((i - 500) / 12.0, 2));
    histogram[i] = std::poisson_distribution<std::uint32_t>(mean + 1.0)(rng);
  }
  std::vector<std::uint32_t> mossbauer(512);
  for (int j = 0; j < 512; ++j) mossbauer[j] = 90000 - (j % 64) * 100;
  const SelectionState selection{440, 560, false};
  const PeakModelFunction model = [](double c) {
    return 20000.0 * std::exp(-c / 300.0) +
           50000.0 * std::exp(-0.5 * std::pow((c - 500) / 12.0, 2));
  };
  const std::string caption(state.range(0) ? kScaleCaptionLinear : kScaleCaptionLog);
  PlotState plot;
  CountingSurface surface(1007, 427);
  int refreshes = 0;
  const std::function<void()> refresh = [&] { ++refreshes; };
  for (auto _ : state) {
    DrawSpectrum(surface, plot, histogram, mossbauer, selection, caption, model, refresh);
    benchmark::DoNotOptimize(surface.sum);
  }
  state.SetLabel(state.range(0) ? "log10" : "linear");
}
BENCHMARK(BM_DrawSpectrum)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vx
