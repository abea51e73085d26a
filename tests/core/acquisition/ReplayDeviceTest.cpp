/*
 * Replays WAV files through ReplayDevice into a sink that copies each full buffer and queues it
 * again. The tests check what arrives, in which order, at which pace, and with which closing
 * message. CollectingSink drives the loop: Start queues the first buffer, the device calls
 * CaptureBufferFull when that buffer is filled, and RunToEnd re-queues it from the test thread
 * until CaptureEnded or CaptureFault sets done_. The last test makes files the WAV reader rejects
 * and expects the device to refuse each with the reader's own message.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "acquisition/ReplayDevice.h"
#include "common/Constants.h"
#include "io/WavFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// Takes each full buffer's content, as the window does, and hands the buffer
// straight back; waits for the end or a fault.
class CollectingSink : public CaptureSink {
 public:
  // The sink owns one stereo buffer of kBufferFrames frames, reused for every delivery.
  explicit CollectingSink(ReplayDevice& device) : device_(device), buffer_(2 * kBufferFrames) {}
  void Start() { device_.Queue(buffer_); }
  void CaptureBufferFull() override {
    // Called with the device's lock held: the copy is made here, the
    // re-queue by the waiting thread.
    std::lock_guard lock(mutex_);
    // A copy is needed because this same buffer is queued again and overwritten by the next
    // delivery.
    received.push_back(buffer_);
    full_ = true;
    changed_.notify_all();
  }
  void CaptureEnded(const std::string& text) override { Finish(&ended, text); }
  void CaptureFault(const std::string& text) override { Finish(&fault, text); }
  // Runs the cycle until the device says it is done.
  bool RunToEnd(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
      // Returns false if neither a full buffer nor the end arrives before the limit; done_ is
      // checked first, so an end reported alongside a last full buffer stops the loop without
      // another Queue.
      if (!changed_.wait_until(lock, until, [&] { return full_ || done_; })) return false;
      if (done_) return true;
      full_ = false;
      // The sink's mutex is released before calling into the device, because CaptureBufferFull
      // takes it while the device's lock is held; holding it across Queue would take the two locks
      // in the opposite order.
      lock.unlock();
      device_.Queue(buffer_);
      lock.lock();
    }
  }
  std::vector<std::vector<std::int16_t>> received;
  std::string ended, fault;

 private:
  // End and fault both finish the run; only the string that receives the text tells them apart.
  void Finish(std::string* what, const std::string& text) {
    std::lock_guard lock(mutex_);
    *what = text;
    done_ = true;
    changed_.notify_all();
  }
  ReplayDevice& device_;
  std::vector<std::int16_t> buffer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool full_ = false;
  bool done_ = false;
};

// Each sample's value depends on its index, so a sample taken from the wrong place in the file
// shows up as a mismatch.
std::vector<std::int16_t> Ramp(std::size_t samples) {
  std::vector<std::int16_t> v(samples);
  for (std::size_t i = 0; i < samples; ++i) v[i] = static_cast<std::int16_t>(i * 13 % 65521);
  return v;
}

void WriteWav(const std::string& path, int channels, const std::vector<std::int16_t>& samples) {
  WavWriter w(path, channels);
  w.Write(samples);
  w.Finish();
}

TEST(ReplayDevice, DeliversTheWholeBuffersInOrderThenReportsTheEnd) {
  test::TempDir dir;
  struct Case {
    int channels;
    const char* name;
  };
  for (const Case c : {Case{2, "stereo.wav"}, Case{1, "mono.wav"}}) {
    const std::string path = dir.file(c.name);
    // Three and a half seconds.
    const auto samples = Ramp(static_cast<std::size_t>(c.channels) * (3 * kBufferFrames + 22050));
    WriteWav(path, c.channels, samples);
    ReplayDevice device(path, ReplayPace::Fast);
    CollectingSink sink(device);
    ASSERT_TRUE(device.Open(0, sink).ok) << c.name;
    // Only whole buffers count: the 22050-frame tail is shorter than one and is left out.
    EXPECT_EQ(device.buffers(), 3);
    sink.Start();
    ASSERT_TRUE(sink.RunToEnd(20s)) << c.name;
    EXPECT_EQ(sink.fault, "") << c.name;
    EXPECT_EQ(sink.ended, "End of the recording " + path +
                              ": 3 buffers replayed, 22050 frames at the end skipped (less than "
                              "one buffer).")
        << c.name;
    ASSERT_EQ(sink.received.size(), 3u) << c.name;
    for (std::size_t b = 0; b < 3; ++b) {
      // Every 997th frame of each buffer is compared, with its file offset scaled by the channel
      // count.
      for (std::size_t f = 0; f < static_cast<std::size_t>(kBufferFrames); f += 997) {
        const std::size_t at = (b * kBufferFrames + f) * static_cast<std::size_t>(c.channels);
        ASSERT_EQ(sink.received[b][2 * f], samples[at]) << c.name << " buffer " << b;
        // Mono reads as the left channel with a silent right one.
        ASSERT_EQ(sink.received[b][2 * f + 1], c.channels == 2 ? samples[at + 1] : 0)
            << c.name << " buffer " << b;
      }
    }
    EXPECT_EQ(device.delivered(), 3);
    EXPECT_TRUE(device.ended());
    // Nothing more is delivered after the end.
    EXPECT_TRUE(device.Queue(std::span<std::int16_t>(sink.received[0])));
    // Closing after the extra Queue must not bring a fourth buffer either, as the size check
    // confirms.
    device.Close();
    EXPECT_EQ(sink.received.size(), 3u);
  }
}

TEST(ReplayDevice, RealTimePaceDeliversOneBufferPerPeriod) {
  test::TempDir dir;
  const std::string path = dir.file("rec.wav");
  WriteWav(path, 2, Ramp(2 * 4 * kBufferFrames));
  // A 40 ms period stands in for each buffer's duration, keeping the test short while still
  // showing the pacing.
  ReplayDevice device(path, ReplayPace::RealTime, 40ms);
  CollectingSink sink(device);
  // kDefaultInputDevice is accepted as the device number here, as 0 is in the other tests.
  ASSERT_TRUE(device.Open(kDefaultInputDevice, sink).ok);
  const auto start = std::chrono::steady_clock::now();
  sink.Start();
  ASSERT_TRUE(sink.RunToEnd(20s));
  // Four buffers, each due a period after the one before: never sooner.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 4 * 40ms);
  EXPECT_EQ(sink.received.size(), 4u);
  EXPECT_EQ(sink.ended, "End of the recording " + path + ": 4 buffers replayed.");
}

TEST(ReplayDevice, ThePaceChangesDuringTheReplay) {
  test::TempDir dir;
  const std::string path = dir.file("rec.wav");
  WriteWav(path, 2, Ramp(2 * 3 * kBufferFrames));
  // Real time with an hour per buffer: only the change to fast gets it done.
  ReplayDevice device(path, ReplayPace::RealTime, std::chrono::hours(1));
  CollectingSink sink(device);
  ASSERT_TRUE(device.Open(0, sink).ok);
  sink.Start();
  // Changed after the first buffer is queued; with the hour-long period, only the fast pace lets
  // the run finish within its limit.
  device.SetPace(ReplayPace::Fast);
  EXPECT_EQ(device.pace(), ReplayPace::Fast);
  ASSERT_TRUE(sink.RunToEnd(60s));
  EXPECT_EQ(sink.received.size(), 3u);
  EXPECT_EQ(sink.fault, "");
}

TEST(ReplayDevice, RefusesWhatTheToolRefusesWithItsMessage) {
  test::TempDir dir;
  // Writes 100 frames of silence directly with libsndfile, so the rate, channel count and sample
  // format can be set freely.
  auto write = [&](const std::string& name, int rate, int channels, int subtype) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | subtype;
    SNDFILE* f = sf_open(dir.file(name).c_str(), SFM_WRITE, &info);
    std::vector<std::int16_t> zeros(static_cast<std::size_t>(channels) * 100);
    sf_writef_short(f, zeros.data(), 100);
    sf_close(f);
    return dir.file(name);
  };
  test::WriteFile(dir.file("spectrum.csv"), "channel,counts\n0,1\n");
  // Each file departs from what the reader accepts in one way: the rate, 24-bit samples, float
  // samples, three channels, not WAV data, or no file at all.
  const std::string files[] = {write("48k.wav", 48000, 2, SF_FORMAT_PCM_16),
                               write("24bit.wav", 44100, 2, SF_FORMAT_PCM_24),
                               write("float.wav", 44100, 2, SF_FORMAT_FLOAT),
                               write("3ch.wav", 44100, 3, SF_FORMAT_PCM_16),
                               dir.file("spectrum.csv"),
                               dir.file("missing.wav")};
  for (const std::string& path : files) {
    std::string toolSays;
    // The reader's exception text is the expected refusal; an empty one would mean the reader
    // accepted the file.
    try {
      WavReader reader(path);
    } catch (const WavError& e) {
      toolSays = e.what();
    }
    ASSERT_FALSE(toolSays.empty()) << path;
    ReplayDevice device(path, ReplayPace::Fast);
    CollectingSink sink(device);
    const CaptureOpenResult r = device.Open(0, sink);
    EXPECT_FALSE(r.ok) << path;
    // The device reports the reader's text unchanged.
    EXPECT_EQ(r.errorText, toolSays);
    EXPECT_FALSE(device.IsOpen());
  }
}

}  // namespace
}  // namespace vx
