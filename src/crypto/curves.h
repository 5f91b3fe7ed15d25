// The five named curves over OpenSSL: base-point multiplication, on-curve
// tests, and the SubjectPublicKeyInfo of an elliptic-curve key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "crypto/bigint.h"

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

// An SM2 private key with its public point, always computed as (D mod n)·G.
struct SM2PrivateKey {
  ECPublicKey publicKey;
  BigInt d;
};

// (scalar mod n)·G on the curve; a multiple of n gives X = Y = 0.
ECPublicKey multiplyBase(Curve curve, const BigInt& scalar);

// True when (x, y) is an affine point of the curve with both coordinates
// below the field prime. X = Y = 0 is never on a curve.
bool isOnCurve(Curve curve, const BigInt& x, const BigInt& y);

// DER SubjectPublicKeyInfo (id-ecPublicKey with the named curve, uncompressed
// point in the curve's own coordinate size); nullopt for a point off its curve.
std::optional<std::vector<uint8_t>> encodeSubjectPublicKeyInfo(const ECPublicKey& key);
