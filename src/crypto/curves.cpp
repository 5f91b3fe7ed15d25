/*
 * Holds the supported curves' constants and does their point arithmetic and key checks through
 * OpenSSL. A Curve value indexes one table of constants and two caches, of groups and of orders,
 * filled on first use and shared by all callers. Encoded points pass through decodePoint, which
 * rejects those off the curve; scalars pass through checkScalar before they become an
 * ECPrivateKey, while SM2PrivateKey can hold one not yet checked. The multiplications reduce the
 * scalar modulo the order and report the point at infinity as x = y = 0.
 */
#include "crypto/curves.h"

#include <openssl/err.h>
#include <openssl/obj_mac.h>

#include <array>
#include <mutex>
#include <utility>

#include "crypto/init.h"
#include "crypto/ossl.h"
#include "der/oids.h"

namespace {

struct CurveInfo {
  Curve curve;
  std::string_view oid;
  int nid;
  // The field size in bits, rounded up to bytes: 521 bits need 66, since 65 bytes hold only 520.
  size_t coordinateBytes;
};

constexpr std::array<CurveInfo, 5> kCurves = {{
    {Curve::P224, oids::kP224, NID_secp224r1, 28},
    {Curve::P256, oids::kP256, NID_X9_62_prime256v1, 32},
    {Curve::P384, oids::kP384, NID_secp384r1, 48},
    {Curve::P521, oids::kP521, NID_secp521r1, 66},
    {Curve::SM2, oids::kSm2, NID_sm2, 32},
}};

// The table is indexed by the enum.
constexpr bool tableFollowsEnum() {
  // info() indexes without searching, so a misplaced row would silently give one curve another's
  // constants; checking at compile time rules that out.
  for (size_t i = 0; i < kCurves.size(); ++i) {
    if (static_cast<size_t>(kCurves[i].curve) != i) return false;
  }
  return kCurves.size() == static_cast<size_t>(Curve::SM2) + 1;
}
static_assert(tableFollowsEnum(), "kCurves must list every Curve in the enum's order");

const CurveInfo& info(Curve c) { return kCurves[static_cast<size_t>(c)]; }

// Groups are built on first use, once however many threads ask (scan reads
// files on every core), and kept for the run.
const EC_GROUP* group(Curve c) {
  static std::array<ossl::Group, kCurves.size()> groups;
  static std::array<std::once_flag, kCurves.size()> built;
  auto& g = groups[static_cast<size_t>(c)];
  std::call_once(built[static_cast<size_t>(c)], [&] {
    initCrypto();
    g.reset(ossl::allocated(EC_GROUP_new_by_curve_name(info(c).nid)));
  });
  // The static array keeps ownership, so callers must not free the group.
  return g.get();
}

}  // namespace

std::optional<Curve> curveByOid(std::string_view oid) {
  for (const auto& ci : kCurves) {
    if (oid == ci.oid) return ci.curve;
  }
  return std::nullopt;
}

std::string_view curveOid(Curve curve) { return info(curve).oid; }
size_t coordinateBytes(Curve curve) { return info(curve).coordinateBytes; }

// The order is copied out of the group once, and the reference returned stays valid because the
// copy is static.
const BigInt& curveOrder(Curve curve) {
  static std::array<std::optional<BigInt>, kCurves.size()> orders;
  static std::array<std::once_flag, kCurves.size()> copied;
  auto& o = orders[static_cast<size_t>(curve)];
  std::call_once(copied[static_cast<size_t>(curve)], [&] {
    o.emplace();
    ossl::allocated(BN_copy(o->get(), EC_GROUP_get0_order(group(curve))));
  });
  return *o;
}

bool operator==(const ECPublicKey& a, const ECPublicKey& b) {
  return a.curve == b.curve && a.x == b.x && a.y == b.y;
}

