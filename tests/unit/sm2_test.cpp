// SM2: Z values, signature verification, the SM3 KDF and decryption, checked
// against OpenSSL's own SM2 signing and encryption and against Z values
// computed with Python.
#include "crypto/sm2.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/owned.h"
#include "crypto/digests.h"
#include "der/reader.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using Buffer = std::vector<uint8_t>;
using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;
using PKeyCtx = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;
using MdCtx = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;

BigInt num(std::string_view hex) { return BigInt::fromUnsigned(unhex(hex)); }
Buffer bytesOf(std::string_view s) { return Buffer(s.begin(), s.end()); }
Buffer bytesOf(const SecureBytes& s) { return Buffer(s.begin(), s.end()); }

// D of the sample key (cert/890000001.sm2), whose self-signed certificate is
// cert/890000001.der.
const char* const kSampleD = "ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9";

// 04 || X || Y on the SM2 curve.
ECPublicKey pointFromBytes(Bytes uncompressed) {
  return ECPublicKey{Curve::SM2, BigInt::fromUnsigned(uncompressed.subspan(1, 32)),
                     BigInt::fromUnsigned(uncompressed.subspan(33, 32))};
}
ECPublicKey pointFromHex(std::string_view uncompressed) { return pointFromBytes(unhex(uncompressed)); }

// ---- OpenSSL's side ----

PKey newSm2Key() {
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
  EXPECT_TRUE(key);
  return key;
}

ECPublicKey publicOf(EVP_PKEY* key) {
  uint8_t point[65];
  size_t length = 0;
  EXPECT_EQ(EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &length), 1);
  EXPECT_EQ(length, 65u);
  return pointFromBytes(point);
}

ECPrivateKey privateOf(EVP_PKEY* key) {
  BIGNUM* d = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &d), 1);
  Buffer bytes(32);
  BN_bn2binpad(d, bytes.data(), 32);
  BN_clear_free(d);
  return privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(bytes)).value();
}

// OpenSSL's SM2 signature (DER r, s) of the message with SM3 under the identifier.
Buffer opensslSign(EVP_PKEY* key, std::string_view id, const Buffer& message) {
  MdCtx ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  EXPECT_EQ(EVP_DigestSignInit_ex(ctx.get(), &pctx, "SM3", nullptr, nullptr, key, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set1_id(pctx, id.data(), id.size()), 1);
  size_t length = 0;
  EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &length, message.data(), message.size()), 1);
  Buffer sig(length);
  EXPECT_EQ(EVP_DigestSign(ctx.get(), sig.data(), &length, message.data(), message.size()), 1);
  sig.resize(length);
  return sig;
}

// OpenSSL's SM2 encryption: the DER SM2Cipher { x, y, hash, ciphertext }.
Buffer opensslEncrypt(EVP_PKEY* key, const Buffer& message) {
  PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  EXPECT_EQ(EVP_PKEY_encrypt_init(ctx.get()), 1);
  size_t length = 0;
  EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), nullptr, &length, message.data(), message.size()), 1);
  Buffer out(length);
  EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), out.data(), &length, message.data(), message.size()), 1);
  out.resize(length);
  return out;
}

// The parts of a DER SM2Cipher; the views point into `der`.
SM2Ciphertext parseSm2Cipher(const Buffer& der) {
  der::Status status;
  der::Reader outer(der, status);
  der::Reader r = outer.enter(der::kSequence);
  SM2Ciphertext c;
  c.x1 = BigInt::fromSigned(r.integer());
  c.y1 = BigInt::fromSigned(r.integer());
  c.c3 = r.octetString();
  c.c2 = r.octetString();
  r.expectEnd();
  outer.expectEnd();
  EXPECT_TRUE(status.ok()) << status.message();
  return c;
}

// ---- Z_A ----

