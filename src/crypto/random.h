// Random bytes for salts, IVs and keys the program writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "crypto/bigint.h"

// n bytes from OpenSSL's generator (a DRBG seeded from the operating
// system's). A generator that fails (no entropy to seed it) throws
// InternalFailure{"RAND_bytes"}.
std::vector<uint8_t> randomBytes(size_t n);

// ---- private scalars (keygen) ----

// The most draws randomPrivateScalar makes before it gives up: each one is
// kept with probability above 1/2 for every curve the program has, so a
// generator that gets here is broken.
inline constexpr int kMaxScalarDraws = 128;

// A scalar drawn uniformly from [1, n-1] for a positive `order` n above 1:
// bytes from OpenSSL's private generator cut to n's bit length and drawn
// again until the value lies in the range (rejection sampling, so no value
// is likelier than another). Marked secret; the drawn bytes are wiped.
// Throws InternalFailure{"RAND_priv_bytes"} when the generator fails or
// after kMaxScalarDraws draws outside the range.
BigInt randomPrivateScalar(const BigInt& order);
