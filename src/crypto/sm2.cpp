/*
 * Does SM2 signing, verification, encryption and decryption on top of OpenSSL's SM3, bignum and
 * curve calls. For signatures, sm2Za hashes the identity, the curve constants and the public key;
 * that value and the message are hashed into the digest e, on which the digest-level functions do
 * the arithmetic mod n. For encryption, both sides arrive at the same curve point, its coordinates
 * feed sm3Kdf, and the mask it yields is xored with the data while c3Of gives the check hash.
 * Refused keys, signatures and ciphertexts come back as false, nullopt or a fault code, whereas a
 * failing OpenSSL call throws.
 */
#include "crypto/sm2.h"

#include <openssl/crypto.h>

#include <algorithm>
#include <stdexcept>

#include "base/secure_bytes.h"
#include "crypto/ossl.h"
#include "crypto/random.h"
#include "crypto/signatures.h"

// ---- SM3 piece by piece ----

struct Sm3Hasher::State {
  // Fetched once and kept, because restart() hands it to the context again for each new hash.
  ossl::Md md{ossl::fetchDigest(HashAlgorithm::sm3)};
  ossl::MdCtx ctx{ossl::allocated(EVP_MD_CTX_new())};  // EVP_MD_CTX_free wipes it
  void restart() { ossl::require(EVP_DigestInit_ex2(ctx.get(), md.get(), nullptr), "EVP_DigestInit_ex2"); }
};

Sm3Hasher::Sm3Hasher() : state_(std::make_unique<State>()) { state_->restart(); }
// Defaulted here and not in the class, since destroying the unique_ptr needs the complete State.
Sm3Hasher::~Sm3Hasher() = default;
// A moved-from hasher has no State, so it may only be destroyed or assigned to; add() and finish()
// would dereference null.
Sm3Hasher::Sm3Hasher(Sm3Hasher&&) noexcept = default;
Sm3Hasher& Sm3Hasher::operator=(Sm3Hasher&&) noexcept = default;

Sm3Hasher& Sm3Hasher::add(Bytes data) {
  ossl::require(EVP_DigestUpdate(state_->ctx.get(), ossl::orEmpty(data), data.size()), "EVP_DigestUpdate");
  return *this;
}

// Restarts the context after reading the hash, so the same object can take the next message at
// once; sm3Kdf relies on this for its blocks.
std::array<uint8_t, 32> Sm3Hasher::finish() {
  std::array<uint8_t, 32> out{};
  unsigned int length = 0;
  ossl::require(EVP_DigestFinal_ex(state_->ctx.get(), out.data(), &length), "EVP_DigestFinal_ex");
  state_->restart();
  return out;
}

// ---- data as a number ----

struct Sm2NumberModOrder::State {
  BigInt value;
  ossl::BnCtx ctx{ossl::allocated(BN_CTX_new())};
};

Sm2NumberModOrder::Sm2NumberModOrder() : state_(std::make_unique<State>()) {}
Sm2NumberModOrder::~Sm2NumberModOrder() = default;

// Reads the pieces as one long big-endian number, so where the data is split makes no difference.
// Adding 01 and then 02 03 gives 1 · 2^16 + 0x0203 = 0x010203. The value is reduced after each
// piece and stays below n, which value() needs for its 32 bytes.
void Sm2NumberModOrder::add(Bytes piece) {
  if (piece.empty()) return;
  // value = (value · 2^(8·len) + piece) mod n
  const BigInt& n = curveOrder(Curve::SM2);
  BigInt shift, two, bits, product, part = BigInt::fromUnsigned(piece);
  ossl::require(BN_set_word(two.get(), 2), "BN_set_word");
  ossl::require(BN_set_word(bits.get(), 8 * static_cast<BN_ULONG>(piece.size())), "BN_set_word");
  // The power is taken mod n, so a long piece does not produce a number of its own length here.
  ossl::require(BN_mod_exp(shift.get(), two.get(), bits.get(), n.get(), state_->ctx.get()), "BN_mod_exp");
  ossl::require(BN_mod_mul(product.get(), state_->value.get(), shift.get(), n.get(), state_->ctx.get()), "BN_mod_mul");
  ossl::require(BN_nnmod(part.get(), part.get(), n.get(), state_->ctx.get()), "BN_nnmod");
  ossl::require(BN_mod_add(state_->value.get(), product.get(), part.get(), n.get(), state_->ctx.get()), "BN_mod_add");
}

