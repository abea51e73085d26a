// Saving and opening a spectrum file: the window does both on the
// user-interface thread (save, reference, the save at close), so each has to
// stay well below the one-second buffer period.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "SpectrumFixture.h"
#include "io/AtomicFile.h"
#include "io/SpectrumFile.h"

namespace {

vx::GammaSpectrum Measured() {
  const vx::SpectrumFixture f;
  vx::GammaSpectrum s;
  s.counts.assign(f.histogram.begin(), f.histogram.end());
  s.realTime = s.liveTime = 3600;
  s.start = vx::WallTimeNow();
  s.energyCoefficients = {-1.25, 0.98765};
  s.title = "bench";
  s.remarks = {"Program: bench", "Input: none"};
  s.mossbauer.assign(f.mossbauer.begin(), f.mossbauer.end());
  return s;
}

std::string TempPath(vx::SpectrumFormat f) {
  return "/tmp/velantrix-bench-" + std::to_string(::getpid()) + "." +
         vx::SpectrumFormatExtension(f);
}

// Format the text and write it atomically (temporary file, rename).
void SaveSpectrum(benchmark::State& state) {
  const auto f = static_cast<vx::SpectrumFormat>(state.range(0));
  const vx::GammaSpectrum s = Measured();
  const std::string path = TempPath(f);
  for (auto _ : state) {
    if (!vx::WriteFileAtomically(path, vx::SpectrumFileText(s, f)))
      state.SkipWithError("write failed");
  }
  std::remove(path.c_str());
  state.SetLabel(vx::SpectrumFormatExtension(f));
}

// Read and parse the file.
void OpenSpectrum(benchmark::State& state) {
  const auto f = static_cast<vx::SpectrumFormat>(state.range(0));
  const std::string path = TempPath(f);
  vx::WriteFileAtomically(path, vx::SpectrumFileText(Measured(), f));
  for (auto _ : state) benchmark::DoNotOptimize(vx::LoadSpectrumFile(path));
  std::remove(path.c_str());
  state.SetLabel(vx::SpectrumFormatExtension(f));
}

BENCHMARK(SaveSpectrum)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(OpenSpectrum)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

}  // namespace
