// The five named curves over OpenSSL: base-point multiplication, on-curve
// tests, and the keys on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "crypto/bigint.h"

struct ec_group_st;

enum class Curve { P224, P256, P384, P521, SM2 };

// By the named-curve OID in dotted decimal.
std::optional<Curve> curveByOid(std::string_view oid);
std::string_view curveOid(Curve curve);
// Bytes per coordinate (28, 32, 48, 66, 32).
size_t coordinateBytes(Curve curve);
const BigInt& curveOrder(Curve curve);

// An elliptic-curve public key; the point at infinity is X = Y = 0.
struct ECPublicKey {
  Curve curve = Curve::SM2;
  BigInt x;
  BigInt y;
};

bool operator==(const ECPublicKey& a, const ECPublicKey& b);

// 04 || X || Y with each coordinate left-padded to `width` bytes (never cut).
std::vector<uint8_t> uncompressedPoint(const ECPublicKey& key, size_t width);

// A private key on a named curve: the scalar D and its public point, always
// computed as (D mod n)·G and never read from a file. D is wiped when freed.
struct ECPrivateKey {
  ECPublicKey publicKey;
  BigInt d;
};
// The keys the commands print are on the SM2 curve.
using SM2PrivateKey = ECPrivateKey;

// The key of scalar `d` (any size; marked secret here) on the curve.
ECPrivateKey privateKeyFromScalar(Curve curve, BigInt d);

// (scalar mod n)·G on the curve; a multiple of n gives X = Y = 0.
ECPublicKey multiplyBase(Curve curve, const BigInt& scalar);

// True when (x, y) is an affine point of the curve with both coordinates
// below the field prime. X = Y = 0 is never on a curve.
bool isOnCurve(Curve curve, const BigInt& x, const BigInt& y);

// The point of `curve` whose X is the `x` bytes (exactly coordinateBytes(curve)
// of them, big-endian, below the field prime) and whose Y is even for prefix
// 0x02 and odd for 0x03, as a compressed point (SEC 1) gives them; nullopt for
// another prefix, another length, an X at or above the prime, or an X that is
// the abscissa of no point of the curve.
std::optional<ECPublicKey> decompressPoint(Curve curve, uint8_t prefix, Bytes x);

// (k mod n)·P for a point P of its curve, the point at infinity as X = Y = 0;
// nullopt when P is not on the curve. The result's coordinates are wiped when
// freed: with a private scalar they are a shared secret.
std::optional<ECPublicKey> multiplyPoint(const ECPublicKey& point, const BigInt& k);

// The curve's OpenSSL group, built on first use and kept for the run: for the
// arithmetic of src/crypto, which alone sees OpenSSL.
const ec_group_st* curveGroup(Curve curve);
