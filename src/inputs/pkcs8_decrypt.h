// Password-encrypted PKCS#8 keys: EncryptedPrivateKeyInfo (RFC 5958) under
// PBES2 (PBKDF2 or scrypt; AES, SM4, DES or Triple-DES in CBC, GCM or ECB)
// or one of the six PBES1 schemes (RFC 8018).
#pragma once

#include <cstdint>
#include <span>

#include "platform/error.h"
#include "platform/secure_bytes.h"

// Bounds on the work a file may ask for. They are checked after the scheme's
// own parameter checks and before any key derivation, so that a hostile file
// cannot make a run take minutes or gigabytes. Ordinary files (2,048 to
// 600,000 PBKDF2 iterations; scrypt up to N = 2^20 with r = 8, p = 1) are well
// inside them.
#ifndef TAVRIK_FUZZ_KDF_BOUNDS
// PBKDF2 iteration count, and the hash count of PBES1 with MD5 or SHA-1
// (10,000,000 iterations take 1 to 11 seconds, by PRF and key length).
inline constexpr int64_t kMaxIterations = 10'000'000;
// The hash count of PBES1 with MD2, some 40 times slower per hash.
inline constexpr int64_t kMaxMd2Iterations = 1'000'000;
// scrypt's table, 128·r·N bytes.
inline constexpr uint64_t kMaxScryptMemory = uint64_t{1} << 30;
// scrypt's work, N·r·p (the number of 128-byte block mixes, up to a factor).
inline constexpr uint64_t kMaxScryptWork = uint64_t{1} << 24;
#else
// Fuzzing builds only: the same checks with bounds low enough that every input
// runs in milliseconds. Never set for the shipped tool.
inline constexpr int64_t kMaxIterations = 2'048;
inline constexpr int64_t kMaxMd2Iterations = 200;
inline constexpr uint64_t kMaxScryptMemory = uint64_t{1} << 20;
inline constexpr uint64_t kMaxScryptWork = uint64_t{1} << 10;
#endif

// The bytes of the PrivateKeyInfo inside `input`, decrypted with the password
// bytes exactly as given; or one error whose message starts "pkcs8: ",
// "pbes: ", "pbes/pbkdf2: ", "scrypt: " or "asn1: ". The plaintext is wiped
// when the result is freed. A wrong password is not told apart from a damaged
// file: it shows as the decryption message or as garbage plaintext.
Result<SecureBytes> decryptPrivateKeyInfo(std::span<const uint8_t> input, std::span<const uint8_t> password);
