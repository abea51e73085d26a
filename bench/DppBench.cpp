// The per-buffer path: the two filter passes and the detector over one second
// of signal, at a pulse rate far above what a sound-card spectrometer sees.
#include <benchmark/benchmark.h>

// The counting operator new/delete below replace the global ones for the whole
// benchmark binary; GCC cannot see that malloc and free pair up.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "acquisition/AcquisitionCycle.h"
#include "acquisition/TestSignal.h"

namespace {

// Counts heap allocations, so that the benchmarks can show there are none per buffer.
std::atomic<long> allocations{0};

}  // namespace

void* operator new(std::size_t n) {  // paired with the free() below
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

std::vector<std::int16_t> Recording(double rate, bool sync) {
  vx::TestSignalConfig config = vx::TestSignalConfig::CesiumLike();
  config.rate = rate;
  if (!sync) config.syncHz = 0.0;
  vx::TestSignalGenerator generator(config);
  std::vector<std::int16_t> frames(2 * vx::kBufferFrames);
  generator.Fill(frames);
  return frames;
}

void SetUpCycle(vx::AcquisitionCycle& cycle, const std::vector<std::int16_t>& frames,
                bool lowPass = true) {
  cycle.settings.LpfOn = lowPass;
  cycle.calibration = {0.0f, 0.0f, 1000.0f, 1000.0f, true};
  cycle.activity.Emin = 600.0f;
  cycle.activity.Emax = 720.0f;
  cycle.SplitChannels(frames);
}

// Filter and detection of one buffer; the arguments are the pulse rate and
// whether the low-pass is on (at its default 20 kHz).
void BM_FilterAndDetect(benchmark::State& state) {
  const auto frames = Recording(static_cast<double>(state.range(0)), true);
  vx::AcquisitionCycle cycle;
  SetUpCycle(cycle, frames, state.range(1) != 0);
  long pulses = 0;
  const long before = allocations.load();
  for (auto _ : state) {
    cycle.SplitChannels(frames);
    cycle.LowPass();
    const auto total = cycle.measurement.counters.TotalPulses;
    cycle.Detect();
    pulses += cycle.measurement.counters.TotalPulses - total;
    benchmark::DoNotOptimize(cycle.measurement.SpectrumHistogram());
  }
  state.counters["allocs_per_buffer"] =
      benchmark::Counter(static_cast<double>(allocations.load() - before) / state.iterations());
  state.counters["accepted_pulses_per_buffer"] =
      benchmark::Counter(static_cast<double>(pulses) / state.iterations());
  state.counters["x_real_time"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FilterAndDetect)
    ->ArgNames({"rate", "lpf"})
    ->ArgsProduct({{2000, 20000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The filter alone; the arguments are the cut-off in Hz and whether it is on.
void BM_LowPassOnly(benchmark::State& state) {
  const auto frames = Recording(20000.0, true);
  vx::AcquisitionCycle cycle;
  SetUpCycle(cycle, frames, state.range(1) != 0);
  cycle.settings.LPF_Hz = static_cast<float>(state.range(0));
  const auto raw = cycle.InputSignal;
  for (auto _ : state) {
    cycle.InputSignal = raw;  // a filter that is on overwrites its own input
    cycle.LowPass();
    benchmark::DoNotOptimize(cycle.FilteredSignal.data());
    benchmark::DoNotOptimize(cycle.InputSignal.data());
  }
}
BENCHMARK(BM_LowPassOnly)
    ->ArgNames({"fc", "lpf"})
    ->ArgsProduct({{20000, 5000, 1000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

void BM_DetectOnly(benchmark::State& state) {
  const auto frames = Recording(static_cast<double>(state.range(0)), true);
  vx::AcquisitionCycle cycle;
  SetUpCycle(cycle, frames);
  cycle.LowPass();
  for (auto _ : state) {
    cycle.Detect();
    benchmark::DoNotOptimize(cycle.measurement.SpectrumHistogram());
  }
}
BENCHMARK(BM_DetectOnly)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
