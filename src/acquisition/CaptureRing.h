#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vx {

// Holds input that a device records on its own clock until the caller's buffer
// takes it, so that the input recorded while the caller processes one buffer
// is the start of the next: consecutive buffers are contiguous. Input is
// little-endian signed 16-bit stereo, in pieces of any size; a frame split
// between two pieces is joined.
//
// Input is kept from the first Queue on; before it, and after Clear, nobody is
// listening and input passes by (a split frame still joins the next piece).
// When the caller has taken nothing for the whole capacity, the oldest input
// makes room for the newest and is counted as lost, never dropped silently.
//
// Not thread-safe: the device's own lock guards it (written on the device's
// thread, queued and cleared on the caller's).
class CaptureRing {
 public:
  explicit CaptureRing(std::size_t capacityFrames);

  // Appends `bytes` and moves what it can into the queued buffer. True when
  // that made the queued buffer full; it is no longer queued then.
  bool Write(std::span<const std::byte> bytes);

  // From now on `stereoFrames` (whole frames) is filled, oldest held input
  // first; replaces a buffer queued before. True when the held input filled it
  // at once; it is no longer queued then.
  bool Queue(std::span<std::int16_t> stereoFrames);

  // Drops the held input and the queued buffer, and stops keeping input until
  // the next Queue: the caller has stopped listening, so nothing of this
  // counts as lost.
  void Clear();
  // Clear for a new stream: forgets a split frame and counts lost frames from zero.
  void Reset();

  std::uint64_t lostFrames() const { return lost_; }
  std::size_t heldFrames() const { return size_; }
  std::size_t capacityFrames() const { return ring_.size() / 2; }
  bool HasQueued() const { return !queued_.empty(); }

 private:
  void Append(const std::int16_t* frames, std::size_t count);
  // Moves held input into the queued buffer; true when that filled it.
  bool Fill();

  std::vector<std::int16_t> ring_;  // interleaved stereo
  std::size_t start_ = 0;           // oldest held frame
  std::size_t size_ = 0;            // held frames
  std::span<std::int16_t> queued_;
  std::size_t filled_ = 0;  // frames of queued_ written
  std::byte partial_[4] = {};
  std::size_t partialSize_ = 0;
  std::uint64_t lost_ = 0;
  bool listening_ = false;  // a buffer was queued since Reset or Clear
};

}  // namespace vx
