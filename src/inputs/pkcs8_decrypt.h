#pragma once
#include <cstdint>
#include <span>
#include "platform/error.h"
#include "platform/secure_bytes.h"
Result<SecureBytes> decryptPrivateKeyInfo(std::span<const uint8_t> input, std::span<const uint8_t> password);
