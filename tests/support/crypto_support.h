// Encryption and hashing the tests need to build their inputs and check
// answers, beyond what the program offers itself (crypto/hmac.h, and
// cbcEncryptPadded in crypto/ciphers.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "crypto/ciphers.h"
#include "crypto/digests.h"

// CBC and ECB over whole blocks, no padding added (the program's own
// encryption always pads); nullopt on a wrong key or IV length or a partial
// block.
std::optional<std::vector<uint8_t>> cbcEncrypt(BlockCipher c, std::span<const uint8_t> key,
                                               std::span<const uint8_t> iv, std::span<const uint8_t> data);
std::optional<std::vector<uint8_t>> ecbEncrypt(BlockCipher c, std::span<const uint8_t> key,
                                               std::span<const uint8_t> data);

// GCM with AES or SM4, a nonce of any non-zero length, a 16-byte tag.
struct GcmSealed {
  std::vector<uint8_t> ciphertext;
  std::array<uint8_t, kGcmTagLength> tag{};
};
std::optional<GcmSealed> gcmEncrypt(BlockCipher c, std::span<const uint8_t> key, std::span<const uint8_t> nonce,
                                    std::span<const uint8_t> plaintext, std::span<const uint8_t> aad = {});

// Appends 1 to blockSize bytes of PKCS#7 padding.
std::vector<uint8_t> pkcs7Pad(std::span<const uint8_t> data, size_t blockSize);

// MD2 in one call, with the program's own code.
std::array<uint8_t, 16> md2(std::span<const uint8_t> data);

// A hash of the data (MD2 with the program's own code).
std::optional<SecureBytes> digest(HashAlgorithm h, std::span<const uint8_t> data);
