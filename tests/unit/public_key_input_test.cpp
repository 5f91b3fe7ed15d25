// Public keys in files: SubjectPublicKeyInfo files written by openssl
// (scripts/make-public-fixtures) against the points OpenSSL reads from them,
// and one SubjectPublicKeyInfo built here with one field broken per row.
#include "keys/public_key_input.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/obj_mac.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/owned.h"
#include "der/oids.h"
#include "der_build.h"
#include "public_fixtures.h"
#include "test_util.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;

using namespace public_fixtures;

// ---- SubjectPublicKeyInfo files ----

TEST(ReadSubjectPublicKeyInfo, ReadsWhatOpenSslReads) {
  const auto expected = expectedPoints();
  size_t files = 0;
  for (const auto& [name, point] : expected) {
    // Skipped before the count, so these entries cannot help to reach the minimum of files checked
    // after the loop.
    if (name.ends_with(".hex")) continue;
    ++files;
    auto key = readSubjectPublicKeyInfo(readFixture(name));
    ASSERT_TRUE(key.has_value()) << name << ": " << key.error().message;
    EXPECT_EQ(pointHex(key->key), point) << name;
    // The expected curve comes from the file name, and a name with neither prefix counts as SM2. A
    // fixture on another curve needs its own branch here.
    const Curve curve = name.starts_with("p256") ? Curve::P256 : name.starts_with("p521") ? Curve::P521 : Curve::SM2;
    EXPECT_EQ(key->key.curve, curve) << name;
    // This is a substring search, so a fixture with "uncompressed" in its name would be expected
    // to hold a compressed point.
    EXPECT_EQ(key->compressed, name.find("compressed") != std::string::npos) << name;
  }
  // Without a lower bound, an empty or shortened list of expected points would let the loop pass
  // having checked little or nothing.
  EXPECT_GE(files, 8u);
  // The form tells how the file was wrapped, apart from the key inside it.
  EXPECT_EQ(readSubjectPublicKeyInfo(readFixture("sm2.pem"))->form, FileForm::pem);
  EXPECT_EQ(readSubjectPublicKeyInfo(readFixture("sm2.b64"))->form, FileForm::base64);
  EXPECT_EQ(readSubjectPublicKeyInfo(readFixture("sm2.der"))->form, FileForm::der);
}

// The error kinds draw a line: a key that is not for an elliptic curve is wrongKeyType, a curve
// key on an unknown curve is unsupported and named by its OID, and PEM text without a PUBLIC KEY
// block is notFound.
TEST(ReadSubjectPublicKeyInfo, NamesKeysOfOtherKinds) {
  const struct {
    const char* file;
    const char* message;
    ErrorKind kind;
  } rows[] = {
      {"rsa-2048.pem", "公钥: 这是 RSA 公钥 (2048 位)，不是椭圆曲线公钥", ErrorKind::wrongKeyType},
      {"ed25519.pem", "公钥: 这是 Ed25519 公钥，不是椭圆曲线公钥", ErrorKind::wrongKeyType},
      {"ed448.pem", "公钥: 这是 Ed448 公钥，不是椭圆曲线公钥", ErrorKind::wrongKeyType},
      {"x25519.pem", "公钥: 这是 X25519 公钥，不是椭圆曲线公钥", ErrorKind::wrongKeyType},
      {"secp256k1.pem", "公钥: 不支持的椭圆曲线 1.3.132.0.10", ErrorKind::unsupported},
      {"parameters-only.pem", "公钥: PEM 块中没有 PUBLIC KEY 块", ErrorKind::notFound},
  };
  for (const auto& row : rows) {
    auto key = readSubjectPublicKeyInfo(readFixture(row.file));
    ASSERT_FALSE(key.has_value()) << row.file;
    EXPECT_EQ(key.error().message, row.message) << row.file;
    EXPECT_EQ(key.error().kind, row.kind) << row.file;
  }
}

// The defaults make a valid SM2 key, so a row names only the part it breaks and any error comes
// from that part.
struct SpkiParts {
  Bytes algorithm = seq({oid(oids::kEcPublicKey), oid(oids::kSm2)});
  Bytes key = bits(uncompressedPoint(kPoint, 32));
  Bytes inside = {};  // after the key, inside the SEQUENCE
  Bytes after = {};   // after the SEQUENCE
  std::optional<Bytes> whole = std::nullopt;  // replaces the whole input
};

// Empty parts add no bytes, so the default inside and after leave the structure intact. When whole
// is set, the other parts are ignored.
Bytes build(const SpkiParts& p) { return p.whole ? *p.whole : cat({seq({p.algorithm, p.key, p.inside}), p.after}); }

