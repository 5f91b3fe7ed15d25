// The public keys of Ed25519 (RFC 8032) and X25519 (RFC 7748) private keys,
// through OpenSSL's raw-key functions: for telling whether a key belongs to a
// certificate.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "base/bytes.h"

enum class Curve25519Kind { ed25519, x25519 };

// The 32-byte public key of the 32-byte private key `secret` (an Ed25519
// seed, or an X25519 scalar, clamped as RFC 7748 does); nullopt for a
// private key of another length. A library failure beyond memory throws
// InternalFailure.
std::optional<std::array<uint8_t, 32>> curve25519PublicKey(Curve25519Kind kind, Bytes secret);
