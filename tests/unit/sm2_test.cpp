// SM2: Z values, signing and signature verification, the SM3 KDF,
// encryption and decryption, checked against OpenSSL's own SM2 signing,
// verification, encryption and decryption and against Z values computed
// with Python.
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

// Reads the hex as an unsigned big-endian number, so a leading byte of 80 or more does not make it
// negative.
BigInt num(std::string_view hex) { return BigInt::fromUnsigned(unhex(hex)); }
Buffer bytesOf(std::string_view s) { return Buffer(s.begin(), s.end()); }
// Copies into an ordinary vector so that results can be compared with a Buffer by EXPECT_EQ.
Buffer bytesOf(const SecureBytes& s) { return Buffer(s.begin(), s.end()); }
// The bytes left-padded with zeros to 32.
Buffer cat32(const Buffer& b) {
  // The input must be at most 32 bytes, because the unsigned subtraction would wrap for a longer
  // one. For example, the two bytes of "hi" get 30 zeros in front.
  Buffer out(32 - b.size(), 0);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

// D of the sample key (cert/890000001.sm2), whose self-signed certificate is
// cert/890000001.der.
const char* const kSampleD = "ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9";

// 04 || X || Y on the SM2 curve.
ECPublicKey pointFromBytes(Bytes uncompressed) {
  // Needs all 65 bytes: X is at offsets 1 to 32 and Y at 33 to 64. The leading byte is skipped
  // unchecked, and whether the point lies on the curve is not tested here.
  return ECPublicKey{Curve::SM2, BigInt::fromUnsigned(uncompressed.subspan(1, 32)),
                     BigInt::fromUnsigned(uncompressed.subspan(33, 32))};
}
ECPublicKey pointFromHex(std::string_view uncompressed) { return pointFromBytes(unhex(uncompressed)); }

// ---- OpenSSL's side ----

PKey newSm2Key() {
  // A new random key on each call, so the tests that use it do not depend on one key's particular
  // values.
  PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
  EXPECT_TRUE(key);
  return key;
}

// Carries OpenSSL's public key over to the program's type by way of the uncompressed encoding,
// which is 1 + 32 + 32 = 65 bytes.
ECPublicKey publicOf(EVP_PKEY* key) {
  uint8_t point[65];
  size_t length = 0;
  EXPECT_EQ(EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point, &length), 1);
  EXPECT_EQ(length, 65u);
  return pointFromBytes(point);
}

// Carries OpenSSL's private key over by its scalar alone; the public key is then computed by the
// program, so comparing it with publicOf checks the point multiplication.
ECPrivateKey privateOf(EVP_PKEY* key) {
  // Starting from null makes OpenSSL allocate the number, which this function then has to free.
  BIGNUM* d = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_PRIV_KEY, &d), 1);
  Buffer bytes(32);
  // The padded form always fills 32 bytes. A scalar with leading zero bytes would otherwise be
  // written shorter and end up shifted in the buffer.
  BN_bn2binpad(d, bytes.data(), 32);
  BN_clear_free(d);
  return privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(bytes)).value();
}

// OpenSSL's SM2 signature (DER r, s) of the message with SM3 under the identifier.
Buffer opensslSign(EVP_PKEY* key, std::string_view id, const Buffer& message) {
  MdCtx ctx(EVP_MD_CTX_new());
  // Borrowed from the digest context, which frees it, so it gets no owner of its own.
  EVP_PKEY_CTX* pctx = nullptr;
  EXPECT_EQ(EVP_DigestSignInit_ex(ctx.get(), &pctx, "SM3", nullptr, nullptr, key, nullptr), 1);
  // The identifier has to be set before any message data goes in, because Z, which depends on it,
  // is hashed ahead of the message.
  EXPECT_EQ(EVP_PKEY_CTX_set1_id(pctx, id.data(), id.size()), 1);
  size_t length = 0;
  // With a null output this call only reports the largest size a signature can have.
  EXPECT_EQ(EVP_DigestSign(ctx.get(), nullptr, &length, message.data(), message.size()), 1);
  Buffer sig(length);
  EXPECT_EQ(EVP_DigestSign(ctx.get(), sig.data(), &length, message.data(), message.size()), 1);
  // The DER integers vary in length with the values of r and s, so the real signature can be
  // shorter than the size first reported.
  sig.resize(length);
  return sig;
}

