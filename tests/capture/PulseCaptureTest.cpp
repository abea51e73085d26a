// Live capture through a real sound server, with no sound card: a PulseAudio
// server of the test's own whose one input reads a FIFO. A generated recording
// played into the FIFO must give what velantrix-dpp finds in the file itself.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "common/Constants.h"
#include "io/WavFile.h"
#include "support/TestSupport.h"

namespace vx {
namespace {

using namespace std::chrono_literals;

// Starts `command` through the shell with its output into `log`; the pid.
pid_t Spawn(const std::string& command, const std::string& log) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

// The exit code, or -1 when the process has not ended within `limit`.
int WaitFor(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    if (std::chrono::steady_clock::now() > until) return -1;
    std::this_thread::sleep_for(20ms);
  }
}

class PulseServer {
 public:
  // `rate`: the sample rate of the FIFO source, as a sound card's native rate.
  explicit PulseServer(const test::TempDir& dir, int rate = 44100) : dir_(dir) {
    std::filesystem::remove(fifo());  // the pipe source makes its FIFO itself
    std::filesystem::create_directories(dir.file("run"));
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
    test::WriteFile(dir.file("server.pa"),
                    "load-module module-native-protocol-unix socket=" + dir.file("run/native") +
                        " auth-anonymous=1\n"
                        "load-module module-pipe-source source_name=velantrix_fifo file=" +
                        fifo() + " format=s16le rate=" + std::to_string(rate) +
                        " channels=2\n"
                        "set-default-source velantrix_fifo\n");
    pid_ = Spawn("XDG_RUNTIME_DIR=" + dir.file("run") + " HOME=" + dir.path().string() +
                     " exec pulseaudio -n --exit-idle-time=-1 --daemonize=no --use-pid-file=false"
                     " --log-target=stderr --log-level=error -F " +
                     dir.file("server.pa"),
                 dir.file("pulse.log"));
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < until) {
      if (Pactl("info") && std::filesystem::exists(fifo())) return;
      std::this_thread::sleep_for(50ms);
    }
    ADD_FAILURE() << "the sound server did not start: " << test::ReadFile(dir.file("pulse.log"));
  }
  ~PulseServer() { Stop(SIGTERM); }
  // Ends the server; SIGKILL makes it vanish the way a crashed one does.
  void Stop(int signal) {
    if (pid_ < 0) return;
    ::kill(pid_, signal);
    if (WaitFor(pid_, 3000ms) == -1) {
      ::kill(pid_, SIGKILL);
      WaitFor(pid_, 3000ms);
    }
    pid_ = -1;
  }
  std::string address() const { return "unix:" + dir_.file("run/native"); }
  std::string fifo() const { return dir_.file("fifo"); }
  // The sound clients talk to this server and keep their files (the cookie)
  // in the test's folder, not in the user's home.
  std::string ClientEnvironment() const {
    return "PULSE_SERVER=" + address() + " HOME=" + dir_.path().string() + " ";
  }
  bool Pactl(const std::string& args) const {
    return test::Run(ClientEnvironment() + "pactl " + args + " >/dev/null") == 0;
  }

 private:
  const test::TempDir& dir_;
  pid_t pid_ = -1;
};

// Plays the frames of a recording into the FIFO, a few times faster than real
// time, until the end or until stopped.
class FifoPlayer {
 public:
  FifoPlayer(const std::string& fifo, const std::string& recording, bool repeat = false)
      : thread_([=, this] { Play(fifo, recording, repeat); }) {}
  ~FifoPlayer() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Play(const std::string& fifo, const std::string& recording, bool repeat) {
    // Non-blocking, so that a server that stops reading never keeps the test waiting.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return;
    std::vector<std::int16_t> chunk(2 * kSampleRate / 10);
    do {
      WavReader reader(recording);
      std::int64_t n;
      while (!stop_ && (n = reader.Read(chunk)) > 0) {
        const char* p = reinterpret_cast<const char*>(chunk.data());
        std::size_t left = static_cast<std::size_t>(n) * 4;
        while (left > 0 && !stop_) {
          const ssize_t written = ::write(fd, p, left);
          if (written < 0 && errno == EAGAIN) {
            std::this_thread::sleep_for(5ms);
            continue;
          }
          if (written <= 0) {
            ::close(fd);
            return;  // the server let go of the FIFO
          }
          p += written;
          left -= static_cast<std::size_t>(written);
        }
        std::this_thread::sleep_for(20ms);
      }
    } while (repeat && !stop_);
    ::close(fd);
  }
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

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
  pid_t StartCapture(const std::string& args) {
    const pid_t pid =
        Spawn(server_->ClientEnvironment() + "exec " + test::Tool("velantrix-dpp") + " " + args,
              dir_.file("capture.log"));
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (test::ReadFile(dir_.file("capture.log")).find("capturing") == std::string::npos) {
      if (std::chrono::steady_clock::now() > until) {
        ADD_FAILURE() << "capture did not start: " << test::ReadFile(dir_.file("capture.log"));
        break;
      }
      std::this_thread::sleep_for(20ms);
    }
    return pid;
  }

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
  const pid_t capture = StartCapture("--capture -1 --seconds 6 --summary " + dir_.file("cap.json") +
                                     " --spectrum " + dir_.file("cap.csv"));
  {
    FifoPlayer player(server_->fifo(), dir_.file("rec.wav"));
    EXPECT_EQ(WaitFor(capture, 30s), 0) << test::ReadFile(dir_.file("capture.log"));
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
}

TEST_F(PulseCapture, VanishingDeviceOrServerEndsTheCaptureWithAMessage) {
  struct Case {
    const char* what;
    const char* says;
  };
  for (const Case c :
       {Case{"device removed", "no sound"}, Case{"server killed", "sound system failed"}}) {
    if (!server_) server_ = std::make_unique<PulseServer>(dir_);
    std::filesystem::remove(dir_.file("cap.json"));
    const pid_t capture =
        StartCapture("--capture 0 --seconds 30 --summary " + dir_.file("cap.json"));
    {
      FifoPlayer player(server_->fifo(), dir_.file("rec.wav"), /*repeat=*/true);
      std::this_thread::sleep_for(2500ms);
      if (std::string(c.what) == "device removed") {
        ASSERT_TRUE(server_->Pactl("unload-module module-pipe-source"));
      } else {
        server_->Stop(SIGKILL);
      }
      // The capture notices within a few seconds, says so and still writes what it has.
      EXPECT_EQ(WaitFor(capture, 10s), 1) << c.what << test::ReadFile(dir_.file("capture.log"));
    }
    const std::string log = test::ReadFile(dir_.file("capture.log"));
    EXPECT_NE(log.find("capture ended after"), std::string::npos) << c.what << log;
    EXPECT_NE(log.find(c.says), std::string::npos) << c.what << log;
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
  const pid_t capture = StartCapture("--capture 0 --seconds 1");
  {
    FifoPlayer player(server_->fifo(), dir_.file("rec.wav"));
    EXPECT_EQ(WaitFor(capture, 20s), 0) << test::ReadFile(dir_.file("capture.log"));
  }
  const std::string log = test::ReadFile(dir_.file("capture.log"));
  EXPECT_NE(log.find("The device records at 48000 Hz; the sound server resamples it to 44100 Hz"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace vx
