/*
 * Replays a WAV file as a capture device. Open checks the device number, opens the reader, counts
 * the whole buffers and starts a worker thread. Queue hands the worker the caller's buffer and
 * starts a schedule if none runs. Run reads one buffer when it is due, or at once at Fast pace,
 * and tells the sink whether the buffer filled, the read failed or the file ended. All state is
 * shared under mutex_, and wake_ rouses the worker after each change.
 */
#include "acquisition/ReplayDevice.h"

#include "common/Constants.h"
#include "common/Format.h"
#include "io/WavFile.h"

namespace vx {

ReplayDevice::ReplayDevice(std::string path, ReplayPace pace, std::chrono::milliseconds period)
    : path_(std::move(path)), period_(period), pace_(pace) {}

ReplayDevice::~ReplayDevice() {
  Close();
}

std::vector<std::string> ReplayDevice::DeviceNames() const {
  return {"Recording " + path_};
}

CaptureOpenResult ReplayDevice::Open(std::int32_t device, CaptureSink& sink) {
  // Closing first joins any earlier worker, so a reopen starts the file from its beginning with a
  // fresh reader.
  Close();
  if (device != 0 && device != kDefaultInputDevice)
    return {
        false, Format("There is no input device number %d (1 input device found).", device), {}};
  std::unique_ptr<WavReader> reader;
  try {
    reader = std::make_unique<WavReader>(path_);
  } catch (const WavError& e) {
    return {false, e.what(), {}};
  }
  std::lock_guard lock(mutex_);
  // Example: a file of 2.5 buffers gives buffers_ 2, and the half buffer is counted in
  // skippedFrames_.
  buffers_ = reader->frames() / kBufferFrames;
  skippedFrames_ = reader->frames() % kBufferFrames;
  reader_ = std::move(reader);
  delivered_ = 0;
  sink_ = &sink;
  queued_ = {};
  scheduled_ = false;
  ended_ = false;
  open_ = true;
  closing_ = false;
  // The thread starts while the lock is held, so Run cannot look at the state before Open has set
  // all of it.
  worker_ = std::thread([this] { Run(); });
  return {true, {}, {}};
}

bool ReplayDevice::Queue(std::span<std::int16_t> stereoFrames) {
  // Only a buffer of exactly one kBufferFrames stereo block is taken, the amount Run counts as a
  // full read.
  if (stereoFrames.size() != 2 * static_cast<std::size_t>(kBufferFrames)) return false;
  {
    std::lock_guard lock(mutex_);
    if (!open_) return false;
    queued_ = stereoFrames;
    // The schedule is set only when none runs, so buffers queued in turn stay a period apart
    // instead of drifting with the caller's delay.
    if (!scheduled_) {
      due_ = Clock::now() + period_;
      scheduled_ = true;
    }
  }
  wake_.notify_one();
  return true;
}

void ReplayDevice::Stop() {
  std::lock_guard lock(mutex_);
  // With scheduled_ cleared, the next Queue sets a new due time a period from then.
  queued_ = {};
  scheduled_ = false;
}

void ReplayDevice::Close() {
  {
    std::lock_guard lock(mutex_);
    // The join happens outside the lock, because Run needs mutex_ to see closing_ and return.
    if (!open_) return;
    closing_ = true;
    queued_ = {};
  }
  wake_.notify_one();
  worker_.join();
  std::lock_guard lock(mutex_);
  open_ = false;
  closing_ = false;
  sink_ = nullptr;
  reader_.reset();
}

ReplayPace ReplayDevice::pace() const {
  std::lock_guard lock(mutex_);
  return pace_;
}

void ReplayDevice::SetPace(ReplayPace pace) {
  {
    std::lock_guard lock(mutex_);
    if (pace == pace_) return;
    pace_ = pace;
    // Resetting due_ keeps a switch back to real time from delivering the time owed at once.
    due_ = Clock::now() + period_;
  }
  wake_.notify_one();
}

bool ReplayDevice::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_;
}

std::int64_t ReplayDevice::buffers() const {
  std::lock_guard lock(mutex_);
  return buffers_;
}

std::int64_t ReplayDevice::delivered() const {
  std::lock_guard lock(mutex_);
  return delivered_;
}

bool ReplayDevice::ended() const {
  std::lock_guard lock(mutex_);
  return ended_;
}

std::string ReplayDevice::EndText() const {
  std::string text = Format("End of the recording %s: %lld buffers replayed", path_.c_str(),
                            static_cast<long long>(delivered_));
  if (skippedFrames_ > 0)
    text += Format(", %lld frames at the end skipped (less than one buffer)",
                   static_cast<long long>(skippedFrames_));
  return text + ".";
}

void ReplayDevice::Run() {
  std::unique_lock lock(mutex_);
  while (!closing_) {
    // This branch waits for a buffer, and after the end it keeps waiting until Close.
    if (queued_.empty() || ended_) {
      wake_.wait(lock);
      continue;
    }
    if (pace_ == ReplayPace::RealTime && Clock::now() < due_) {
      // Woken early by Queue, Stop or Close as well: look at everything again.
      wake_.wait_until(lock, due_);
      continue;
    }
    // The whole buffers only: a trailing part is left unread, as the tool leaves it.
    std::int64_t got = 0;
    // Once all whole buffers are delivered, nothing more is read, got stays 0, and the end branch
    // follows.
    if (delivered_ < buffers_) {
      try {
        got = reader_->Read(queued_);
      } catch (const WavError&) {
        got = 0;
      }
    }
    // The buffer is released before the sink is called, so it is the caller's again by then.
    queued_ = {};
    if (got == kBufferFrames) {
      ++delivered_;
      // On a sound card's clock: a late consumer gets the next buffer at once.
      due_ += period_;
      sink_->CaptureBufferFull();
    } else if (delivered_ < buffers_) {
      ended_ = true;
      sink_->CaptureFault(Format("The recording %s could not be read after %lld buffers.",
                                 path_.c_str(), static_cast<long long>(delivered_)));
    } else {
      ended_ = true;
      sink_->CaptureEnded(EndText());
    }
  }
}

}  // namespace vx
