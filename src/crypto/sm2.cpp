#include "crypto/sm2.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <stdexcept>

#include "crypto/ossl.h"
#include "crypto/random.h"
#include "crypto/signatures.h"

namespace {

constexpr size_t kFieldBytes = 32;  // every SM2 field element, hash and coordinate

// SM3 over several pieces; the context is wiped when freed (it may have
// hashed a shared secret).
class Sm3 {
 public:
  Sm3() : md_(ossl::fetchDigest(HashAlgorithm::sm3)), ctx_(ossl::allocated(EVP_MD_CTX_new())) { restart(); }

  void restart() { ossl::require(EVP_DigestInit_ex2(ctx_.get(), md_.get(), nullptr), "EVP_DigestInit_ex2"); }
  Sm3& add(Bytes data) {
    ossl::require(EVP_DigestUpdate(ctx_.get(), ossl::orEmpty(data), data.size()), "EVP_DigestUpdate");
    return *this;
  }
  // Writes the 32-byte hash to `out`.
  void finish(uint8_t* out) {
    unsigned int length = 0;
    ossl::require(EVP_DigestFinal_ex(ctx_.get(), out, &length), "EVP_DigestFinal_ex");
  }

 private:
  ossl::Md md_;
  ossl::MdCtx ctx_;
};

// The value as exactly 32 bytes, big-endian, into `out`; it is below the
// field prime, so it fits.
void putField(const BigInt& value, uint8_t* out) {
  if (BN_bn2binpad(value.get(), out, kFieldBytes) != static_cast<int>(kFieldBytes)) {
    throw InternalFailure{"BN_bn2binpad"};
  }
}

Sm3& addField(Sm3& h, const BigInt& value) {
  std::array<uint8_t, kFieldBytes> bytes{};
  putField(value, bytes.data());
  return h.add(bytes);
}

}  // namespace

