#pragma once
#include <sys/types.h>

#include <string>

#include "support/TestSupport.h"

namespace vx::test {

// A PulseAudio server of the test's own, in `dir`, with no sound card: its
// inputs are pipe sources that read FIFOs, loaded and unloaded as the test
// goes. Clients reach it through ClientEnvironment (for commands) or
// UseInThisProcess (for the test's own sound clients).
class PulseServer {
 public:
  // Starts the server and waits until it answers; a failure is a test failure.
  explicit PulseServer(const TempDir& dir);
  ~PulseServer();
  PulseServer(const PulseServer&) = delete;
  PulseServer& operator=(const PulseServer&) = delete;

  bool running() const { return pid_ > 0; }
  std::string address() const;
  // "PULSE_SERVER=... HOME=... " for a command line: the sound clients talk to
  // this server and keep their files in the test's folder.
  std::string ClientEnvironment() const;
  // The same for this process's own sound clients (set before the first one starts).
  void UseInThisProcess() const;

  // Adds a pipe source named `name` reading FIFO `fifo` at `rate`; the
  // module's index, or -1 on failure.
  int LoadPipeSource(const std::string& name, const std::string& fifo, int rate);
  bool Unload(int module);

 private:
  bool Pactl(const std::string& args, std::string* output = nullptr) const;

  const TempDir& dir_;
  pid_t pid_ = -1;
};

}  // namespace vx::test