// The width is the caller's choice: 32 gives 1 + 32 + 32 = 65 bytes. A coordinate longer than the
// width is not cut, so the result would then be longer.
std::vector<uint8_t> uncompressedPoint(const ECPublicKey& key, size_t width) {
  std::vector<uint8_t> point{0x04};
  auto x = key.x.toPadded(width);
  auto y = key.y.toPadded(width);
  point.insert(point.end(), x.begin(), x.end());
  point.insert(point.end(), y.begin(), y.end());
  return point;
}

namespace {

// Accepts 1 to n-1, with a separate message for each way of missing that range.
Result<void> checkScalar(Curve curve, const BigInt& d) {
  if (d.isNegative()) return fail("私钥标量为负数");
  if (d.isZero()) return fail("私钥标量为 0");
  if (!(d < curveOrder(curve))) return fail("私钥标量不小于曲线的阶 n");
  return {};
}

}  // namespace

bool isPrivateScalar(Curve curve, const BigInt& d) { return checkScalar(curve, d).has_value(); }

Result<ECPrivateKey> privateKeyFromScalar(Curve curve, BigInt d) {
  // Marked before the check, so the scalar is wiped on the refusal path too.
  d.markSecret();
  if (auto ok = checkScalar(curve, d); !ok) return fail(std::move(ok.error()));
  ECPublicKey point = multiplyBase(curve, d);
  return ECPrivateKey(std::move(point), std::move(d));
}

// No range check is made here: a scalar of n, for one, reduces to 0 and gets the point x = y = 0.
// validPrivateKey applies the check when an ECPrivateKey is needed.
SM2PrivateKey SM2PrivateKey::ofScalar(BigInt d) {
  d.markSecret();
  ECPublicKey point = multiplyBase(Curve::SM2, d);
  return SM2PrivateKey(std::move(point), std::move(d));
}

// Reuses the public point already computed, so no multiplication is done.
SM2PrivateKey SM2PrivateKey::of(const ECPrivateKey& key) { return SM2PrivateKey(key.publicKey(), key.d()); }

Result<ECPrivateKey> validPrivateKey(SM2PrivateKey key) {
  if (auto ok = checkScalar(key.publicKey_.curve, key.d_); !ok) return fail(std::move(ok.error()));
  return ECPrivateKey(std::move(key.publicKey_), std::move(key.d_));
}

ECPublicKey multiplyBase(Curve curve, const BigInt& scalar) {
  const EC_GROUP* g = group(curve);
  BigInt k = scalar.mod(curveOrder(curve));
  k.markSecret();
  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  ossl::Point p(ossl::allocated(EC_POINT_new(g)));
  ECPublicKey out;
  out.curve = curve;
  // The coordinates are still zero here, standing for infinity. No curve in the table contains (0,
  // 0), so isOnCurve refuses this value as a point.
  if (k.isZero()) return out;
  // The scalar in third place multiplies the group's generator; the two nulls mean no other point
  // is added.
  ossl::require(EC_POINT_mul(g, p.get(), k.get(), nullptr, nullptr, ctx.get()), "EC_POINT_mul");
  if (EC_POINT_is_at_infinity(g, p.get()) == 1) return out;
  ossl::require(EC_POINT_get_affine_coordinates(g, p.get(), out.x.get(), out.y.get(), ctx.get()),
                "EC_POINT_get_affine_coordinates");
  return out;
}

bool isOnCurve(Curve curve, const BigInt& x, const BigInt& y) {
  const EC_GROUP* g = group(curve);
  if (x.isNegative() || y.isNegative()) return false;
  const BIGNUM* p = EC_GROUP_get0_field(g);
  // Coordinates must already be reduced: x + p names the same field element as x, and accepting it
  // would give one point several representations.
  if (BN_cmp(x.get(), p) >= 0 || BN_cmp(y.get(), p) >= 0) return false;
  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  ossl::Point pt(ossl::allocated(EC_POINT_new(g)));
  if (EC_POINT_set_affine_coordinates(g, pt.get(), x.get(), y.get(), ctx.get()) != 1) return false;
  return EC_POINT_is_on_curve(g, pt.get(), ctx.get()) == 1;
}

