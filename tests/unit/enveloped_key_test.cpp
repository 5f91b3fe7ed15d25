// The SM2 enveloped key: envelopes sealed by the openssl command
// (scripts/make-envelope-fixtures), and one envelope sealed here with
// OpenSSL's SM2 encryption and SM4, one field broken per row.
#include "keys/enveloped_key.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "base/owned.h"
#include "crypto_support.h"
#include "der/oids.h"
#include "der_build.h"
#include "keys/key_file.h"
#include "keys/sec1_file.h"
#include "test_util.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;
using PKey = Owned<EVP_PKEY, EVP_PKEY_free>;
using PKeyCtx = Owned<EVP_PKEY_CTX, EVP_PKEY_CTX_free>;

// The enclosed key of the built envelopes: the tests' known scalar.
const std::string kD = "7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8";
// The order n of the SM2 group. Valid private scalars lie below it, so n itself is refused, while
// n with its last byte 23 replaced by 00 is 35 less and stays in range.
const std::string kN = "fffffffeffffffffffffffffffffffff7203df6b21c6052b53bbf40939d54123";
// The hash check of SM2 decryption fails alike for a foreign key and for damaged data, so one
// message covers both and rows of two tests share it.
const std::string kSignedFor = "数字信封: 此签名私钥解不开这个信封：信封是为另一个密钥封装的，或已损坏";

// A file that cannot be opened records a failure and yields no bytes; the check is EXPECT because
// ASSERT cannot be used in a function that returns a value.
Bytes readFixture(const std::string& name) {
  std::ifstream in(std::string(TAVRIK_FIXTURES) + "/envelope/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ECPrivateKey pkcs8Fixture(const std::string& name) {
  const Bytes file = readFixture(name);
  auto key = readPrivateKeyInfo(decodeFile(SecureBytes(file.begin(), file.end()), false).der);
  EXPECT_TRUE(key.has_value() && key->ec) << name;
  return *key->ec;
}

// ---- envelopes sealed by the openssl command ----

TEST(EnvelopedKey, OpensEnvelopesSealedByOpenSsl) {
  const ECPrivateKey enclosed = pkcs8Fixture("encryption-key.pem");
  auto sec1 = readSec1Key(readFixture("signing-key-sec1.pem"));
  ASSERT_TRUE(sec1.has_value()) << sec1.error().message;
  // The fixtures' signing key in two containers, PKCS#8 and SEC1; both have to open the same
  // envelopes. Its scalar is kD, which in the envelopes built further down is the enclosed key
  // instead.
  const ECPrivateKey signingKeys[] = {pkcs8Fixture("signing-key.pem"), sec1->key};
  EXPECT_EQ(tohex(signingKeys[0].d().toPadded(32)), kD);

  const struct {
    const char* file;
    FileForm form;
    std::string_view algorithm;
  } rows[] = {
      {"envelope.der", FileForm::der, oids::kSm4},
      {"envelope.pem", FileForm::pem, oids::kSm4},
      {"envelope.b64", FileForm::base64, oids::kSm4},
      {"envelope-field64.der", FileForm::der, oids::kSm4Ecb},
  };
  for (const auto& row : rows) {
    auto envelope = readEnvelopedKey(readFixture(row.file));
    ASSERT_TRUE(envelope.has_value()) << row.file << ": " << envelope.error().message;
    EXPECT_EQ(envelope->form, row.form) << row.file;
    EXPECT_EQ(envelope->symmetricAlgorithm, row.algorithm) << row.file;
    EXPECT_EQ(envelope->publicKey, enclosed.publicKey()) << row.file;
    for (const ECPrivateKey& signingKey : signingKeys) {
      auto key = openEnvelopedKey(*envelope, signingKey);
      ASSERT_TRUE(key.has_value()) << row.file << ": " << key.error().message;
      EXPECT_EQ(key->d(), enclosed.d()) << row.file;
      EXPECT_EQ(key->publicKey(), enclosed.publicKey()) << row.file;
    }
  }
}

// The rows read without error, so the refusals come from opening. The third tries the enclosed key
// itself, which is not the one the envelope was sealed to; the last has the right signing key and
// fails on the enclosed pair.
TEST(EnvelopedKey, RefusesTheWrongSigningKeyAndAMismatchedPair) {
  const ECPrivateKey signingKey = pkcs8Fixture("signing-key.pem");
  const struct {
    const char* file;
    ECPrivateKey key;
    std::string message;
  } rows[] = {
      {"envelope-other-signer.der", signingKey, kSignedFor},
      {"envelope.der", pkcs8Fixture("other-signing-key.pem"), kSignedFor},
      {"envelope.der", pkcs8Fixture("encryption-key.pem"), kSignedFor},
      {"envelope-wrong-public.der", signingKey,
       "数字信封: 其中的私钥与其中的公钥不匹配"},
  };
  for (const auto& row : rows) {
    auto envelope = readEnvelopedKey(readFixture(row.file));
    ASSERT_TRUE(envelope.has_value()) << row.file << ": " << envelope.error().message;
    auto key = openEnvelopedKey(*envelope, row.key);
    ASSERT_FALSE(key.has_value()) << row.file;
    EXPECT_EQ(key.error().message, row.message) << row.file;
    EXPECT_EQ(key.error().kind, ErrorKind::keyMismatch) << row.file;
  }
}

// ---- one envelope sealed here, one field broken per row ----

// The signing key, made by OpenSSL once for the test program.
EVP_PKEY* signingPKey() {
  // A function-local static is built on the first call and lives until the program ends, so
  // sealing in opensslSeal and opening through signingKey() use the same key pair. The returned
  // pointer is borrowed; callers must not free it.
  static PKey key(EVP_PKEY_Q_keygen(nullptr, nullptr, "SM2"));
  return key.get();
}

ECPrivateKey signingKey() {
  // d starts null so that OpenSSL allocates the number; it is then owned here and has to be
  // released, with BN_clear_free wiping the secret.
  BIGNUM* d = nullptr;
  EXPECT_EQ(EVP_PKEY_get_bn_param(signingPKey(), OSSL_PKEY_PARAM_PRIV_KEY, &d), 1);
  Bytes bytes(32);
  BN_bn2binpad(d, bytes.data(), 32);
  BN_clear_free(d);
  return privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(bytes)).value();
}

