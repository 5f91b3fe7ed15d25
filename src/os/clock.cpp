/*
 * Reads the system clock and drops the fraction of a second.
 */
#include "os/clock.h"

#include <chrono>

int64_t secondsSinceEpoch() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}
