// The present instant, replaceable so that a report can be checked against a
// fixed time.
#pragma once

#include <cstdint>

// Seconds since 1970-01-01T00:00:00Z.
using ClockFunction = int64_t (*)();

// Reads the system's wall clock unless something replaced it.
extern ClockFunction clockNow;
