// Small helpers shared by the unit tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/hex.h"

// Bytes from hex digits; blanks are allowed for readability.
inline std::vector<uint8_t> unhex(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c != ' ' && c != '\n') digits += c;
  }
  auto r = hexDecode(digits);
  return r ? *r : std::vector<uint8_t>{};
}

inline std::string tohex(const std::vector<uint8_t>& b) { return hexEncode(b, false); }