// OpenSSL's SM2 encryption: the DER SM2Cipher { x, y, hash, ciphertext }.
Buffer opensslEncrypt(EVP_PKEY* key, const Buffer& message) {
  PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  EXPECT_EQ(EVP_PKEY_encrypt_init(ctx.get()), 1);
  size_t length = 0;
  // Asks for an upper bound first; the second call writes the ciphertext and sets the true length,
  // to which the buffer is then cut.
  EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), nullptr, &length, message.data(), message.size()), 1);
  Buffer out(length);
  EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), out.data(), &length, message.data(), message.size()), 1);
  out.resize(length);
  return out;
}

// The parts of a DER SM2Cipher; the views point into `der`.
SM2Ciphertext parseSm2Cipher(const Buffer& der) {
  // Both readers report into this one status, so the fields are read without a check after each
  // and the status is examined once at the end.
  der::Status status;
  der::Reader outer(der, status);
  der::Reader r = outer.enter(der::kSequence);
  SM2Ciphertext c;
  // The calls follow the order of the fields in the encoding, where the hash C3 comes before the
  // ciphertext C2. DER integers are signed, and the 00 byte in front of a high leading bit keeps
  // the coordinate positive.
  c.x1 = BigInt::fromSigned(r.integer());
  c.y1 = BigInt::fromSigned(r.integer());
  c.c3 = r.octetString();
  c.c2 = r.octetString();
  // Both levels must be used up: nothing may follow C2 inside the sequence, nor the sequence
  // itself.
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
  // Ties the point written out above to the scalar the other tests use, so that both describe one
  // key.
  ASSERT_EQ(privateKeyFromScalar(Curve::SM2, num(kSampleD))->publicKey(), sample);
  // tests/cli/known_key.h
  const ECPublicKey known = pointFromHex(
      "04D09A8C0C30EB99DCEC8491D752752DF19063730BF98F2008FCD7768FBB777F1F"
      "10BE21C04CC408308188EB2E291C6C3B67A87D7CA0884B545180F12D6B6AB4F4");
  // The rows with the default identifier differ in the key, and those with the second key differ
  // in the identifier, so each of the two inputs is shown to matter.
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

// Z exists only for an identifier whose bit length fits 16 bits and for a finite point on the SM2
// curve; other input gives an empty result.
TEST(Sm2Za, RefusesLongIdentifiersAndOtherPoints) {
  const ECPublicKey key = multiplyBase(Curve::SM2, num(kSampleD));
  EXPECT_TRUE(sm2Za(key, Buffer(kMaxSm2IdBytes, 'a')));  // 65528 bits: still fits ENTL
  // One byte more makes 8 * 8192 = 65536 bits, the first length that 16 bits cannot hold.
  EXPECT_FALSE(sm2Za(key, Buffer(kMaxSm2IdBytes + 1, 'a')));

  ECPublicKey offCurve = key;
  // Keeping x and replacing y leaves a point that no longer satisfies the curve equation. Later
  // tests build their bad points the same way.
  offCurve.y = BigInt::fromUint64(1);
  EXPECT_FALSE(sm2Za(offCurve, {}));
  EXPECT_FALSE(sm2Za(ECPublicKey{Curve::SM2, BigInt(), BigInt()}, {}));  // infinity
  // A valid point of its own curve, refused because that curve is not SM2.
  EXPECT_FALSE(sm2Za(multiplyBase(Curve::P256, num(kSampleD)), {}));
}

// ---- verification ----

TEST(Sm2Verify, AcceptsOpenSslSignaturesUnderTheirIdentifierOnly) {
  const PKey key = newSm2Key();
  const ECPublicKey pub = publicOf(key.get());
  const Buffer message = bytesOf("message to sign");
  const std::string_view ids[] = {kDefaultSm2Id, "alice@example.com", ""};
  // Every identifier is tried against every other: of the nine pairs, only the three with equal
  // identifiers may verify. The empty identifier counts as one of its own and is no shorthand for
  // the default.
  for (const auto signedWith : ids) {
    const Buffer sig = opensslSign(key.get(), signedWith, message);
    for (const auto checkedWith : ids) {
      EXPECT_EQ(sm2Verify(pub, asBytes(checkedWith), message, sig), signedWith == checkedWith)
          << "signed with '" << signedWith << "', checked with '" << checkedWith << "'";
    }
  }
  // An empty message and a long one.
  for (const Buffer& m : {Buffer{}, Buffer(100000, 0x5a)}) {
    // The empty message leaves only Z to be hashed, and the long one spans many hash blocks.
    EXPECT_TRUE(sm2Verify(pub, asBytes(kDefaultSm2Id), m, opensslSign(key.get(), kDefaultSm2Id, m)));
  }
}

// Starts from one valid signature and changes one thing per case, from the key and the message to
// the values of r and s and their encoding.
TEST(Sm2Verify, RefusesAlteredInputs) {
  const PKey key = newSm2Key();
  const ECPublicKey pub = publicOf(key.get());
  // The temporary key lives until the end of this statement, by which time publicOf has copied the
  // coordinates out of it.
  const ECPublicKey otherKey = publicOf(newSm2Key().get());
  const Buffer message = bytesOf("message to sign");
  const Buffer sig = opensslSign(key.get(), kDefaultSm2Id, message);
  // The starting point must verify, or the refusals below would show nothing.
  ASSERT_TRUE(sm2Verify(pub, asBytes(kDefaultSm2Id), message, sig));

  // Takes r and s out of the signature and copies them, so that they do not depend on the reader's
  // views.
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
  // Adding n leaves a value unchanged modulo n, so the verification equation alone would still
  // hold for s + n. Such values are refused only if r and s are checked to lie in 1 to n - 1.
  BigInt rPlusN, sPlusN;
  BN_add(rPlusN.get(), BigInt::fromUnsigned(r).get(), curveOrder(Curve::SM2).get());
  BN_add(sPlusN.get(), BigInt::fromUnsigned(s).get(), curveOrder(Curve::SM2).get());
  const auto sigOf = [](const Buffer& rv, const Buffer& sv) { return seq({unsignedInteger(rv), unsignedInteger(sv)}); };
  Buffer flipped = sig;
  // The last byte of the encoding is the lowest byte of s, so the structure stays valid and only
  // the number changes.
  flipped.back() ^= 0x01;
  Buffer otherMessage = message;
  otherMessage[0] ^= 0x20;
  // r || s, 32 bytes each, as some systems exchange them.
  const Buffer raw = cat({BigInt::fromUnsigned(r).toPadded(32), BigInt::fromUnsigned(s).toPadded(32)});
  // The original header is two bytes, so the content is size - 2 long, at most 70 bytes. DER
  // requires the short length form below 128, which makes 30 81 plus the length valid BER but not
  // DER.
  Buffer longForm = {0x30, 0x81, static_cast<uint8_t>(sig.size() - 2)};
  longForm.insert(longForm.end(), sig.begin() + 2, sig.end());
  ECPublicKey offCurve = pub;
  offCurve.y = BigInt::fromUint64(1);
  const ECPublicKey p256 = multiplyBase(Curve::P256, num(kSampleD));

  // For the negative r, an ff byte goes in front of r's content, which sets the sign bit of the
  // DER integer. Swapping r and s keeps both in range and their sum the same, so that case has to
  // fail in the curve arithmetic.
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
  // d2i_X509 moves the pointer it is given past what it parsed, so it gets one of its own.
  const uint8_t* p = der.data();
  Owned<X509, X509_free> cert(d2i_X509(nullptr, &p, static_cast<long>(der.size())));
  ASSERT_TRUE(cert);
  uint8_t* tbsData = nullptr;
  // Encodes the signed part of the certificate again, which is the message the signature covers.
  // With a null pointer passed in, OpenSSL allocates the buffer, and it is released with
  // OPENSSL_free once copied.
  const int tbsLength = i2d_re_X509_tbs(cert.get(), &tbsData);
  ASSERT_GT(tbsLength, 0);
  const Buffer tbs(tbsData, tbsData + tbsLength);
  OPENSSL_free(tbsData);
  const ASN1_BIT_STRING* signature = nullptr;
  // The signature still belongs to the certificate, so its bytes are copied and nothing is freed.
  // They are the DER sequence of r and s that sm2Verify takes.
  X509_get0_signature(&signature, nullptr, cert.get());
  const Buffer sig(signature->data, signature->data + signature->length);

  // The key comes from the scalar and not from the certificate, so a success also shows that the
  // two belong together.
  const ECPublicKey key = multiplyBase(Curve::SM2, num(kSampleD));
  EXPECT_TRUE(sm2Verify(key, asBytes(kDefaultSm2Id), tbs, sig));
  EXPECT_FALSE(sm2Verify(key, {}, tbs, sig));
}

// ---- the KDF ----

TEST(Sm3Kdf, CounterBlocksFromOne) {
  const Buffer z = bytesOf("739058");
  // One KDF block worked out independently: SM3 over z and a four-byte big-endian counter. Only
  // the lowest counter byte varies, which is enough for the four blocks used here.
  const auto block = [&](uint8_t counter) {
    return bytesOf(sm3(build::cat({z, {0, 0, 0, counter}})));
  };
  // The container key K = SM3(password || 00000001) is the first block.
  EXPECT_EQ(bytesOf(sm3Kdf(z, 32)), block(1));
  const Buffer four = build::cat({block(1), block(2), block(3), block(4)});
  // 100 bytes are three whole blocks of 32 and the first 4 bytes of the fourth, so the last block
  // must be cut short.
  EXPECT_EQ(bytesOf(sm3Kdf(z, 100)), Buffer(four.begin(), four.begin() + 100));
  EXPECT_EQ(bytesOf(sm3Kdf(z, 1)), Buffer(four.begin(), four.begin() + 1));
  EXPECT_TRUE(sm3Kdf(z, 0).empty());
  // With an empty z only the counter is hashed.
  EXPECT_EQ(bytesOf(sm3Kdf({}, 32)), bytesOf(sm3(Buffer{0, 0, 0, 1})));
}

// ---- decryption ----

TEST(Sm2Decrypt, OpensOpenSslCiphertexts) {
  const PKey key = newSm2Key();
  const ECPrivateKey priv = privateOf(key.get());
  // OpenSSL and the program must derive the same public key from the scalar before any ciphertext
  // is tried.
  ASSERT_EQ(priv.publicKey(), publicOf(key.get()));
  // The lengths lie on both sides of the 32-byte KDF block: 32 takes one block, 33 needs a second,
  // and the last is the longest message decryption accepts.
  for (const size_t length : {size_t{1}, size_t{16}, size_t{32}, size_t{33}, size_t{100}, kMaxSm2PlaintextBytes}) {
    Buffer message(length);
    for (size_t i = 0; i < length; ++i) message[i] = static_cast<uint8_t>(i * 7 + 1);
    // Kept in a named variable because the parsed ciphertext only points into these bytes and is
    // read again during decryption.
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
  // A 32-byte message, so C2 has 32 bytes and index 31 below is its last.
  const Buffer message = unhex(kSampleD);
  const Buffer sealed = opensslEncrypt(key.get(), message);
  const SM2Ciphertext good = parseSm2Cipher(sealed);
  // The unaltered ciphertext must open, so that each fault below comes from its own change.
  ASSERT_TRUE(sm2Decrypt(priv, good));

  Buffer c3 = Buffer(good.c3.begin(), good.c3.end()), c2 = Buffer(good.c2.begin(), good.c2.end());
  Buffer c3Flipped = c3, c2Flipped = c2;
  c3Flipped[5] ^= 0x10;
  c2Flipped[31] ^= 0x01;
  const Buffer c3Short(c3.begin(), c3.end() - 1);
  const Buffer c2TooLong(kMaxSm2PlaintextBytes + 1, 0x42);
  const Buffer none;
  // Keeps C1 and swaps in other bytes for C3 and C2. The result holds views, so the buffers passed
  // in have to outlive the table, which is why each altered one is a named variable.
  const auto with = [&](const Buffer& newC3, const Buffer& newC2) {
    SM2Ciphertext c{good.x1, good.y1, newC3, newC2};
    return c;
  };
  SM2Ciphertext offCurve = good;
  offCurve.y1 = BigInt::fromUint64(1);
  SM2Ciphertext xAbovePrime = good;
  // 01 followed by 64 zero digits is 2^256, which no field element can reach.
  xAbovePrime.x1 = num("01" + std::string(64, '0'));  // above the field prime
  SM2Ciphertext infinity = good;
  // The pair (0, 0) stands for the point at infinity, which has no affine coordinates.
  infinity.x1 = BigInt();
  infinity.y1 = BigInt();
  // The same scalar is in range on P-256 too, whose order is larger than SM2's, so only the curve
  // of the key is wrong.
  const ECPrivateKey p256Key = privateKeyFromScalar(Curve::P256, priv.d()).value();

  // Another private key gives the same fault as altered data: the mask comes out different, and
  // the hash over the result is all that can reveal it.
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

// ---- signing, verifying a digest, encrypting (the SM2 commands) ----

// e = SM3(Z || M) for the key and identifier.
Sm2Digest digestOf(const ECPublicKey& key, std::string_view id, const Buffer& message) {
  // Dereferences Z without a check, so callers must pass a point on the SM2 curve and an
  // identifier within the length limit.
  return Sm3Hasher().add(*sm2Za(key, asBytes(id))).add(message).finish();
}

Buffer derSignature(const Sm2Signature& sig) {
  using namespace build;
  // OpenSSL takes the signature as a DER sequence with r first, while the program's digest
  // functions handle r and s as two numbers.
  return seq({unsignedInteger(sig.r.toPadded(32)), unsignedInteger(sig.s.toPadded(32))});
}

// OpenSSL's verification of a DER signature of the message under the identifier.
bool opensslVerifies(EVP_PKEY* key, std::string_view id, const Buffer& message, const Buffer& sig) {
  MdCtx ctx(EVP_MD_CTX_new());
  EVP_PKEY_CTX* pctx = nullptr;
  EXPECT_EQ(EVP_DigestVerifyInit_ex(ctx.get(), &pctx, "SM3", nullptr, nullptr, key, nullptr), 1);
  EXPECT_EQ(EVP_PKEY_CTX_set1_id(pctx, id.data(), id.size()), 1);
  // OpenSSL returns 0 for a signature that does not match and may return a negative value for
  // other errors; both count as a refusal here.
  return EVP_DigestVerify(ctx.get(), sig.data(), sig.size(), message.data(), message.size()) == 1;
}

// Gives an empty buffer when OpenSSL refuses the ciphertext. No caller encrypts an empty message,
// so a failure cannot pass for a correct result.
Buffer opensslDecrypt(EVP_PKEY* key, const Buffer& der) {
  PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
  EXPECT_EQ(EVP_PKEY_decrypt_init(ctx.get()), 1);
  size_t length = 0;
  if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, der.data(), der.size()) != 1) return {};
  Buffer out(length);
  if (EVP_PKEY_decrypt(ctx.get(), out.data(), &length, der.data(), der.size()) != 1) return {};
  out.resize(length);
  return out;
}

TEST(Sm3Hasher, PiecesHashAsTheWhole) {
  Buffer data(1000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31);
  Sm3Hasher h;
  // The pieces are 1, 0, 500 and 499 bytes. None of the cuts falls on SM3's 64-byte block
  // boundary, so partial blocks have to be carried from one call to the next.
  h.add(Bytes(data).first(1)).add({}).add(Bytes(data).subspan(1, 500)).add(Bytes(data).subspan(501));
  const auto whole = h.finish();
  EXPECT_EQ(Buffer(whole.begin(), whole.end()), bytesOf(sm3(data)));
  // finish starts it again.
  const auto empty = h.finish();
  // If state were left over from the first message, this would not equal the hash of no data.
  EXPECT_EQ(Buffer(empty.begin(), empty.end()), bytesOf(sm3({})));
}

// The program signs and OpenSSL verifies, the reverse of the verification tests above, for three
// identifiers with three messages each.
TEST(Sm2Sign, OpenSslVerifiesUnderTheIdentifierSignedWith) {
  const PKey key = newSm2Key();
  const ECPrivateKey priv = privateOf(key.get());
  for (const std::string_view id : {kDefaultSm2Id, std::string_view(""), std::string_view("alice@example.com")}) {
    for (const Buffer& message : {Buffer{}, bytesOf("message to sign"), Buffer(100000, 0xa5)}) {
      const auto sig = sm2SignDigest(priv, digestOf(priv.publicKey(), id, message));
      ASSERT_TRUE(sig);
      EXPECT_TRUE(opensslVerifies(key.get(), id, message, derSignature(*sig))) << "id '" << id << "'";
      // Checks under a different identifier: the default one when the signature used the empty
      // one, and the empty one otherwise.
      EXPECT_FALSE(opensslVerifies(key.get(), id == "" ? kDefaultSm2Id : "", message, derSignature(*sig)));
    }
  }
}

// With k given, r and s are GB/T 32918.2's: r = (e + x1) mod n for (x1, y1)
// = k·G, and (1 + d)·s = k - r·d (mod n); the signature verifies.
TEST(Sm2Sign, TheEquationsOfTheStandardWithAKnownK) {
  const ECPrivateKey priv = privateKeyFromScalar(Curve::SM2, num(kSampleD)).value();
  const Sm2Digest e = digestOf(priv.publicKey(), kDefaultSm2Id, bytesOf("abc"));
  const BigInt& n = curveOrder(Curve::SM2);
  Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_new());
  // The values of k are 1, one from inside the range, and n - 1, so both ends of the permitted
  // range are covered.
  for (const char* kHex : {"01", "6cb28d99385c175c94f94e934817663fc176d925dd72b727260dbaae1fb2f96f",
                           "fff4758c950c1b41b0969cd966d12482014931a5349e132cf09dbef78b90ba8e"}) {
    const BigInt k = num(kHex);
    const auto sig = sm2SignDigestWith(priv, e, k);
    ASSERT_TRUE(sig) << kHex;
    BigInt r, left, right, onePlusD, rd;
    // The sum of e and x1 can exceed n, as either may be any value of up to 256 bits, hence the
    // modular addition.
    BN_mod_add(r.get(), BigInt::fromUnsigned(e).get(), multiplyBase(Curve::SM2, k).x.get(), n.get(), ctx.get());
    EXPECT_EQ(sig->r, r) << kHex;
    // Compares (1 + d)·s with k - r·d instead of computing s, which needs no modular inverse and
    // so does not repeat the signer's own calculation.
    BN_mod_add(onePlusD.get(), priv.d().get(), BN_value_one(), n.get(), ctx.get());
    BN_mod_mul(left.get(), onePlusD.get(), sig->s.get(), n.get(), ctx.get());
    BN_mod_mul(rd.get(), sig->r.get(), priv.d().get(), n.get(), ctx.get());
    BN_mod_sub(right.get(), k.get(), rd.get(), n.get(), ctx.get());
    EXPECT_EQ(left, right) << kHex;
    EXPECT_TRUE(sm2VerifyDigest(priv.publicKey(), e, sig->r, sig->s)) << kHex;
  }
  // Two signatures of one digest differ: each draws its own k.
  const auto a = sm2SignDigest(priv, e), b = sm2SignDigest(priv, e);
  // Equal r for one digest would mean that the same k, or one with the same x1 modulo n, had been
  // used twice.
  EXPECT_FALSE(a->r == b->r);
}

