/*
 * Turns SIGINT and SIGTERM into a Qt signal through a nonblocking socket pair. The handler writes
 * a byte into one end; a QSocketNotifier watches the other end, and ReadSignal drains it and emits
 * Terminate. The constructor keeps the handlers it replaces, and the destructor restores them
 * before closing both ends.
 */
#include "ui/SignalWatcher.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace {

int pipeEnds[2] = {-1, -1};
struct sigaction previousInt;
struct sigaction previousTerm;

void OnSignal(int) {
  // errno is saved and restored so that the interrupted code never sees the value left by write.
  const int saved = errno;
  const char byte = 1;
  // Nothing more can be done about a full pipe here: one byte already waits.
  [[maybe_unused]] const ssize_t n = ::write(pipeEnds[0], &byte, 1);
  errno = saved;
}

}  // namespace

SignalWatcher::SignalWatcher(QObject* parent) : QObject(parent) {
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pipeEnds) != 0)
    throw std::runtime_error("Cannot create the signal socket pair.");
  // Both ends are nonblocking, so the handler never waits on a full pair and the drain loop stops
  // at empty.
  for (int fd : pipeEnds) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  notifier_ = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::ReadSignal);

  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, &previousInt);
  ::sigaction(SIGTERM, &action, &previousTerm);
}

SignalWatcher::~SignalWatcher() {
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
  delete notifier_;
  ::close(pipeEnds[0]);
  ::close(pipeEnds[1]);
  pipeEnds[0] = pipeEnds[1] = -1;
}

void SignalWatcher::ReadSignal() {
  char bytes[16];
  while (::read(pipeEnds[1], bytes, sizeof bytes) > 0) {
  }
  emit Terminate();
}
