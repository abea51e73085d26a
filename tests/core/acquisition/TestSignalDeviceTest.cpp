/*
 * Tests for TestSignalDevice, a synthetic capture source that offers one device, fills a queued
 * interleaved stereo int16 buffer and reports it through CaptureSink::CaptureBufferFull. The
 * device opens as number 0 or as kDefaultInputDevice. Each Queue call gets exactly one fill and
 * one notification, and the fill comes later than the call, so tests wait on the sink with a
 * timeout. Stop and Close take back a queued buffer without writing to it or notifying.
 * CountingSink keeps its count under a mutex so the test thread can read or wait on it while fills
 * are reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "acquisition/TestSignalDevice.h"
#include "common/Constants.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// Counts notifications and lets the test wait for them, as the window's
// bridge would pass them on to its own thread.
class CountingSink : public CaptureSink {
 public:
  // Increments under the lock and notifies only after releasing it, so a woken waiter can take the
  // mutex at once.
  void CaptureBufferFull() override {
    {
      std::lock_guard lock(mutex_);
      ++count_;
    }
    changed_.notify_all();
  }
  // Returns true once count_ reaches count, or false if the timeout ends first. The predicate form
  // copes with spurious wakeups and with a notification that arrived before the wait began.
  bool WaitFor(int count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return count_ >= count; });
  }
  // Locks because count_ may be written by the notifying side while the test reads it.
  int count() {
    std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// One buffer of kBufferFrames stereo frames, two samples each, all zero so a test can tell which
// samples the device wrote.
std::vector<std::int16_t> Buffer() {
  return std::vector<std::int16_t>(2 * kBufferFrames, 0);
}

TEST(TestSignalDevice, OneDeviceThatIsAlsoTheDefault) {
  TestSignalDevice device;
  // Named so that nobody takes it for hardware.
  EXPECT_EQ(device.DeviceNames(),
            std::vector<std::string>{"Test signal (synthetic, not a measurement)"});
  CountingSink sink;
  // Both numbers must reach the same single device, and each open needs a matching Close before
  // the next.
  for (std::int32_t number : {0, kDefaultInputDevice}) {
    const CaptureOpenResult r = device.Open(number, sink);
    EXPECT_TRUE(r.ok) << number;
    EXPECT_NE(r.note.find("synthetic"), std::string::npos) << r.note;
    EXPECT_TRUE(device.IsOpen());
    device.Close();
    EXPECT_FALSE(device.IsOpen());
  }
  // Any other number fails with an error text and leaves the device closed.
  for (std::int32_t number : {1, 5, -2}) {
    const CaptureOpenResult r = device.Open(number, sink);
    EXPECT_FALSE(r.ok) << number;
    EXPECT_FALSE(r.errorText.empty());
    EXPECT_FALSE(device.IsOpen());
  }
}

TEST(TestSignalDevice, FillsTheQueuedBufferOncePerQueue) {
  TestSignalDevice device(TestSignalConfig::CesiumLike(), 20ms);
  CountingSink sink;
  std::vector<std::int16_t> buffer = Buffer();
  // Queue is refused before Open.
  EXPECT_FALSE(device.Queue(buffer)) << "not open";
  ASSERT_TRUE(device.Open(0, sink).ok);
  // A buffer one frame (two samples) short of the expected size is refused even while open.
  std::vector<std::int16_t> wrongSize(2 * kBufferFrames - 2);
  EXPECT_FALSE(device.Queue(wrongSize));

  ASSERT_TRUE(device.Queue(buffer));
  ASSERT_TRUE(sink.WaitFor(1, 5s));
  // The detector's signal on the left, nothing on the right.
  bool leftMoves = false, rightSilent = true;
  // Even indices are the left channel and odd indices the right one, since the frames are
  // interleaved.
  for (std::size_t n = 0; n < buffer.size(); n += 2) {
    leftMoves = leftMoves || buffer[n] != 0;
    rightSilent = rightSilent && buffer[n + 1] == 0;
  }
  EXPECT_TRUE(leftMoves);
  EXPECT_TRUE(rightSilent);
  // Nothing more until the buffer is queued again.
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(sink.count(), 1);
  // A copy of the first fill, used to prove that the second fill carries on rather than repeating
  // it.
  const std::vector<std::int16_t> first = buffer;
  ASSERT_TRUE(device.Queue(buffer));
  ASSERT_TRUE(sink.WaitFor(2, 5s));
  EXPECT_NE(buffer, first) << "the signal goes on from buffer to buffer";
  device.Close();
}

TEST(TestSignalDevice, StopAndCloseTakeTheBufferBackWithoutNotice) {
  TestSignalDevice device(TestSignalConfig::CesiumLike(), 30ms);
  CountingSink sink;
  std::vector<std::int16_t> buffer = Buffer();
  ASSERT_TRUE(device.Open(0, sink).ok);
  ASSERT_TRUE(device.Queue(buffer));
  // Stop takes back the pending buffer, and queueing again is still accepted afterwards.
  device.Stop();
  ASSERT_TRUE(device.Queue(buffer));
  device.Close();
  // A second Close on a closed device must do nothing.
  device.Close();  // safe when closed
  // This gives a fill that Stop or Close had failed to cancel time to notify or write.
  std::this_thread::sleep_for(80ms);
  EXPECT_EQ(sink.count(), 0);
  // All zeros proves the device never wrote into a buffer it gave back.
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::int16_t v) { return v == 0; }));

  // A reopened device records again.
  ASSERT_TRUE(device.Open(kDefaultInputDevice, sink).ok);
  ASSERT_TRUE(device.Queue(buffer));
  EXPECT_TRUE(sink.WaitFor(1, 5s));
}

}  // namespace
}  // namespace vx