TEST(Sm2Sign, Refusals) {
  const ECPrivateKey priv = privateKeyFromScalar(Curve::SM2, num(kSampleD)).value();
  const ECPrivateKey last = privateKeyFromScalar(Curve::SM2, num("fff4758c950c1b41b0969cd966d12482014931a5349e132cf09dbef78b90ba8e")).value();
  const ECPrivateKey p256 = privateKeyFromScalar(Curve::P256, num(kSampleD)).value();
  // An all-zero digest will do, since these refusals depend on the key or on k and not on e.
  const Sm2Digest e{};
  EXPECT_FALSE(sm2SignDigest(last, e)) << "d = n-1: 1 + d has no inverse";
  EXPECT_FALSE(sm2SignDigest(p256, e));
  // A usable k lies in 1 to n - 1, so 0 and n are the nearest values on either side.
  EXPECT_FALSE(sm2SignDigestWith(priv, e, BigInt())) << "k = 0";
  EXPECT_FALSE(sm2SignDigestWith(priv, e, curveOrder(Curve::SM2))) << "k = n";
  // e = n - x1 gives r = 0.
  const BigInt k = num("02");
  BigInt nMinusX;
  // With k = 2, x1 is the x coordinate of 2·G. Setting e = n - x1 makes e + x1 = n, so r = n mod n
  // = 0, a value the standard does not allow in a signature. The same e results on every run.
  BN_sub(nMinusX.get(), curveOrder(Curve::SM2).get(), multiplyBase(Curve::SM2, k).x.get());
  Sm2Digest zeroR{};
  const auto bytes = nMinusX.toPadded(32);
  std::copy(bytes.begin(), bytes.end(), zeroR.begin());
  EXPECT_FALSE(sm2SignDigestWith(priv, zeroR, k)) << "r = 0";
}

