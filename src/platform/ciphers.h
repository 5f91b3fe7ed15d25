// Block ciphers and modes for key decryption.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/secure_bytes.h"

// SM4-CBC decryption of whole 16-byte blocks, padding left in place.
// nullopt when the key or IV is not 16 bytes or the data is not whole blocks.
std::optional<SecureBytes> sm4CbcDecrypt(std::span<const uint8_t> key, std::span<const uint8_t> iv,
                                         std::span<const uint8_t> data);
