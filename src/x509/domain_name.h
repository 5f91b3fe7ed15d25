// The domain-name rule of certificate names and name constraints.
#pragma once

#include <string_view>

// Empty, or labels separated by single dots (no empty label, so no leading or
// trailing dot), each character a visible ASCII character (33 to 126).
inline bool isDomainName(std::string_view text) {
  if (text.empty()) return true;
  size_t labelLength = 0;
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (c == '.') {
      if (labelLength == 0) return false;
      labelLength = 0;
    } else if (c >= 33 && c <= 126) {
      ++labelLength;
    } else {
      return false;
    }
  }
  return labelLength != 0;
}
