/*
 * Checks identifySignatureScheme against two tables, one for each kind of question. The first
 * gives it a signature OID with optional parameters and compares the kind and hash that come back.
 * The second keeps the OID fixed at RSASSA-PSS and varies the DER parameters, which are put
 * together with the helpers of the build namespace, so that defaults, limits and malformed
 * encodings are covered. Refusal is reported as Kind::unknown, not as an error, so both tables
 * hold refused rows beside accepted ones. The name in a row is printed when one of its checks
 * fails.
 */
#include "x509/signature_scheme.h"

#include <gtest/gtest.h>

#include "der/reader.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace build;
using Kind = SignatureKind;
using Hash = HashAlgorithm;

const std::string kPss = "1.2.840.113549.1.1.10", kMgf1 = "1.2.840.113549.1.1.8", kSha1 = "1.3.14.3.2.26",
                  kSha224 = "2.16.840.1.101.3.4.2.4", kSha256 = "2.16.840.1.101.3.4.2.1", kSha384 = "2.16.840.1.101.3.4.2.2",
                  kSha512 = "2.16.840.1.101.3.4.2.3", kSha512_256 = "2.16.840.1.101.3.4.2.6";

// A parameters value of nullopt means the field is absent, while null() is an encoded NULL that is
// present. The two are not interchangeable: Ed25519 is recognised with the field absent and
// becomes unknown once a NULL is there, whereas RSA with SHA-256 is accepted both ways.
struct Case {
  const char* name;
  std::string oid;
  std::optional<Bytes> parameters;
  Kind kind;
  // Also nullopt for Ed25519, a recognised scheme, so an empty hash alone does not mean that the
  // OID was unknown.
  std::optional<Hash> hash;
};