TEST(ReadSubjectPublicKeyInfo, OneFieldBrokenPerRow) {
  const Bytes uncompressed = uncompressedPoint(kPoint, 32);
  // The first 33 bytes are the 0x04 prefix and the 32-byte X. The prefix is then replaced
  // according to Y's parity: 0x03 when its last byte is odd, 0x02 when even.
  Bytes compressed(uncompressed.begin(), uncompressed.begin() + 33);
  compressed[0] = kPoint.y.toPadded(32).back() & 1 ? 0x03 : 0x02;
  Bytes offCurve = uncompressed;
  // Changing the lowest bit of Y leaves X and the length valid, so only the curve equation can
  // turn this point down.
  offCurve.back() ^= 1;
  const std::string kMalformed = "公钥: SubjectPublicKeyInfo 结构有误: ";
  // The modulus is 6 + 250 = 256 hex digits, or 128 bytes, and its first byte 0xc0 has the top bit
  // set, so the RSA row's message must say exactly 1024 bits.
  const Bytes rsaKey = seq({unsignedInteger(unhex("c0ffee" + std::string(250, '1'))), integer(65537)});

  // Some rows rely on the defaults. "RSA that does not decode" keeps the SM2 point as its key,
  // which is no RSA structure. The compressed X of 32 0xff bytes is larger than the SM2 field
  // prime. The SM2 OID is accepted as the algorithm when the curve is SM2, but refused with P-256.
  const struct {
    const char* name;
    SpkiParts parts;
    std::optional<std::string> message;  // nullopt: the known SM2 point
    // Rows that expect another kind must name it. In rows that expect success it is not read.
    ErrorKind kind = ErrorKind::malformedPublicKey;
  } rows[] = {
      {"valid", {}, std::nullopt},
      {"SM2 algorithm OID", {.algorithm = seq({oid(oids::kSm2), oid(oids::kSm2)})}, std::nullopt},
      {"compressed point", {.key = bits(compressed)}, std::nullopt},

      {"not a SEQUENCE", {.whole = integer(1)},
       kMalformed + "asn1: structure error: expected sequence, found integer"},
      {"trailing bytes", {.after = {0}}, kMalformed + "asn1: syntax error: trailing data"},
      {"an element after the key", {.inside = null()}, kMalformed + "asn1: syntax error: trailing data"},
      {"key not a BIT STRING", {.key = octets(uncompressed)},
       kMalformed + "asn1: structure error: expected bit string, found octet string"},
      {"unused bits", {.key = bits(cat({uncompressed, {0}}), 1)}, kMalformed + "the key's BIT STRING has unused bits"},
      {"point off the curve", {.key = bits(offCurve)}, "x509: failed to unmarshal elliptic curve point"},
      {"compressed X of no point", {.key = bits(cat({{0x02}, Bytes(32, 0xff)}))},
       "x509: failed to unmarshal elliptic curve point"},
      {"no curve", {.algorithm = seq({oid(oids::kEcPublicKey)})}, "x509: invalid ECDSA parameters"},
      {"SM2 OID on P-256", {.algorithm = seq({oid(oids::kSm2), oid(oids::kP256)})}, "x509: unsupported SM2 curve"},
      {"unknown curve", {.algorithm = seq({oid(oids::kEcPublicKey), oid("1.2.3.4")})},
       "公钥: 不支持的椭圆曲线 1.2.3.4", ErrorKind::unsupported},
      {"unknown algorithm", {.algorithm = seq({oid("1.2.3.4")})}, "公钥: 未知的公钥算法 1.2.3.4",
       ErrorKind::unsupported},
      {"RSA", {.algorithm = seq({oid(oids::kRsaEncryption), null()}), .key = bits(rsaKey)},
       "公钥: 这是 RSA 公钥 (1024 位)，不是椭圆曲线公钥", ErrorKind::wrongKeyType},
      {"RSA that does not decode", {.algorithm = seq({oid(oids::kRsaEncryption), null()})},
       "x509: invalid RSA public key"},
      {"DSA", {.algorithm = seq({oid(oids::kDsa)})}, "公钥: 这是 DSA 公钥，不是椭圆曲线公钥",
       ErrorKind::wrongKeyType},
  };
  for (const auto& row : rows) {
    auto key = readSubjectPublicKeyInfo(build(row.parts));
    // Both message and kind are compared, since many rows share the default kind and only the text
    // shows which check refused the input.
    if (row.message) {
      ASSERT_FALSE(key.has_value()) << row.name;
      EXPECT_EQ(key.error().message, *row.message) << row.name;
      EXPECT_EQ(key.error().kind, row.kind) << row.name;
      continue;
    }
    ASSERT_TRUE(key.has_value()) << row.name << ": " << key.error().message;
    // Every accepted row must give the same point, so the compressed form has to be expanded to
    // the right Y and not its negative.
    EXPECT_EQ(key->key, kPoint) << row.name;
  }
}

}  // namespace
