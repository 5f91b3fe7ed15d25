// The key-file reader: one valid PrivateKeyInfo built here, one field of it
// broken per row.
#include "keys/key_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "der/oids.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;

// The scalar of the tests' known SM2 key, and the curve order n.
const std::string kD = "7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8";
// A scalar has to lie in [1, n-1], which makes n itself the smallest value that is too large.
const std::string kN = "fffffffeffffffffffffffffffffffff7203df6b21c6052b53bbf40939d54123";

// The parts of a PrivateKeyInfo holding an ECPrivateKey; each row changes one.
struct KeyParts {
  // The defaults make a valid SM2 key, so a row names only what it changes and {} changes nothing.
  // Rows use designated initialisers, which must follow the order of declaration: moving a field
  // here can stop the table compiling. The version's value is not checked (-3 reads), but it must
  // be a minimally encoded INTEGER.
  Bytes version = integer(0);
  Bytes algorithm = seq({oid(oids::kEcPublicKey), oid(oids::kSm2)});
  // Unlike the outer version this one is checked: 2 is refused, and the message quotes the number.
  int64_t ecVersion = 1;
  Bytes scalar = unhex(kD);
  // Used only when the algorithm names no curve: with SM2 there and P-256 here the key still reads
  // as SM2.
  std::optional<Bytes> curve = std::nullopt;  // the ECPrivateKey's own [0]
  std::optional<Bytes> publicKey = std::nullopt;  // [1], read and not used
  // The Ed25519 and SM9 rows use this to put a body of another kind inside the OCTET STRING.
  std::optional<Bytes> ecKey = std::nullopt;  // replaces the whole ECPrivateKey
  std::optional<Bytes> whole = std::nullopt;  // replaces the whole PrivateKeyInfo
};

// The overrides go from the outside in: whole hides every other field, and ecKey hides ecVersion,
// scalar, curve and publicKey, so a row that sets one of these together with a field it hides
// would test nothing more.
Bytes build(const KeyParts& p) {
  if (p.whole) return *p.whole;
  Bytes ec = seq({integer(p.ecVersion), octets(p.scalar)});
  if (p.curve || p.publicKey) {
    // These are the contents without the SEQUENCE header. The optional fields have to be appended,
    // [0] before [1], before tlv puts the header on, because its length covers them.
    Bytes fields = cat({integer(p.ecVersion), octets(p.scalar)});
    if (p.curve) fields = cat({fields, ctx(0, {*p.curve})});
    if (p.publicKey) fields = cat({fields, ctx(1, {*p.publicKey})});
    ec = tlv(der::kSequence, fields);
  }
  return seq({p.version, p.algorithm, octets(p.ecKey.value_or(ec))});
}

// nullopt: reads as an SM2 key with the known scalar.
struct Row {
  const char* name;
  KeyParts parts;
  std::optional<std::string> message;
};

// The algorithm OID picks the prefix, not the curve: id-ecPublicKey with the SM2 curve still gives
// the EC wording.
const std::string kInSm2 = "x509: failed to parse SM2 private key embedded in PKCS#8: ";
const std::string kInEc = "x509: failed to parse EC private key embedded in PKCS#8: ";

