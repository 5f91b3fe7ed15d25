// Shared by the fuzz targets: a check that stops the run with a message when
// an invariant does not hold, so that libFuzzer saves the input.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#define FUZZ_CHECK(cond)                                                            \
  do {                                                                              \
    if (!(cond)) {                                                                  \
      std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                                 \
    }                                                                               \
  } while (0)

// Every reader's failure is one non-empty message on one line.
inline bool isOneLineMessage(std::string_view message) {
  return !message.empty() && message.find('\n') == std::string_view::npos;
}
