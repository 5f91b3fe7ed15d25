// The five named curves over OpenSSL: base-point multiplication, on-curve
// tests, and the keys on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/error.h"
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

class ECPrivateKey;

// A scalar as the reports of a .sm2 container and of key-privkey show it:
// any non-negative D with the point (D mod n)·G of the SM2 curve, the point
// at infinity (X = Y = 0) for a multiple of n. Not a key: the commands that
// sign, export or match keys take an ECPrivateKey (validPrivateKey). Made
// only by its two factories, so its point is always the one D gives.
class SM2PrivateKey {
 public:
  // D and (D mod n)·G on the SM2 curve, D marked secret.
  static SM2PrivateKey ofScalar(BigInt d);
  // A key's own scalar and point.
  static SM2PrivateKey of(const ECPrivateKey& key);

  const ECPublicKey& publicKey() const { return publicKey_; }
  const BigInt& d() const { return d_; }

 private:
  SM2PrivateKey(ECPublicKey publicKey, BigInt d) : publicKey_(std::move(publicKey)), d_(std::move(d)) {}
  friend Result<ECPrivateKey> validPrivateKey(SM2PrivateKey key);

  ECPublicKey publicKey_;
  BigInt d_;
};

// A private key on a named curve: a scalar D with 1 <= D <= n-1 and its
// point D·G, computed here and never read from a file. It is made only by
// privateKeyFromScalar (or validPrivateKey from a reading of 1.0's kind), so
// every key the program holds is a valid one. D is wiped when freed.
class ECPrivateKey {
 public:
  const ECPublicKey& publicKey() const { return publicKey_; }
  const BigInt& d() const { return d_; }
  Curve curve() const { return publicKey_.curve; }

 private:
  ECPrivateKey(ECPublicKey publicKey, BigInt d) : publicKey_(std::move(publicKey)), d_(std::move(d)) {}
  friend Result<ECPrivateKey> privateKeyFromScalar(Curve curve, BigInt d);
  friend Result<ECPrivateKey> validPrivateKey(SM2PrivateKey key);

  ECPublicKey publicKey_;
  BigInt d_;
};

// The key of scalar `d` (any size; marked secret here) on the curve, or an
// error (kind malformed: "私钥标量为 0", "私钥标量不小于曲线的阶 n", "私钥标量为负数")
// when D is outside [1, n-1]; a caller with words of its own for the fault
// puts them in front.
Result<ECPrivateKey> privateKeyFromScalar(Curve curve, BigInt d);

// The key of a reading of 1.0's kind: its point is already D·G, so nothing
// is multiplied again; privateKeyFromScalar's error for a D outside [1, n-1].
Result<ECPrivateKey> validPrivateKey(SM2PrivateKey key);

// Whether `d` is a private scalar of the curve: 1 <= d <= n-1.
bool isPrivateScalar(Curve curve, const BigInt& d);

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

// The point of `curve` that `octets` encode as SEC 1 writes points: 04 || X ||
// Y, or 02 / 03 || X (compressed: Y even / odd), each coordinate exactly
// coordinateBytes(curve) bytes; nullopt for any other length or first octet,
// a coordinate at or above the field prime, or a point not on the curve. The
// one decoder of points: readers that take only some of the forms check the
// first octet before they call it.
std::optional<ECPublicKey> decodePoint(Curve curve, Bytes octets);

// The point that X || Y encode without the 04 of the uncompressed form, as
// some SM2 libraries write points: decodePoint of 04 || xy.
std::optional<ECPublicKey> decodeBarePoint(Curve curve, Bytes xy);

// (k mod n)·P for a point P of its curve, the point at infinity as X = Y = 0;
// nullopt when P is not on the curve. The result's coordinates are wiped when
// freed: with a private scalar they are a shared secret.
std::optional<ECPublicKey> multiplyPoint(const ECPublicKey& point, const BigInt& k);

// The curve's OpenSSL group, built on first use and kept for the run: for the
// arithmetic of src/crypto, which alone sees OpenSSL.
const ec_group_st* curveGroup(Curve curve);