TEST(ReadPrivateKeyInfo, OneFieldBrokenPerRow) {
  // 04 and 64 bytes of 11 have the shape of an uncompressed point but are not the point of kD. The
  // row that stores them must still read, since the reader computes the public key from the
  // scalar.
  const Bytes pub = bits(unhex("04" + std::string(128, '1')));
  // Two rows are written as raw DER. In 02 02 00 01 the INTEGER 1 carries a needless zero byte,
  // hence "not minimally encoded". In 30 03 02 01 01 the three content bytes are used up by the
  // version, so the scalar's OCTET STRING is missing and reported as truncated.
  const Row rows[] = {
      {"valid", {}, std::nullopt},
      {"any version", {.version = integer(-3)}, std::nullopt},
      {"SM2 algorithm OID, curve in its parameters", {.algorithm = seq({oid(oids::kSm2), oid(oids::kSm2)})}, std::nullopt},
      {"curve only in the ECPrivateKey", {.algorithm = seq({oid(oids::kEcPublicKey)}), .curve = oid(oids::kSm2)},
       std::nullopt},
      {"the algorithm's curve wins over the key's own",
       {.algorithm = seq({oid(oids::kEcPublicKey), oid(oids::kSm2)}), .curve = oid(oids::kP256)}, std::nullopt},
      {"public key present", {.publicKey = pub}, std::nullopt},
      {"NULL curve parameters and no [0]", {.algorithm = seq({oid(oids::kEcPublicKey), null()})},
       kInEc + "x509: unknown elliptic curve"},

      {"empty input", {.whole = Bytes{}}, "asn1: syntax error: sequence truncated"},
      {"not a SEQUENCE", {.whole = integer(1)}, "asn1: structure error: expected sequence, found integer"},
      {"version not an INTEGER", {.version = null()}, "asn1: structure error: expected integer, found null"},
      {"version not minimal", {.version = unhex("0202 0001")}, "asn1: syntax error: integer not minimally encoded"},
      {"algorithm without OID", {.algorithm = seq({null()})},
       "asn1: structure error: expected object identifier, found null"},
      {"private key not an OCTET STRING", {.whole = seq({integer(0), seq({oid(oids::kSm2)}), integer(1)})},
       "asn1: structure error: expected octet string, found integer"},
      {"unknown algorithm", {.algorithm = seq({oid("1.2.3.4")})},
       "x509: PKCS#8 wrapping contained private key with unknown algorithm: 1.2.3.4"},
      {"unknown curve", {.algorithm = seq({oid(oids::kEcPublicKey), oid("1.2.3.4")})},
       kInEc + "x509: unknown elliptic curve"},
      {"SM2 OID on P-256", {.algorithm = seq({oid(oids::kSm2), oid(oids::kP256)})}, "x509: unsupported SM2 curve"},
      {"ECPrivateKey version 2", {.ecVersion = 2}, kInEc + "x509: unknown EC private key version 2"},
      {"D equal to n", {.scalar = unhex(kN)}, kInEc + "x509: invalid elliptic curve private key value"},
      {"ECPrivateKey cut short", {.ecKey = unhex("3003 020101")},
       kInEc + "x509: failed to parse EC private key: asn1: syntax error: octet string truncated"},
      {"ECPrivateKey's [0] not an OID", {.algorithm = seq({oid(oids::kEcPublicKey)}), .curve = null()},
       kInEc + "x509: failed to parse EC private key: asn1: structure error: expected object identifier, found null"},
      {"ECPrivateKey's [1] not a BIT STRING", {.publicKey = octets({1})},
       kInEc + "x509: failed to parse EC private key: asn1: structure error: expected bit string, found octet string"},
      {"a PrivateKeyInfo inside", {.algorithm = seq({oid(oids::kSm2), oid(oids::kSm2)}), .ecKey = build(KeyParts{})},
       kInSm2 + "x509: failed to parse private key (use readPrivateKeyInfo instead for this key format)"},
      {"an ECPrivateKey where the PrivateKeyInfo goes", {.whole = seq({integer(1), octets(unhex(kD))})},
       "x509: failed to parse private key (use readECPrivateKey instead for this key format)"},
      {"RSA with a body that is not RSAPrivateKey", {.algorithm = seq({oid(oids::kRsaEncryption), null()})},
       "x509: failed to parse RSA private key embedded in PKCS#8: asn1: structure error: expected integer, found "
       "octet string"},
      {"Ed25519 of 31 bytes", {.algorithm = seq({oid(oids::kEd25519)}), .ecKey = octets(Bytes(31, 1))},
       "x509: invalid Ed25519 private key length: 31"},
      {"SM9 master key of an unknown kind", {.algorithm = seq({oid(oids::kSm9), oid("1.2.3")}), .ecKey = null()},
       "not support yet"},
  };
  for (const Row& row : rows) {
    auto key = readPrivateKeyInfo(build(row.parts));
    if (row.message) {
      ASSERT_FALSE(key.has_value()) << row.name;
      // The whole text is compared, nested prefixes included, so rewording a message in the reader
      // means changing its row here.
      EXPECT_EQ(key.error().message, *row.message) << row.name;
      // A refused key has no value, so the checks below must be skipped.
      continue;
    }
    ASSERT_TRUE(key.has_value()) << row.name << ": " << key.error().message;
    EXPECT_EQ(key->kind, PrivateKeyKind::SM2) << row.name;
    ASSERT_TRUE(key->ec.has_value()) << row.name;
    // Padding to 32 bytes gives the 64 digits of kD whatever the number's own length.
    EXPECT_EQ(tohex(key->ec->d().toPadded(32)), kD) << row.name;
    // The expected point is computed from the scalar, which also covers the row whose stored [1]
    // is a different one.
    EXPECT_EQ(key->ec->publicKey(), multiplyBase(Curve::SM2, key->ec->d())) << row.name;
  }
}

// Kinds other than SM2 are recognised, and parseKeyFile refuses them.
TEST(ReadPrivateKeyInfo, OtherKinds) {
  // n = 33 = 11 · 3, and e · d = 3 · 7 = 21, which is 1 modulo 10 · 2 = 20. The last three values
  // are not tied to these: d mod 10 is 7, not 1, so a reader that began to check the CRT values
  // would refuse this row.
  const Bytes rsaKey = seq({integer(0), integer(33), integer(3), integer(7), integer(11), integer(3), integer(1),
                            integer(1), integer(1)});
  // The two SM9 rows have the same NULL body and are told apart by the algorithm alone: the
  // signing OID by itself is a user key, while the general SM9 OID with the signing OID as its
  // parameter is a master key. The P-256 row reuses kD, which is below that curve's order too.
  const struct {
    const char* name;
    Bytes input;
    PrivateKeyKind kind;
  } rows[] = {
      {"P-256", build({.algorithm = seq({oid(oids::kEcPublicKey), oid(oids::kP256)})}), PrivateKeyKind::EC},
      {"RSA", seq({integer(0), seq({oid(oids::kRsaEncryption), null()}), octets(rsaKey)}), PrivateKeyKind::RSA},
      {"Ed25519", seq({integer(0), seq({oid(oids::kEd25519)}), octets(octets(Bytes(32, 1)))}), PrivateKeyKind::Ed25519},
      {"X25519", seq({integer(0), seq({oid(oids::kX25519)}), octets(octets(Bytes(32, 1)))}), PrivateKeyKind::X25519},
      {"SM9 sign user key", seq({integer(0), seq({oid(oids::kSm9Sign)}), octets(null())}), PrivateKeyKind::SM9SignUser},
      {"SM9 sign master key", seq({integer(0), seq({oid(oids::kSm9), oid(oids::kSm9Sign)}), octets(null())}),
       PrivateKeyKind::SM9SignMaster},
  };
  for (const auto& row : rows) {
    auto key = readPrivateKeyInfo(row.input);
    ASSERT_TRUE(key.has_value()) << row.name << ": " << key.error().message;
    EXPECT_EQ(key->kind, row.kind) << row.name;
  }
}

}  // namespace
