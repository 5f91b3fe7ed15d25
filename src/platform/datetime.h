// Calendar times as certificates write them, with their UTC offset kept.
#pragma once

#include <cstdint>

// A clock time written with an offset from UTC (0 for the "Z" form).
struct DateTime {
  int year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int offsetMinutes = 0;
};

// Seconds since 1970-01-01T00:00:00Z of the instant.
int64_t toUnixSeconds(const DateTime& t);
