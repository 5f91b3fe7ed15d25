/*
 * Wraps one owned BIGNUM per object. The secret flag decides whether the destructor wipes the
 * number, and copies, moves and mod carry it along. Values come in as big-endian bytes or a 64-bit
 * word and go out as padded bytes or decimal text.
 */
#include "crypto/bigint.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>

#include <new>

#include "base/narrow.h"
#include "crypto/ossl.h"

namespace {
BIGNUM* checked(BIGNUM* bn) { return ossl::allocated(bn); }
}  // namespace

BigInt::BigInt() : bn_(checked(BN_new())) {}
BigInt::~BigInt() {
  if (secret_) BN_clear_free(bn_);
  else BN_free(bn_);
}
BigInt::BigInt(const BigInt& other) : bn_(checked(BN_dup(other.bn_))), secret_(other.secret_) {}
BigInt::BigInt(BigInt&& other) noexcept : bn_(other.bn_), secret_(other.secret_) {
  other.bn_ = BN_new();
  // The secret value now belongs to this object, so the other has nothing left to wipe.
  other.secret_ = false;
}
BigInt& BigInt::operator=(const BigInt& other) {
  if (this != &other) {
    if (BN_copy(bn_, other.bn_) == nullptr) throw std::bad_alloc();
    // Once secret, a target stays secret even when it takes a public value, since its buffer may
    // still hold parts of the old one.
    secret_ = secret_ || other.secret_;
  }
  return *this;
}
BigInt& BigInt::operator=(BigInt&& other) noexcept {
  // The old value moves into other together with its flag, so a secret is still wiped when other
  // is destroyed.
  std::swap(bn_, other.bn_);
  std::swap(secret_, other.secret_);
  return *this;
}

BigInt BigInt::fromUnsigned(Bytes be) {
  BigInt r;
  const auto length = narrowed<int>(be.size());
  if (!length) throw std::bad_alloc();  // larger than any buffer OpenSSL takes
  ossl::allocated(BN_bin2bn(be.data(), *length, r.bn_));
  return r;
}

BigInt BigInt::fromSigned(Bytes tc) {
  if (tc.empty() || (tc[0] & 0x80) == 0) return fromUnsigned(tc);
  // Negative: the magnitude is the two's complement of the bytes.
  std::vector<uint8_t> mag(tc.begin(), tc.end());
  for (auto& b : mag) b = static_cast<uint8_t>(~b);
  // Adds one with carry. FF 00 inverts to 00 FF; the last byte wraps to 00 and carries, giving 01
  // 00, so the result is -256.
  for (size_t i = mag.size(); i-- > 0;) {
    if (++mag[i] != 0) break;
  }
  BigInt r = fromUnsigned(mag);
  BN_set_negative(r.bn_, 1);
  return r;
}

BigInt BigInt::fromUint64(uint64_t value) {
  BigInt r;
  ossl::require(BN_set_word(r.bn_, value), "BN_set_word");
  return r;
}

bool BigInt::isZero() const { return BN_is_zero(bn_) == 1; }
bool BigInt::isNegative() const { return BN_is_negative(bn_) == 1; }
int BigInt::bitLength() const { return BN_num_bits(bn_); }
size_t BigInt::byteLength() const { return static_cast<size_t>(BN_num_bytes(bn_)); }

std::vector<uint8_t> BigInt::toPadded(size_t width) const {
  size_t n = byteLength();
  // With width 32, a 31-byte number gets one leading zero; a 33-byte number keeps all 33 bytes.
  std::vector<uint8_t> out(n > width ? n : width, 0);
  BN_bn2bin(bn_, out.data() + (out.size() - n));
  return out;
}

std::string BigInt::toDecimal() const {
  char* s = BN_bn2dec(bn_);
  if (s == nullptr) throw std::bad_alloc();
  std::string out(s);
  OPENSSL_free(s);
  return out;
}

BigInt BigInt::mod(const BigInt& m) const {
  ossl::BnCtx ctx(ossl::allocated(BN_CTX_new()));
  BigInt r;
  // Marked before the division, so r is wiped even if the next call throws.
  if (secret_) r.markSecret();
  ossl::require(BN_nnmod(r.bn_, bn_, m.bn_, ctx.get()), "BN_nnmod");
  return r;
}

void BigInt::markSecret() {
  secret_ = true;
  BN_set_flags(bn_, BN_FLG_CONSTTIME);
}

int compare(const BigInt& a, const BigInt& b) { return BN_cmp(a.bn_, b.bn_); }
