/*
 * Runs the synthetic test signal as a capture device on a worker thread. Open starts the worker.
 * Queue hands it one stereo buffer, due one period later; once it is due, the worker fills it from
 * the generator and tells the sink. Stop drops the pending buffer, and Close wakes the worker,
 * joins it and clears the sink.
 */
#include "acquisition/TestSignalDevice.h"

#include "common/Constants.h"
#include "common/Format.h"

namespace vx {

TestSignalDevice::TestSignalDevice(TestSignalConfig config, std::chrono::milliseconds period)
    : period_(period), generator_(std::move(config)) {}

TestSignalDevice::~TestSignalDevice() {
  Close();
}

std::vector<std::string> TestSignalDevice::DeviceNames() const {
  return {kName};
}

CaptureOpenResult TestSignalDevice::Open(std::int32_t device, CaptureSink& sink) {
  // A reopen starts a fresh worker, but the generator is not reset, so the signal continues where
  // it stopped.
  Close();
  if (device != 0 && device != kDefaultInputDevice)
    return {
        false, Format("There is no input device number %d (1 input device found).", device), {}};
  std::lock_guard lock(mutex_);
  sink_ = &sink;
  queued_ = {};
  open_ = true;
  closing_ = false;
  worker_ = std::thread([this] { Record(); });
  return {true, {}, kOpenNote};
}

bool TestSignalDevice::Queue(std::span<std::int16_t> stereoFrames) {
  if (stereoFrames.size() != 2 * static_cast<std::size_t>(kBufferFrames)) return false;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    // A new Queue replaces any buffer not yet filled and restarts the deadline.
    queued_ = stereoFrames;
    due_ = Clock::now() + period_;
  }
  wake_.notify_one();
  return true;
}

void TestSignalDevice::Stop() {
  std::lock_guard lock(mutex_);
  queued_ = {};
}

void TestSignalDevice::Close() {
  {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    closing_ = true;
    queued_ = {};
  }
  wake_.notify_one();
  // The join happens outside the lock because the worker needs the mutex to see closing_ and
  // leave.
  worker_.join();
  std::lock_guard lock(mutex_);
  open_ = false;
  closing_ = false;
  sink_ = nullptr;
}

bool TestSignalDevice::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

void TestSignalDevice::Record() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    if (queued_.empty()) {
      wake_.wait(lock);
      continue;
    }
    if (Clock::now() < due_) {
      // Woken early by Queue, Stop or Close as well: look at everything again.
      wake_.wait_until(lock, due_);
      continue;
    }
    generator_.Fill(queued_);
    queued_ = {};
    sink_->CaptureBufferFull();
  }
}

}  // namespace vx