TEST(SignatureScheme, Table) {
  const Case cases[] = {
      {"SM2 with SM3", "1.2.156.10197.1.501", std::nullopt, Kind::sm2WithSm3, Hash::sm3},
      {"SM2 with SM3, NULL", "1.2.156.10197.1.501", null(), Kind::sm2WithSm3, Hash::sm3},
      {"ECDSA SHA-1", "1.2.840.10045.4.1", std::nullopt, Kind::ecdsa, Hash::sha1},
      {"ECDSA SHA-224", "1.2.840.10045.4.3.1", std::nullopt, Kind::ecdsa, Hash::sha224},
      {"ECDSA SHA-256", "1.2.840.10045.4.3.2", std::nullopt, Kind::ecdsa, Hash::sha256},
      {"ECDSA SHA-384", "1.2.840.10045.4.3.3", std::nullopt, Kind::ecdsa, Hash::sha384},
      {"ECDSA SHA-512", "1.2.840.10045.4.3.4", std::nullopt, Kind::ecdsa, Hash::sha512},
      {"RSA MD2", "1.2.840.113549.1.1.2", null(), Kind::rsaPkcs1v15, Hash::md2},
      {"RSA MD5", "1.2.840.113549.1.1.4", null(), Kind::rsaPkcs1v15, Hash::md5},
      {"RSA SHA-1", "1.2.840.113549.1.1.5", null(), Kind::rsaPkcs1v15, Hash::sha1},
      {"RSA SHA-1, OIW", "1.3.14.3.2.29", std::nullopt, Kind::rsaPkcs1v15, Hash::sha1},
      {"RSA SHA-224", "1.2.840.113549.1.1.14", null(), Kind::rsaPkcs1v15, Hash::sha224},
      {"RSA SHA-256", "1.2.840.113549.1.1.11", null(), Kind::rsaPkcs1v15, Hash::sha256},
      {"RSA SHA-256 without NULL", "1.2.840.113549.1.1.11", std::nullopt, Kind::rsaPkcs1v15, Hash::sha256},
      {"RSA SHA-384", "1.2.840.113549.1.1.12", null(), Kind::rsaPkcs1v15, Hash::sha384},
      {"RSA SHA-512", "1.2.840.113549.1.1.13", null(), Kind::rsaPkcs1v15, Hash::sha512},
      {"DSA SHA-1", "1.2.840.10040.4.3", std::nullopt, Kind::dsa, Hash::sha1},
      {"DSA SHA-224", "2.16.840.1.101.3.4.3.1", std::nullopt, Kind::dsa, Hash::sha224},
      {"DSA SHA-256", "2.16.840.1.101.3.4.3.2", std::nullopt, Kind::dsa, Hash::sha256},
      {"Ed25519", "1.3.101.112", std::nullopt, Kind::ed25519, std::nullopt},
      {"Ed25519 with NULL", "1.3.101.112", null(), Kind::unknown, std::nullopt},
      {"the SM2 key OID", "1.2.156.10197.1.301", std::nullopt, Kind::unknown, std::nullopt},
      {"rsaEncryption", "1.2.840.113549.1.1.1", null(), Kind::unknown, std::nullopt},
      {"unknown", "1.2.3.4", std::nullopt, Kind::unknown, std::nullopt},
      {"empty", "", std::nullopt, Kind::unknown, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<::Bytes> parameters;
    // The alias in this namespace hides the global Bytes, so the row's vector is converted
    // explicitly to the type the function takes. An absent field stays nullopt and does not turn
    // into an empty byte string.
    if (c.parameters) parameters = ::Bytes(*c.parameters);
    const SignatureScheme s = identifySignatureScheme(c.oid, parameters);
    EXPECT_EQ(s.kind, c.kind) << c.name;
    EXPECT_EQ(s.hash, c.hash) << c.name;
    EXPECT_FALSE(s.pss.has_value()) << c.name;
  }
}

// An algorithm identifier for a hash: a SEQUENCE of the OID, followed by NULL or by nothing. Both
// forms occur in accepted rows below.
Bytes hashId(const std::string& dotted, bool withNull) { return withNull ? seq({oid(dotted), null()}) : seq({oid(dotted)}); }
// The mask function's identifier carries a complete hash identifier as its parameters, so a bad
// inner hash can be nested here as well.
Bytes mgf1(const Bytes& hash) { return seq({oid(kMgf1), hash}); }

struct PssCase {
  const char* name;
  std::optional<Bytes> parameters;
  std::optional<PssParameters> expected;  // nullopt: unknown
};

TEST(SignatureScheme, PssParameters) {
  const Bytes sha256 = hashId(kSha256, true);
  // The hash under [0] is written with NULL and the one inside MGF1 without it, so the first row
  // passes only if both forms are read within one value.
  const Bytes full = seq({ctx(0, {sha256}), ctx(1, {mgf1(hashId(kSha256, false))}), ctx(2, {integer(32)})});
  // Each omitted field takes its own default, independent of the others. With SHA-384 under [0]
  // and nothing else, MGF1 still uses SHA-1 and the salt is 20, not 48. The limit is tried from
  // both sides: a salt of kMaxPssSaltLength is accepted and one more is unknown.
  const PssCase cases[] = {
      {"SHA-256, MGF1-SHA-256, salt 32", full, PssParameters{Hash::sha256, Hash::sha256, 32, 1}},
      {"trailer 1 written", seq({ctx(0, {sha256}), ctx(1, {mgf1(sha256)}), ctx(2, {integer(32)}), ctx(3, {integer(1)})}),
       PssParameters{Hash::sha256, Hash::sha256, 32, 1}},
      {"all defaults", seq({}), PssParameters{Hash::sha1, Hash::sha1, 20, 1}},
      {"SHA-1 written out", seq({ctx(0, {hashId(kSha1, true)}), ctx(1, {mgf1(hashId(kSha1, true))}), ctx(2, {integer(20)})}),
       PssParameters{Hash::sha1, Hash::sha1, 20, 1}},
      {"hash only: MGF1 and salt default", seq({ctx(0, {hashId(kSha384, false)})}), PssParameters{Hash::sha384, Hash::sha1, 20, 1}},
      {"salt only", seq({ctx(2, {integer(0)})}), PssParameters{Hash::sha1, Hash::sha1, 0, 1}},
      {"MGF1 over another hash", seq({ctx(0, {hashId(kSha512, true)}), ctx(1, {mgf1(hashId(kSha224, true))}), ctx(2, {integer(64)})}),
       PssParameters{Hash::sha512, Hash::sha224, 64, 1}},
      {"SHA-512/256", seq({ctx(0, {hashId(kSha512_256, true)}), ctx(1, {mgf1(hashId(kSha512_256, true))})}),
       PssParameters{Hash::sha512_256, Hash::sha512_256, 20, 1}},
      {"largest salt", seq({ctx(2, {integer(kMaxPssSaltLength)})}), PssParameters{Hash::sha1, Hash::sha1, kMaxPssSaltLength, 1}},
      // unknown
      {"absent", std::nullopt, std::nullopt},
      {"NULL", null(), std::nullopt},
      {"bytes after the parameters", cat({full, null()}), std::nullopt},
      {"an element after the trailer", seq({ctx(3, {integer(1)}), integer(1)}), std::nullopt},
      {"fields out of order", seq({ctx(2, {integer(32)}), ctx(0, {sha256})}), std::nullopt},
      {"trailer 2", seq({ctx(3, {integer(2)})}), std::nullopt},
      {"negative salt", seq({ctx(2, {integer(-1)})}), std::nullopt},
      {"salt too large", seq({ctx(2, {integer(kMaxPssSaltLength + 1)})}), std::nullopt},
      {"salt not an integer", seq({ctx(2, {null()})}), std::nullopt},
      {"two salts", seq({ctx(2, {integer(1), integer(2)})}), std::nullopt},
      {"unknown hash", seq({ctx(0, {hashId("1.2.156.10197.1.401", true)})}), std::nullopt},
      {"hash parameters not NULL", seq({ctx(0, {seq({oid(kSha256), integer(0)})})}), std::nullopt},
      {"hash with more after NULL", seq({ctx(0, {seq({oid(kSha256), null(), null()})})}), std::nullopt},
      {"hash NULL with contents", seq({ctx(0, {seq({oid(kSha256), tlv(der::kNull, {0})})})}), std::nullopt},
      {"hash not a SEQUENCE", seq({ctx(0, {oid(kSha256)})}), std::nullopt},
      {"other mask generation", seq({ctx(1, {seq({oid("1.2.840.113549.1.1.9"), sha256})})}), std::nullopt},
      {"MGF1 without its hash", seq({ctx(1, {seq({oid(kMgf1)})})}), std::nullopt},
      {"MGF1 over an unknown hash", seq({ctx(1, {mgf1(hashId("1.2.3", true))})}), std::nullopt},
      {"[0] holding two elements", seq({ctx(0, {sha256, null()})}), std::nullopt},
      {"primitive [0]", seq({tlv(der::contextPrimitive(0), {})}), std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<::Bytes> parameters;
    if (c.parameters) parameters = ::Bytes(*c.parameters);
    const SignatureScheme s = identifySignatureScheme(kPss, parameters);
    if (!c.expected) {
      EXPECT_EQ(s.kind, Kind::unknown) << c.name;
      // A refused encoding must leave nothing half-read behind: even when the hash under [0] was
      // fine and a later field was bad, neither hash nor pss may be set.
      EXPECT_FALSE(s.hash.has_value() || s.pss.has_value()) << c.name;
      continue;
    }
    // The fatal checks come first because the lines below dereference s.pss; a failure here ends
    // the test, with the remaining rows not run.
    ASSERT_EQ(s.kind, Kind::rsaPss) << c.name;
    ASSERT_TRUE(s.pss.has_value()) << c.name;
    // The message hash is reported twice, in the scheme and in its PSS parameters, and the two
    // have to agree.
    EXPECT_EQ(s.hash, c.expected->hash) << c.name;
    EXPECT_EQ(s.pss->hash, c.expected->hash) << c.name;
    EXPECT_EQ(s.pss->mgf1Hash, c.expected->mgf1Hash) << c.name;
    EXPECT_EQ(s.pss->saltLength, c.expected->saltLength) << c.name;
    // Compared with 1 directly, since that is the value in every accepted row, whether written out
    // or left to the default; a written 2 is refused above.
    EXPECT_EQ(s.pss->trailerField, 1) << c.name;
  }
}

}  // namespace