// OpenSSL's SM2 encryption to the signing key: the DER SM2Cipher.
Bytes opensslSeal(const Bytes& message) {
  PKeyCtx ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, signingPKey(), nullptr));
  EXPECT_EQ(EVP_PKEY_encrypt_init(ctx.get()), 1);
  // The first call, with a null output, gives an upper bound for the length; the second stores the
  // true one. The DER size varies with the random point's INTEGERs, hence the final resize.
  size_t length = 0;
  EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), nullptr, &length, message.data(), message.size()), 1);
  Bytes out(length);
  EXPECT_EQ(EVP_PKEY_encrypt(ctx.get(), out.data(), &length, message.data(), message.size()), 1);
  out.resize(length);
  return out;
}

// The four fields of an SM2Cipher as DER elements.
struct CipherFields {
  Bytes x, y, hash, cipherText;
};

// Splits the ciphertext so that a row can damage one field. Each field is kept with its tag and
// length, so build() can join them again under a fresh SEQUENCE whose length fits the changed
// contents.
CipherFields fieldsOf(const Bytes& der) {
  der::Status status;
  der::Reader outer(der, status);
  der::Reader r = outer.enter(der::kSequence);
  CipherFields f;
  for (Bytes* field : {&f.x, &f.y, &f.hash, &f.cipherText}) {
    const der::Element e = r.element();
    field->assign(e.encoding.begin(), e.encoding.end());
  }
  EXPECT_TRUE(status.ok()) << status.message();
  return f;
}

const Bytes kSm4Key = unhex("00112233445566778899aabbccddeeff");

// Left at their defaults these make an envelope that opens to kD, so a row names just the part it
// breaks and a refusal can be traced to that part.
struct EnvelopeParts {
  Bytes algorithm = seq({oid(oids::kSm4)});
  Bytes sealedKey = kSm4Key;                               // what is SM2-encrypted
  std::function<void(CipherFields&)> cipher = nullptr;     // changes the SM2Cipher's fields
  Bytes publicKey = bits(uncompressedPoint(multiplyBase(Curve::SM2, BigInt::fromUnsigned(unhex(kD))), 32));
  Bytes field = unhex(kD);                                 // SM4-encrypted with kSm4Key
  std::optional<Bytes> privateKey = std::nullopt;          // replaces the encrypted private key element
  Bytes inside = {};                                       // after the last field
  Bytes after = {};                                        // after the SEQUENCE
};

// Seals afresh on each call, so point, hash and ciphertext differ from row to row and no row can
// rely on fixed bytes in them. The field is encrypted without padding: 32 bytes in, 32 bytes out.
Bytes build(const EnvelopeParts& p) {
  CipherFields c = fieldsOf(opensslSeal(p.sealedKey));
  if (p.cipher) p.cipher(c);
  const auto encrypted = ecbEncrypt(BlockCipher::sm4, kSm4Key, p.field);
  EXPECT_TRUE(encrypted.has_value());
  const Bytes privateKey = p.privateKey.value_or(bits(encrypted.value_or(Bytes{})));
  // Empty inside and after add no bytes. inside is counted in the outer SEQUENCE length, after is
  // not, so the two produce an extra element and trailing data respectively.
  return cat({seq({p.algorithm, seq({c.x, c.y, c.hash, c.cipherText}), p.publicKey, privateKey, p.inside}), p.after});
}