namespace {

constexpr size_t kFieldBytes = 32;  // every SM2 field element, hash and coordinate

// The value as exactly 32 bytes, big-endian, into `out`; it is below the
// field prime (or the order), so it fits.
void putField(const BigInt& value, uint8_t* out) {
  // BN_bn2binpad pads with leading zeros and returns -1 for a value that does not fit, so 1
  // becomes 31 zero bytes and 01.
  if (BN_bn2binpad(value.get(), out, kFieldBytes) != static_cast<int>(kFieldBytes)) {
    throw InternalFailure{"BN_bn2binpad"};
  }
}

// Returns a plain array; the coordinates of a shared point are written by putField straight into
// SecureBytes instead.
std::array<uint8_t, kFieldBytes> fieldBytes(const BigInt& value) {
  std::array<uint8_t, kFieldBytes> bytes{};
  putField(value, bytes.data());
  return bytes;
}

Sm3Hasher& addField(Sm3Hasher& h, const BigInt& value) { return h.add(fieldBytes(value)); }

bool isSm2Point(const ECPublicKey& key) { return key.curve == Curve::SM2 && isOnCurve(Curve::SM2, key.x, key.y); }

using MontCtx = Owned<BN_MONT_CTX, BN_MONT_CTX_free>;

// Whether d can sign: 1 + d is not a multiple of n (d = n-1 cannot).
bool canSign(const ECPrivateKey& key) {
  // Signing divides by 1 + d. For d = n-1 the sum is n, which is 0 mod n and has no inverse.
  BigInt onePlusD;
  onePlusD.markSecret();
  ossl::require(BN_add(onePlusD.get(), key.d().get(), BN_value_one()), "BN_add");
  return !(onePlusD == curveOrder(Curve::SM2));
}

// Looks at every byte before answering, so the time does not show where the first nonzero one is.
// Empty input counts as all zero; callers refuse it beforehand.
bool allZero(Bytes bytes) {
  uint8_t any = 0;
  for (uint8_t b : bytes) any |= b;
  return any == 0;
}

}  // namespace

