#include <benchmark/benchmark.h>

#include <vector>

#include "acquisition/TestSignalDevice.h"
#include "common/Constants.h"

namespace {

class NullSink : public vx::CaptureSink {
 public:
  void CaptureBufferFull() override {}
};

// Closing a device that is recording into its buffer: the main window does
// this on the user-interface thread at every device change and at the end,
// so it must stay far below a quarter of a second.
void BM_TestSignalDeviceCloseWhileRecording(benchmark::State& state) {
  vx::TestSignalDevice device;
  NullSink sink;
  std::vector<std::int16_t> buffer(2 * vx::kBufferFrames);
  for (auto _ : state) {
    state.PauseTiming();
    device.Open(0, sink);
    device.Queue(buffer);
    state.ResumeTiming();
    device.Close();
  }
}
BENCHMARK(BM_TestSignalDeviceCloseWhileRecording)->Unit(benchmark::kMicrosecond);

}  // namespace