TEST(Sm2VerifyDigest, RefusesWhatIsNotASignatureOfE) {
  const ECPrivateKey priv = privateKeyFromScalar(Curve::SM2, num(kSampleD)).value();
  // A reference into the private key, which therefore has to stay alive for the whole test.
  const ECPublicKey& pub = priv.publicKey();
  const Sm2Digest e = digestOf(pub, kDefaultSm2Id, bytesOf("abc"));
  const auto sig = sm2SignDigest(priv, e);
  ASSERT_TRUE(sig && sm2VerifyDigest(pub, e, sig->r, sig->s));
  const BigInt& n = curveOrder(Curve::SM2);
  Sm2Digest otherE = e;
  otherE[31] ^= 1;
  // The verifier gets numbers here and not DER, so a negative r has to be caught by its own range
  // check.
  BigInt negative = sig->r, sPlusN, nMinusR;
  BN_set_negative(negative.get(), 1);
  BN_add(sPlusN.get(), sig->s.get(), n.get());
  // Used as s, this gives t = r + s = n, which is 0 modulo n. The public key would then drop out
  // of s·G + t·P, so the standard refuses t = 0.
  BN_sub(nMinusR.get(), n.get(), sig->r.get());
  ECPublicKey offCurve = pub;
  offCurve.y = BigInt::fromUint64(1);
  // The members are references. Temporaries such as BigInt() in the braces stay alive as long as
  // the array, because this is aggregate initialization; a constructor in the struct would end
  // that.
  const struct {
    const char* name;
    const ECPublicKey& key;
    const Sm2Digest& e;
    const BigInt& r;
    const BigInt& s;
  } cases[] = {
      {"another e", pub, otherE, sig->r, sig->s},
      {"r = 0", pub, e, BigInt(), sig->s},
      {"s = 0", pub, e, sig->r, BigInt()},
      {"r = n", pub, e, n, sig->s},
      {"s + n", pub, e, sig->r, sPlusN},
      {"negative r", pub, e, negative, sig->s},
      {"r + s = n", pub, e, sig->r, nMinusR},
      {"r and s swapped", pub, e, sig->s, sig->r},
      {"a key off the curve", offCurve, e, sig->r, sig->s},
  };
  for (const auto& c : cases) EXPECT_FALSE(sm2VerifyDigest(c.key, c.e, c.r, c.s)) << c.name;
}