std::optional<std::array<uint8_t, 32>> sm2Za(const ECPublicKey& key, Bytes id) {
  if (id.size() > kMaxSm2IdBytes || key.curve != Curve::SM2 || !isOnCurve(Curve::SM2, key.x, key.y)) {
    return std::nullopt;
  }
  const EC_GROUP* g = curveGroup(Curve::SM2);
  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  BigInt p, a, b, gx, gy;
  ossl::require(EC_GROUP_get_curve(g, p.get(), a.get(), b.get(), ctx.get()), "EC_GROUP_get_curve");
  ossl::require(EC_POINT_get_affine_coordinates(g, EC_GROUP_get0_generator(g), gx.get(), gy.get(), ctx.get()),
                "EC_POINT_get_affine_coordinates");

  const size_t bits = id.size() * 8;
  const std::array<uint8_t, 2> entl = {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  Sm3 h;
  h.add(entl).add(id);
  for (const BigInt* field : std::array<const BigInt*, 6>{&a, &b, &gx, &gy, &key.x, &key.y}) addField(h, *field);
  std::array<uint8_t, 32> z{};
  h.finish(z.data());
  return z;
}

bool sm2Verify(const ECPublicKey& key, Bytes id, Bytes message, Bytes signature) {
  const auto za = sm2Za(key, id);
  if (!za) return false;
  const auto sig = decodeEcSignature(signature);  // r and s positive
  const BigInt& n = curveOrder(Curve::SM2);
  if (!sig || !(sig->r < n) || !(sig->s < n)) return false;

  std::array<uint8_t, 32> digest{};
  Sm3().add(*za).add(message).finish(digest.data());
  const BigInt e = BigInt::fromUnsigned(digest);

  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  BigInt t;
  ossl::require(BN_mod_add(t.get(), sig->r.get(), sig->s.get(), n.get(), ctx.get()), "BN_mod_add");
  if (t.isZero()) return false;

  // (x1, y1) = s·G + t·P
  const EC_GROUP* g = curveGroup(Curve::SM2);
  ossl::Point publicPoint(ossl::allocated(EC_POINT_new(g)));
  ossl::Point sum(ossl::allocated(EC_POINT_new(g)));
  ossl::require(EC_POINT_set_affine_coordinates(g, publicPoint.get(), key.x.get(), key.y.get(), ctx.get()),
                "EC_POINT_set_affine_coordinates");
  ossl::require(EC_POINT_mul(g, sum.get(), sig->s.get(), publicPoint.get(), t.get(), ctx.get()), "EC_POINT_mul");
  if (EC_POINT_is_at_infinity(g, sum.get()) == 1) return false;
  BigInt x1, y1;
  ossl::require(EC_POINT_get_affine_coordinates(g, sum.get(), x1.get(), y1.get(), ctx.get()),
                "EC_POINT_get_affine_coordinates");

  BigInt expected;
  ossl::require(BN_mod_add(expected.get(), e.get(), x1.get(), n.get(), ctx.get()), "BN_mod_add");
  return expected == sig->r;
}

SecureBytes sm3Kdf(Bytes z, size_t length) {
  if (length > kMaxSm3KdfBytes) throw std::length_error("sm3Kdf: output too long");
  SecureBytes out(length);
  SecureBytes block(kFieldBytes);
  Sm3 h;
  uint32_t counter = 1;
  for (size_t done = 0; done < length; done += kFieldBytes, ++counter) {
    const std::array<uint8_t, 4> ct = {static_cast<uint8_t>(counter >> 24), static_cast<uint8_t>(counter >> 16),
                                       static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
    h.restart();
    h.add(z).add(ct).finish(block.data());
    std::copy_n(block.begin(), std::min(kFieldBytes, length - done), out.begin() + static_cast<std::ptrdiff_t>(done));
  }
  return out;
}

std::expected<SecureBytes, SM2DecryptFault> sm2Decrypt(const ECPrivateKey& key, const SM2Ciphertext& ciphertext) {
  using std::unexpected;
  if (key.curve() != Curve::SM2) {
    return unexpected(SM2DecryptFault::wrongKey);
  }
  if (ciphertext.c3.size() != kFieldBytes || ciphertext.c2.empty()) return unexpected(SM2DecryptFault::wrongLength);
  if (ciphertext.c2.size() > kMaxSm2PlaintextBytes) return unexpected(SM2DecryptFault::tooLong);

  // The curve's cofactor is 1: every point of it other than infinity has order
  // n, so with d not a multiple of n, d·C1 is a finite point.
  const auto shared = multiplyPoint(ECPublicKey{Curve::SM2, ciphertext.x1, ciphertext.y1}, key.d());
  if (!shared) return unexpected(SM2DecryptFault::pointNotOnCurve);
  SecureBytes x2y2(2 * kFieldBytes);
  putField(shared->x, x2y2.data());
  putField(shared->y, x2y2.data() + kFieldBytes);

  const size_t length = ciphertext.c2.size();
  SecureBytes message = sm3Kdf(x2y2, length);
  if (std::all_of(message.begin(), message.end(), [](uint8_t b) { return b == 0; })) {
    return unexpected(SM2DecryptFault::zeroMask);
  }
  for (size_t i = 0; i < length; ++i) message[i] ^= ciphertext.c2[i];

  std::array<uint8_t, kFieldBytes> u{};
  Sm3()
      .add(Bytes(x2y2).first(kFieldBytes))
      .add(message)
      .add(Bytes(x2y2).last(kFieldBytes))
      .finish(u.data());
  if (CRYPTO_memcmp(u.data(), ciphertext.c3.data(), kFieldBytes) != 0) {
    return unexpected(SM2DecryptFault::hashMismatch);
  }
  return message;
}

// ---- signing (csr) ----

namespace {

// The DER SEQUENCE { r INTEGER, s INTEGER } of positive r and s.
std::vector<uint8_t> encodeSignature(const BigInt& r, const BigInt& s) {
  const auto integer = [](const BigInt& v) {
    std::vector<uint8_t> magnitude = v.toPadded(0);
    if (magnitude.empty() || (magnitude[0] & 0x80) != 0) magnitude.insert(magnitude.begin(), 0);
    return magnitude;
  };
  const std::vector<uint8_t> rs[] = {integer(r), integer(s)};
  std::vector<uint8_t> body;
  for (const auto& v : rs) {
    body.push_back(0x02);
    body.push_back(static_cast<uint8_t>(v.size()));  // at most 33 octets
    body.insert(body.end(), v.begin(), v.end());
  }
  std::vector<uint8_t> out = {0x30, static_cast<uint8_t>(body.size())};  // at most 70 octets
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

std::optional<std::vector<uint8_t>> sm2Sign(const ECPrivateKey& key, Bytes id, Bytes message) {
  if (key.curve() != Curve::SM2) return std::nullopt;
  const auto za = sm2Za(key.publicKey(), id);
  if (!za) return std::nullopt;
  std::array<uint8_t, kFieldBytes> digest{};
  Sm3().add(*za).add(message).finish(digest.data());
  const BigInt e = BigInt::fromUnsigned(digest);
  const BigInt& n = curveOrder(Curve::SM2);
  const BigInt& d = key.d();
  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  // (1 + d)^-1 mod n, the same for every try. A scalar of n - 1 makes 1 + d
  // zero: GB/T 32918 keys lie in [1, n - 2], and no signature exists for it.
  BigInt inverse, onePlusD = d;
  onePlusD.markSecret();
  inverse.markSecret();
  ossl::require(BN_add_word(onePlusD.get(), 1), "BN_add_word");
  if (!(onePlusD < n)) return std::nullopt;
  ossl::allocated(BN_mod_inverse(inverse.get(), onePlusD.get(), n.get(), ctx.get()));
  for (int attempt = 0; attempt < kMaxScalarDraws; ++attempt) {
    // (x1, y1) = k·G for a fresh k in [1, n - 1]; r = (e + x1) mod n,
    // s = (1 + d)^-1 · (k - r·d) mod n; r = 0, r + k = n and s = 0 draw again.
    const BigInt k = randomPrivateScalar(n);
    const ECPublicKey point = multiplyBase(Curve::SM2, k);
    BigInt r, rPlusK, rd, s;
    rd.markSecret();
    s.markSecret();
    ossl::require(BN_mod_add(r.get(), e.get(), point.x.get(), n.get(), ctx.get()), "BN_mod_add");
    ossl::require(BN_add(rPlusK.get(), r.get(), k.get()), "BN_add");
    if (r.isZero() || rPlusK == n) continue;
    ossl::require(BN_mod_mul(rd.get(), r.get(), d.get(), n.get(), ctx.get()), "BN_mod_mul");
    ossl::require(BN_mod_sub(s.get(), k.get(), rd.get(), n.get(), ctx.get()), "BN_mod_sub");
    ossl::require(BN_mod_mul(s.get(), inverse.get(), s.get(), n.get(), ctx.get()), "BN_mod_mul");
    if (s.isZero()) continue;
    return encodeSignature(r, s);
  }
  throw InternalFailure{"sm2Sign"};  // the generator gave 128 unusable nonces: it is broken
}
