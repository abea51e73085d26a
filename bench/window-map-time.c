// Starts a command and prints the milliseconds from its start until its first
// top-level window is mapped on the X display, then ends it (SIGTERM).
// Used by bench/window-startup.sh.
#include <X11/Xlib.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: window-map-time COMMAND [ARGS...]\n");
    return 2;
  }
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    fprintf(stderr, "window-map-time: cannot open the display\n");
    return 2;
  }
  // Told of every window mapped on the root, from before the command starts.
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  const double start = Now();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type != MapNotify) continue;
    XWindowAttributes a;
    // Menus and tool tips are override-redirect; the window is not.
    if (XGetWindowAttributes(d, e.xmap.window, &a) && !a.override_redirect) break;
  }
  printf("%.1f\n", Now() - start);
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
  XCloseDisplay(d);
  return 0;
}