TEST(Sm2Encrypt, OpenSslDecryptsOurCiphertexts) {
  const PKey key = newSm2Key();
  const ECPublicKey pub = publicOf(key.get());
  // 70000 bytes need 2188 KDF blocks, so the counter has to grow beyond one byte, which the
  // shorter lengths never ask of it.
  for (const size_t length : {size_t{1}, size_t{31}, size_t{32}, size_t{33}, size_t{1000}, size_t{70000}}) {
    Buffer message(length);
    for (size_t i = 0; i < length; ++i) message[i] = static_cast<uint8_t>(i * 5 + 7);
    const auto sealed = sm2Encrypt(pub, message);
    ASSERT_TRUE(sealed) << length;
    EXPECT_TRUE(isOnCurve(Curve::SM2, sealed->c1.x, sealed->c1.y));
    using namespace build;
    // Puts the parts in the order of OpenSSL's SM2Cipher: x, y, the hash C3 and then C2.
    const Buffer der = seq({unsignedInteger(sealed->c1.x.toPadded(32)), unsignedInteger(sealed->c1.y.toPadded(32)),
                            octets(Buffer(sealed->c3.begin(), sealed->c3.end())), octets(sealed->c2)});
    // OpenSSL checks C3 before it hands out a message, so equality here confirms the point, the
    // mask and the hash together.
    EXPECT_EQ(opensslDecrypt(key.get(), der), message) << length;
  }
  // Decryption treats an empty C2 as a fault, and encryption accordingly refuses to produce one.
  EXPECT_FALSE(sm2Encrypt(pub, {})) << "an empty message";
  ECPublicKey offCurve = pub;
  offCurve.y = BigInt::fromUint64(1);
  EXPECT_FALSE(sm2Encrypt(offCurve, bytesOf("m")));
  EXPECT_FALSE(sm2Encrypt(multiplyBase(Curve::P256, num(kSampleD)), bytesOf("m")));
}

