// Password-based key derivation over the hash functions: the iterated hash
// of PBES1 and PBKDF2 (RFC 8018).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "crypto/digests.h"
#include "base/secure_bytes.h"

// These return nullopt only when asked for something they do not offer (see
// each). A failing library call throws InternalFailure, and want of memory
// std::bad_alloc: neither is a fault of the password or the salt.

// PBKDF1-style iterated hash (RFC 8018 5.1, as PBES1 uses it):
// T = H(password || salt), then T = H(T) until `iterations` hashes are done;
// 0 counts as 1. The first keyLength bytes of T (keyLength <= digestLength).
// Every algorithm, MD2 included.
std::optional<SecureBytes> pbkdf1(HashAlgorithm h, Bytes password, Bytes salt,
                                  uint64_t iterations, size_t keyLength);

// PBKDF2 (RFC 8018 5.2) with HMAC over `prf`; every algorithm but MD2.
// 0 iterations count as 1. Salt and password may be empty.
std::optional<SecureBytes> pbkdf2(HashAlgorithm prf, Bytes password, Bytes salt,
                                  uint64_t iterations, size_t keyLength);

// PBKDF2 with one iteration, as scrypt uses it: block i of the output is
// HMAC(password, salt || INT(i)). The salt is hashed once, however many blocks
// are asked for, and is not copied. Every algorithm but MD2.
std::optional<SecureBytes> pbkdf2OneIteration(HashAlgorithm prf, Bytes password,
                                              Bytes salt, size_t keyLength);
