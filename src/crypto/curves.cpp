#include "crypto/curves.h"

#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <array>
#include <memory>
#include <new>

#include "crypto/init.h"
#include "der/reader.h"

namespace {

struct CurveInfo {
  Curve curve;
  const char* oid;
  int nid;
  size_t coordinateBytes;
};

constexpr std::array<CurveInfo, 5> kCurves = {{
    {Curve::P224, "1.3.132.0.33", NID_secp224r1, 28},
    {Curve::P256, "1.2.840.10045.3.1.7", NID_X9_62_prime256v1, 32},
    {Curve::P384, "1.3.132.0.34", NID_secp384r1, 48},
    {Curve::P521, "1.3.132.0.35", NID_secp521r1, 66},
    {Curve::SM2, "1.2.156.10197.1.301", NID_sm2, 32},
}};

const CurveInfo& info(Curve c) { return kCurves[static_cast<size_t>(c)]; }

struct GroupFree {
  void operator()(EC_GROUP* g) const { EC_GROUP_free(g); }
};
struct PointFree {
  void operator()(EC_POINT* p) const { EC_POINT_free(p); }
};
struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using GroupPtr = std::unique_ptr<EC_GROUP, GroupFree>;
using PointPtr = std::unique_ptr<EC_POINT, PointFree>;
using CtxPtr = std::unique_ptr<BN_CTX, CtxFree>;

template <class T>
T* checked(T* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

// Groups are built on first use and kept for the run.
const EC_GROUP* group(Curve c) {
  static std::array<GroupPtr, 5> groups;
  auto& g = groups[static_cast<size_t>(c)];
  if (!g) {
    initCrypto();
    g.reset(checked(EC_GROUP_new_by_curve_name(info(c).nid)));
  }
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

const BigInt& curveOrder(Curve curve) {
  static std::array<std::optional<BigInt>, 5> orders;
  auto& o = orders[static_cast<size_t>(curve)];
  if (!o) {
    o.emplace();
    if (BN_copy(o->get(), EC_GROUP_get0_order(group(curve))) == nullptr) throw std::bad_alloc();
  }
  return *o;
}

bool operator==(const ECPublicKey& a, const ECPublicKey& b) {
  return a.curve == b.curve && a.x == b.x && a.y == b.y;
}

ECPublicKey multiplyBase(Curve curve, const BigInt& scalar) {
  const EC_GROUP* g = group(curve);
  BigInt k = scalar.mod(curveOrder(curve));
  k.markSecret();
  CtxPtr ctx(checked(BN_CTX_new()));
  PointPtr p(checked(EC_POINT_new(g)));
  ECPublicKey out;
  out.curve = curve;
  if (k.isZero()) return out;
  if (EC_POINT_mul(g, p.get(), k.get(), nullptr, nullptr, ctx.get()) != 1) throw std::bad_alloc();
  if (EC_POINT_is_at_infinity(g, p.get()) == 1) return out;
  if (EC_POINT_get_affine_coordinates(g, p.get(), out.x.get(), out.y.get(), ctx.get()) != 1) {
    throw std::bad_alloc();
  }
  return out;
}

bool isOnCurve(Curve curve, const BigInt& x, const BigInt& y) {
  const EC_GROUP* g = group(curve);
  if (x.isNegative() || y.isNegative()) return false;
  const BIGNUM* p = EC_GROUP_get0_field(g);
  if (BN_cmp(x.get(), p) >= 0 || BN_cmp(y.get(), p) >= 0) return false;
  CtxPtr ctx(checked(BN_CTX_new()));
  PointPtr pt(checked(EC_POINT_new(g)));
  if (EC_POINT_set_affine_coordinates(g, pt.get(), x.get(), y.get(), ctx.get()) != 1) return false;
  return EC_POINT_is_on_curve(g, pt.get(), ctx.get()) == 1;
}

std::optional<std::vector<uint8_t>> encodeSubjectPublicKeyInfo(const ECPublicKey& key) {
  if (!isOnCurve(key.curve, key.x, key.y)) return std::nullopt;
  size_t width = coordinateBytes(key.curve);
  std::vector<uint8_t> point{0x04};
  auto x = key.x.toPadded(width);
  auto y = key.y.toPadded(width);
  point.insert(point.end(), x.begin(), x.end());
  point.insert(point.end(), y.begin(), y.end());
  der::Writer w;
  w.addConstructed(der::kSequence, [&](der::Writer& spki) {
    spki.addConstructed(der::kSequence, [&](der::Writer& alg) {
      alg.addOid("1.2.840.10045.2.1");
      alg.addOid(curveOid(key.curve));
    });
    spki.addBitString(point);
  });
  return w.take();
}
