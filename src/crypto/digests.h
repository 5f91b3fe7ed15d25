// Hashes and password-based key derivation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "crypto/secure_bytes.h"

// SM3 (GB/T 32905).
std::array<uint8_t, 32> sm3(std::span<const uint8_t> data);

enum class HashAlgorithm {
  md2,  // RFC 1319, our own code; not offered for HMAC or PBKDF2
  md5,
  sha1,
  sha224,
  sha256,
  sha384,
  sha512,
  sha512_224,
  sha512_256,
  sm3,
};

// Output length in bytes.
size_t digestLength(HashAlgorithm h);

// The functions below return nullopt only when they are asked for something
// they do not offer (see each) or the library fails (out of memory).

std::optional<SecureBytes> digest(HashAlgorithm h, std::span<const uint8_t> data);

// HMAC (RFC 2104); every algorithm but MD2.
std::optional<SecureBytes> hmac(HashAlgorithm h, std::span<const uint8_t> key, std::span<const uint8_t> data);

// PBKDF1-style iterated hash (RFC 8018 5.1, as PBES1 uses it):
// T = H(password || salt), then T = H(T) until `iterations` hashes are done;
// 0 counts as 1. The first keyLength bytes of T (keyLength <= digestLength).
// Every algorithm, MD2 included.
std::optional<SecureBytes> pbkdf1(HashAlgorithm h, std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                  uint64_t iterations, size_t keyLength);

// PBKDF2 (RFC 8018 5.2) with HMAC over `prf`; every algorithm but MD2.
// 0 iterations count as 1. Salt and password may be empty.
std::optional<SecureBytes> pbkdf2(HashAlgorithm prf, std::span<const uint8_t> password, std::span<const uint8_t> salt,
                                  uint64_t iterations, size_t keyLength);

// PBKDF2 with one iteration, as scrypt uses it: block i of the output is
// HMAC(password, salt || INT(i)). The salt is hashed once, however many blocks
// are asked for, and is not copied. Every algorithm but MD2.
std::optional<SecureBytes> pbkdf2OneIteration(HashAlgorithm prf, std::span<const uint8_t> password,
                                              std::span<const uint8_t> salt, size_t keyLength);

// scrypt (RFC 7914). N must be a power of two above 1, r and p at least 1,
// r·p below 2^30, and the working memory (128·r·N for the table plus
// 128·r·(p + 2) for the blocks, nothing more) must be addressable; nullopt
// otherwise or when that memory cannot be had. Callers put their own bounds
// on N, r, p and the salt length before calling: the work is proportional to
// N·r·p for the mixing, to r·p for the two PBKDF2 passes, plus one pass over
// the salt.
std::optional<SecureBytes> scrypt(std::span<const uint8_t> password, std::span<const uint8_t> salt, uint64_t n,
                                  uint64_t r, uint64_t p, size_t keyLength);