std::optional<ECPublicKey> decompressPoint(Curve curve, uint8_t prefix, Bytes x) {
  if ((prefix != 0x02 && prefix != 0x03) || x.size() != coordinateBytes(curve)) return std::nullopt;
  const EC_GROUP* g = group(curve);
  BigInt bx = BigInt::fromUnsigned(x);
  if (BN_cmp(bx.get(), EC_GROUP_get0_field(g)) >= 0) return std::nullopt;
  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  ossl::Point pt(ossl::allocated(EC_POINT_new(g)));
  // Fails, for a reason of the input, only when x^3 + ax + b has no square root.
  if (EC_POINT_set_compressed_coordinates(g, pt.get(), bx.get(), prefix & 1, ctx.get()) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  ECPublicKey out;
  out.curve = curve;
  ossl::require(EC_POINT_get_affine_coordinates(g, pt.get(), out.x.get(), out.y.get(), ctx.get()),
                "EC_POINT_get_affine_coordinates");
  return out;
}

// The length selects the form: on a 32-byte curve, 33 bytes are compressed and 65 uncompressed.
// The one-byte encoding of infinity fits neither and is refused.
std::optional<ECPublicKey> decodePoint(Curve curve, Bytes octets) {
  const size_t width = coordinateBytes(curve);
  if (octets.empty()) return std::nullopt;
  if (octets.size() == 1 + width) return decompressPoint(curve, octets[0], octets.subspan(1));
  if (octets.size() != 1 + 2 * width || octets[0] != 0x04) return std::nullopt;
  ECPublicKey key{curve, BigInt::fromUnsigned(octets.subspan(1, width)), BigInt::fromUnsigned(octets.subspan(1 + width))};
  if (!isOnCurve(curve, key.x, key.y)) return std::nullopt;
  return key;
}

// Prepending 0x04 lets decodePoint check both length and curve. Input of a single coordinate's
// width reaches decompressPoint, which refuses that prefix.
std::optional<ECPublicKey> decodeBarePoint(Curve curve, Bytes xy) {
  std::vector<uint8_t> uncompressed{0x04};
  uncompressed.insert(uncompressed.end(), xy.begin(), xy.end());
  return decodePoint(curve, uncompressed);
}

std::optional<ECPublicKey> multiplyPoint(const ECPublicKey& point, const BigInt& k) {
  // Checked before the secret scalar is used, since multiplying a point of some other curve can
  // leak information about the scalar.
  if (!isOnCurve(point.curve, point.x, point.y)) return std::nullopt;
  const EC_GROUP* g = group(point.curve);
  // Reducing does not change the product, because these curves have cofactor 1 and n times any of
  // their points is infinity.
  BigInt scalar = k.mod(curveOrder(point.curve));
  scalar.markSecret();
  ECPublicKey out;
  out.curve = point.curve;
  // Marked before the coordinates are computed, since the product may serve as a shared secret.
  out.x.markSecret();
  out.y.markSecret();
  if (scalar.isZero()) return out;
  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  ossl::Point p(ossl::allocated(EC_POINT_new(g)));
  ossl::Point r(ossl::allocated(EC_POINT_new(g)));
  ossl::require(EC_POINT_set_affine_coordinates(g, p.get(), point.x.get(), point.y.get(), ctx.get()),
                "EC_POINT_set_affine_coordinates");
  // Here the generator's scalar is null and the given point takes the multiplier, the reverse of
  // multiplyBase.
  ossl::require(EC_POINT_mul(g, r.get(), nullptr, p.get(), scalar.get(), ctx.get()), "EC_POINT_mul");
  if (EC_POINT_is_at_infinity(g, r.get()) == 1) return out;
  ossl::require(EC_POINT_get_affine_coordinates(g, r.get(), out.x.get(), out.y.get(), ctx.get()),
                "EC_POINT_get_affine_coordinates");
  return out;
}

const ec_group_st* curveGroup(Curve curve) { return group(curve); }
