/*
 * Stands in for a sound input driven by the test: Queue keeps the span the program hands in, and
 * Deliver copies the test's frames into it and calls CaptureBufferFull, so each queued buffer is
 * delivered at most once. Nothing works before a successful Open sets the sink; Close and Fault
 * drop the queued buffer, while Stall keeps it. The counters let tests check openings, accepted
 * buffers and closings.
 */
#include "ScriptedCaptureDevice.h"

#include <algorithm>

bool ScriptedCaptureDevice::Deliver(std::span<const std::int16_t> stereoFrames) {
  if (buffer_.empty() || !sink_) return false;
  // At most the queued buffer's length is copied: extra frames are dropped, and a shorter input
  // leaves the rest of the buffer as it was.
  std::copy_n(stereoFrames.begin(), std::min(stereoFrames.size(), buffer_.size()), buffer_.begin());
  // Cleared before the sink is told, so a buffer the sink queues from within CaptureBufferFull is
  // not wiped afterwards.
  buffer_ = {};
  sink_->CaptureBufferFull();
  return true;
}

vx::CaptureOpenResult ScriptedCaptureDevice::Open(std::int32_t device, vx::CaptureSink& sink) {
  Close();
  // As a sound system: no default input when there is no input at all.
  if (device == vx::kDefaultInputDevice && names.empty())
    return {false, "There is no default input device.", {}};
  const bool known = device == vx::kDefaultInputDevice ||
                     (device >= 0 && device < static_cast<std::int32_t>(names.size()));
  if (!known) return {false, "The specified device number is out of range.", {}};
  // The range check comes first, so an out-of-range number gets the range message even when it is
  // listed as failing.
  if (failing.count(device)) return {false, failText, {}};
  sink_ = &sink;
  opened.push_back(device);
  return {true, {}, openNote};
}

bool ScriptedCaptureDevice::Queue(std::span<std::int16_t> stereoFrames) {
  if (!sink_ || refuseBuffers) return false;
  buffer_ = stereoFrames;
  ++queued;
  return true;
}

void ScriptedCaptureDevice::Close() {
  if (!sink_) return;
  buffer_ = {};
  sink_ = nullptr;
  ++closes;
}

void ScriptedCaptureDevice::Fault(const std::string& text) {
  if (!sink_) return;
  buffer_ = {};
  sink_->CaptureFault(text);
}

void ScriptedCaptureDevice::Stall(const std::string& text) {
  if (sink_) sink_->CaptureStalled(text);
}

void ScriptedCaptureDevice::ChangeList(std::vector<std::string> newNames,
                                       std::vector<std::string> newIds) {
  names = std::move(newNames);
  ids = std::move(newIds);
  if (listener_) listener_();
}
