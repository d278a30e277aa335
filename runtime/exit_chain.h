// The one chain of exit procedures a program runs on every way out.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "runtime/error.h"

namespace mrl {

// What the exit procedures see and may change: the exit code (0 normal,
// 255 Ctrl-Break, else the failure number) and where it was raised.
struct ExitState {
  uint16_t code = 0;
  ErrorLocation where;
};

// Runs a program's body and gives the state its exit chain starts from:
// zero, or the code and place of the RunError the body raised (*subject,
// when given, gets the file that failure was on, empty where none applies).
ExitState RunGuarded(const std::function<void()>& body, std::string* subject = nullptr);

class ExitChain {
 public:
  using Procedure = std::function<void(ExitState&)>;

  // The newest procedure runs first, then the ones installed before it.
  void Install(Procedure procedure);

  // Runs every procedure once, newest first. A RunError thrown inside a
  // procedure ends that procedure; its code and place become the state and
  // the older procedures still run. Ctrl-Break checks are off meanwhile.
  // Returns the process exit status (the final code, low 8 bits).
  int Run(ExitState state);

 private:
  std::vector<Procedure> procedures_;
};

}  // namespace mrl
