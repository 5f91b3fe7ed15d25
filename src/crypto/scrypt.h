// scrypt (RFC 7914).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/bytes.h"
#include "base/secure_bytes.h"

// N must be a power of two above 1, r and p at least 1, r·p below 2^30, and
// the working memory (128·r·N for the table plus 128·r·(p + 2) for the
// blocks, nothing more) must be addressable; nullopt otherwise. Memory that
// cannot be had throws std::bad_alloc. Callers put their own bounds on N, r, p and the salt
// length before calling: the work is proportional to N·r·p for the mixing,
// to r·p for the two PBKDF2 passes, plus one pass over the salt.
std::optional<SecureBytes> scrypt(Bytes password, Bytes salt, uint64_t n,
                                  uint64_t r, uint64_t p, size_t keyLength);
