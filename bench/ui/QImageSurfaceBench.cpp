#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "display/SpectrumPlot.h"
#include "ui/FormControls.h"
#include "ui/QImageSurface.h"

namespace {

// Fonts need the application object. It is made once, on the offscreen
// platform unless another one is asked for, and lives until the process ends.
void EnsureApplication() {
  static QGuiApplication* app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "velantrix_bench";
    static char* argv[] = {name, nullptr};
    return new QGuiApplication(argc, argv);
  }();
  benchmark::DoNotOptimize(app);
}

// One plot as the window draws it once per buffer: a full spectrum with a
// selection and its fitted curve, the Mossbauer line, into a picture of the
// plot's first-start size through the QPainter surface.
void BM_DrawSpectrumIntoQImage(benchmark::State& state) {
  EnsureApplication();
  std::mt19937 rng(7);
  std::vector<std::uint32_t> histogram(1024);
  const auto shape = [](double c) {
    return 20000.0 * std::exp(-c / 300.0) +
           50000.0 * std::exp(-0.5 * std::pow((c - 500.0) / 12.0, 2));
  };
  for (int i = 0; i < 1024; ++i) {
    histogram[i] = std::poisson_distribution<std::uint32_t>(shape(i) + 1.0)(rng);
  }
  std::vector<std::uint32_t> mossbauer(512);
  for (int j = 0; j < 512; ++j) mossbauer[j] = 90000 - (j % 64) * 100;
  const vx::SelectionState selection{440, 560, false};
  const vx::PeakModelFunction model = shape;
  const std::string caption(state.range(0) ? vx::kScaleCaptionLinear : vx::kScaleCaptionLog);
  const QFont font = FormFont();
  vx::PlotState plot;
  QImage picture(1007, 427, QImage::Format_RGB32);
  for (auto _ : state) {
    QImageSurface surface(picture, font);
    vx::DrawSpectrum(surface, plot, histogram, mossbauer, selection, caption, model, [] {});
  }
  benchmark::DoNotOptimize(picture.constBits());
  state.SetLabel(state.range(0) ? "log10" : "linear");
}
BENCHMARK(BM_DrawSpectrumIntoQImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
