// Base64 text of bytes (RFC 4648, the standard alphabet).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/secure_bytes.h"

// Standard alphabet with "=" padding, no line breaks.
std::string base64Encode(Bytes bytes);

// Standard alphabet, padding required, nothing else allowed (no blanks).
// Bits left over in the last group need not be zero. Empty text gives no bytes.
// The bytes are held in a wiping buffer: base64 often carries a key.
std::optional<SecureBytes> base64Decode(std::string_view text);