struct Row {
  const char* name;
  EnvelopeParts parts;
  std::optional<std::string> message;  // nullopt: opens to the known key
  ErrorKind kind = ErrorKind::malformedEnvelope;
};

// Chains reading and opening into one Result, so a row passes whichever of the two steps refuses
// it, as long as message and kind agree. A failed ASSERT leaves just this function, and the rows
// after it still run.
void check(const Row& row) {
  auto envelope = readEnvelopedKey(build(row.parts));
  Result<ECPrivateKey> key = envelope ? openEnvelopedKey(*envelope, signingKey()) : fail(envelope.error());
  if (row.message) {
    ASSERT_FALSE(key.has_value()) << row.name;
    EXPECT_EQ(key.error().message, *row.message) << row.name;
    EXPECT_EQ(key.error().kind, row.kind) << row.name;
    return;
  }
  ASSERT_TRUE(key.has_value()) << row.name << ": " << key.error().message;
  EXPECT_EQ(tohex(key->d().toPadded(32)), kD) << row.name;
  EXPECT_EQ(key->publicKey(), multiplyBase(Curve::SM2, key->d())) << row.name;
}

TEST(EnvelopedKey, ReadingOneFieldBrokenPerRow) {
  const Bytes point = uncompressedPoint(multiplyBase(Curve::SM2, BigInt::fromUnsigned(unhex(kD))), 32);
  Bytes offCurve = point;
  // For one X the curve has at most the two values Y and p - Y, so changing the last bit takes the
  // point off it.
  offCurve.back() ^= 1;
  const std::string kMalformed = "数字信封: SM2EnvelopedKey 结构有误: ";
  // Two zeros before x make the INTEGER non-minimal whatever x was drawn; the 2 skips its tag and
  // one-byte length. The 64-byte public key lacks the leading 04, the compressed one is 02 and X.
  // In the unused-bits row 0x80 has its low seven bits clear, so the BIT STRING is valid DER and
  // the envelope's own rule refuses it.
  const Row rows[] = {
      {"valid", {}, std::nullopt},
      {"ECB arc", {.algorithm = seq({oid(oids::kSm4Ecb)})}, std::nullopt},
      {"NULL parameters", {.algorithm = seq({oid(oids::kSm4), null()})}, std::nullopt},
      {"64-byte field", {.field = cat({Bytes(32, 0), unhex(kD)})}, std::nullopt},

      {"trailing bytes", {.after = {0}}, kMalformed + "asn1: syntax error: trailing data"},
      {"an element after the private key", {.inside = null()}, kMalformed + "asn1: syntax error: trailing data"},
      {"algorithm with two parameters", {.algorithm = seq({oid(oids::kSm4), null(), null()})},
       kMalformed + "asn1: syntax error: trailing data"},
      {"SM2Cipher without its ciphertext", {.cipher = [](CipherFields& c) { c.cipherText.clear(); }},
       kMalformed + "asn1: syntax error: octet string truncated"},
      {"SM2Cipher with an extra field", {.cipher = [](CipherFields& c) { c.cipherText = cat({c.cipherText, null()}); }},
       kMalformed + "asn1: syntax error: trailing data"},
      {"x not an INTEGER", {.cipher = [](CipherFields& c) { c.x[0] = der::kOctetString; }},
       kMalformed + "asn1: structure error: expected integer, found octet string"},
      {"x with a needless leading zero", {.cipher = [](CipherFields& c) { c.x = tlv(der::kInteger, cat({{0, 0}, Bytes(c.x.begin() + 2, c.x.end())})); }},
       kMalformed + "asn1: syntax error: integer not minimally encoded"},
      {"C1 off the curve", {.cipher = [](CipherFields& c) { c.y.back() ^= 1; }},
       "数字信封: SM2 密文的点不在 SM2 曲线上"},
      {"hash of 31 bytes", {.cipher = [](CipherFields& c) { c.hash = octets(Bytes(31, 1)); }},
       "数字信封: SM2 密文的杂凑值是 31 字节，应为 32 字节"},
      {"empty ciphertext", {.cipher = [](CipherFields& c) { c.cipherText = octets({}); }},
       "数字信封: SM2 密文为空"},
      {"ciphertext of 65 bytes", {.cipher = [](CipherFields& c) { c.cipherText = octets(Bytes(65, 1)); }},
       "数字信封: SM2 密文超过 64 字节"},
      {"public key of 64 bytes", {.publicKey = bits(Bytes(point.begin() + 1, point.end()))},
       "数字信封: 其中的公钥不是 SM2 曲线上的未压缩点"},
      {"compressed public key", {.publicKey = bits(cat({{0x02}, Bytes(point.begin() + 1, point.begin() + 33)}))},
       "数字信封: 其中的公钥不是 SM2 曲线上的未压缩点"},
      {"public key off the curve", {.publicKey = bits(offCurve)},
       "数字信封: 其中的公钥不是 SM2 曲线上的未压缩点"},
      {"public key not a BIT STRING", {.publicKey = octets(point)},
       kMalformed + "asn1: structure error: expected bit string, found octet string"},
      {"private key of 48 bytes", {.field = cat({Bytes(16, 0), unhex(kD)})},
       "数字信封: 加密的私钥是 48 字节，应为 32 或 64 字节"},
      {"private key with unused bits", {.privateKey = bits(Bytes(32, 0x80), 7)},
       "数字信封: 加密私钥的 BIT STRING 有未用的位"},
  };
  for (const Row& row : rows) check(row);

  // With no input there is not even an outer SEQUENCE; this goes to the reader directly because
  // build() cannot produce an empty file.
  auto empty = readEnvelopedKey(Bytes{});
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().message, kMalformed + "asn1: syntax error: sequence truncated");
  EXPECT_EQ(empty.error().kind, ErrorKind::malformedEnvelope);
}

