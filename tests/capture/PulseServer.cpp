/*
 * Starts a private pulseaudio daemon in a forked child and talks to it through pactl. The daemon's
 * output goes to pulse.log, and its config loads only a unix-socket native protocol inside the
 * test folder's run directory. Construction blocks until `pactl info` succeeds. ClientEnvironment
 * and UseInThisProcess point sound clients at that socket, and LoadPipeSource and Unload add and
 * remove FIFO-backed sources while it runs. Destruction sends SIGTERM, then SIGKILL.
 */
#include "PulseServer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace vx::test {

namespace {

using namespace std::chrono_literals;

// Polls waitpid with WNOHANG every 20 ms and returns true only once `pid` has been reaped, so a
// finished server leaves no zombie behind; false once `limit` passes.
bool Ended(pid_t pid, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return true;
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(20ms);
  }
}

}  // namespace

PulseServer::PulseServer(const TempDir& dir) : dir_(dir) {
  std::filesystem::create_directories(dir.file("run"));
  // The XDG base-directory rules want XDG_RUNTIME_DIR to be accessible to its owner only.
  std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);
  // Anonymous auth lets clients connect without a cookie, and `-n` below skips the default script,
  // so this file decides every module loaded.
  WriteFile(dir.file("server.pa"), "load-module module-native-protocol-unix socket=" +
                                       dir.file("run/native") + " auth-anonymous=1\n");
  // `exec` replaces the shell with pulseaudio, so pid_ is the server itself and the destructor's
  // signals reach it.
  const std::string command =
      "XDG_RUNTIME_DIR=" + dir.file("run") + " HOME=" + dir.path().string() +
      " exec pulseaudio -n --exit-idle-time=-1 --daemonize=no --use-pid-file=false"
      " --log-target=stderr --log-level=error -F " +
      dir.file("server.pa");
  const std::string log = dir.file("pulse.log");
  pid_ = ::fork();
  // Child side: stdout and stderr go to the log, and 127 is the exit code if the shell cannot be
  // started.
  if (pid_ == 0) {
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // The server answers within a moment; there is nothing to be told of it.
  const auto until = std::chrono::steady_clock::now() + 10s;
  // On timeout pid_ stays set, so the destructor still ends a server that never answered.
  while (std::chrono::steady_clock::now() < until) {
    if (Pactl("info")) return;
    std::this_thread::sleep_for(50ms);
  }
  ADD_FAILURE() << "the sound server did not start: " << ReadFile(log);
}

PulseServer::~PulseServer() {
  // pid_ is -1 when fork failed.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  if (!Ended(pid_, 3000ms)) {
    ::kill(pid_, SIGKILL);
    Ended(pid_, 3000ms);
  }
}

std::string PulseServer::address() const {
  return "unix:" + dir_.file("run/native");
}

// The trailing space lets the result be put directly in front of a command.
std::string PulseServer::ClientEnvironment() const {
  return "PULSE_SERVER=" + address() + " HOME=" + dir_.path().string() + " ";
}

void PulseServer::UseInThisProcess() const {
  ::setenv("PULSE_SERVER", address().c_str(), 1);
  ::setenv("HOME", dir_.path().c_str(), 1);
}

bool PulseServer::Pactl(const std::string& args, std::string* output) const {
  return Run(ClientEnvironment() + "pactl " + args, output) == 0;
}

int PulseServer::LoadPipeSource(const std::string& name, const std::string& fifo, int rate) {
  std::filesystem::remove(fifo);  // the pipe source makes its FIFO itself
  std::string out;
  if (!Pactl("load-module module-pipe-source source_name=" + name + " file=" + fifo +
                 " format=s16le rate=" + std::to_string(rate) + " channels=2",
             &out))
    return -1;
  // pactl prints the new module's index; atoi reads its leading digits.
  return std::atoi(out.c_str());
}

bool PulseServer::Unload(int module) {
  return Pactl("unload-module " + std::to_string(module));
}

}  // namespace vx::test
