// A key source for tests: hands out a fixed list of key codes in order.
// Poll gives 0 once the list is used up; Wait then throws
// std::runtime_error, so that a script missing its last key fails the test
// instead of hanging it.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <stdexcept>
#include <vector>

#include "screen/console.h"

namespace mrl {

class ScriptedKeys : public KeySource {
 public:
  ScriptedKeys() = default;
  ScriptedKeys(std::initializer_list<uint16_t> keys) : keys_(keys) {}
  explicit ScriptedKeys(const std::vector<uint16_t>& keys) : keys_(keys.begin(), keys.end()) {}

  void Add(uint16_t key) { keys_.push_back(key); }
  size_t Remaining() const { return keys_.size(); }

  uint16_t Poll() override { return Take(); }
  uint16_t Wait() override {
    if (keys_.empty()) throw std::runtime_error("scripted keys used up");
    return Take();
  }
  bool KeyWaiting() override { return !keys_.empty(); }

 private:
  uint16_t Take() {
    if (keys_.empty()) return 0;
    uint16_t key = keys_.front();
    keys_.pop_front();
    return key;
  }
  std::deque<uint16_t> keys_;
};

}  // namespace mrl
