/*
 * Reads a terminal's size by ioctl and notes SIGWINCH in one flag that the handler sets and the
 * query functions test or clear.
 */
#include "screen/window_size.h"

#include <sys/ioctl.h>

#include <csignal>

namespace mrl {
namespace {

volatile std::sig_atomic_t g_size_changed = 0;

extern "C" void OnWindowChange(int) { g_size_changed = 1; }

}  // namespace

bool ReadTerminalSize(int fd, int* columns, int* rows) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  *columns = ws.ws_col;
  *rows = ws.ws_row;
  return true;
}

void InstallWindowSizeHandler() {
  struct sigaction action = {};
  action.sa_handler = OnWindowChange;
  sigemptyset(&action.sa_mask);
  // Restartable system calls, such as a blocking read, resume after the signal instead of failing
  // with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

bool WindowSizeChangePending() { return g_size_changed != 0; }

// Changes between two takes merge into one, so the size is to be read after the take.
bool TakeWindowSizeChange() {
  if (g_size_changed == 0) return false;
  g_size_changed = 0;
  return true;
}

}  // namespace mrl
