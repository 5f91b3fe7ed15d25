// The wall clock.
#pragma once

#include <cstdint>

// Seconds since 1970-01-01T00:00:00Z, now.
int64_t secondsSinceEpoch();
