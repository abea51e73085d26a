// Live capture through a real sound server, with no sound card: a PulseAudio
// server of the test's own whose one input reads a FIFO. A generated recording
// played into the FIFO must give what velantrix-dpp finds in the file itself.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "PulseTestServer.h"
#include "common/Constants.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using namespace std::chrono_literals;
using test::Child;
using test::FifoPlayer;
using test::PulseServer;

struct Summary {
  std::vector<int> pulses;
  std::vector<std::string> syncTexts;
  std::uint32_t peak = 0;  // largest channel from 100 on
};

Summary Read(const std::string& json, const std::string& csv) {
  Summary s;
  const std::string text = test::ReadFile(json);
  for (auto at = text.find("{\"pulses\":"); at != std::string::npos;
       at = text.find("{\"pulses\":", at + 1)) {
    s.pulses.push_back(std::stoi(text.substr(at + 10)));
    const auto sync = text.find("\"sync_text\":\"", at) + 13;
    s.syncTexts.push_back(text.substr(sync, text.find('"', sync) - sync));
  }
  std::istringstream in(test::ReadFile(csv));
  std::string line;
  std::getline(in, line);
  std::uint32_t best = 0;
  while (std::getline(in, line)) {
    const auto comma = line.find(',');
    const auto channel = static_cast<std::uint32_t>(std::stoul(line.substr(0, comma)));
    const auto count = static_cast<std::uint32_t>(std::stoul(line.substr(comma + 1)));
    if (channel >= 100 && count > best) best = count, s.peak = channel;
  }
  return s;
}

class PulseCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(test::Run("command -v pulseaudio >/dev/null && command -v pactl >/dev/null"), 0)
        << "pulseaudio and pactl are needed (scripts/install-deps.sh installs them)";
    server_ = std::make_unique<PulseServer>(dir_);
    std::string out;
    ASSERT_EQ(test::Run(test::Tool("velantrix-gen") + " " + dir_.file("rec.wav") +
                            " --seconds 8 --seed 11",
                        &out),
              0)
        << out;
  }
  void TearDown() override { server_.reset(); }

  // Starts velantrix-dpp on the server's input and waits until it records.
  std::unique_ptr<Child> StartCapture(const std::string& args) {
    auto capture = std::make_unique<Child>(
        server_->ClientEnvironment() + "exec " + test::Tool("velantrix-dpp") + " " + args,
        dir_.file("capture.log"));
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (test::ReadFile(dir_.file("capture.log")).find("capturing") == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "capture did not start: " << test::ReadFile(dir_.file("capture.log"));
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    return capture;
  }
  std::vector<std::int16_t> Recording() { return test::ReadRecording(dir_.file("rec.wav")); }

  test::TempDir dir_;
  std::unique_ptr<PulseServer> server_;
};

TEST_F(PulseCapture, CapturedSecondsMatchTheRecording) {
  std::string out;
  ASSERT_EQ(
      test::Run(server_->ClientEnvironment() + test::Tool("velantrix-dpp") + " --list-devices",
                &out),
      0);
  EXPECT_NE(out.find("0: Unix FIFO source"), std::string::npos) << out;
  EXPECT_NE(out.find("test-signal: Test signal (synthetic, not a measurement)"), std::string::npos)
      << out;

  ASSERT_EQ(test::Run(test::Tool("velantrix-dpp") + " --summary " + dir_.file("file.json") +
                          " --spectrum " + dir_.file("file.csv") + " " + dir_.file("rec.wav"),
                      &out),
            0)
      << out;

  // -1: the server's default input, which is the FIFO.
  const auto capture = StartCapture("--capture -1 --seconds 6 --summary " + dir_.file("cap.json") +
                                    " --spectrum " + dir_.file("cap.csv"));
  {
    FifoPlayer player(server_->fifo(), Recording());
    EXPECT_EQ(capture->Wait(30s), 0) << test::ReadFile(dir_.file("capture.log"));
  }

  const Summary file = Read(dir_.file("file.json"), dir_.file("file.csv"));
  const Summary live = Read(dir_.file("cap.json"), dir_.file("cap.csv"));
  ASSERT_EQ(live.pulses.size(), 6u) << test::ReadFile(dir_.file("capture.log"));
  ASSERT_EQ(file.pulses.size(), 8u);
  // Contiguous capture gives the recording's pulses per second. Where the
  // server's stream starts may shift the buffers by a little: allow for it.
  int liveTotal = 0, fileTotal = 0;
  for (int n = 1; n < 6; ++n) liveTotal += live.pulses[n], fileTotal += file.pulses[n];
  EXPECT_TRUE(test::Near(liveTotal, fileTotal, 0.03 * fileTotal))
      << liveTotal << " vs " << fileTotal;
  EXPECT_TRUE(test::Near(live.peak, file.peak, 4.0));
  for (int n = 1; n < 6; ++n) EXPECT_EQ(live.syncTexts[n], "Sync: 10.00 Hz\\n") << n;
  // The tool took every buffer in time: nothing was dropped.
  EXPECT_NE(test::ReadFile(dir_.file("cap.json")).find("\"lost_frames\":0,"), std::string::npos);
}