TEST(EnvelopedKey, OpeningOneFieldBrokenPerRow) {
  // The 24-byte key passes the SM2 hash and fails on length; sixteen bytes of 7 pass both, but
  // decrypt the field to a different scalar. In the 64-byte field the 1 is byte 31, the last that
  // must be zero. Scalars 0 and n are out of range; n ending in 00 is in range but belongs to
  // another public key.
  const Row rows[] = {
      {"AES", {.algorithm = seq({oid(oids::kAes128Cbc)})},
       "数字信封: 不支持的对称算法 (OID: 2.16.840.1.101.3.4.1.2)", ErrorKind::unsupported},
      {"SM4-CBC", {.algorithm = seq({oid(oids::kSm4Cbc), octets(Bytes(16, 0))})},
       "数字信封: 不支持的对称算法 (OID: 1.2.156.10197.1.104.2)", ErrorKind::unsupported},
      {"SM4 with an IV", {.algorithm = seq({oid(oids::kSm4), octets(Bytes(16, 0))})},
       "数字信封: ECB 模式的 SM4 不带参数"},
      {"damaged hash", {.cipher = [](CipherFields& c) { c.hash.back() ^= 1; }}, kSignedFor, ErrorKind::keyMismatch},
      {"damaged ciphertext", {.cipher = [](CipherFields& c) { c.cipherText.back() ^= 1; }}, kSignedFor,
       ErrorKind::keyMismatch},
      {"symmetric key of 24 bytes", {.sealedKey = cat({kSm4Key, Bytes(8, 1)})},
       "数字信封: 对称密钥是 24 字节，SM4 的密钥是 16 字节"},
      {"another symmetric key sealed", {.sealedKey = Bytes(16, 7)},
       "数字信封: 其中的私钥与其中的公钥不匹配", ErrorKind::keyMismatch},
      {"64-byte field with a non-zero front", {.field = cat({Bytes(31, 0), {1}, unhex(kD)})},
       "数字信封: 64 字节的私钥字段不以 32 个零字节开头"},
      {"scalar zero", {.field = Bytes(32, 0)}, "数字信封: 其中的私钥不是有效的 SM2 标量"},
      {"scalar n", {.field = unhex(kN)}, "数字信封: 其中的私钥不是有效的 SM2 标量"},
      {"scalar of another key", {.field = unhex(kN.substr(0, 62) + "00")},
       "数字信封: 其中的私钥与其中的公钥不匹配", ErrorKind::keyMismatch},
  };
  for (const Row& row : rows) check(row);

  auto envelope = readEnvelopedKey(build({}));
  ASSERT_TRUE(envelope.has_value()) << envelope.error().message;
  // The same scalar is a valid P-256 key, so the refusal is for the curve and not for the number.
  const ECPrivateKey p256 = privateKeyFromScalar(Curve::P256, BigInt::fromUnsigned(unhex(kD))).value();
  auto key = openEnvelopedKey(*envelope, p256);
  ASSERT_FALSE(key.has_value());
  EXPECT_EQ(key.error().message, "数字信封: 签名私钥不是 SM2 密钥");
  EXPECT_EQ(key.error().kind, ErrorKind::wrongKeyType);
}

}  // namespace
