// ECDSA and RSA verification, checked against signatures OpenSSL makes
// directly; the strict reading of r and s.
#include "crypto/signatures.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <string>
#include <vector>

#include "base/owned.h"
#include "crypto/ossl.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using Buffer = std::vector<uint8_t>;
using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;

Buffer bytesOf(std::string_view s) { return Buffer(s.begin(), s.end()); }

// Goes through the big-endian magnitude, so 0x1234 passes as the bytes 12 34. BN_bn2bin drops the
// sign, which makes this fit only for non-negative numbers.
BigInt bigIntOf(const BIGNUM* bn) {
  Buffer bytes(static_cast<size_t>(BN_num_bytes(bn)));
  BN_bn2bin(bn, bytes.data());
  return BigInt::fromUnsigned(bytes);
}

BigInt bnParam(EVP_PKEY* key, const char* name) {
  // Starting from null makes OpenSSL allocate the number. The caller then owns it, hence the
  // BN_free once its value has been carried over through bytes.
  BIGNUM* bn = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, name, &bn), 1) << name;
  BigInt out = bigIntOf(bn);
  BN_free(bn);
  return out;
}

// The curve is taken on the caller's word and not read from the key, so it has to match the group
// the key was generated on.
ECPublicKey ecPublicOf(EVP_PKEY* key, Curve curve) {
  return ECPublicKey{curve, bnParam(key, OSSL_PKEY_PARAM_EC_PUB_X), bnParam(key, OSSL_PKEY_PARAM_EC_PUB_Y)};
}

// RSA-PSS settings for a signature; absent for PKCS#1 v1.5 and ECDSA.
struct Pss {
  // The digest inside the mask function, which may differ from the one over the message.
  HashAlgorithm mgf1;
  // In bytes, and zero or more here: OpenSSL gives negative lengths special meanings.
  int saltLength;
};

// OpenSSL's signature of the message with the hash (and, for RSA, PSS when given).
Buffer opensslSign(EVP_PKEY* key, HashAlgorithm hash, const Buffer& message, std::optional<Pss> pss = {}) {
  ossl::MdCtx ctx(EVP_MD_CTX_new());
  // Set by the init call and owned by the digest context, so it must not be freed separately and
  // is valid only as long as ctx.
  EVP_PKEY_CTX* pctx = nullptr;
  EXPECT_EQ(EVP_DigestSignInit_ex(ctx.get(), &pctx, ossl::digestName(hash), nullptr, nullptr, key, nullptr), 1);
  if (pss) {
    // Padding has to be chosen first, because OpenSSL refuses the MGF1 and salt settings while the
    // padding is not PSS.
    EXPECT_GT(EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PSS_PADDING), 0);
    EXPECT_GT(EVP_PKEY_CTX_set_rsa_mgf1_md_name(pctx, ossl::digestName(pss->mgf1), nullptr), 0);
    EXPECT_GT(EVP_PKEY_CTX_set_rsa_pss_saltlen(pctx, pss->saltLength), 0);
  }
  size_t length = 0;
  // With a null buffer this only asks for the largest possible length; the second call signs and
  // writes back the length used.
  EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &length, message.data(), message.size()), 1);
  Buffer sig(length);
  EXPECT_EQ(EVP_DigestSign(ctx.get(), sig.data(), &length, message.data(), message.size()), 1);
  // An ECDSA signature is DER and often shorter than the maximum: up to 72 bytes for P-256, but
  // commonly 70 or 71. Left untrimmed, the spare zeros would count as bytes after the sequence and
  // the strict reader would refuse a good signature.
  sig.resize(length);
  return sig;
}

const Buffer kMessage = bytesOf("tbsCertificate, or any message");

// Works on its own copy and flips the lowest bit of one byte, so the length stays the same. The
// index must be below the size.
Buffer altered(Buffer b, size_t index) {
  b[index] ^= 0x01;
  return b;
}

// ---- r and s ----

