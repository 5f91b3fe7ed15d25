// Byte strings as the readers take them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Input bytes: a view, never owned.
using Bytes = std::span<const uint8_t>;

// The bytes as text, octet for octet (no check of their encoding).
inline std::string_view asText(Bytes b) { return {reinterpret_cast<const char*>(b.data()), b.size()}; }

// The text's octets.
inline Bytes asBytes(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }
