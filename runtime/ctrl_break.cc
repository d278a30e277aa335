#include "runtime/ctrl_break.h"

#include <csignal>

#include "runtime/error.h"

namespace mrl {
namespace {

volatile std::sig_atomic_t g_break_pending = 0;
bool g_checking = true;
unsigned long g_checks = 0;
unsigned long g_break_at = 0;

extern "C" void OnBreakSignal(int) { g_break_pending = 1; }

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

void InstallBreakHandlers() {
  // A vanished reader of the screen output shows as EPIPE, handled where
  // the screen is written; the signal would end the program untidily.
  signal(SIGPIPE, SIG_IGN);
  struct sigaction action = {};
  action.sa_handler = OnBreakSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking wait returns EINTR so its caller can check the
  // flag; the file layer retries interrupted calls itself.
  action.sa_flags = 0;
  for (const int signal_number : kBreakSignals) sigaction(signal_number, &action, nullptr);
}

void RestoreDefaultBreakSignals() {
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (const int signal_number : kBreakSignals) sigaction(signal_number, &action, nullptr);
}

void RequestBreak() { g_break_pending = 1; }

bool BreakRequested() { return g_break_pending != 0; }

void ClearBreak() { g_break_pending = 0; }

void CheckBreak() {
  ++g_checks;
  if (g_break_at != 0 && g_checks == g_break_at) g_break_pending = 1;
  if (g_checking && g_break_pending != 0) {
    g_break_pending = 0;
    RaiseAt(dos::kCtrlBreak, ErrorLocation{0, 0});
  }
}

void SetBreakChecking(bool on) { g_checking = on; }

bool BreakChecking() { return g_checking; }

void BreakAtCheck(unsigned long k) {
  g_checks = 0;
  g_break_at = k;
}

unsigned long BreakChecksMade() { return g_checks; }

}  // namespace mrl
