// The sound-card backend in this process against a PulseAudio server of the
// test's own with FIFO inputs at 44100 Hz and at 48000 Hz: many openings and
// closings in a row, and the content of consecutive buffers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "PulseTestServer.h"
#include "capture/QtAudioDevice.h"
#include "common/Constants.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

test::TempDir* serverDir = nullptr;
test::PulseServer* server = nullptr;
// The server's inputs. Each test has its own, so that no test gets what was
// played for another.
enum Source : std::size_t { kChurn44100, kChurn48000, kContiguous, kOverflow };

// Waits on the test's thread for the device's news.
class Waiter : public CaptureSink {
 public:
  void CaptureBufferFull() override {
    std::lock_guard lock(mutex_);
    ++full_;
    wake_.notify_all();
  }
  void CaptureFault(const std::string& text) override {
    std::lock_guard lock(mutex_);
    fault_ = text;
    wake_.notify_all();
  }
  // True when a buffer became full within `limit`; takes it.
  bool WaitFull(std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    if (!wake_.wait_for(lock, limit, [this] { return full_ > 0 || !fault_.empty(); })) return false;
    if (full_ == 0) return false;
    --full_;
    return true;
  }
  std::string fault() {
    std::lock_guard lock(mutex_);
    return fault_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  int full_ = 0;
  std::string fault_;
};

// `seconds` of frames whose right channel counts the frames (mod 65536); the
// pulse processing never reads the right channel, so a recording may carry it.
std::vector<std::int16_t> Counter(int seconds) {
  std::vector<std::int16_t> frames(2 * static_cast<std::size_t>(seconds) * kSampleRate);
  for (std::size_t k = 0; k < frames.size() / 2; ++k)
    frames[2 * k + 1] = static_cast<std::int16_t>(static_cast<std::uint16_t>(k));
  return frames;
}

std::uint16_t Count(const std::vector<std::int16_t>& buffer, std::size_t frame) {
  return static_cast<std::uint16_t>(buffer[2 * frame + 1]);
}

// The device number of the server's FIFO input `source`.
std::int32_t DeviceOf(const QtAudioDevice& device, std::size_t source) {
  const std::vector<std::string> names = device.DeviceNames();
  for (std::size_t n = 0; n < names.size(); ++n)
    if (names[n].ends_with(server->fifo(source))) return static_cast<std::int32_t>(n);
  ADD_FAILURE() << "no input reads " << server->fifo(source);
  return -2;
}

TEST(QtAudioDevice, OpensAndEndsCapturesManyTimesInARow) {
  // Both inputs get input all the time, in bursts a few times faster than real time.
  test::FifoPlayer at44100(server->fifo(kChurn44100), Counter(2), /*repeat=*/true);
  test::FifoPlayer at48000(server->fifo(kChurn48000), Counter(2), /*repeat=*/true);
  std::vector<std::int16_t> buffer(2 * kBufferFrames);
  for (int round = 0; round < 50; ++round) {
    SCOPED_TRACE(round);
    Waiter waiter;
    auto device = std::make_unique<QtAudioDevice>();
    const std::int32_t first = DeviceOf(*device, round % 2 ? kChurn48000 : kChurn44100);
    const std::int32_t other = DeviceOf(*device, round % 2 ? kChurn44100 : kChurn48000);
    ASSERT_TRUE(device->Open(first, waiter).ok);
    ASSERT_TRUE(device->Queue(buffer));
    ASSERT_TRUE(waiter.WaitFull()) << waiter.fault();
    // Each way a device is let go of: the end of a capture, a change of
    // device, the owner going away while a buffer is being recorded.
    switch (round % 3) {
      case 0:
        device->Close();
        EXPECT_FALSE(device->IsOpen());
        break;
      case 1:
        ASSERT_TRUE(device->Open(other, waiter).ok);
        ASSERT_TRUE(device->Queue(buffer));
        ASSERT_TRUE(waiter.WaitFull()) << waiter.fault();
        break;
      case 2:
        ASSERT_TRUE(device->Queue(buffer));
        break;
    }
    device.reset();
    EXPECT_EQ(waiter.fault(), "");
  }
}

TEST(QtAudioDevice, ConsecutiveBuffersContinueWhereThePreviousEnded) {
  // Longer than the ring, so that the input goes round it.
  constexpr int kBuffers = 12;
  static_assert(kBuffers > QtAudioDevice::kRingSeconds);
  Waiter waiter;
  QtAudioDevice device;
  ASSERT_TRUE(device.Open(DeviceOf(device, kContiguous), waiter).ok);
  std::vector<std::int16_t> buffer(2 * kBufferFrames);
  ASSERT_TRUE(device.Queue(buffer));
  test::FifoPlayer player(server->fifo(kContiguous), Counter(kBuffers + 2));
  // The device was listening before the first frame was played.
  std::uint16_t next = 0;
  for (int n = 0; n < kBuffers; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(waiter.WaitFull()) << waiter.fault();
    const std::vector<std::int16_t> copy = buffer;
    // Handed back at once, as the program does before it processes the copy.
    ASSERT_TRUE(device.Queue(buffer));
    for (std::size_t i = 0; i < kBufferFrames; ++i, ++next)
      ASSERT_EQ(Count(copy, i), next) << "frame " << i;
  }
  EXPECT_EQ(device.LostFrames(), 0u);
}

TEST(QtAudioDevice, AFullRingDropsTheOldestInputAndCountsIt) {
  Waiter waiter;
  QtAudioDevice device;
  ASSERT_TRUE(device.Open(DeviceOf(device, kOverflow), waiter).ok);
  std::vector<std::int16_t> buffer(2 * kBufferFrames);
  ASSERT_TRUE(device.Queue(buffer));
  // One buffer, then nobody takes input for 13 s: 8 s fit in the ring.
  constexpr int kSeconds = 14;
  constexpr std::uint64_t kLost = (kSeconds - 1 - QtAudioDevice::kRingSeconds) * kBufferFrames;
  {
    test::FifoPlayer player(server->fifo(kOverflow), Counter(kSeconds));
    ASSERT_TRUE(waiter.WaitFull()) << waiter.fault();
    EXPECT_EQ(Count(buffer, 0), 0);
    player.Join();
  }
  // The last of the input is on its way through the server.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (device.LostFrames() < kLost && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ASSERT_EQ(device.LostFrames(), kLost);
  // The ring holds the newest 8 s; the next buffer starts with its oldest frame.
  ASSERT_TRUE(device.Queue(buffer));
  ASSERT_TRUE(waiter.WaitFull());
  std::uint16_t next = static_cast<std::uint16_t>(kBufferFrames + kLost);
  for (std::size_t i = 0; i < kBufferFrames; ++i, ++next)
    ASSERT_EQ(Count(buffer, i), next) << "frame " << i;
  EXPECT_EQ(device.LostFrames(), kLost);
}

}  // namespace
}  // namespace vx

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // One server for the whole process: the sound library connects once.
  vx::test::TempDir dir;
  vx::test::PulseServer pulse(dir, {44100, 48000, 44100, 44100});
  ::setenv("PULSE_SERVER", pulse.address().c_str(), 1);
  ::setenv("HOME", dir.path().c_str(), 1);
  vx::serverDir = &dir;
  vx::server = &pulse;
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
