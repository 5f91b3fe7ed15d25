// Hexadecimal text of bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"

// The value of a hex digit (either case), or -1.
int hexDigitValue(char c);
inline bool isHexDigit(char c) { return hexDigitValue(c) >= 0; }

// Two digits per byte, most significant nibble first, no separators.
std::string hexEncode(Bytes bytes, bool upper);

// Whether `text` is an even number of hex digits (either case, no prefix, no
// blanks). The first character that is not a digit is the fault reported
// ("hex: invalid byte: U+0078 'x'"), even when the length is also odd; an odd
// length ("hex: odd length hex string") only otherwise.
Result<void> checkHex(std::string_view text);

// The bytes of `text`, into a buffer of the caller's type (SecureBytes for a
// secret); checkHex's error otherwise.
template <class Buffer = std::vector<uint8_t>>
Result<Buffer> hexDecode(std::string_view text) {
  if (auto ok = checkHex(text); !ok) return std::unexpected(ok.error());
  Buffer out(text.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<uint8_t>(hexDigitValue(text[2 * i]) << 4 | hexDigitValue(text[2 * i + 1]));
  }
  return out;
}