// The parts of decryption: d·C1 once, the mask, and the message released
// only when C3 matches.
TEST(Sm2Unmask, MessageOnlyWhenC3Matches) {
  const PKey key = newSm2Key();
  const ECPrivateKey priv = privateOf(key.get());
  const Buffer message = bytesOf("the message");
  const Buffer sealed = opensslEncrypt(key.get(), message);
  const SM2Ciphertext c = parseSm2Cipher(sealed);
  // The secret is x2 || y2, 64 bytes, from the single multiplication d·C1. The mask and the check
  // of C3 are both derived from it.
  const auto x2y2 = sm2SharedSecret(priv, ECPublicKey{Curve::SM2, c.x1, c.y1});
  ASSERT_TRUE(x2y2);
  // The mask must be exactly as long as C2, since the two are combined byte by byte.
  const SecureBytes mask = sm3Kdf(*x2y2, c.c2.size());
  const auto opened = sm2Unmask(*x2y2, mask, c.c3, c.c2);
  ASSERT_TRUE(opened);
  EXPECT_EQ(bytesOf(*opened), message);

  // Named buffers, because the table below stores only views of them.
  const Buffer zeros(c.c2.size(), 0), shortMask(mask.begin(), mask.end() - 1), c3(c.c3.begin(), c.c3.end());
  Buffer otherC3 = c3;
  otherC3[0] ^= 1;
  // An all-zero mask would leave C2 equal to the message. It has a fault of its own, and since the
  // hash would not match either, that row also shows that the mask is examined before C3.
  const struct {
    const char* name;
    Bytes x2y2, mask, c3, c2;
    SM2DecryptFault fault;
  } cases[] = {
      {"C3 of 31 bytes", *x2y2, mask, Bytes(c3).first(31), c.c2, SM2DecryptFault::wrongLength},
      {"C2 empty", *x2y2, Bytes(mask).first(0), c3, {}, SM2DecryptFault::wrongLength},
      {"a mask of another length", *x2y2, shortMask, c3, c.c2, SM2DecryptFault::wrongLength},
      {"a secret of 63 bytes", Bytes(*x2y2).first(63), mask, c3, c.c2, SM2DecryptFault::wrongLength},
      {"an all-zero mask", *x2y2, zeros, c3, c.c2, SM2DecryptFault::zeroMask},
      {"another C3", *x2y2, mask, otherC3, c.c2, SM2DecryptFault::hashMismatch},
  };
  for (const auto& t : cases) {
    const auto r = sm2Unmask(t.x2y2, t.mask, t.c3, t.c2);
    ASSERT_FALSE(r) << t.name;
    EXPECT_EQ(r.error(), t.fault) << t.name;
  }
  ECPublicKey offCurve{Curve::SM2, c.x1, c.y1};
  offCurve.y = BigInt::fromUint64(1);
  // The point is checked before it is multiplied by the private scalar, so no secret is computed
  // from a point off the curve.
  EXPECT_FALSE(sm2SharedSecret(priv, offCurve));
}

