#include "runtime/clock.h"

#include <chrono>
#include <ctime>

namespace mrl {
namespace {

class HostClock : public Clock {
 public:
  LocalDateTime Now() override {
    // Through the C library, never a raw system call, so faketime applies.
    timespec now = {};
    clock_gettime(CLOCK_REALTIME, &now);
    const time_t seconds = now.tv_sec;
    // The local time changes by the second: an entry's stamps and lines
    // within one second share one conversion.
    if (!converted_ || seconds != seconds_) {
      local_ = {};
      localtime_r(&seconds, &local_);
      seconds_ = seconds;
      converted_ = true;
    }
    const std::tm& local = local_;
    LocalDateTime result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.day_of_week = local.tm_wday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec > 59 ? 59 : local.tm_sec;
    result.hundredths = static_cast<int>(now.tv_nsec / 10000000);
    return result;
  }

 private:
  bool converted_ = false;
  time_t seconds_ = 0;
  std::tm local_ = {};
};

}  // namespace

int64_t Clock::NowNs() {
  using namespace std::chrono;
  return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
}

Clock& SystemClock() {
  static HostClock clock;
  return clock;
}

}  // namespace mrl
