// One refinement of the peak fit: it runs once per capture buffer on the
// user-interface thread, so it has to stay far below the one-second period.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "analysis/PeakEstimate.h"
#include "analysis/PeakFit.h"
#include "common/Constants.h"

namespace {

std::vector<std::uint32_t> PeakSpectrum() {
  std::vector<std::uint32_t> h(vx::kHistogramSize, 0);
  for (int c = 0; c < vx::kSpectrumChannels; ++c) {
    const double u = (c - 511.3) / 34.0;
    h[c] = static_cast<std::uint32_t>(
        std::lround(2000.0 * std::exp(-4.0 * std::numbers::ln2 * u * u) + 300.0 - 0.2 * c));
  }
  return h;
}

void RefineOverRange(benchmark::State& state) {
  const auto h = PeakSpectrum();
  const auto begin = static_cast<std::int32_t>(state.range(0));
  const auto end = static_cast<std::int32_t>(state.range(1));
  const vx::PeakEstimate e = vx::EstimatePeak(h.data(), begin, end);
  vx::PeakFit fit;
  for (auto _ : state) {
    // Every iteration starts from the same seed, as after a release.
    fit.SeedFit(e.slope, e.intercept, e.amplitude, e.centre, e.fwhm, h.data(), begin, end);
    benchmark::DoNotOptimize(fit.RefineFit());
  }
  state.counters["xi2_evaluations"] = fit.LastEvaluationCount();
  state.counters["channels"] = end - begin + 1;
}

}  // namespace

// The whole plot, 0..1024 (target: under 5 ms), and a typical peak selection
// of 100 channels (target: under 0.5 ms).
BENCHMARK(RefineOverRange)->Args({0, 1024})->Args({462, 561})->Unit(benchmark::kMicrosecond);
