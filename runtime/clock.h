// The local clock, behind an interface so tests can fix the date.
#pragma once

namespace mrl {

struct LocalDateTime {
  int year = 1985;  // full year
  int month = 1;    // 1-12
  int day = 1;      // 1-31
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
};

// clock_gettime + localtime_r, so faketime can fix a whole run.
Clock& SystemClock();

}  // namespace mrl
