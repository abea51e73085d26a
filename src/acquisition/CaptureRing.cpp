/*
 * Turns a byte stream of interleaved 16-bit stereo frames into whole frames and moves them through
 * a ring into the caller's queued buffer. A frame split across Write calls is held in partial_.
 * Until the first Queue after Clear or Reset (listening_ false), whole frames are discarded and
 * not counted. After it, frames enter the ring, where overflow evicts the oldest and counts them
 * in lost_. Fill copies from the ring into the queued buffer and unqueues it once full.
 */
#include "acquisition/CaptureRing.h"

#include <algorithm>
#include <cstring>

namespace vx {

namespace {
// One frame is a left and a right int16, 4 bytes.
constexpr std::size_t kFrameBytes = 2 * sizeof(std::int16_t);
}

// ring_ is sized in samples, two per frame.
CaptureRing::CaptureRing(std::size_t capacityFrames) : ring_(2 * capacityFrames) {}

bool CaptureRing::Write(std::span<const std::byte> bytes) {
  bool full = false;
  // Completes a frame begun in an earlier call; with 3 bytes held, 1 more is taken.
  if (partialSize_ > 0) {
    const std::size_t n = std::min(kFrameBytes - partialSize_, bytes.size());
    std::memcpy(partial_ + partialSize_, bytes.data(), n);
    partialSize_ += n;
    bytes = bytes.subspan(n);
    // Still short: the input is used up.
    if (partialSize_ < kFrameBytes) return false;
    std::int16_t frame[2];
    std::memcpy(frame, partial_, kFrameBytes);  // little-endian, as the format says
    partialSize_ = 0;
    if (listening_) {
      Append(frame, 1);
      full = Fill();
    }
  }
  // Only the trailing fragment is kept, so frame alignment survives until a buffer is queued.
  if (!listening_) {
    const std::size_t rest = bytes.size() % kFrameBytes;
    std::memcpy(partial_, bytes.data() + bytes.size() - rest, rest);
    partialSize_ = rest;
    return false;
  }
  // Whole frames in slices (the bytes need not be aligned for int16), each no
  // larger than the room left in the ring while there is room, so that nothing
  // is dropped that a queued buffer could have taken.
  std::int16_t slice[2 * 1024];
  while (bytes.size() >= kFrameBytes) {
    std::size_t frames = std::min(bytes.size() / kFrameBytes, std::size(slice) / 2);
    // With capacity 1000 and size_ 990, the slice is cut to 10 frames, and Fill drains them before
    // the next slice. Once the ring is full, slices go in whole and Append evicts.
    if (size_ < capacityFrames()) frames = std::min(frames, capacityFrames() - size_);
    std::memcpy(slice, bytes.data(), frames * kFrameBytes);
    bytes = bytes.subspan(frames * kFrameBytes);
    Append(slice, frames);
    full = Fill() || full;
  }
  // Fewer than 4 bytes remain; they wait for the next call.
  std::memcpy(partial_, bytes.data(), bytes.size());
  partialSize_ = bytes.size();
  return full;
}

bool CaptureRing::Queue(std::span<std::int16_t> stereoFrames) {
  // An odd sample count is trimmed to whole frames, 7 to 6, and the buffer fills at once from what
  // the ring holds.
  queued_ = stereoFrames.first(stereoFrames.size() / 2 * 2);
  filled_ = 0;
  listening_ = true;
  return Fill();
}

// Keeps a partial frame and lost_; Reset clears those too.
void CaptureRing::Clear() {
  start_ = size_ = 0;
  queued_ = {};
  filled_ = 0;
  listening_ = false;
}

void CaptureRing::Reset() {
  Clear();
  partialSize_ = 0;
  lost_ = 0;
}

void CaptureRing::Append(const std::int16_t* frames, std::size_t count) {
  const std::size_t capacity = capacityFrames();
  // Without storage, every frame counts as lost.
  if (capacity == 0) {
    lost_ += count;
    return;
  }
  if (count > capacity) {
    // Only the newest `capacity` frames can stay.
    lost_ += size_ + (count - capacity);
    frames += 2 * (count - capacity);
    count = capacity;
    start_ = size_ = 0;
  } else if (size_ + count > capacity) {
    // Capacity 4, size_ 3 and count 2 evict the single oldest frame.
    const std::size_t drop = size_ + count - capacity;
    start_ = (start_ + drop) % capacity;
    size_ -= drop;
    lost_ += drop;
  }
  std::size_t end = (start_ + size_) % capacity;
  while (count > 0) {
    // Copies up to the end of storage, then wraps to index 0.
    const std::size_t n = std::min(count, capacity - end);
    std::memcpy(ring_.data() + 2 * end, frames, n * kFrameBytes);
    frames += 2 * n;
    count -= n;
    size_ += n;
    end = (end + n) % capacity;
  }
}

bool CaptureRing::Fill() {
  if (queued_.empty()) return false;
  const std::size_t capacity = capacityFrames();
  const std::size_t wanted = queued_.size() / 2;
  while (filled_ < wanted && size_ > 0) {
    // Limited by the contiguous run before the storage end, by the frames held and by the room
    // left in the buffer.
    const std::size_t n = std::min({capacity - start_, size_, wanted - filled_});
    std::memcpy(queued_.data() + 2 * filled_, ring_.data() + 2 * start_, n * kFrameBytes);
    filled_ += n;
    start_ = (start_ + n) % capacity;
    size_ -= n;
  }
  // A partly filled buffer stays queued, and the next Fill continues at filled_.
  if (filled_ < wanted) return false;
  // True only on the call that completes the buffer; after it, Fill returns false until the next
  // Queue.
  queued_ = {};
  filled_ = 0;
  return true;
}

}  // namespace vx
