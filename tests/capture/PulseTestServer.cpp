/*
 * Provides three helpers for running tools against a private PulseAudio server. Child runs a shell
 * command with its output in a log file and a kill signal tied to the parent's death; Wait polls
 * it, and kills and reaps it on timeout. PulseServer writes a config with a unix socket, one pipe
 * source per rate and a default source, then runs pulseaudio as a Child until every FIFO exists
 * and `pactl info` answers. FifoPlayer feeds interleaved frames into such a FIFO from its own
 * thread, without blocking, optionally looping until it is destroyed. ReadRecording loads those
 * frames from a WAV file.
 */
#include "PulseTestServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "common/Constants.h"
#include "io/WavFile.h"

namespace vx::test {

using namespace std::chrono_literals;

Child::Child(const std::string& command, const std::string& log) {
  pid_ = ::fork();
  if (pid_ == 0) {
    // Not even a crashed test leaves its server or player behind.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
}

// Wait(0ms) checks once, then kills and reaps a child that is still running.
Child::~Child() {
  if (pid_ > 0) Wait(0ms);
}

// Polls every 20 ms, and a signal death gives -2 because WIFEXITED is false.
int Child::Wait(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // Clearing pid_ makes later Wait, Signal and destructor calls no-ops, so a reaped pid that
      // the system may reuse is never signalled.
      pid_ = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
    }
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(20ms);
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
  return -1;
}

// Does nothing after the child has been reaped.
void Child::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

PulseServer::PulseServer(const TempDir& dir, std::vector<int> rates)
    : dir_(dir), sources_(rates.size()) {
  std::filesystem::create_directories(dir.file("run"));
  std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
  std::string config = "load-module module-native-protocol-unix socket=" + dir.file("run/native") +
                       " auth-anonymous=1\n";
  for (std::size_t i = 0; i < rates.size(); ++i) {
    std::filesystem::remove(fifo(i));  // the pipe source makes its FIFO itself
    // Source 0 is velantrix_fifo and source 2 is velantrix_fifo2, matching fifo(i).
    const std::string name = i == 0 ? "velantrix_fifo" : "velantrix_fifo" + std::to_string(i);
    config += "load-module module-pipe-source source_name=" + name + " file=" + fifo(i) +
              " format=s16le rate=" + std::to_string(rates[i]) + " channels=2\n";
  }
  // The first source becomes the default, so a capture of device -1 reads fifo(0).
  config += "set-default-source velantrix_fifo\n";
  WriteFile(dir.file("server.pa"), config);
  process_ = std::make_unique<Child>(
      "XDG_RUNTIME_DIR=" + dir.file("run") + " HOME=" + dir.path().string() +
          " exec pulseaudio -n --exit-idle-time=-1 --daemonize=no --use-pid-file=false"
          " --log-target=stderr --log-level=error -F " +
          dir.file("server.pa"),
      dir.file("pulse.log"));
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < until) {
    bool fifos = true;
    // The pipe sources create their FIFOs as they load. A FifoPlayer opened before its FIFO exists
    // gives up at once, so every FIFO must exist before construction returns.
    for (std::size_t i = 0; i < sources_; ++i) fifos = fifos && std::filesystem::exists(fifo(i));
    if (fifos && Pactl("info")) return;
    std::this_thread::sleep_for(50ms);
  }
  ADD_FAILURE() << "the sound server did not start: " << ReadFile(dir.file("pulse.log"));
}

void PulseServer::Stop(int signal) {
  // Does nothing once stopped, so a server killed by a test is not stopped again by the
  // destructor.
  if (!process_ || !process_->running()) return;
  process_->Signal(signal);
  process_->Wait(3000ms);  // killed if it does not end by itself
}

// Source 0 is "fifo", and source 3 is "fifo3".
std::string PulseServer::fifo(std::size_t source) const {
  return dir_.file(source == 0 ? "fifo" : "fifo" + std::to_string(source));
}

bool PulseServer::Pactl(const std::string& args) const {
  // Output is discarded; only the exit status matters.
  return Run(ClientEnvironment() + "pactl " + args + " >/dev/null") == 0;
}

std::vector<std::int16_t> ReadRecording(const std::string& path) {
  WavReader reader(path);
  // The vector holds two samples per frame and is shrunk to the frames actually read.
  std::vector<std::int16_t> frames(2 * static_cast<std::size_t>(reader.frames()));
  frames.resize(2 * static_cast<std::size_t>(reader.Read(frames)));
  return frames;
}

FifoPlayer::FifoPlayer(const std::string& fifo, std::vector<std::int16_t> frames, bool repeat)
    : frames_(std::move(frames)), thread_([=, this] { Play(fifo, repeat); }) {}

FifoPlayer::~FifoPlayer() {
  // Set before joining so that a repeating player leaves its loop.
  stop_ = true;
  Join();
}

void FifoPlayer::Join() {
  if (thread_.joinable()) thread_.join();
}

void FifoPlayer::Play(const std::string& fifo, bool repeat) {
  // A non-blocking open of a FIFO for writing fails when no reader has it open, and then nothing
  // is played.
  const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  if (fd < 0) return;
  // A stereo s16 frame is 4 bytes; at 44100 Hz that is 4410 frames, or 17640 bytes.
  const std::size_t chunk = 4 * static_cast<std::size_t>(kSampleRate / 10);  // 0.1 s in bytes
  const char* all = reinterpret_cast<const char*>(frames_.data());
  const std::size_t size = frames_.size() * sizeof(std::int16_t);
  do {
    for (std::size_t at = 0; at < size && !stop_;) {
      const std::size_t end = std::min(size, at + chunk);
      while (at < end && !stop_) {
        const ssize_t written = ::write(fd, all + at, end - at);
        // The pipe is full, so the loop waits 5 ms and retries instead of blocking.
        if (written < 0 && errno == EAGAIN) {
          std::this_thread::sleep_for(5ms);
          continue;
        }
        // A zero write or any other error ends playback.
        if (written <= 0) {
          ::close(fd);
          return;  // the server let go of the FIFO
        }
        at += static_cast<std::size_t>(written);
      }
      // A 20 ms pause after each 0.1 s chunk caps the feed at about five times real time.
      std::this_thread::sleep_for(20ms);
    }
  } while (repeat && !stop_);
  ::close(fd);
}

}  // namespace vx::test