// Expected values from Python 3's hashlib (OpenSSL-backed sm3), with the
// curve's a, b, xG, yG written out from GB/T 32918.5:
//   h = hashlib.new('sm3'); h.update((8 * len(id)).to_bytes(2, 'big') + id)
//   for v in (a, b, xG, yG, xA, yA): h.update(v.to_bytes(32, 'big'))
TEST(Sm2Za, KnownAnswers) {
  // The sample certificate's key (`openssl x509 -in cert/890000001.cer -noout -pubkey`).
  const ECPublicKey sample = pointFromHex(
      "04e7d5e8e81f50dbf16de42e3714833152f269a0851720e0ad7c2788d8bb52bd07"
      "057c8da7857bbc0b8463c9a80096040a804bf5c25c93776f33120d6288c6523c");
  ASSERT_EQ(privateKeyFromScalar(Curve::SM2, num(kSampleD))->publicKey(), sample);
  // tests/cli/known_key.h
  const ECPublicKey known = pointFromHex(
      "04D09A8C0C30EB99DCEC8491D752752DF19063730BF98F2008FCD7768FBB777F1F"
      "10BE21C04CC408308188EB2E291C6C3B67A87D7CA0884B545180F12D6B6AB4F4");
  const struct {
    const ECPublicKey* key;
    std::string_view id;
    const char* za;
  } cases[] = {
      {&sample, kDefaultSm2Id, "64e7280ebdd4917c4d4623d4b91a2f17edd26917ee8ce49fbad6b1986869781b"},
      {&known, kDefaultSm2Id, "aeac136735074aaa7c76e3e3e29fb967d9c911c03b8ddd4fdb3185d154689d9e"},
      {&known, "", "08236f1eabb1f5fe71340ccd9625b711bb8f85ef809da2c05ce0539b382119b9"},
      {&known, "ALICE123@YAHOO.COM", "9afeef848579168c48a010aef7149bd289a31f5f5a98d9555f790716c10f6dd1"},
  };
  for (const auto& c : cases) {
    const auto za = sm2Za(*c.key, asBytes(c.id));
    ASSERT_TRUE(za) << c.id;
    EXPECT_EQ(tohex(Buffer(za->begin(), za->end())), c.za) << c.id;
  }
}

TEST(Sm2Za, RefusesLongIdentifiersAndOtherPoints) {
  const ECPublicKey key = multiplyBase(Curve::SM2, num(kSampleD));
  EXPECT_TRUE(sm2Za(key, Buffer(kMaxSm2IdBytes, 'a')));  // 65528 bits: still fits ENTL
  EXPECT_FALSE(sm2Za(key, Buffer(kMaxSm2IdBytes + 1, 'a')));

  ECPublicKey offCurve = key;
  offCurve.y = BigInt::fromUint64(1);
  EXPECT_FALSE(sm2Za(offCurve, {}));
  EXPECT_FALSE(sm2Za(ECPublicKey{Curve::SM2, BigInt(), BigInt()}, {}));  // infinity
  EXPECT_FALSE(sm2Za(multiplyBase(Curve::P256, num(kSampleD)), {}));
}

// ---- verification ----

TEST(Sm2Verify, AcceptsOpenSslSignaturesUnderTheirIdentifierOnly) {
  const PKey key = newSm2Key();
  const ECPublicKey pub = publicOf(key.get());
  const Buffer message = bytesOf("message to sign");
  const std::string_view ids[] = {kDefaultSm2Id, "alice@example.com", ""};
  for (const auto signedWith : ids) {
    const Buffer sig = opensslSign(key.get(), signedWith, message);
    for (const auto checkedWith : ids) {
      EXPECT_EQ(sm2Verify(pub, asBytes(checkedWith), message, sig), signedWith == checkedWith)
          << "signed with '" << signedWith << "', checked with '" << checkedWith << "'";
    }
  }
  // An empty message and a long one.
  for (const Buffer& m : {Buffer{}, Buffer(100000, 0x5a)}) {
    EXPECT_TRUE(sm2Verify(pub, asBytes(kDefaultSm2Id), m, opensslSign(key.get(), kDefaultSm2Id, m)));
  }
}

