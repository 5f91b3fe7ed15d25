// Whether a private key is a certificate's: each kind of key against
// certificate keys of its own kind (the same key, another) and of every other
// kind, one part changed per row. Keys are read by readPrivateKeyInfo from
// PKCS#8 built here; certificates hold only the subject public key compared.
#include "keys/key_certificate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "der/oids.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;
using M = KeyCertificateMatch;

// RFC 8032 7.1 TEST 1 and RFC 7748 6.1 (Alice): private and public keys.
const std::string kEdSecret = "9d68b2611d09c6f951f6cec145ff2f35cd9047342d34e1508eb9f3485dc22c1f";
const std::string kEdPublic = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
const std::string kXSecret = "7707424a079a42c75475c4f8a03391df5bd0a774af47a81c34a6d18b90bf13eb";
const std::string kXPublic = "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a";

// The key argument is already encoded and becomes the content of the OCTET STRING as it stands, so
// each caller passes the inner structure its algorithm needs.
Bytes pkcs8(const Bytes& algorithm, const Bytes& key) { return seq({integer(0), algorithm, octets(key)}); }

// A function that returns a value cannot use ASSERT, so a refused key is recorded as a failure by
// EXPECT and a placeholder goes back to the caller. The test has failed by then, whatever its rows
// say afterwards.
PrivateKey read(const Bytes& der) {
  auto key = readPrivateKeyInfo(der);
  EXPECT_TRUE(key.has_value()) << (key ? "" : key.error().message);
  return key ? std::move(*key) : PrivateKey{PrivateKeyKind::SM9SignUser, std::nullopt};
}

// The curve is named in the algorithm's parameters, and the ECPrivateKey holds only version 1 and
// the scalar, with no [0] curve or [1] point. The public point that ecCertificate uses is
// therefore one the reader computed. A short d such as "01" goes in as a single byte, not padded
// to the curve's size.
PrivateKey ecKey(Curve curve, const std::string& d) {
  return read(pkcs8(seq({oid(oids::kEcPublicKey), oid(curveOid(curve))}), seq({integer(1), octets(unhex(d))})));
}

// RSAPrivateKey { 0, n, e, d, p, q, dP, dQ, qInv }: only n and e are looked at.
PrivateKey rsaKey(const std::string& n, int64_t e) {
  // n begins with c5, whose top bit is set, so it has to be written as an unsigned value with a
  // zero byte in front, or DER would make it negative. The values from d on are small primes
  // unrelated to n; a consistency check added to the reader would refuse this key.
  const Bytes fields = seq({integer(0), unsignedInteger(unhex(n)), integer(e), integer(3), integer(5), integer(7),
                            integer(11), integer(13), integer(17)});
  return read(pkcs8(seq({oid(oids::kRsaEncryption), null()}), fields));
}

PrivateKey curve25519Key(oids::Oid algorithm, const std::string& secret) {
  // The 32-byte secret gets an OCTET STRING of its own here and a second one in pkcs8, the nesting
  // these algorithms use. No public key is stored.
  return read(pkcs8(seq({oid(algorithm)}), octets(unhex(secret))));
}

// The variant is std::monostate where a kind has no decoded form. The EC, RSA and Ed25519 helpers
// leave the raw bits empty, so their keys must match by the decoded form alone.
ParsedCertificate withKey(CertificatePublicKey key, std::string algorithm, Bytes bits = {}) {
  ParsedCertificate c;
  c.publicKey = std::move(key);
  c.publicKeyAlgorithmOid = std::move(algorithm);
  c.subjectPublicKey = BitStringValue{std::move(bits), 0};
  return c;
}

// key.ec must hold a value. SM2 and P-256 certificates get the same algorithm OID, so only the
// decoded public key tells them apart.
ParsedCertificate ecCertificate(const PrivateKey& key) {
  return withKey(key.ec->publicKey(), std::string(oids::kEcPublicKey));
}
ParsedCertificate rsaCertificate(const std::string& n, uint64_t e) {
  return withKey(RSAPublicKey{BigInt::fromUnsigned(unhex(n)), BigInt::fromUint64(e)}, std::string(oids::kRsaEncryption));
}
ParsedCertificate edCertificate(const std::string& publicKey) {
  Ed25519PublicKey k;
  const Bytes b = unhex(publicKey);
  // std::copy checks no bounds, so publicKey must not decode to more bytes than k.key holds;
  // callers pass 64 digits, which is 32 bytes.
  std::copy(b.begin(), b.end(), k.key.begin());
  return withKey(k, std::string(oids::kEd25519));
}
// X25519 stays undecoded, just like an unknown kind, so the matcher has only the OID and the raw
// bits to go by. Bits of the wrong length, as in the 31-byte row, count as another key.
ParsedCertificate xCertificate(const Bytes& bits) {
  return withKey(std::monostate{}, std::string(oids::kX25519), bits);
}
ParsedCertificate unknownCertificate() { return withKey(std::monostate{}, "1.2.3.4", unhex("0102")); }

// 4 + 60 + 2 hex digits make 33 bytes.
const std::string kModulus = "c5a3" + std::string(60, 'b') + "01";

