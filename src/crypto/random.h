// Random bytes for salts, IVs and keys the program writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// n bytes from OpenSSL's generator (a DRBG seeded from the operating
// system's). A generator that fails (no entropy to seed it) throws
// InternalFailure{"RAND_bytes"}.
std::vector<uint8_t> randomBytes(size_t n);