TEST(DecodeEcSignature, ReadsStrictDerWhole) {
  using namespace build;
  // Encodes as 30 08 02 02 12 34 02 02 00 80. The value 0x80 needs a leading zero byte, as its top
  // bit would otherwise make it negative, so s also checks that a required zero is accepted.
  const Buffer good = seq({integer(0x1234), integer(0x80)});
  const auto sig = decodeEcSignature(good);
  ASSERT_TRUE(sig);
  EXPECT_EQ(sig->r, BigInt::fromUint64(0x1234));
  EXPECT_EQ(sig->s, BigInt::fromUint64(0x80));

  // The same contents with the length 8 written as 81 08 in place of 08. BER allows that, but DER
  // demands the short form below 128. Copying from good.begin() + 2 skips the original tag and
  // length.
  Buffer longLength = {0x30, 0x81, static_cast<uint8_t>(good.size() - 2)};
  longLength.insert(longLength.end(), good.begin() + 2, good.end());
  // The first two rows are well-formed DER and fail on range, since r and s must be at least 1.
  // Most of the others break the encoding or the structure, such as 1 written as 00 01, where the
  // zero byte is not needed.
  const struct {
    const char* name;
    Buffer der;
  } refused[] = {
      {"r = 0", seq({integer(0), integer(1)})},
      {"negative s", seq({integer(1), integer(-1)})},
      {"non-minimal integer", seq({tlv(der::kInteger, {0x00, 0x01}), integer(1)})},
      {"s missing", seq({integer(1)})},
      {"a third integer", seq({integer(1), integer(1), integer(1)})},
      {"a byte after the sequence", cat({good, {0x00}})},
      {"long-form length", longLength},
      {"indefinite length", cat({{0x30, 0x80}, integer(1), integer(1), {0x00, 0x00}})},
      {"octet strings", seq({octets({1}), octets({1})})},
      {"a set", set({integer(1), integer(1)})},
      {"empty", {}},
  };
  for (const auto& c : refused) EXPECT_FALSE(decodeEcSignature(c.der)) << c.name;
}

// ---- ECDSA ----

TEST(VerifyEcdsa, OpenSslSignaturesOnEachCurveAndHash) {
  // Each row names its curve twice, as the enumerator for our key type and as the name OpenSSL
  // generates by; the two must stay in step.
  const struct {
    Curve curve;
    const char* name;
  } curves[] = {{Curve::P224, "P-224"}, {Curve::P256, "P-256"}, {Curve::P384, "P-384"}, {Curve::P521, "P-521"}};
  // Digest sizes fall on both sides of the curve orders. SHA-512 with P-224 is longer than the
  // order, so only its leftmost 224 bits count, while SHA-1 with P-521 is much shorter and is used
  // whole.
  const HashAlgorithm hashes[] = {HashAlgorithm::sha1, HashAlgorithm::sha256, HashAlgorithm::sha384,
                                  HashAlgorithm::sha512};
  for (const auto& c : curves) {
    PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", c.name));
    ASSERT_TRUE(key);
    const ECPublicKey pub = ecPublicOf(key.get(), c.curve);
    for (const HashAlgorithm hash : hashes) {
      const Buffer sig = opensslSign(key.get(), hash, kMessage);
      const std::string at = std::string(c.name) + " with " + ossl::digestName(hash);
      EXPECT_TRUE(verifyEcdsa(pub, hash, kMessage, sig)) << at;
      EXPECT_FALSE(verifyEcdsa(pub, hash, altered(kMessage, 3), sig)) << at;
      // The last byte is the low end of s, so s moves by one and the DER remains well formed. The
      // refusal therefore has to come from the curve arithmetic and not from the reader.
      EXPECT_FALSE(verifyEcdsa(pub, hash, kMessage, altered(sig, sig.size() - 1))) << at;
      // Chosen to differ from the signing hash in every round: SHA-384 when that is SHA-256,
      // otherwise SHA-256.
      const HashAlgorithm other = hash == HashAlgorithm::sha256 ? HashAlgorithm::sha384 : HashAlgorithm::sha256;
      EXPECT_FALSE(verifyEcdsa(pub, other, kMessage, sig)) << at;
    }
  }
}

