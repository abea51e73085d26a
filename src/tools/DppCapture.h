#pragma once
// Live capture for velantrix-dpp: the sound-card backend, loaded only when the
// user asks to capture or to list devices, and the wait for its buffers.
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "acquisition/CaptureDevice.h"
#include "capture/CaptureModule.h"

namespace vx::tools {

// The program's input devices from the capture module beside the executable,
// with the application object they need; `argc` and `argv` must outlive them.
// Null with the reason in `why` when the module cannot be loaded.
std::unique_ptr<CaptureModuleDevices> LoadCaptureDevices(int& argc, char** argv, std::string* why);

extern volatile std::sig_atomic_t stopRequested;
extern "C" void RequestStop(int);

// Waits on the caller's thread for the device's buffers.
class CaptureWaiter : public vx::CaptureSink {
 public:
  void CaptureBufferFull() override {
    std::lock_guard lock(mutex_);
    full_ = true;
    wake_.notify_one();
  }
  void CaptureFault(const std::string& text) override {
    std::lock_guard lock(mutex_);
    fault_ = text;
    wake_.notify_one();
  }
  void CaptureStalled(const std::string& text) override {
    std::fprintf(stderr, "velantrix-dpp: %s\n", text.c_str());
  }
  enum class Outcome { Full, Stopped, Failed };
  // Waits for the queued buffer. Failed on a fault or after `timeout` without
  // a buffer, with the reason in `why`; Stopped when the user asked to stop.
  Outcome Wait(std::chrono::seconds timeout, std::string* why) {
    std::unique_lock lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!full_ && fault_.empty()) {
      if (stopRequested) return Outcome::Stopped;
      if (std::chrono::steady_clock::now() >= until) {
        *why = "the device delivered no sound for " + std::to_string(timeout.count()) + " seconds";
        return Outcome::Failed;
      }
      wake_.wait_for(lock, std::chrono::milliseconds(100));
    }
    if (!fault_.empty()) {
      *why = fault_;
      return Outcome::Failed;
    }
    full_ = false;
    return Outcome::Full;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool full_ = false;
  std::string fault_;
};

}  // namespace vx::tools
