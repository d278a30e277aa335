/*
 * Switches a terminal to raw input and turns the bytes read from the descriptor into key codes
 * through the decoder. Poll, KeyWaiting and Wait all fetch bytes with ReadInput and let
 * SettleEscape decide when a lone ESC is a key; only Wait blocks. The mode to restore is kept in
 * one record for the whole process, used by the destructor or the exit handler, whichever comes
 * first. After the input has ended nothing more is read, but keys already decoded are still
 * delivered.
 */
#include "screen/terminal_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "runtime/ctrl_break.h"

namespace mrl {

namespace {

// The modes to give back at exit, should the key source outlive main.
struct SavedMode {
  bool saved = false;
  int fd = -1;
  termios mode{};
};
SavedMode g_saved;

void RestoreSavedMode() {
  if (g_saved.saved) {
    tcsetattr(g_saved.fd, TCSANOW, &g_saved.mode);
    // Clearing the flag makes the exit handler do nothing when a destructor has already restored
    // the mode.
    g_saved.saved = false;
  }
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct NamedKey {
  const char* cap;
  uint16_t code;
};
constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", key::kUp},     {"kcud1", key::kDown},   {"kcub1", key::kLeft},
    {"kcuf1", key::kRight},  {"khome", key::kHome},   {"kend", key::kEnd},
    {"kpp", key::kPgUp},     {"knp", key::kPgDn},     {"kich1", key::kIns},
    {"kdch1", key::kDel},    {"kent", key::kEnter},   {"kf1", FunctionKey(1)},
    {"kf2", FunctionKey(2)}, {"kf3", FunctionKey(3)}, {"kf4", FunctionKey(4)},
    {"kf5", FunctionKey(5)}, {"kf6", FunctionKey(6)}, {"kf7", FunctionKey(7)},
    {"kf8", FunctionKey(8)}, {"kf9", FunctionKey(9)}, {"kf10", FunctionKey(10)}};

}  // namespace

KeyDecoder DecoderFor(const Terminfo* info) {
  // DEL is the Backspace byte unless kbs is exactly one byte long.
  uint8_t backspace = 0x7F;
  if (info) {
    std::string kbs = info->Get("kbs");
    if (kbs.size() == 1) backspace = static_cast<uint8_t>(kbs[0]);
  }
  KeyDecoder decoder(backspace);
  if (info) {
    for (const NamedKey& k : kNamedKeys) {
      std::string seq = info->Get(k.cap);
      if (!seq.empty()) decoder.AddSequence(seq, k.code);
    }
  }
  return decoder;
}

TerminalKeys::TerminalKeys(int fd, const Terminfo* info) : fd_(fd), decoder_(DecoderFor(info)) {
  termios mode{};
  if (isatty(fd_) && tcgetattr(fd_, &mode) == 0) {
    static std::once_flag registered;
    std::call_once(registered, [] { std::atexit(RestoreSavedMode); });
    // A mode already saved is kept: one read while the terminal is raw would bring back raw input
    // at exit.
    if (!g_saved.saved) {
      g_saved.saved = true;
      g_saved.fd = fd_;
      g_saved.mode = mode;
    }
    termios raw = mode;
    // ISIG is left on, so Ctrl-C still raises its signal.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    // Without ICRNL Enter arrives as CR, and without IXON Ctrl-S and Ctrl-Q arrive as keys.
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_ = tcsetattr(fd_, TCSANOW, &raw) == 0;
  }
}

TerminalKeys::~TerminalKeys() {
  if (raw_ && g_saved.saved && g_saved.fd == fd_) RestoreSavedMode();
}

bool TerminalKeys::ReadInput(int timeout_ms) {
  if (ended_) return false;
  pollfd p{fd_, POLLIN, 0};
  int ready = ::poll(&p, 1, timeout_ms);
  if (ready <= 0) return false;  // nothing, or a signal came
  char buf[256];
  ssize_t got = ::read(fd_, buf, sizeof buf);
  if (got < 0) {
    if (errno == EINTR || errno == EAGAIN) return false;
    ended_ = true;
    return false;
  }
  if (got == 0) {
    ended_ = true;
    return false;
  }
  last_byte_ms_ = NowMs();
  decoder_.Feed(std::string_view(buf, static_cast<size_t>(got)));
  return true;
}

void TerminalKeys::SettleEscape() {
  // An ESC read at 1000 ms becomes a key from 1050 ms on, or at once when the input has ended.
  if (decoder_.Waiting() && (ended_ || NowMs() - last_byte_ms_ >= kEscTimeoutMs)) {
    decoder_.Timeout();
  }
}

uint16_t TerminalKeys::Poll() {
  while (!decoder_.HasKey() && ReadInput(0)) {
  }
  SettleEscape();
  return decoder_.NextKey();
}

bool TerminalKeys::KeyWaiting() {
  while (!decoder_.HasKey() && ReadInput(0)) {
  }
  SettleEscape();
  return decoder_.HasKey();
}

uint16_t TerminalKeys::Wait() {
  for (;;) {
    if (decoder_.HasKey()) return decoder_.NextKey();
    if (BreakRequested()) return 0;
    SettleEscape();
    // Going round again delivers an ESC just settled; testing ended_ first would lose it.
    if (decoder_.HasKey()) continue;
    if (ended_) return 0;
    if (wake_hook_) wake_hook_();
    // Wake up now and then to see a Ctrl-Break, and soon after an ESC.
    int timeout = decoder_.Waiting() ? kEscTimeoutMs : 200;
    ReadInput(timeout);
  }
}

}  // namespace mrl
