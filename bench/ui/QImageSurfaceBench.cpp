#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <string>

#include "SpectrumFixture.h"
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

// One plot as the window draws it once per buffer: the fixture's spectrum with
// its selection and fitted curve, into a picture of the plot's first-start size
// through the QPainter surface.
void BM_DrawSpectrumIntoQImage(benchmark::State& state) {
  EnsureApplication();
  const vx::SpectrumFixture f;
  const std::string caption(state.range(0) ? vx::kScaleCaptionLinear : vx::kScaleCaptionLog);
  const QFont font = FormFont();
  vx::PlotState plot;
  QImage picture(1007, 427, QImage::Format_RGB32);
  for (auto _ : state) {
    QImageSurface surface(picture, font);
    vx::DrawSpectrum(surface, plot, f.histogram, f.mossbauer, f.selection, caption, f.model, [] {});
  }
  benchmark::DoNotOptimize(picture.constBits());
  state.SetLabel(state.range(0) ? "log10" : "linear");
}
BENCHMARK(BM_DrawSpectrumIntoQImage)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
