// Signing: SM2 signatures (crypto/sm2) under each kind of identifier and
// ECDSA (crypto/signing.cpp) on every curve, each checked by the program's
// verifiers, the SM2 ones by OpenSSL's own verification with the identifier
// set too.
#include <gtest/gtest.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <string>
#include <vector>

#include "base/owned.h"
#include "crypto/signatures.h"
#include "crypto/sm2.h"
#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;
using PKeyCtx = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using MdCtx = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

ECPrivateKey keyOf(Curve curve, std::string_view hexScalar) {
  auto key = privateKeyFromScalar(curve, BigInt::fromUnsigned(unhex(hexScalar)));
  EXPECT_TRUE(key.has_value());
  return *key;
}

const ECPrivateKey& sm2Key() {
  static const ECPrivateKey key = keyOf(Curve::SM2, "ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9");
  return key;
}

// OpenSSL's verification of an SM2 signature with SM3 under `id`, from the
// public point alone.
bool opensslVerifiesSm2(const ECPublicKey& key, const std::string& id, const Bytes& message, const Bytes& signature) {
  Bytes point = uncompressedPoint(key, 32);
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_PKEY_PARAM_GROUP_NAME, const_cast<char*>("SM2"), 0),
      OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()),
      OSSL_PARAM_construct_end(),
  };
  PKeyCtx from(EVP_PKEY_CTX_new_from_name(nullptr, "SM2", nullptr));
  EVP_PKEY* raw = nullptr;
  if (EVP_PKEY_fromdata_init(from.get()) != 1 || EVP_PKEY_fromdata(from.get(), &raw, EVP_PKEY_PUBLIC_KEY, params) != 1) {
    ADD_FAILURE() << "EVP_PKEY_fromdata";
    return false;
  }
  PKey pkey(raw);
  MdCtx ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  if (EVP_DigestVerifyInit_ex(ctx.get(), &pctx, "SM3", nullptr, nullptr, pkey.get(), nullptr) != 1) return false;
  static uint8_t empty[1] = {0};
  Bytes idBytes(id.begin(), id.end());
  if (EVP_PKEY_CTX_set1_id(pctx, idBytes.empty() ? empty : idBytes.data(), idBytes.size()) <= 0) return false;
  return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(), message.size()) == 1;
}

// Each identifier: the program's verifier and OpenSSL's take the signature
// under it (Z_A computed here agrees with OpenSSL's) and refuse it under
// another, or over another message.
TEST(Sm2Sign, VerifiesUnderItsIdentifierOnly) {
  const Bytes message = {'t', 'a', 'v', 'r', 'i', 'k'};
  const std::string longest(kMaxSm2IdBytes, 'x');
  for (const std::string& id : {std::string(kDefaultSm2Id), std::string(), std::string("alice@example.cn"), longest}) {
    auto signature = sm2Sign(sm2Key(), asBytes(id), message);
    ASSERT_TRUE(signature.has_value()) << id.size();
    EXPECT_TRUE(sm2Verify(sm2Key().publicKey(), asBytes(id), message, *signature)) << id.size();
    // OpenSSL takes identifiers shorter than the longest ENTL can count.
    if (id.size() < kMaxSm2IdBytes) {
      EXPECT_TRUE(opensslVerifiesSm2(sm2Key().publicKey(), id, message, *signature)) << id.size();
    }
    const std::string other = id == kDefaultSm2Id ? "" : std::string(kDefaultSm2Id);
    EXPECT_FALSE(sm2Verify(sm2Key().publicKey(), asBytes(other), message, *signature)) << id.size();
    Bytes altered = message;
    altered[0] ^= 1;
    EXPECT_FALSE(sm2Verify(sm2Key().publicKey(), asBytes(id), altered, *signature)) << id.size();
  }
}