TEST(MatchKeyCertificate, EachKindAgainstEveryKind) {
  const PrivateKey sm2 = ecKey(Curve::SM2, "7f8e415760d2d2171f186a8a4f7c6b0dc6c8df8c1562df76182df493832dd394");
  const PrivateKey otherSm2 = ecKey(Curve::SM2, "01");
  const PrivateKey p256 = ecKey(Curve::P256, "01");  // the same scalar on another curve
  const PrivateKey rsa = rsaKey(kModulus, 65537);
  const PrivateKey ed = curve25519Key(oids::kEd25519, kEdSecret);
  const PrivateKey x = curve25519Key(oids::kX25519, kXSecret);
  const PrivateKey sm9 = read(pkcs8(seq({oid(oids::kSm9Sign)}), null()));
  // Only the last byte changes, 03 for 01, so a comparison by length or leading bytes would not
  // tell the two moduli apart.
  const std::string otherModulus = "c5a3" + std::string(60, 'b') + "03";
  const struct {
    const char* name;
    // Refers to a key declared above, which must outlive the table; the certificate is held by
    // value because the helpers return temporaries.
    const PrivateKey& key;
    ParsedCertificate certificate;
    M expected;
  } rows[] = {
      {"SM2 key, its certificate", sm2, ecCertificate(sm2), M::matches},
      {"SM2 key, another SM2 key", sm2, ecCertificate(otherSm2), M::differs},
      {"SM2 key, the same scalar's point on P-256", otherSm2, ecCertificate(p256), M::differs},
      {"SM2 key, an RSA certificate", sm2, rsaCertificate(kModulus, 65537), M::differs},
      {"SM2 key, an Ed25519 certificate", sm2, edCertificate(kEdPublic), M::differs},
      {"SM2 key, an X25519 certificate", sm2, xCertificate(unhex(kXPublic)), M::differs},
      {"SM2 key, a key of a kind not decoded", sm2, unknownCertificate(), M::cannotTell},
      {"RSA key, its certificate", rsa, rsaCertificate(kModulus, 65537), M::matches},
      {"RSA key, another modulus", rsa, rsaCertificate(otherModulus, 65537), M::differs},
      {"RSA key, another exponent", rsa, rsaCertificate(kModulus, 3), M::differs},
      {"RSA key, an SM2 certificate", rsa, ecCertificate(sm2), M::differs},
      {"RSA key, an X25519 certificate", rsa, xCertificate(unhex(kXPublic)), M::differs},
      {"RSA key, a key of a kind not decoded (RSASSA-PSS, say)", rsa, unknownCertificate(), M::cannotTell},
      {"Ed25519 key, its certificate", ed, edCertificate(kEdPublic), M::matches},
      {"Ed25519 key, another Ed25519 key", ed, edCertificate(kXPublic), M::differs},
      {"Ed25519 key, an SM2 certificate", ed, ecCertificate(sm2), M::differs},
      {"Ed25519 key, the X25519 certificate of the same bytes", ed, xCertificate(unhex(kEdPublic)), M::differs},
      {"Ed25519 key, a key of a kind not decoded", ed, unknownCertificate(), M::cannotTell},
      {"X25519 key, its certificate", x, xCertificate(unhex(kXPublic)), M::matches},
      {"X25519 key, another X25519 key", x, xCertificate(unhex(kEdPublic)), M::differs},
      {"X25519 key, a 31-byte X25519 key", x, xCertificate(unhex(kXPublic.substr(2))), M::differs},
      {"X25519 key, an Ed25519 certificate of the same bytes", x, edCertificate(kXPublic), M::differs},
      {"X25519 key, an SM2 certificate", x, ecCertificate(sm2), M::differs},
      {"X25519 key, a key of a kind not decoded", x, unknownCertificate(), M::cannotTell},
      {"SM9 key, an SM2 certificate", sm9, ecCertificate(sm2), M::cannotTell},
      {"SM9 key, an X25519 certificate", sm9, xCertificate(unhex(kXPublic)), M::cannotTell},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(matchKeyCertificate(row.key, row.certificate), row.expected) << row.name;
    // The overload that takes an ECPrivateKey has to agree with the one that takes a PrivateKey,
    // so the SM2 rows go through both.
    if (row.key.ec) {
      EXPECT_EQ(matchKeyCertificate(*row.key.ec, row.certificate), row.expected) << row.name << " (ECPrivateKey)";
    }
  }
}

// The public parts the reader keeps for the matcher.
TEST(MatchKeyCertificate, TheReaderKeepsThePublicParts) {
  const PrivateKey rsa = rsaKey(kModulus, 65537);
  ASSERT_TRUE(rsa.rsa.has_value());
  EXPECT_EQ(rsa.rsa->n, BigInt::fromUnsigned(unhex(kModulus)));
  EXPECT_EQ(rsa.rsa->e, BigInt::fromUint64(65537));
  // 33 bytes are 264 bits, and the top byte c5 (1100 0101) has its highest bit set, so leading
  // zeros take none away.
  EXPECT_EQ(rsa.modulusBits, 264);
  const PrivateKey ed = curve25519Key(oids::kEd25519, kEdSecret);
  ASSERT_TRUE(ed.curve25519.has_value());
  // The PKCS#8 input held just the secret, so equality with the RFC's public key shows that the
  // reader derived it and that curve25519 keeps the public half.
  EXPECT_EQ(tohex(Bytes(ed.curve25519->begin(), ed.curve25519->end())), kEdPublic);
  const PrivateKey x = curve25519Key(oids::kX25519, kXSecret);
  ASSERT_TRUE(x.curve25519.has_value());
  EXPECT_EQ(tohex(Bytes(x.curve25519->begin(), x.curve25519->end())), kXPublic);
}

}  // namespace
