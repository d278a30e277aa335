// The local clock, behind an interface so tests can fix the date.
#pragma once

#include <cstdint>

namespace mrl {

struct LocalDateTime {
  int year = 1985;      // full year
  int month = 1;        // 1-12
  int day = 1;          // 1-31
  int day_of_week = 2;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual LocalDateTime Now() = 0;
  // The host's real time in nanoseconds since the epoch, the scale of file
  // times; a clock that fixes the date still reads the host here.
  virtual int64_t NowNs();
};

// clock_gettime + localtime_r, so faketime can fix a whole run.
Clock& SystemClock();

}  // namespace mrl