TEST_F(PulseCapture, VanishingDeviceOrServerEndsTheCaptureWithAMessage) {
  struct Case {
    const char* what;
    const char* says;
  };
  // The device's own news, not the tool's time limit for a device that only went quiet.
  for (const Case c :
       {Case{"device removed", "The device stopped delivering sound (unplugged or gone)."},
        Case{"server killed", "The sound system failed; the device is no longer usable."}}) {
    if (!server_) server_ = std::make_unique<PulseServer>(dir_);
    std::filesystem::remove(dir_.file("cap.json"));
    const auto capture =
        StartCapture("--capture 0 --seconds 30 --summary " + dir_.file("cap.json"));
    {
      FifoPlayer player(server_->fifo(), Recording(), /*repeat=*/true);
      std::this_thread::sleep_for(2500ms);
      if (std::string(c.what) == "device removed") {
        ASSERT_TRUE(server_->Pactl("unload-module module-pipe-source"));
      } else {
        server_->Stop(SIGKILL);
      }
      // The capture notices within a few seconds, says so and still writes what it has.
      EXPECT_EQ(capture->Wait(10s), 1) << c.what << test::ReadFile(dir_.file("capture.log"));
    }
    const std::string log = test::ReadFile(dir_.file("capture.log"));
    const std::string ended = "velantrix-dpp: capture ended after ";
    const auto at = log.find(ended);
    ASSERT_NE(at, std::string::npos) << c.what << log;
    const auto reason = log.find(" s: ", at) + 4;
    EXPECT_EQ(log.substr(reason, log.find('\n', reason) - reason), c.says) << c.what << log;
    EXPECT_TRUE(std::filesystem::exists(dir_.file("cap.json"))) << c.what;
    server_.reset();
    std::filesystem::remove_all(dir_.file("run"));
  }
}

TEST_F(PulseCapture, DeviceAtAnotherRateIsResampledAndSaysSo) {
  // A source that runs at 48000 Hz: the server resamples it to the 44100 Hz we
  // ask for, which changes pulse shapes, and the user is told.
  server_.reset();
  server_ = std::make_unique<PulseServer>(dir_, 48000);
  const auto capture = StartCapture("--capture 0 --seconds 1");
  {
    FifoPlayer player(server_->fifo(), Recording());
    EXPECT_EQ(capture->Wait(20s), 0) << test::ReadFile(dir_.file("capture.log"));
  }
  const std::string log = test::ReadFile(dir_.file("capture.log"));
  EXPECT_NE(log.find("The device records at 48000 Hz; the sound server resamples it to 44100 Hz"),
            std::string::npos)
      << log;
}

TEST_F(PulseCapture, CapturesStartedAndEndedManyTimesInARowEndCleanly) {
  // One input at 44100 Hz and one at 48000 Hz (resampled by the server), both
  // fed in bursts a few times faster than real time, as a busy server does.
  server_.reset();
  server_ = std::make_unique<PulseServer>(dir_, std::vector<int>{44100, 48000});
  std::string list;
  ASSERT_EQ(
      test::Run(server_->ClientEnvironment() + test::Tool("velantrix-dpp") + " --list-devices",
                &list),
      0);
  auto deviceOf = [&list](const std::string& fifo) {
    const auto at = list.find(fifo + "\n");
    if (at == std::string::npos) return std::string("none");
    const auto line = list.rfind('\n', at) + 1;
    return list.substr(line, list.find(':', line) - line);
  };
  const std::string devices[] = {deviceOf(server_->fifo(0)), deviceOf(server_->fifo(1))};
  FifoPlayer at44100(server_->fifo(0), Recording(), /*repeat=*/true);
  FifoPlayer at48000(server_->fifo(1), Recording(), /*repeat=*/true);
  for (int run = 0; run < 50; ++run) {
    Child capture(server_->ClientEnvironment() + test::Tool("velantrix-dpp") + " --capture " +
                      devices[run % 2] + " --seconds 1",
                  dir_.file("capture.log"));
    const int code = capture.Wait(20s);
    const std::string log = test::ReadFile(dir_.file("capture.log"));
    ASSERT_EQ(code, 0) << "run " << run << " on device " << devices[run % 2] << ":\n" << log;
    ASSERT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    ASSERT_NE(log.find("1 buffers of 44100 frames"), std::string::npos) << log;
  }
}

}  // namespace
}  // namespace vx