TEST(VerifyEcdsa, RefusesWhatItDoesNotOffer) {
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  ASSERT_TRUE(key);
  const ECPublicKey pub = ecPublicOf(key.get(), Curve::P256);
  const Buffer sig = opensslSign(key.get(), HashAlgorithm::sha256, kMessage);
  // Shows that the unchanged key, hash and signature verify, so a refusal below is due to what its
  // row changes.
  ASSERT_TRUE(verifyEcdsa(pub, HashAlgorithm::sha256, kMessage, sig));

  ECPublicKey sm2Curve = pub;  // the same numbers, named on the SM2 curve
  sm2Curve.curve = Curve::SM2;
  ECPublicKey offCurve = pub;
  // With x kept, y = 1 would satisfy the curve equation only by a negligible chance.
  offCurve.y = BigInt::fromUint64(1);
  const ECPublicKey otherKey = multiplyBase(Curve::P256, BigInt::fromUint64(12345));
  const Buffer trailing = build::cat({sig, {0x00}});
  const struct {
    const char* name;
    // Points at the locals above, which have to outlive the table.
    const ECPublicKey* key;
    HashAlgorithm hash;
    Buffer signature;
  } cases[] = {
      {"an SM2-curve key", &sm2Curve, HashAlgorithm::sha256, sig},
      {"a key off the curve", &offCurve, HashAlgorithm::sha256, sig},
      {"another key", &otherKey, HashAlgorithm::sha256, sig},
      {"MD5", &pub, HashAlgorithm::md5, sig},
      {"SM3", &pub, HashAlgorithm::sm3, sig},
      {"MD2", &pub, HashAlgorithm::md2, sig},
      {"a byte after the signature", &pub, HashAlgorithm::sha256, trailing},
      {"empty signature", &pub, HashAlgorithm::sha256, {}},
  };
  for (const auto& c : cases) EXPECT_FALSE(verifyEcdsa(*c.key, c.hash, kMessage, c.signature)) << c.name;
}

// ---- RSA ----

class RsaVerify : public testing::Test {
 protected:
  // Runs once for the whole suite, as generating an RSA key is slow. All tests share this key, so
  // they must only read it.
  static void SetUpTestSuite() {
    // The size is passed through a variadic argument that OpenSSL reads as size_t; a plain int
    // literal here would be undefined behaviour.
    key_ = EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{2048});
    ASSERT_NE(key_, nullptr);
  }
  static void TearDownTestSuite() {
    // EVP_PKEY_free accepts null, so this also holds when key generation failed.
    EVP_PKEY_free(key_);
    key_ = nullptr;
  }
  static BigInt n() { return bnParam(key_, OSSL_PKEY_PARAM_RSA_N); }
  static BigInt e() { return bnParam(key_, OSSL_PKEY_PARAM_RSA_E); }

  static EVP_PKEY* key_;
};
EVP_PKEY* RsaVerify::key_ = nullptr;

TEST_F(RsaVerify, Pkcs1WithEachHash) {
  const HashAlgorithm hashes[] = {HashAlgorithm::md5,    HashAlgorithm::sha1,       HashAlgorithm::sha224,
                                  HashAlgorithm::sha256, HashAlgorithm::sha384,     HashAlgorithm::sha512,
                                  HashAlgorithm::sha512_224, HashAlgorithm::sha512_256};
  const BigInt modulus = n(), exponent = e();
  for (const HashAlgorithm hash : hashes) {
    const Buffer sig = opensslSign(key_, hash, kMessage);
    const char* at = ossl::digestName(hash);
    EXPECT_TRUE(verifyRsaPkcs1(modulus, exponent, hash, kMessage, sig)) << at;
    EXPECT_FALSE(verifyRsaPkcs1(modulus, exponent, hash, altered(kMessage, 0), sig)) << at;
    // Byte 100 of 256 lies inside the number: the length stays right and the leading bytes are
    // untouched, so what gets refused is the recovered block.
    EXPECT_FALSE(verifyRsaPkcs1(modulus, exponent, hash, kMessage, altered(sig, 100))) << at;
    const HashAlgorithm other = hash == HashAlgorithm::sha1 ? HashAlgorithm::sha256 : HashAlgorithm::sha1;
    EXPECT_FALSE(verifyRsaPkcs1(modulus, exponent, other, kMessage, sig)) << at;
  }
  // Hashes not offered with RSA: MD2 (the program's own) and SM3.
  EXPECT_FALSE(verifyRsaPkcs1(modulus, exponent, HashAlgorithm::sm3, kMessage, Buffer(256, 1)));
  // As in the SM3 check, 256 bytes is the right length for a 2048-bit modulus, and a number
  // starting with 01 is below it, so neither length nor range is at fault.
  EXPECT_FALSE(verifyRsaPkcs1(modulus, exponent, HashAlgorithm::md2, kMessage, Buffer(256, 1)));
}

