// Hexadecimal and base64 text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

// Two digits per byte, most significant nibble first, no separators.
std::string hexEncode(std::span<const uint8_t> bytes, bool upper);

// Decodes an even number of hex digits (either case, no prefix, no blanks).
// The first character that is not a digit is the fault reported, even when
// the length is also odd; an odd length is reported only otherwise.
Result<std::vector<uint8_t>> hexDecode(std::string_view text);

// Standard alphabet with "=" padding, no line breaks.
std::string base64Encode(std::span<const uint8_t> bytes);

// Standard alphabet, padding required, nothing else allowed (no blanks).
// Bits left over in the last group need not be zero. Empty text gives no bytes.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);
