#pragma once
// A PulseAudio server of the test's own whose inputs read FIFOs, and the
// helpers to feed it and to run the tools against it.
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

namespace vx::test {

// A child process started through the shell with its output into a log file.
// A child that the test stops waiting for is killed: none outlives its test.
class Child {
 public:
  Child(const std::string& command, const std::string& log);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  // The exit code; -2 for a crash; -1 when it has not ended within `limit`,
  // and then it has been killed.
  int Wait(std::chrono::milliseconds limit);
  void Signal(int signal) const;
  bool running() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

class PulseServer {
 public:
  // One FIFO source per rate (a sound card's native rate), named
  // velantrix_fifo, velantrix_fifo1, ...; the first one is the default input.
  PulseServer(const TempDir& dir, std::vector<int> rates);
  explicit PulseServer(const TempDir& dir, int rate = 44100)
      : PulseServer(dir, std::vector<int>{rate}) {}
  ~PulseServer() { Stop(SIGTERM); }
  // Ends the server; SIGKILL makes it vanish the way a crashed one does.
  void Stop(int signal);
  std::string address() const { return "unix:" + dir_.file("run/native"); }
  std::string fifo(std::size_t source = 0) const;
  // The sound clients talk to this server and keep their files (the cookie)
  // in the test's folder, not in the user's home.
  std::string ClientEnvironment() const {
    return "PULSE_SERVER=" + address() + " HOME=" + dir_.path().string() + " ";
  }
  bool Pactl(const std::string& args) const;

 private:
  const TempDir& dir_;
  std::size_t sources_ = 0;
  std::unique_ptr<Child> process_;
};

// Interleaved stereo frames of a WAV file.
std::vector<std::int16_t> ReadRecording(const std::string& path);

// Plays stereo frames into a FIFO, a few times faster than real time, until
// the end or until stopped; the FIFO is not blocked on, so a server that stops
// reading never keeps the test waiting.
class FifoPlayer {
 public:
  FifoPlayer(const std::string& fifo, std::vector<std::int16_t> frames, bool repeat = false);
  ~FifoPlayer();
  // Waits until every frame has been written (or the server let go of the FIFO).
  void Join();

 private:
  void Play(const std::string& fifo, bool repeat);
  std::vector<std::int16_t> frames_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vx::test
