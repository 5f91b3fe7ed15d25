// Base64 text of bytes (RFC 4648, the standard alphabet).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

// Standard alphabet with "=" padding, no line breaks.
std::string base64Encode(Bytes bytes);

// Standard alphabet, padding required, nothing else allowed (no blanks).
// Bits left over in the last group need not be zero. Empty text gives no bytes.
std::optional<std::vector<uint8_t>> base64Decode(std::string_view text);
