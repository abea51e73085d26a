/*
 * Drives CaptureRing with scripted steps over one numbered stream of stereo frames and checks,
 * after each step, whether a queued buffer was filled and with which frames. Write takes raw
 * bytes, so a frame may arrive split across writes. Queue hands the ring a buffer to fill, and
 * fills it at once when enough input is already held. Clear and Reset stop the listening. After
 * each script, the lost and held frame counts are compared with the expected totals.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "acquisition/CaptureRing.h"

namespace vx {
namespace {

// The input is a stream of numbered frames: frame k holds -(k + 1) on the left
// and k on the right, so a buffer shows exactly which input it got.
struct Step {
  // Frames and Bytes write the next part of the stream, Queue hands over a fresh buffer of n
  // frames, and Clear calls Clear, ignoring n.
  enum Kind { Frames, Bytes, Queue, Clear } kind;
  std::size_t n = 0;  // frames to write or to queue, bytes to write
  // At -1 the step must not fill a buffer; otherwise every frame of the buffer is checked against
  // consecutive frame numbers starting here.
  int full = -1;      // the number of the first frame when this step fills the buffer
};

struct Case {
  const char* what;
  std::size_t capacity;
  std::vector<Step> steps;
  // The ring's lostFrames and heldFrames after the script's last step.
  std::uint64_t lost;
  std::size_t held;
};

// Four bytes per frame, left sample first, copied in native byte order so the ring reads back the
// same int16 values.
std::vector<std::byte> Stream(int frames) {
  std::vector<std::byte> bytes(4 * static_cast<std::size_t>(frames));
  for (int k = 0; k < frames; ++k) {
    const std::int16_t frame[2] = {static_cast<std::int16_t>(-(k + 1)),
                                   static_cast<std::int16_t>(k)};
    std::memcpy(bytes.data() + 4 * k, frame, 4);
  }
  return bytes;
}

TEST(CaptureRing, KeepsTheInputInOrderAndCountsWhatItDrops) {
  using S = Step;
  // Worked overflow case, capacity 4: frame 0 fills the one-frame buffer, and frames 1 to 6 then
  // overflow the four held slots, dropping 1 and 2 so the next buffer starts at 3; frames 7 to 15
  // leave only 12 to 15, dropping 5 more, hence 2 + 5 lost.
  const Case cases[] = {
      {"reading across the ring's end",
       10,
       {{S::Queue, 1}, {S::Frames, 8, 0}, {S::Queue, 5, 1}, {S::Frames, 6}, {S::Queue, 8, 6}},
       0,
       0},
      {"input that arrives between two Queue calls is kept",
       10,
       {{S::Queue, 4},
        {S::Frames, 6, 0},
        {S::Frames, 3},
        {S::Queue, 4, 4},
        {S::Queue, 4},
        {S::Frames, 3, 8}},
       0,
       0},
      {"a queued buffer fills piece by piece",
       10,
       {{S::Queue, 6}, {S::Frames, 2}, {S::Frames, 2}, {S::Frames, 2, 0}, {S::Frames, 1}},
       0,
       1},
      {"overflow drops the oldest input and counts it",
       4,
       {{S::Queue, 1, -1},
        {S::Frames, 1, 0},
        {S::Frames, 6},
        {S::Queue, 4, 3},
        {S::Frames, 9},
        {S::Queue, 4, 12}},
       2 + 5,
       0},
      {"a frame split across two reads",
       10,
       {{S::Queue, 3}, {S::Bytes, 6}, {S::Bytes, 3}, {S::Bytes, 3, 0}},
       0,
       0},
      {"a frame split into single bytes",
       10,
       {{S::Queue, 2},
        {S::Bytes, 1},
        {S::Bytes, 1},
        {S::Bytes, 1},
        {S::Bytes, 1},
        {S::Bytes, 1},
        {S::Bytes, 1},
        {S::Bytes, 1},
        {S::Bytes, 1, 0}},
       0,
       0},
      {"nothing is kept before the first Queue or after Clear, and none of it is lost",
       4,
       {{S::Frames, 3},
        {S::Queue, 2},
        {S::Frames, 1},
        {S::Clear},
        {S::Frames, 3},
        {S::Queue, 2},
        {S::Frames, 2, 7}},
       0,
       0},
      {"a split frame stays joined while nobody listens",
       4,
       {{S::Bytes, 6}, {S::Queue, 2}, {S::Bytes, 2}, {S::Frames, 1, 1}},
       0,
       0},
  };
  // Every script reads this one stream from its start, so the frame numbers in the steps count
  // from 0.
  const std::vector<std::byte> stream = Stream(64);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CaptureRing ring(c.capacity);
    std::size_t at = 0;  // bytes of the stream written
    std::vector<std::int16_t> buffer;
    for (std::size_t s = 0; s < c.steps.size(); ++s) {
      const Step& step = c.steps[s];
      SCOPED_TRACE(s);
      bool full = false;
      switch (step.kind) {
        case S::Frames:
        case S::Bytes: {
          // Frames steps count whole frames of four bytes each; Bytes steps may end in the middle
          // of a frame.
          const std::size_t n = step.kind == S::Frames ? 4 * step.n : step.n;
          full = ring.Write(std::span(stream).subspan(at, n));
          at += n;
          break;
        }
        case S::Queue:
          // The 0x7777 fill makes any part of a filled buffer the ring left unwritten fail the
          // frame checks.
          buffer.assign(2 * step.n, 0x7777);
          full = ring.Queue(buffer);
          break;
        case S::Clear:
          ring.Clear();
          break;
      }
      ASSERT_EQ(full, step.full >= 0);
      if (!full) continue;
      // A filled buffer is handed back, so nothing more is filled until the next Queue.
      EXPECT_FALSE(ring.HasQueued());
      for (std::size_t i = 0; i < buffer.size() / 2; ++i) {
        const int k = step.full + static_cast<int>(i);
        EXPECT_EQ(buffer[2 * i], -(k + 1)) << i;
        EXPECT_EQ(buffer[2 * i + 1], k) << i;
      }
    }
    EXPECT_EQ(ring.lostFrames(), c.lost);
    EXPECT_EQ(ring.heldFrames(), c.held);
  }
}

TEST(CaptureRing, ResetStartsANewStream) {
  const std::vector<std::byte> stream = Stream(8);
  CaptureRing ring(4);
  std::vector<std::int16_t> buffer(2);
  ring.Write(std::span(stream).first(4 * 6));  // not listening: passes by
  ring.Queue(buffer);
  // Frame 0 fills the one-frame buffer; frames 1 to 5 overflow the four held slots by one, which
  // is the lost frame asserted below.
  ring.Write(std::span(stream).subspan(0, 4 * 6));
  ring.Write(std::span(stream).subspan(0, 2));  // half a frame
  ASSERT_EQ(ring.lostFrames(), 1u);
  ring.Reset();
  EXPECT_EQ(ring.lostFrames(), 0u);
  EXPECT_EQ(ring.heldFrames(), 0u);
  // The new stream starts on a frame boundary: the old half frame is gone.
  ASSERT_TRUE(ring.Queue(buffer) == false);
  // Only frame 0 of the new stream lands in the buffer, so the two old bytes were not joined to
  // it.
  EXPECT_TRUE(ring.Write(std::span(stream).first(4)));
  EXPECT_EQ(buffer[0], -1);
  EXPECT_EQ(buffer[1], 0);
}

}  // namespace
}  // namespace vx
