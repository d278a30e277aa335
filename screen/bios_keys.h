// The 16-bit BIOS key codes the programs read: scan code high, character
// low; an extended key has character 0.
#pragma once

#include <cstdint>

namespace mrl {

namespace key {
inline constexpr uint16_t kEnter = 0x1C0D;
inline constexpr uint16_t kEsc = 0x011B;
inline constexpr uint16_t kBackspace = 0x0E08;
inline constexpr uint16_t kCtrlH = 0x2308;
inline constexpr uint16_t kTab = 0x0F09;
inline constexpr uint16_t kShiftTab = 0x0F00;
inline constexpr uint16_t kUp = 0x4800;
inline constexpr uint16_t kDown = 0x5000;
inline constexpr uint16_t kLeft = 0x4B00;
inline constexpr uint16_t kRight = 0x4D00;
inline constexpr uint16_t kHome = 0x4700;
inline constexpr uint16_t kEnd = 0x4F00;
inline constexpr uint16_t kPgUp = 0x4900;
inline constexpr uint16_t kPgDn = 0x5100;
inline constexpr uint16_t kIns = 0x5200;
inline constexpr uint16_t kDel = 0x5300;
inline constexpr uint16_t kF1 = 0x3B00;
inline constexpr uint16_t kF10 = 0x4400;
}  // namespace key

// F1 to F10: scan codes 3Bh to 44h.
constexpr uint16_t FunctionKey(int n) { return static_cast<uint16_t>(key::kF1 + ((n - 1) << 8)); }

// A printable key; its scan code does not matter to the programs.
constexpr uint16_t Key(char c) { return static_cast<uint16_t>(static_cast<uint8_t>(c)); }

}  // namespace mrl
