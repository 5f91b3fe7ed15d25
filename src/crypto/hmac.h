// HMAC (RFC 2104) over the hash functions.
#pragma once

#include <optional>

#include "base/bytes.h"
#include "crypto/digests.h"
#include "base/secure_bytes.h"

// HMAC of `data` under `key` with `h`: digestLength(h) bytes. Every hash but
// MD2, for which it returns nullopt (as pbkdf2 does). Key and data may be
// empty; a key longer than the hash's block is hashed first, as RFC 2104
// says. A failing library call throws InternalFailure.
std::optional<SecureBytes> hmac(HashAlgorithm h, Bytes key, Bytes data);