TEST(Sm2NumberModOrder, TheDataAsANumberModuloN) {
  const BigInt& n = curveOrder(Curve::SM2);
  Owned<BN_CTX, BN_CTX_free> ctx(BN_CTX_new());
  // Feeds the pieces one after another to a new accumulator and returns the 32-byte result, so a
  // case can state how its data is divided.
  const auto valueOf = [](std::initializer_list<Buffer> pieces) {
    Sm2NumberModOrder number;
    for (const Buffer& p : pieces) number.add(p);
    const auto v = number.value();
    return Buffer(v.begin(), v.end());
  };
  // No data counts as the number zero.
  EXPECT_EQ(valueOf({}), Buffer(32, 0));
  EXPECT_EQ(valueOf({bytesOf("hi")}), cat32(bytesOf("hi")));
  EXPECT_EQ(valueOf({n.toPadded(32)}), Buffer(32, 0)) << "n itself";
  Buffer big(5000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 13 + 1);
  BigInt whole = BigInt::fromUnsigned(big);
  // BN_nnmod gives a result from 0 to n - 1, computed here over the whole number at once as the
  // reference.
  BN_nnmod(whole.get(), whole.get(), n.get(), ctx.get());
  // Cut after 7 of the 5000 bytes, at no word or block boundary, so the result must not depend on
  // how the data was divided.
  EXPECT_EQ(valueOf({Buffer(big.begin(), big.begin() + 7), Buffer(big.begin() + 7, big.end())}), whole.toPadded(32));
}

TEST(Sm2CurveFields, TheRecommendedCurve) {
  // These four values go into every Z, so one wrong byte would change every digest signed or
  // verified. In a, the final fc is the field prime's last byte less 3, as a = p - 3.
  const Sm2CurveFields f = sm2CurveFields();
  EXPECT_EQ(tohex(Buffer(f.a.begin(), f.a.end())), "fffffffeffffffffffffffffffffffffffffffff00000000fffffffffffffffc");
  EXPECT_EQ(tohex(Buffer(f.b.begin(), f.b.end())), "28e9fa9e9d9f5e344d5a9e4bcf6509a7f39789f515ab8f92ddbcbd414d940e93");
  EXPECT_EQ(tohex(Buffer(f.xG.begin(), f.xG.end())), "32c4ae2c1f1981195f9904466a39c9948fe30bbff2660be1715a4589334c74c7");
  EXPECT_EQ(tohex(Buffer(f.yG.begin(), f.yG.end())), "bc3736a2f4f6779c59bdcee36b692153d0a9877cc62a474002df32e52139f0a0");
}

}  // namespace
