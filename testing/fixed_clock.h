// A clock for tests: it shows the time it is given until it is set again.
#pragma once

#include "runtime/clock.h"

namespace mrl {

class FixedClock : public Clock {
 public:
  explicit FixedClock(LocalDateTime now) : now_(now) {}
  LocalDateTime Now() override { return now_; }
  void Set(LocalDateTime now) { now_ = now; }

 private:
  LocalDateTime now_;
};

}  // namespace mrl