// A fresh k for every signature: two of the same message differ, both valid.
TEST(Sm2Sign, DrawsAFreshNonce) {
  const Bytes message = {1, 2, 3};
  auto a = sm2Sign(sm2Key(), asBytes(kDefaultSm2Id), message);
  auto b = sm2Sign(sm2Key(), asBytes(kDefaultSm2Id), message);
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(sm2Verify(sm2Key().publicKey(), asBytes(kDefaultSm2Id), message, *b));
  auto empty = sm2Sign(sm2Key(), asBytes(kDefaultSm2Id), {});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(sm2Verify(sm2Key().publicKey(), asBytes(kDefaultSm2Id), {}, *empty));
}

// Too long an identifier, another curve, and the one SM2 scalar that has no
// signature: n - 1, whose 1 + d is 0 mod n; n - 2 signs.
TEST(Sm2Sign, RefusesWhatItCannotSign) {
  const std::string tooLong(kMaxSm2IdBytes + 1, 'x');
  EXPECT_FALSE(sm2Sign(sm2Key(), asBytes(tooLong), Bytes{1}).has_value());
  const ECPrivateKey last = keyOf(Curve::SM2, "fffffffeffffffffffffffffffffffff7203df6b21c6052b53bbf40939d54122");
  EXPECT_FALSE(sm2Sign(last, asBytes(kDefaultSm2Id), Bytes{1}).has_value());
  const ECPrivateKey second = keyOf(Curve::SM2, "fffffffeffffffffffffffffffffffff7203df6b21c6052b53bbf40939d54121");
  auto signature = sm2Sign(second, asBytes(kDefaultSm2Id), Bytes{1});
  ASSERT_TRUE(signature.has_value());
  EXPECT_TRUE(sm2Verify(second.publicKey(), asBytes(kDefaultSm2Id), Bytes{1}, *signature));
  EXPECT_TRUE(opensslVerifiesSm2(second.publicKey(), std::string(kDefaultSm2Id), Bytes{1}, *signature));
  const ECPrivateKey p256 = keyOf(Curve::P256, "01");
  EXPECT_FALSE(sm2Sign(p256, asBytes(kDefaultSm2Id), Bytes{1}).has_value());
}

// ECDSA on each curve with its hash, verified; another hash or message does
// not verify; SM2 keys and SM3 are not ECDSA's.
TEST(EcdsaSign, VerifiesOnEveryCurve) {
  const struct {
    Curve curve;
    HashAlgorithm hash;
  } rows[] = {
      {Curve::P224, HashAlgorithm::sha224}, {Curve::P256, HashAlgorithm::sha256},
      {Curve::P384, HashAlgorithm::sha384}, {Curve::P521, HashAlgorithm::sha512},
      {Curve::P256, HashAlgorithm::sha1},
  };
  const Bytes message = {'c', 's', 'r'};
  for (const auto& row : rows) {
    const ECPrivateKey key = keyOf(row.curve, "00c0ffee00c0ffee00c0ffee");
    auto signature = ecdsaSign(key, row.hash, message);
    ASSERT_TRUE(signature.has_value()) << static_cast<int>(row.curve);
    EXPECT_TRUE(verifyEcdsa(key.publicKey(), row.hash, message, *signature)) << static_cast<int>(row.curve);
    const HashAlgorithm other = row.hash == HashAlgorithm::sha256 ? HashAlgorithm::sha384 : HashAlgorithm::sha256;
    EXPECT_FALSE(verifyEcdsa(key.publicKey(), other, message, *signature)) << static_cast<int>(row.curve);
    EXPECT_FALSE(verifyEcdsa(key.publicKey(), row.hash, Bytes{'x'}, *signature)) << static_cast<int>(row.curve);
  }
  EXPECT_FALSE(ecdsaSign(sm2Key(), HashAlgorithm::sha256, message).has_value());
  EXPECT_FALSE(ecdsaSign(keyOf(Curve::P256, "01"), HashAlgorithm::sm3, message).has_value());
  EXPECT_FALSE(ecdsaSign(keyOf(Curve::P256, "01"), HashAlgorithm::md5, message).has_value());
}

}  // namespace