TEST_F(RsaVerify, PssWithTheExactSaltAndMgf1Hash) {
  const BigInt modulus = n(), exponent = e();
  // The rows cover a salt as long as the hash, an MGF1 hash that differs from the message hash,
  // and no salt at all.
  const struct {
    HashAlgorithm hash;
    Pss pss;
  } signed_[] = {
      {HashAlgorithm::sha256, {HashAlgorithm::sha256, 32}},
      {HashAlgorithm::sha384, {HashAlgorithm::sha384, 48}},
      {HashAlgorithm::sha256, {HashAlgorithm::sha1, 20}},
      {HashAlgorithm::sha256, {HashAlgorithm::sha256, 0}},
  };
  for (const auto& s : signed_) {
    const Buffer sig = opensslSign(key_, s.hash, kMessage, s.pss);
    const std::string at = std::string(ossl::digestName(s.hash)) + " MGF1 " + ossl::digestName(s.pss.mgf1) +
                           " salt " + std::to_string(s.pss.saltLength);
    // Holds the key and signature fixed, so that each check below departs from the signed settings
    // in a single argument.
    const auto verify = [&](HashAlgorithm hash, HashAlgorithm mgf1, int salt, const Buffer& message) {
      return verifyRsaPss(modulus, exponent, hash, mgf1, salt, message, sig);
    };
    EXPECT_TRUE(verify(s.hash, s.pss.mgf1, s.pss.saltLength, kMessage)) << at;
    EXPECT_FALSE(verify(s.hash, s.pss.mgf1, s.pss.saltLength, altered(kMessage, 1))) << at;
    // The salt length has to match exactly and may not be worked out from the padding: a signature
    // made with 32 is refused for 33 and for 31.
    EXPECT_FALSE(verify(s.hash, s.pss.mgf1, s.pss.saltLength + 1, kMessage)) << at;
    // For a salt of 0 the next lower length would be -1, which is no longer a near miss but a
    // negative length; those are tried in the next test.
    if (s.pss.saltLength > 0) {
      EXPECT_FALSE(verify(s.hash, s.pss.mgf1, s.pss.saltLength - 1, kMessage)) << at;
    }
    const HashAlgorithm otherMgf1 = s.pss.mgf1 == HashAlgorithm::sha1 ? HashAlgorithm::sha256 : HashAlgorithm::sha1;
    EXPECT_FALSE(verify(s.hash, otherMgf1, s.pss.saltLength, kMessage)) << at;
    EXPECT_FALSE(verifyRsaPkcs1(modulus, exponent, s.hash, kMessage, sig)) << at;
  }
  // A PKCS#1 v1.5 signature is no PSS signature.
  const Buffer pkcs1 = opensslSign(key_, HashAlgorithm::sha256, kMessage);
  EXPECT_FALSE(verifyRsaPss(modulus, exponent, HashAlgorithm::sha256, HashAlgorithm::sha256, 32, kMessage, pkcs1));
}

