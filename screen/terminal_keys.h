// Keys from the terminal (or any descriptor): raw, non-canonical input
// without echo while it lives, decoded by KeyDecoder. Ctrl-C still sends
// SIGINT, which is Ctrl-Break. The terminal's modes come back when it is
// destroyed and at exit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "screen/console.h"
#include "screen/key_decoder.h"
#include "screen/terminfo.h"

namespace mrl {

class TerminalKeys : public KeySource {
 public:
  // info, when known, gives the Backspace byte and the key sequences.
  explicit TerminalKeys(int fd, const Terminfo* info = nullptr);
  ~TerminalKeys() override;
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  uint16_t Poll() override;
  // Blocks until a key comes. 0 when the input has ended, or at once when
  // a Ctrl-Break is pending.
  uint16_t Wait() override;
  bool KeyWaiting() override;
  // Called each time a wait wakes up (at least every 200 ms) before it
  // goes on waiting.
  void SetWakeHook(std::function<void()> hook) { wake_hook_ = std::move(hook); }

  // A lone ESC is the Esc key when nothing follows it within this time.
  static constexpr int kEscTimeoutMs = 50;

 private:
  std::function<void()> wake_hook_;
  // Reads what the descriptor holds, waiting at most timeout_ms (-1: no
  // limit). False when nothing came.
  bool ReadInput(int timeout_ms);
  void SettleEscape();

  int fd_;
  KeyDecoder decoder_;
  bool raw_ = false;
  bool ended_ = false;
  int64_t last_byte_ms_ = 0;
};

// The key decoder for a terminal type (its Backspace byte and sequences).
KeyDecoder DecoderFor(const Terminfo* info);

}  // namespace mrl