std::optional<std::array<uint8_t, 32>> sm2Za(const ECPublicKey& key, Bytes id) {
  if (id.size() > kMaxSm2IdBytes || !isSm2Point(key)) return std::nullopt;
  const Sm2CurveFields fields = sm2CurveFields();
  // The identity's length goes in as bits in two big-endian bytes: 16 bytes are 128 bits, 00 80.
  // Two bytes reach 65535, so kMaxSm2IdBytes must not be raised above 8191.
  const size_t bits = id.size() * 8;
  const std::array<uint8_t, 2> entl = {static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
  Sm3Hasher h;
  // The order of the fields is part of the standard; signer and verifier get the same hash only if
  // it is kept.
  h.add(entl).add(id).add(fields.a).add(fields.b).add(fields.xG).add(fields.yG);
  addField(h, key.x);
  addField(h, key.y);
  return h.finish();
}

Sm2CurveFields sm2CurveFields() {
  const EC_GROUP* g = curveGroup(Curve::SM2);
  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  BigInt p, a, b, gx, gy;
  ossl::require(EC_GROUP_get_curve(g, p.get(), a.get(), b.get(), ctx.get()), "EC_GROUP_get_curve");
  ossl::require(EC_POINT_get_affine_coordinates(g, EC_GROUP_get0_generator(g), gx.get(), gy.get(), ctx.get()),
                "EC_POINT_get_affine_coordinates");
  return Sm2CurveFields{fieldBytes(a), fieldBytes(b), fieldBytes(gx), fieldBytes(gy)};
}

// ---- signatures ----

std::optional<Sm2Signature> sm2SignDigestWith(const ECPrivateKey& key, const Sm2Digest& e, const BigInt& k) {
  // The nullopt for an unusable key or k looks the same as the one for an unlucky k further down,
  // so a caller that retries must check the key first.
  if (key.curve() != Curve::SM2 || !canSign(key) || !isPrivateScalar(Curve::SM2, k)) return std::nullopt;
  const BigInt& n = curveOrder(Curve::SM2);
  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  BigInt secretK = k;
  secretK.markSecret();

  // (x1, y1) = k·G: multiplyBase hands the secret scalar to EC_POINT_mul,
  // whose single-scalar multiplication is OpenSSL's constant-time ladder.
  const ECPublicKey kG = multiplyBase(Curve::SM2, secretK);
  Sm2Signature sig;
  const BigInt eValue = BigInt::fromUnsigned(e);
  // r = (e + x1) mod n. Both terms may exceed n, and the addition reduces them.
  ossl::require(BN_mod_add(sig.r.get(), eValue.get(), kG.x.get(), n.get(), ctx.get()), "BN_mod_add");
  BigInt rPlusK;
  rPlusK.markSecret();  // with r, it gives k
  ossl::require(BN_mod_add(rPlusK.get(), sig.r.get(), secretK.get(), n.get(), ctx.get()), "BN_mod_add");
  // With r = 0 the term r·d vanishes and s no longer proves knowledge of d on the message. With r
  // + k = n, s comes out as n - r, again without d, and the verifier would find t = 0.
  if (sig.r.isZero() || rPlusK.isZero()) return std::nullopt;

  // s = (1 + d)^-1 · (k - r·d) mod n; the inverse as (1 + d)^(n-2), a
  // constant-time exponentiation (n is prime).
  BigInt onePlusD, inverse, rd, kMinusRd, nMinus2;
  // Marked before they are filled, so that the calculations below already see them as secret.
  onePlusD.markSecret();
  inverse.markSecret();
  rd.markSecret();
  kMinusRd.markSecret();
  ossl::require(BN_mod_add(onePlusD.get(), key.d().get(), BN_value_one(), n.get(), ctx.get()), "BN_mod_add");
  ossl::require(BN_sub(nMinus2.get(), n.get(), BN_value_one()), "BN_sub");
  ossl::require(BN_sub_word(nMinus2.get(), 1), "BN_sub_word");
  MontCtx mont(ossl::allocated(BN_MONT_CTX_new()));
  ossl::require(BN_MONT_CTX_set(mont.get(), n.get(), ctx.get()), "BN_MONT_CTX_set");
  // By Fermat's theorem a^(n-2) is the inverse of a for prime n: with n = 7 and a = 3, 3^5 = 243
  // is 5 mod 7, and 3 · 5 = 15 is 1.
  ossl::require(BN_mod_exp_mont_consttime(inverse.get(), onePlusD.get(), nMinus2.get(), n.get(), ctx.get(), mont.get()),
                "BN_mod_exp_mont_consttime");
  ossl::require(BN_mod_mul(rd.get(), sig.r.get(), key.d().get(), n.get(), ctx.get()), "BN_mod_mul");
  ossl::require(BN_mod_sub(kMinusRd.get(), secretK.get(), rd.get(), n.get(), ctx.get()), "BN_mod_sub");
  ossl::require(BN_mod_mul(sig.s.get(), inverse.get(), kMinusRd.get(), n.get(), ctx.get()), "BN_mod_mul");
  if (sig.s.isZero()) return std::nullopt;
  return sig;
}

std::optional<Sm2Signature> sm2SignDigest(const ECPrivateKey& key, const Sm2Digest& e) {
  // Has to be settled before the loop: sm2SignDigestWith answers nullopt for such a key on every
  // draw, and the loop would not end.
  if (key.curve() != Curve::SM2 || !canSign(key)) return std::nullopt;
  // A k that gives r = 0, r + k = n or s = 0 comes about once in 2^254 draws.
  while (true) {
    if (auto sig = sm2SignDigestWith(key, e, randomPrivateScalar(curveOrder(Curve::SM2)))) return sig;
  }
}

std::array<uint8_t, 32> Sm2NumberModOrder::value() const { return fieldBytes(state_->value); }

bool sm2VerifyDigest(const ECPublicKey& key, const Sm2Digest& e, const BigInt& r, const BigInt& s) {
  if (!isSm2Point(key)) return false;
  const BigInt& n = curveOrder(Curve::SM2);
  // Without the upper bounds, r + n or s + n would pass as a second form of the same signature.
  if (r.isNegative() || r.isZero() || !(r < n) || s.isNegative() || s.isZero() || !(s < n)) return false;
  const BigInt eValue = BigInt::fromUnsigned(e);

  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  BigInt t;
  ossl::require(BN_mod_add(t.get(), r.get(), s.get(), n.get(), ctx.get()), "BN_mod_add");
  // With t = 0 the public key would drop out of the sum below.
  if (t.isZero()) return false;

  // (x1, y1) = s·G + t·P
  const EC_GROUP* g = curveGroup(Curve::SM2);
  ossl::Point publicPoint(ossl::allocated(EC_POINT_new(g)));
  ossl::Point sum(ossl::allocated(EC_POINT_new(g)));
  ossl::require(EC_POINT_set_affine_coordinates(g, publicPoint.get(), key.x.get(), key.y.get(), ctx.get()),
                "EC_POINT_set_affine_coordinates");
  // The first scalar multiplies the generator, the second the given point. From s · (1 + d) = k -
  // r·d follows k = s + (r + s) · d, so for a genuine signature the sum is the signer's k·G and x1
  // is the same.
  ossl::require(EC_POINT_mul(g, sum.get(), s.get(), publicPoint.get(), t.get(), ctx.get()), "EC_POINT_mul");
  // Infinity has no affine coordinates; asking for them would throw instead of answering false.
  if (EC_POINT_is_at_infinity(g, sum.get()) == 1) return false;
  BigInt x1, y1;
  ossl::require(EC_POINT_get_affine_coordinates(g, sum.get(), x1.get(), y1.get(), ctx.get()),
                "EC_POINT_get_affine_coordinates");

  BigInt expected;
  ossl::require(BN_mod_add(expected.get(), eValue.get(), x1.get(), n.get(), ctx.get()), "BN_mod_add");
  return expected == r;
}

bool sm2Verify(const ECPublicKey& key, Bytes id, Bytes message, Bytes signature) {
  const auto za = sm2Za(key, id);
  if (!za) return false;
  const auto sig = decodeEcSignature(signature);  // r and s positive
  if (!sig) return false;
  const Sm2Digest e = Sm3Hasher().add(*za).add(message).finish();
  return sm2VerifyDigest(key, e, sig->r, sig->s);
}

// ---- the KDF, encryption and decryption ----

SecureBytes sm3Kdf(Bytes z, size_t length) {
  if (length > kMaxSm3KdfBytes) throw std::length_error("sm3Kdf: output too long");
  SecureBytes out(length);
  Sm3Hasher h;
  uint32_t counter = 1;
  // Block i is SM3(z || i), with i counted from 1 as four big-endian bytes. The last block is cut:
  // for length 40 the first gives 32 bytes and the second 8.
  for (size_t done = 0; done < length; done += kFieldBytes, ++counter) {
    const std::array<uint8_t, 4> ct = {static_cast<uint8_t>(counter >> 24), static_cast<uint8_t>(counter >> 16),
                                       static_cast<uint8_t>(counter >> 8), static_cast<uint8_t>(counter)};
    std::array<uint8_t, kFieldBytes> block = h.add(z).add(ct).finish();
    std::copy_n(block.begin(), std::min(kFieldBytes, length - done), out.begin() + static_cast<std::ptrdiff_t>(done));
    secureWipe(block.data(), block.size());
  }
  return out;
}

namespace {

// x2 || y2 of a point, 32 bytes each.
SecureBytes coordinates(const ECPublicKey& point) {
  SecureBytes out(2 * kFieldBytes);
  putField(point.x, out.data());
  putField(point.y, out.data() + kFieldBytes);
  return out;
}

// The message is hashed between x2 and y2. The slices need x2y2 to be 64 bytes, which sm2Unmask
// checks and coordinates() provides.
std::array<uint8_t, kFieldBytes> c3Of(Bytes x2y2, Bytes message) {
  return Sm3Hasher().add(x2y2.first(kFieldBytes)).add(message).add(x2y2.last(kFieldBytes)).finish();
}

}  // namespace

std::optional<SecureBytes> sm2SharedSecret(const ECPrivateKey& key, const ECPublicKey& c1) {
  if (key.curve() != Curve::SM2 || c1.curve != Curve::SM2) return std::nullopt;
  // The curve's cofactor is 1: every point of it other than infinity has
  // order n, so with d not a multiple of n, d·C1 is a finite point.
  const auto shared = multiplyPoint(c1, key.d());
  if (!shared) return std::nullopt;
  return coordinates(*shared);
}

std::expected<SecureBytes, SM2DecryptFault> sm2Unmask(Bytes x2y2, Bytes mask, Bytes c3, Bytes c2) {
  using std::unexpected;
  if (x2y2.size() != 2 * kFieldBytes || c3.size() != kFieldBytes || c2.empty() || mask.size() != c2.size()) {
    return unexpected(SM2DecryptFault::wrongLength);
  }
  // Such a mask would make the message equal to c2; sm2Encrypt does not produce one.
  if (allZero(mask)) return unexpected(SM2DecryptFault::zeroMask);
  SecureBytes message(c2.size());
  for (size_t i = 0; i < c2.size(); ++i) message[i] = static_cast<uint8_t>(c2[i] ^ mask[i]);
  const std::array<uint8_t, kFieldBytes> u = c3Of(x2y2, message);
  // The message is handed out only once its hash matches c3. The comparison takes the same time
  // wherever the bytes differ.
  if (CRYPTO_memcmp(u.data(), c3.data(), kFieldBytes) != 0) return unexpected(SM2DecryptFault::hashMismatch);
  return message;
}

std::expected<SecureBytes, SM2DecryptFault> sm2Decrypt(const ECPrivateKey& key, const SM2Ciphertext& ciphertext) {
  using std::unexpected;
  // Tested here although sm2SharedSecret does it too, because its nullopt is reported below as a
  // point off the curve.
  if (key.curve() != Curve::SM2) {
    return unexpected(SM2DecryptFault::wrongKey);
  }
  if (ciphertext.c3.size() != kFieldBytes || ciphertext.c2.empty()) return unexpected(SM2DecryptFault::wrongLength);
  // Bounds the length before the point multiplication and the KDF are spent on it.
  if (ciphertext.c2.size() > kMaxSm2PlaintextBytes) return unexpected(SM2DecryptFault::tooLong);
  const auto x2y2 = sm2SharedSecret(key, ECPublicKey{Curve::SM2, ciphertext.x1, ciphertext.y1});
  if (!x2y2) return unexpected(SM2DecryptFault::pointNotOnCurve);
  const SecureBytes mask = sm3Kdf(*x2y2, ciphertext.c2.size());
  return sm2Unmask(*x2y2, mask, ciphertext.c3, ciphertext.c2);
}

std::optional<Sm2Sealed> sm2Encrypt(const ECPublicKey& key, Bytes message) {
  if (message.empty() || !isSm2Point(key)) return std::nullopt;
  while (true) {
    const BigInt k = randomPrivateScalar(curveOrder(Curve::SM2));
    Sm2Sealed sealed;
    // The recipient computes d·C1 = d·k·G, which equals k·P below, so both sides derive the same
    // mask.
    sealed.c1 = multiplyBase(Curve::SM2, k);
    const auto shared = multiplyPoint(key, k);  // finite: P has order n and k is in [1, n-1]
    if (!shared) return std::nullopt;
    const SecureBytes x2y2 = coordinates(*shared);
    const SecureBytes mask = sm3Kdf(x2y2, message.size());
    // Not just a theoretical case: for a one-byte message the mask is zero about once in 256
    // draws. A new k gives a new C1 and a new mask.
    if (allZero(mask)) continue;
    sealed.c2.resize(message.size());
    for (size_t i = 0; i < message.size(); ++i) sealed.c2[i] = static_cast<uint8_t>(message[i] ^ mask[i]);
    sealed.c3 = c3Of(x2y2, message);
    return sealed;
  }
}

// ---- signing a message ----

std::optional<std::vector<uint8_t>> sm2Sign(const ECPrivateKey& key, Bytes id, Bytes message) {
  if (key.curve() != Curve::SM2) return std::nullopt;
  const auto za = sm2Za(key.publicKey(), id);
  if (!za) return std::nullopt;
  // The digest covers za ahead of the message, so the signature holds only for this public key and
  // id; sm2Verify must be given the same id.
  const auto sig = sm2SignDigest(key, Sm3Hasher().add(*za).add(message).finish());
  if (!sig) return std::nullopt;
  return encodeEcSignature(sig->r, sig->s);
}