// Keys and lengths refused before any work, and tiny or odd keys that reach
// OpenSSL: each is an invalid signature, never an exception.
TEST_F(RsaVerify, HostileKeysAreInvalidSignatures) {
  const BigInt modulus = n(), exponent = e();
  const Buffer sig = opensslSign(key_, HashAlgorithm::sha256, kMessage);
  const Buffer pssSig = opensslSign(key_, HashAlgorithm::sha256, kMessage, Pss{HashAlgorithm::sha256, 32});
  ASSERT_TRUE(verifyRsaPkcs1(modulus, exponent, HashAlgorithm::sha256, kMessage, sig));

  const auto big = [](std::string_view hex) { return BigInt::fromUnsigned(unhex(hex)); };
  BigInt negative = modulus;
  BN_set_negative(negative.get(), 1);
  BigInt even = modulus;
  // A product of two odd primes is odd, so clearing bit 0 gives the modulus minus one, with the
  // same bit length.
  BN_clear_bit(even.get(), 0);
  BigInt tooWide;  // 2^16384 + 1: 16,385 bits
  BN_set_bit(tooWide.get(), kMaxRsaModulusBits);
  BN_set_bit(tooWide.get(), 0);
  BigInt widest;  // 2^16384 - 1: the largest modulus taken
  BN_set_bit(widest.get(), kMaxRsaModulusBits);
  // Subtracting 1 from 2^16384 borrows through every bit and leaves 16,384 ones, an odd number
  // exactly at the width limit.
  BN_sub_word(widest.get(), 1);
  BigInt exponentTooWide;  // 2^64 + 1
  BN_set_bit(exponentTooWide.get(), kMaxRsaExponentBits);
  // Bit 0 makes the exponent odd, so its width is the only thing wrong with it.
  BN_set_bit(exponentTooWide.get(), 0);
  const BigInt exponentWidest = big("ffffffffffffffff");
  const Buffer shorter(sig.begin() + 1, sig.end());
  // A zero byte in front leaves the number unchanged, so only the length, 257 instead of 256,
  // tells this from the valid signature.
  const Buffer longer = build::cat({{0x00}, sig});

  // Apart from the rows about length, each signature is as long as its modulus, so length does not
  // mask the condition named: 16,385 bits need 2049 bytes, 16,384 need 2048, and 197 (0xc5) needs
  // one. The 0xff row is 2^2048 - 1, above any product of two primes of that size.
  const struct {
    const char* name;
    BigInt n;
    BigInt e;
    Buffer signature;
  } cases[] = {
      {"negative modulus", negative, exponent, sig},
      {"even modulus", even, exponent, sig},
      {"zero modulus", BigInt(), exponent, {}},
      {"modulus of 16,385 bits", tooWide, exponent, Buffer(2049, 1)},
      {"modulus of 16,384 bits", widest, exponent, Buffer(2048, 1)},
      {"modulus 197", big("c5"), exponent, {0x05}},
      {"exponent 1", modulus, BigInt::fromUint64(1), sig},
      {"even exponent", modulus, BigInt::fromUint64(65536), sig},
      {"zero exponent", modulus, BigInt(), sig},
      {"exponent of 65 bits", modulus, exponentTooWide, sig},
      {"exponent 2^64 - 1", modulus, exponentWidest, sig},
      {"signature a byte short", modulus, exponent, shorter},
      {"signature a byte long", modulus, exponent, longer},
      {"signature above the modulus", modulus, exponent, Buffer(sig.size(), 0xff)},
  };
  for (const auto& c : cases) {
    // Both verifiers have to return false for every row; an exception escaping from either would
    // fail the test.
    EXPECT_FALSE(verifyRsaPkcs1(c.n, c.e, HashAlgorithm::sha256, kMessage, c.signature)) << c.name;
    EXPECT_FALSE(verifyRsaPss(c.n, c.e, HashAlgorithm::sha256, HashAlgorithm::sha256, 32, kMessage, c.signature))
        << c.name;
  }
  // Salt lengths PSS cannot hold: negative, or more than the encoded message
  // leaves beside the hash (256 - 32 - 2 bytes for this key).
  for (const int salt : {-1, -2, 223, 1000}) {
    // OpenSSL reads -1 as the digest length and -2 as detect from the signature. The signature
    // here has a 32-byte salt with SHA-256, so either value handed through unchecked would let it
    // verify. The limit is 256 - 32 - 2 = 222, which makes 223 the first length too long.
    EXPECT_FALSE(verifyRsaPss(modulus, exponent, HashAlgorithm::sha256, HashAlgorithm::sha256, salt, kMessage,
                              pssSig))
        << salt;
  }
  // A signature of a 512-bit key with a digest its PKCS#1 block cannot hold.
  PKey small(EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", size_t{512}));
  ASSERT_TRUE(small);
  // SHA-512 needs 64 digest bytes, 19 bytes of identifier and at least 11 of padding, 94 in all,
  // while a 512-bit key gives a block of 64. The signature has those 64 bytes, so its length is
  // right and the block size is what fails.
  EXPECT_FALSE(verifyRsaPkcs1(bnParam(small.get(), OSSL_PKEY_PARAM_RSA_N), bnParam(small.get(), OSSL_PKEY_PARAM_RSA_E),
                              HashAlgorithm::sha512, kMessage, Buffer(64, 1)));
}

}  // namespace
