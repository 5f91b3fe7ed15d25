// Hashes and password-based key derivation.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/secure_bytes.h"

// SM3 (GB/T 32905).
std::array<uint8_t, 32> sm3(std::span<const uint8_t> data);