TEST(Sm2Verify, RefusesAlteredInputs) {
  const PKey key = newSm2Key();
  const ECPublicKey pub = publicOf(key.get());
  const ECPublicKey otherKey = publicOf(newSm2Key().get());
  const Buffer message = bytesOf("message to sign");
  const Buffer sig = opensslSign(key.get(), kDefaultSm2Id, message);
  ASSERT_TRUE(sm2Verify(pub, asBytes(kDefaultSm2Id), message, sig));

  const auto parsed = [&] {
    der::Status status;
    der::Reader outer(sig, status);
    der::Reader r = outer.enter(der::kSequence);
    const Bytes rb = r.integer(), sb = r.integer();
    return std::pair{Buffer(rb.begin(), rb.end()), Buffer(sb.begin(), sb.end())};
  }();
  using namespace build;
  const Buffer r = parsed.first, s = parsed.second;
  const Buffer n = curveOrder(Curve::SM2).toPadded(32);
  BigInt rPlusN, sPlusN;
  BN_add(rPlusN.get(), BigInt::fromUnsigned(r).get(), curveOrder(Curve::SM2).get());
  BN_add(sPlusN.get(), BigInt::fromUnsigned(s).get(), curveOrder(Curve::SM2).get());
  const auto sigOf = [](const Buffer& rv, const Buffer& sv) { return seq({unsignedInteger(rv), unsignedInteger(sv)}); };
  Buffer flipped = sig;
  flipped.back() ^= 0x01;
  Buffer otherMessage = message;
  otherMessage[0] ^= 0x20;
  // r || s, 32 bytes each, as some systems exchange them.
  const Buffer raw = cat({BigInt::fromUnsigned(r).toPadded(32), BigInt::fromUnsigned(s).toPadded(32)});
  Buffer longForm = {0x30, 0x81, static_cast<uint8_t>(sig.size() - 2)};
  longForm.insert(longForm.end(), sig.begin() + 2, sig.end());
  ECPublicKey offCurve = pub;
  offCurve.y = BigInt::fromUint64(1);
  const ECPublicKey p256 = multiplyBase(Curve::P256, num(kSampleD));

  const struct {
    const char* name;
    const ECPublicKey* key;
    Buffer message;
    Buffer signature;
  } cases[] = {
      {"another message", &pub, otherMessage, sig},
      {"a bit of s flipped", &pub, message, flipped},
      {"another key", &otherKey, message, sig},
      {"key off the curve", &offCurve, message, sig},
      {"a P-256 key", &p256, message, sig},
      {"r and s swapped", &pub, message, sigOf(s, r)},
      {"r = 0", &pub, message, sigOf({0}, s)},
      {"s = 0", &pub, message, sigOf(r, {0})},
      {"r = n", &pub, message, sigOf(n, s)},
      {"s = n", &pub, message, sigOf(r, n)},
      {"r + n", &pub, message, sigOf(rPlusN.toPadded(0), s)},
      {"s + n (the same s·G and t)", &pub, message, sigOf(r, sPlusN.toPadded(0))},
      {"negative r", &pub, message, seq({tlv(der::kInteger, cat({{0xff}, r})), unsignedInteger(s)})},
      {"a byte after the sequence", &pub, message, cat({sig, {0x00}})},
      {"a third integer", &pub, message, seq({unsignedInteger(r), unsignedInteger(s), integer(1)})},
      {"s missing", &pub, message, seq({unsignedInteger(r)})},
      {"long-form length (not DER)", &pub, message, longForm},
      {"raw r || s", &pub, message, raw},
      {"empty", &pub, message, {}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(sm2Verify(*c.key, asBytes(kDefaultSm2Id), c.message, c.signature)) << c.name;
  }
}

// The sample certificate is signed with the default identifier (`openssl req
// -x509 -sigopt distid:1234567812345678`; OpenSSL 3.0 takes the empty one
// unless told), and so verifies under it alone.
TEST(Sm2Verify, SampleCertificateSignedUnderTheDefaultIdentifier) {
  std::ifstream in(std::string(TAVRIK_FIXTURES) + "/../../cert/890000001.der", std::ios::binary);
  const Buffer der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint8_t* p = der.data();
  Owned<X509, X509_free> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_TRUE(cert);
  uint8_t* tbsData = nullptr;
  const int tbsLength = i2d_re_X509_tbs(cert.get(), &tbsData);
  ASSERT_GT(tbsLength, 0);
  const Buffer tbs(tbsData, tbsData + tbsLength);
  OPENSSL_free(tbsData);
  const ASN1_BIT_STRING* signature = nullptr;
  X509_get0_signature(&signature, nullptr, cert.get());
  const Buffer sig(signature->data, signature->data + signature->length);

  const ECPublicKey key = multiplyBase(Curve::SM2, num(kSampleD));
  EXPECT_TRUE(sm2Verify(key, asBytes(kDefaultSm2Id), tbs, sig));
  EXPECT_FALSE(sm2Verify(key, {}, tbs, sig));
}

// ---- the KDF ----

TEST(Sm3Kdf, CounterBlocksFromOne) {
  const Buffer z = bytesOf("739058");
  const auto block = [&](uint8_t counter) {
    return bytesOf(sm3(build::cat({z, {0, 0, 0, counter}})));
  };
  // The container key K = SM3(password || 00000001) is the first block.
  EXPECT_EQ(bytesOf(sm3Kdf(z, 32)), block(1));
  const Buffer four = build::cat({block(1), block(2), block(3), block(4)});
  EXPECT_EQ(bytesOf(sm3Kdf(z, 100)), Buffer(four.begin(), four.begin() + 100));
  EXPECT_EQ(bytesOf(sm3Kdf(z, 1)), Buffer(four.begin(), four.begin() + 1));
  EXPECT_TRUE(sm3Kdf(z, 0).empty());
  EXPECT_EQ(bytesOf(sm3Kdf({}, 32)), bytesOf(sm3(Buffer{0, 0, 0, 1})));
}

// ---- decryption ----

TEST(Sm2Decrypt, OpensOpenSslCiphertexts) {
  const PKey key = newSm2Key();
  const ECPrivateKey priv = privateOf(key.get());
  ASSERT_EQ(priv.publicKey(), publicOf(key.get()));
  for (const size_t length : {size_t{1}, size_t{16}, size_t{32}, size_t{33}, size_t{100}, kMaxSm2PlaintextBytes}) {
    Buffer message(length);
    for (size_t i = 0; i < length; ++i) message[i] = static_cast<uint8_t>(i * 7 + 1);
    const Buffer sealed = opensslEncrypt(key.get(), message);
    const auto opened = sm2Decrypt(priv, parseSm2Cipher(sealed));
    ASSERT_TRUE(opened) << length << ": fault " << static_cast<int>(opened.error());
    EXPECT_EQ(bytesOf(*opened), message) << length;
  }
}

TEST(Sm2Decrypt, Faults) {
  const PKey key = newSm2Key();
  const ECPrivateKey priv = privateOf(key.get());
  const ECPrivateKey otherKey = privateOf(newSm2Key().get());
  const Buffer message = unhex(kSampleD);
  const Buffer sealed = opensslEncrypt(key.get(), message);
  const SM2Ciphertext good = parseSm2Cipher(sealed);
  ASSERT_TRUE(sm2Decrypt(priv, good));

  Buffer c3 = Buffer(good.c3.begin(), good.c3.end()), c2 = Buffer(good.c2.begin(), good.c2.end());
  Buffer c3Flipped = c3, c2Flipped = c2;
  c3Flipped[5] ^= 0x10;
  c2Flipped[31] ^= 0x01;
  const Buffer c3Short(c3.begin(), c3.end() - 1);
  const Buffer c2TooLong(kMaxSm2PlaintextBytes + 1, 0x42);
  const Buffer none;
  const auto with = [&](const Buffer& newC3, const Buffer& newC2) {
    SM2Ciphertext c{good.x1, good.y1, newC3, newC2};
    return c;
  };
  SM2Ciphertext offCurve = good;
  offCurve.y1 = BigInt::fromUint64(1);
  SM2Ciphertext xAbovePrime = good;
  xAbovePrime.x1 = num("01" + std::string(64, '0'));  // above the field prime
  SM2Ciphertext infinity = good;
  infinity.x1 = BigInt();
  infinity.y1 = BigInt();
  const ECPrivateKey p256Key = privateKeyFromScalar(Curve::P256, priv.d()).value();

  const struct {
    const char* name;
    const ECPrivateKey* key;
    SM2Ciphertext ciphertext;
    SM2DecryptFault fault;
  } cases[] = {
      {"a bit of C3 flipped", &priv, with(c3Flipped, c2), SM2DecryptFault::hashMismatch},
      {"a bit of C2 flipped", &priv, with(c3, c2Flipped), SM2DecryptFault::hashMismatch},
      {"another private key", &otherKey, good, SM2DecryptFault::hashMismatch},
      {"C1 off the curve", &priv, offCurve, SM2DecryptFault::pointNotOnCurve},
      {"C1 = (2^256, y)", &priv, xAbovePrime, SM2DecryptFault::pointNotOnCurve},
      {"C1 = (0, 0)", &priv, infinity, SM2DecryptFault::pointNotOnCurve},
      {"C3 of 31 bytes", &priv, with(c3Short, c2), SM2DecryptFault::wrongLength},
      {"C2 empty", &priv, with(c3, none), SM2DecryptFault::wrongLength},
      {"C2 above the limit", &priv, with(c3, c2TooLong), SM2DecryptFault::tooLong},
      {"a P-256 key", &p256Key, good, SM2DecryptFault::wrongKey},
  };
  for (const auto& c : cases) {
    const auto opened = sm2Decrypt(*c.key, c.ciphertext);
    ASSERT_FALSE(opened) << c.name;
    EXPECT_EQ(opened.error(), c.fault) << c.name;
  }
}

}  // namespace
