/*
 * Assembles X.509 certificates in memory from DER pieces, decodes them with decodeCertificate and
 * compares the decoded fields or the exact error message. Many tests start from a default Parts,
 * which holds one byte string for each field, change what they are about and let build() join the
 * octets with correct outer lengths, so that the decoder meets the intended fault. Names and
 * strings are also given to decodeName and der::decodeString directly. Later tests read
 * certificate files from the fixtures directory, and the last group cuts, alters and deeply nests
 * its input to see that decoding ends in a result or a proper message.
 */
#include "x509/certificate.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

#include "x509/name.h"
#include "der/reader.h"
#include "der/strings.h"
#include "os/files.h"
#include "der_build.h"
#include "test_util.h"

namespace {

using namespace std::string_view_literals;
using Bytes = std::vector<uint8_t>;

// ---- DER building blocks ----

using namespace build;

// Puts the characters under the given tag without looking at whether that type allows them, so the
// tests can write strings and times that the decoder must refuse.
Bytes text(uint8_t tag, std::string_view s) { return tlv(tag, Bytes(s.begin(), s.end())); }
Bytes utc(std::string_view s) { return text(der::kUtcTime, s); }
Bytes generalized(std::string_view s) { return text(der::kGeneralizedTime, s); }
// value is a complete element with its own tag, which lets a test choose the string type or put
// something that is no string at all in its place.
Bytes attribute(std::string_view type, const Bytes& value) { return seq({oid(type), value}); }

constexpr std::string_view kSM2WithSM3 = "1.2.156.10197.1.501";
constexpr std::string_view kEcdsaSha256 = "1.2.840.10045.4.3.2";
constexpr std::string_view kEcPublicKey = "1.2.840.10045.2.1";
// Names the SM2 curve. The tests use it both as the curve parameter under id-ecPublicKey and as
// the key algorithm itself, and the decoder must take either form.
constexpr std::string_view kSM2 = "1.2.156.10197.1.301";
constexpr std::string_view kP256 = "1.2.840.10045.3.1.7";
constexpr std::string_view kRsa = "1.2.840.113549.1.1.1";
constexpr std::string_view kDsa = "1.2.840.10040.4.1";
constexpr std::string_view kEd25519 = "1.3.101.112";
constexpr std::string_view kCN = "2.5.4.3";
constexpr std::string_view kC = "2.5.4.6";
constexpr std::string_view kBasicConstraints = "2.5.29.19";
constexpr std::string_view kSubjectAltName = "2.5.29.17";

// The SM2 key of D = 7f8c2dbf...7cb8, as 04 || X || Y.
const Bytes kSM2Point = unhex(
    "04d09a8c0c30eb99dcec8491d752752df19063730bf98f2008fcd7768fbb777f1f"
    "10be21c04cc408308188eb2e291c6c3b67a87d7ca0884b545180f12d6b6ab4f4");

// Works out the point from the private number on each call, so a comparison with it also confirms
// the octets written out in kSM2Point.
ECPublicKey sm2Key() {
  return multiplyBase(Curve::SM2, BigInt::fromUnsigned(unhex("7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8")));
}

// 04 || X || Y in the curve's own width.
Bytes uncompressed(const ECPublicKey& k) {
  // Both coordinates are padded to one width, since a coordinate with leading zero bytes would
  // otherwise come out short and move Y forward. P-256 gives 1 + 32 + 32 = 65 bytes, P-521 gives 1
  // + 66 + 66 = 133.
  size_t w = coordinateBytes(k.curve);
  Bytes out{0x04};
  auto x = k.x.toPadded(w);
  auto y = k.y.toPadded(w);
  out.insert(out.end(), x.begin(), x.end());
  out.insert(out.end(), y.begin(), y.end());
  return out;
}

// The curve goes into the algorithm identifier as its parameters and the point into the BIT
// STRING. Nothing here ties the two together, so a test can pair a point with the wrong curve.
Bytes ecSpki(std::string_view algorithm, const Bytes& parameters, const Bytes& point) {
  return seq({seq({oid(algorithm), parameters}), bits(point)});
}

// A valid version 3 certificate, field by field; each case breaks one field.
struct Parts {
  // The number written is one less than the version, so 2 stands for version 3. Setting the field
  // to {} leaves it out of the certificate, which means version 1.
  Bytes version = ctx(0, {integer(2)});
  Bytes serial = integer(0x1234);
  // build() repeats this identifier outside the tbsCertificate unless outerAlgorithm is set, so
  // changing this field alone keeps the two equal.
  Bytes innerAlgorithm = seq({oid(kSM2WithSM3)});
  // Two attributes here against one in the subject, so a mix-up of the two names would show.
  Bytes issuer = seq({set({attribute(kC, text(der::kPrintableString, "CN"))}),
                      set({attribute(kCN, text(der::kUtf8String, "Tavrik Test CA"))})});
  Bytes validity = seq({utc("240101000000Z"), utc("340101000000Z")});
  Bytes subject = seq({set({attribute(kCN, text(der::kUtf8String, "tavrik.example"))})});
  Bytes spki = ecSpki(kEcPublicKey, oid(kSM2), kSM2Point);
  // Copied in as it is, without a wrapper, so it can hold truncated headers as well as whole
  // elements.
  Bytes afterSpki;  // unique identifiers, extensions, anything else
  std::optional<Bytes> outerAlgorithm;  // the inner one when unset
  // Two INTEGERs in the shape of an elliptic-curve signature, computed over nothing. The base
  // certificate decodes with them, as decoding reads the signature and does not verify it.
  Bytes signature = bits(seq({integer(1), integer(2)}));
  Bytes afterSignature;   // inside the Certificate
  Bytes afterCertificate; // after it, in the input
  // Unset and empty differ: unset builds the tbsCertificate from the fields above, while an empty
  // value leaves it out altogether.
  std::optional<Bytes> tbs;  // replaces the whole tbsCertificate
};

Bytes tbsOf(const Parts& p) {
  if (p.tbs) return *p.tbs;
  // An empty field adds no octets, so it is missing from the result rather than present with
  // length 0, and the length of the SEQUENCE follows from what is left.
  return seq({p.version, p.serial, p.innerAlgorithm, p.issuer, p.validity, p.subject, p.spki, p.afterSpki});
}

// Shares its name with the namespace of the DER helpers; a plain call to build() in this test
// finds this function. afterSignature lies inside the outer SEQUENCE and is counted in its length,
// while afterCertificate lies behind it and is not.
Bytes build(const Parts& p) {
  Bytes cert = seq({tbsOf(p), p.outerAlgorithm.value_or(p.innerAlgorithm), p.signature, p.afterSignature});
  return cat({cert, p.afterCertificate});
}

// The list is wrapped twice: the explicit [3] around a SEQUENCE of the entries. Without entries
// the inner SEQUENCE is still written, as a3 02 30 00.
Bytes extensions(std::initializer_list<Bytes> entries) { return ctx(3, {seq(entries)}); }
// Leaves out the critical field, whose default is false; tests that need it write the SEQUENCE
// themselves. The value goes into an OCTET STRING and need not be valid DER.
Bytes extension(std::string_view id, const Bytes& value) { return seq({oid(id), octets(value)}); }

// Gives a text for both outcomes, so one EXPECT_EQ covers a wrong message as well as an input that
// decoded against expectation.
std::string errorOf(const Bytes& input) {
  auto r = decodeCertificate(input);
  return r ? std::string("(decoded)") : r.error().message;
}

// ---- the decoding steps, in order ----

struct StepCase {
  const char* name;
  // Applied to a fresh Parts just before it is built, so a case states no more than its difference
  // from the valid certificate.
  std::function<void(Parts&)> change;
  std::string message;
};

// The ground the other tests stand on: a case that breaks one field proves something only if the
// untouched certificate decodes.
TEST(CertificateDecoding, BaseCertificateDecodes) {
  auto r = decodeCertificate(build(Parts{}));
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->serialNumber, BigInt::fromUint64(0x1234));
  EXPECT_EQ(r->signatureAlgorithm, SignatureAlgorithmId::SM2WithSM3);
  EXPECT_EQ(r->signatureAlgorithmOid, kSM2WithSM3);
  // SM2 keys are reported under the ECDSA algorithm; the curve inside the key is what tells them
  // apart.
  EXPECT_EQ(r->publicKeyAlgorithm, PublicKeyAlgorithmId::ECDSA);
  ASSERT_TRUE(std::holds_alternative<ECPublicKey>(r->publicKey));
  EXPECT_TRUE(std::get<ECPublicKey>(r->publicKey) == sm2Key());
  // The last number is the offset from UTC in minutes, 0 for a time that ends in Z.
  EXPECT_EQ(r->notBefore, (DateTime{2024, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(r->notAfter, (DateTime{2034, 1, 1, 0, 0, 0, 0}));
  ASSERT_EQ(r->issuer.size(), 2u);
  EXPECT_EQ(r->issuer[0].type, kC);
  EXPECT_EQ(r->issuer[0].value, "CN");
  EXPECT_EQ(r->issuer[1].type, kCN);
  EXPECT_EQ(r->issuer[1].value, "Tavrik Test CA");
  ASSERT_EQ(r->subject.size(), 1u);
  EXPECT_EQ(r->subject[0].value, "tavrik.example");
  EXPECT_FALSE(r->isCA);
  EXPECT_TRUE(r->dnsNames.empty());
  EXPECT_TRUE(r->ipAddresses.empty());
}

// The cases follow the order of the decoding steps, and the message shows which step stopped.
// Where a field is removed, later ones may have to go too: with the issuer alone missing, the
// validity SEQUENCE would be read in its place and another message would come out.
TEST(CertificateDecoding, EachStepFailsWithItsMessage) {
  // Complete as BER, but with an indefinite length, which DER does not have. It joins the inputs
  // at the end of this test that are refused as a whole.
  const Bytes indefinite = {0x30, 0x80, 0x02, 0x01, 0x01, 0x00, 0x00};
  // Neighbouring cases often mark a limit. A version of 2^63 does not fit a signed 64-bit number
  // and is malformed, while 2^62 is read and then refused as a value. An INTEGER is refused when
  // its first octet is redundant: 00 12 says no more than 12, and ff 80 no more than 80. A UTCTime
  // that fits no layout is quoted in its message, whereas the GeneralizedTime cases share one
  // fixed text.
  const StepCase cases[] = {
      // 2: tbsCertificate
      {"tbs is an integer (a private key's shape)", [](Parts& p) { p.tbs = integer(0); }, "x509: malformed tbs certificate"},
      {"tbs missing", [](Parts& p) { p.tbs = Bytes{}; p.outerAlgorithm = Bytes{}; p.signature = {}; }, "x509: malformed tbs certificate"},
      {"tbs header truncated", [](Parts& p) { p.tbs = Bytes{0x30, 0x05, 0x02}; p.outerAlgorithm = Bytes{}; p.signature = {}; }, "x509: malformed tbs certificate"},
      // 3: version
      {"version holds two integers", [](Parts& p) { p.version = ctx(0, {integer(2), integer(2)}); }, "x509: malformed version"},
      {"version holds a boolean", [](Parts& p) { p.version = ctx(0, {boolean(true)}); }, "x509: malformed version"},
      {"version empty", [](Parts& p) { p.version = ctx(0, {}); }, "x509: malformed version"},
      {"version negative", [](Parts& p) { p.version = ctx(0, {integer(-1)}); }, "x509: malformed version"},
      {"version 2^63", [](Parts& p) { p.version = ctx(0, {unsignedInteger(unhex("8000000000000000"))}); }, "x509: malformed version"},
      {"version integer padded", [](Parts& p) { p.version = ctx(0, {tlv(der::kInteger, {0x00, 0x02})}); }, "x509: malformed version"},
      // 4: version value
      {"version 3", [](Parts& p) { p.version = ctx(0, {integer(3)}); }, "x509: invalid version"},
      {"version 2^62", [](Parts& p) { p.version = ctx(0, {integer(int64_t{1} << 62)}); }, "x509: invalid version"},
      // 5: serial number
      {"serial with a redundant 00", [](Parts& p) { p.serial = tlv(der::kInteger, {0x00, 0x12}); }, "x509: malformed serial number"},
      {"serial with a redundant ff", [](Parts& p) { p.serial = tlv(der::kInteger, {0xff, 0x80}); }, "x509: malformed serial number"},
      {"serial empty", [](Parts& p) { p.serial = tlv(der::kInteger, {}); }, "x509: malformed serial number"},
      {"serial missing (a public key's shape)", [](Parts& p) { p.serial = {}; }, "x509: malformed serial number"},
      // 6, 7, 8: the two algorithm identifiers
      {"inner algorithm a set", [](Parts& p) { p.innerAlgorithm = set({oid(kSM2WithSM3)}); p.outerAlgorithm = seq({oid(kSM2WithSM3)}); }, "x509: malformed signature algorithm identifier"},
      {"outer algorithm missing", [](Parts& p) { p.outerAlgorithm = Bytes{}; p.signature = {}; }, "x509: malformed algorithm identifier"},
      {"outer algorithm an oid", [](Parts& p) { p.outerAlgorithm = oid(kSM2WithSM3); }, "x509: malformed algorithm identifier"},
      {"algorithms differ", [](Parts& p) { p.outerAlgorithm = seq({oid(kEcdsaSha256)}); }, "x509: inner and outer signature algorithm identifiers don't match"},
      {"algorithms differ in parameters", [](Parts& p) { p.outerAlgorithm = seq({oid(kSM2WithSM3), null()}); }, "x509: inner and outer signature algorithm identifiers don't match"},
      // 9: their contents
      {"algorithm empty", [](Parts& p) { p.innerAlgorithm = seq({}); }, "x509: malformed OID"},
      {"algorithm starts with an integer", [](Parts& p) { p.innerAlgorithm = seq({integer(1)}); }, "x509: malformed OID"},
      {"algorithm oid not minimal", [](Parts& p) { p.innerAlgorithm = seq({tlv(der::kOid, {0x2a, 0x80, 0x01})}); }, "x509: malformed OID"},
      {"algorithm parameters truncated", [](Parts& p) { p.innerAlgorithm = seq({oid(kSM2WithSM3), Bytes{0x05, 0x02, 0x00}}); }, "x509: malformed parameters"},
      {"algorithm parameters indefinite", [](Parts& p) { p.innerAlgorithm = seq({oid(kSM2WithSM3), Bytes{0x30, 0x80, 0x00, 0x00}}); }, "x509: malformed parameters"},
      // 10: issuer
      {"issuer a set", [](Parts& p) { p.issuer = set({}); }, "x509: malformed issuer"},
      {"issuer missing", [](Parts& p) { p.issuer = {}; p.validity = {}; p.subject = {}; p.spki = {}; }, "x509: malformed issuer"},
      {"issuer holds a sequence", [](Parts& p) { p.issuer = seq({seq({})}); }, "x509: invalid RDNSequence"},
      {"issuer attribute not a sequence", [](Parts& p) { p.issuer = seq({set({integer(1)})}); }, "x509: invalid RDNSequence: invalid attribute"},
      // 11: validity
      {"validity a set", [](Parts& p) { p.validity = set({utc("240101000000Z"), utc("340101000000Z")}); }, "x509: malformed validity"},
      {"validity truncated header", [](Parts& p) { p.validity = Bytes{0x30}; p.subject = {}; p.spki = {}; }, "x509: malformed validity"},
      {"validity empty", [](Parts& p) { p.validity = seq({}); }, "x509: unsupported time format"},
      {"notAfter missing", [](Parts& p) { p.validity = seq({utc("240101000000Z")}); }, "x509: unsupported time format"},
      {"notBefore an integer", [](Parts& p) { p.validity = seq({integer(1), utc("340101000000Z")}); }, "x509: unsupported time format"},
      {"notAfter a constructed UTCTime", [](Parts& p) { p.validity = seq({utc("240101000000Z"), tlv(0x37, {})}); }, "x509: unsupported time format"},
      {"UTCTime +0000", [](Parts& p) { p.validity = seq({utc("240101000000+0000"), utc("340101000000Z")}); }, "x509: malformed UTCTime"},
      {"UTCTime -0000", [](Parts& p) { p.validity = seq({utc("240101000000Z"), utc("3401010000-0000")}); }, "x509: malformed UTCTime"},
      {"UTCTime unreadable element", [](Parts& p) { p.validity = seq({Bytes{0x17, 0x05, '2', '4'}}); }, "x509: malformed UTCTime"},
      {"UTCTime fits neither layout", [](Parts& p) { p.validity = seq({utc("2401010000"), utc("340101000000Z")}); },
       "time: cannot parse \"2401010000\" as YYMMDDhhmmssZ: missing second"},
      {"UTCTime month 13", [](Parts& p) { p.validity = seq({utc("241301000000Z"), utc("340101000000Z")}); },
       "time: cannot parse \"241301000000Z\" as YYMMDDhhmmssZ: month out of range"},
      {"UTCTime fractional seconds", [](Parts& p) { p.validity = seq({utc("240101000000.5Z"), utc("340101000000Z")}); },
       "time: cannot parse \"240101000000.5Z\" as YYMMDDhhmmssZ: zone is neither Z nor an offset"},
      {"GeneralizedTime fractional seconds", [](Parts& p) { p.validity = seq({generalized("20240101000000.5Z"), utc("340101000000Z")}); }, "x509: malformed GeneralizedTime"},
      {"GeneralizedTime without seconds", [](Parts& p) { p.validity = seq({generalized("202401010000Z"), utc("340101000000Z")}); }, "x509: malformed GeneralizedTime"},
      {"GeneralizedTime +0000", [](Parts& p) { p.validity = seq({utc("240101000000Z"), generalized("20340101000000+0000")}); }, "x509: malformed GeneralizedTime"},
      {"GeneralizedTime Feb 30", [](Parts& p) { p.validity = seq({generalized("20240230000000Z"), utc("340101000000Z")}); }, "x509: malformed GeneralizedTime"},
      {"GeneralizedTime unreadable element", [](Parts& p) { p.validity = seq({utc("240101000000Z"), Bytes{0x18, 0x81, 0x05}}); }, "x509: malformed GeneralizedTime"},
      // 12: subject
      {"subject a set", [](Parts& p) { p.subject = set({}); }, "x509: malformed subject"},
      {"subject missing", [](Parts& p) { p.subject = {}; p.spki = {}; }, "x509: malformed subject"},
      {"subject attribute type an integer", [](Parts& p) { p.subject = seq({set({seq({integer(3), text(der::kUtf8String, "x")})})}); },
       "x509: invalid RDNSequence: invalid attribute type"},
      {"subject attribute value missing", [](Parts& p) { p.subject = seq({set({seq({oid(kCN)})})}); }, "x509: invalid RDNSequence: invalid attribute value"},
      {"subject attribute value VisibleString", [](Parts& p) { p.subject = seq({set({attribute(kCN, text(0x1a, "v"))})}); },
       "x509: invalid RDNSequence: invalid attribute value: unsupported string type: 26"},
      // 13, 14, 15: subjectPublicKeyInfo
      {"spki a set", [](Parts& p) { p.spki = set({}); }, "x509: malformed spki"},
      {"spki missing", [](Parts& p) { p.spki = {}; }, "x509: malformed spki"},
      {"spki algorithm an oid", [](Parts& p) { p.spki = seq({oid(kEcPublicKey), bits(kSM2Point)}); }, "x509: malformed public key algorithm identifier"},
      {"spki algorithm oid missing", [](Parts& p) { p.spki = seq({seq({null()}), bits(kSM2Point)}); }, "x509: malformed OID"},
      {"spki algorithm parameters truncated", [](Parts& p) { p.spki = seq({seq({oid(kEcPublicKey), Bytes{0x06, 0x08, 0x2a}}), bits(kSM2Point)}); }, "x509: malformed parameters"},
      {"subjectPublicKey missing", [](Parts& p) { p.spki = seq({seq({oid(kEcPublicKey), oid(kSM2)})}); }, "x509: malformed subjectPublicKey"},
      {"subjectPublicKey an octet string", [](Parts& p) { p.spki = seq({seq({oid(kEcPublicKey), oid(kSM2)}), octets(kSM2Point)}); }, "x509: malformed subjectPublicKey"},
      {"subjectPublicKey 8 unused bits", [](Parts& p) { p.spki = seq({seq({oid(kEcPublicKey), oid(kSM2)}), tlv(der::kBitString, {0x08, 0x00})}); }, "x509: malformed subjectPublicKey"},
      {"subjectPublicKey unused bits set", [](Parts& p) { p.spki = seq({seq({oid(kEcPublicKey), oid(kSM2)}), tlv(der::kBitString, {0x01, 0x01})}); }, "x509: malformed subjectPublicKey"},
      // 16: the key
      {"key off its curve", [](Parts& p) { Bytes pt = kSM2Point; pt.back() ^= 1; p.spki = ecSpki(kEcPublicKey, oid(kSM2), pt); }, "x509: failed to unmarshal elliptic curve point"},
      // 17: unique identifiers (version 2 and 3)
      {"issuerUniqueID truncated", [](Parts& p) { p.afterSpki = Bytes{0x81, 0x05, 0x00}; }, "x509: malformed issuerUniqueID"},
      {"issuerUniqueID not a bit string", [](Parts& p) { p.afterSpki = tlv(0x81, {0x08}); }, "x509: malformed issuerUniqueID"},
      {"subjectUniqueID empty", [](Parts& p) { p.afterSpki = cat({tlv(0x81, {0x00, 0xab}), tlv(0x82, {})}); }, "x509: malformed subjectUniqueID"},
      {"subjectUniqueID truncated in v2", [](Parts& p) { p.version = ctx(0, {integer(1)}); p.afterSpki = Bytes{0x82, 0x02, 0x00}; }, "x509: malformed subjectUniqueID"},
      // 18, 19, 20: extensions
      {"extensions hold an integer", [](Parts& p) { p.afterSpki = ctx(3, {integer(1)}); }, "x509: malformed extensions"},
      {"extensions empty wrapper", [](Parts& p) { p.afterSpki = ctx(3, {}); }, "x509: malformed extensions"},
      {"extensions truncated", [](Parts& p) { p.afterSpki = Bytes{0xa3, 0x04, 0x30, 0x02}; }, "x509: malformed extensions"},
      {"extension not a sequence", [](Parts& p) { p.afterSpki = extensions({octets({})}); }, "x509: malformed extension"},
      {"extension OID missing", [](Parts& p) { p.afterSpki = extensions({seq({boolean(true), octets({})})}); }, "x509: malformed extension OID field"},
      {"extension critical not 00 or ff", [](Parts& p) { p.afterSpki = extensions({seq({oid("1.2.3.4"), tlv(der::kBoolean, {0x01}), octets({})})}); },
       "x509: malformed extension critical field"},
      {"extension value missing", [](Parts& p) { p.afterSpki = extensions({seq({oid("1.2.3.4"), boolean(false)})}); }, "x509: malformed extension value field"},
      {"extension value a bit string", [](Parts& p) { p.afterSpki = extensions({seq({oid("1.2.3.4"), bits({})})}); }, "x509: malformed extension value field"},
      // 21: duplicates, found before any value is examined
      {"duplicate extension", [](Parts& p) {
         // The contents ff and ee are not a readable basicConstraints value. Getting the duplicate
         // message rather than one about the contents shows the order of the two steps, and the
         // differing contents show that the OID alone is compared.
         p.afterSpki = extensions({extension("1.2.3.4", {}), extension(kBasicConstraints, {0xff}), extension(kBasicConstraints, {0xee})});
       }, "x509: certificate contains duplicate extension with OID \"2.5.29.19\""},
      // 23: signatureValue
      {"signature missing", [](Parts& p) { p.signature = {}; }, "x509: malformed signature"},
      {"signature an octet string", [](Parts& p) { p.signature = octets({0x01}); }, "x509: malformed signature"},
      {"signature 8 unused bits", [](Parts& p) { p.signature = tlv(der::kBitString, {0x08}); }, "x509: malformed signature"},
      // 24: nothing after the Certificate
      {"a line feed after", [](Parts& p) { p.afterCertificate = {0x0a}; }, "x509: trailing data"},
      {"a second certificate after", [](Parts& p) { p.afterCertificate = build(Parts{}); }, "x509: trailing data"},
  };
  for (const auto& c : cases) {
    Parts p;
    c.change(p);
    // The whole message is compared, so a change of wording in the decoder has to be made in the
    // table as well.
    EXPECT_EQ(errorOf(build(p)), c.message) << c.name;
  }
  // The Certificate itself: the input as a whole.
  const std::pair<const char*, Bytes> whole[] = {
      {"empty input", {}},
      {"an integer", integer(1)},
      {"a set", set({})},
      {"indefinite length", indefinite},
      {"truncated", Bytes{0x30, 0x82, 0x01, 0x00, 0x30}},
      {"base64 text", Bytes{'M', 'I', 'I', 'B'}},
  };
  // These inputs bypass build(), since what is wrong with them is the outermost element, which
  // build() writes itself.
  for (const auto& [name, input] : whole) EXPECT_EQ(errorOf(input), "x509: malformed certificate") << name;
}

// A UTF-8 dNSName: refused by the reading of 1.0, kept with its octets by the
// reports' reading, in the extension's details only.
TEST(CertificateDecoding, LenientReadingKeepsNamesThatAreNotIA5) {
  Parts p;
  // Both entries have the tag 82, a dNSName. The first starts with the three-byte UTF-8 form of
  // one character, and IA5String allows no byte above 7f.
  p.afterSpki = extensions({extension("2.5.29.17", seq({tlv(der::contextPrimitive(2), str("\xe7\xad\xbe.example")), tlv(der::contextPrimitive(2), str("a.example"))}))});
  const Bytes input = build(p);
  EXPECT_EQ(errorOf(input), "x509: SAN dNSName is malformed");
  // errorOf passes no second argument and so gets the default reading, which refuses the name. The
  // same octets are decoded again here under the lenient one.
  auto r = decodeCertificate(input, NameReading::lenient);
  ASSERT_TRUE(r) << r.error().message;
  EXPECT_EQ(r->dnsNames, std::vector<std::string>{"a.example"});
  // The detail keeps both names where dnsNames has one, so the two lists cannot be matched by
  // index. std::get throws if the detail holds another type, which fails the test.
  const auto& names = std::get<AlternativeNames>(r->extensions.at(0).detail).names;
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0].text, "\xe7\xad\xbe.example");
  EXPECT_TRUE(breaksIA5(names[0]));
  EXPECT_FALSE(breaksIA5(names[1]));
}

TEST(CertificateDecoding, FieldsNotSearchedAreNotExamined) {
  // Each case puts something unusual, or something refused elsewhere, where decoding has to let it
  // pass. In the first, 81 05 a3 01 is a truncated issuerUniqueID, yet a version 1 certificate is
  // not searched for one. The message stays empty, as the loop does not read it.
  const StepCase cases[] = {
      {"v1 does not read unique ids or extensions", [](Parts& p) { p.version = {}; p.afterSpki = Bytes{0x81, 0x05, 0xa3, 0x01}; }, ""},
      {"v1 written explicitly as 0", [](Parts& p) { p.version = ctx(0, {integer(0)}); p.afterSpki = extensions({octets({})}); }, ""},
      {"v2 does not read extensions", [](Parts& p) { p.version = ctx(0, {integer(1)}); p.afterSpki = ctx(3, {integer(1)}); }, ""},
      {"v3 with unique ids", [](Parts& p) { p.afterSpki = cat({tlv(0x81, {0x04, 0xf0}), tlv(0x82, {0x00}), extensions({})}); }, ""},
      {"elements after the extensions", [](Parts& p) { p.afterSpki = cat({extensions({}), Bytes{0x05, 0x00, 0xa4, 0x00}}); }, ""},
      {"a constructed [1] is not an issuerUniqueID", [](Parts& p) { p.afterSpki = ctx(1, {integer(1)}); }, ""},
      {"elements after the signature", [](Parts& p) { p.afterSignature = cat({integer(7), Bytes{0x04, 0x00}}); }, ""},
      {"elements after the algorithm parameters", [](Parts& p) { p.innerAlgorithm = seq({oid(kSM2WithSM3), null(), integer(5)}); }, ""},
      {"an unknown critical extension", [](Parts& p) { p.afterSpki = extensions({seq({oid("1.2.3.4"), boolean(true), octets({0x01})})}); }, ""},
      {"extension critical written as false", [](Parts& p) { p.afterSpki = extensions({seq({oid("1.2.3.4"), boolean(false), octets({})})}); }, ""},
      {"an empty RDN and a multi-valued one", [](Parts& p) {
         // The empty SET adds no attribute and the second one adds two, so the number of RDNs and
         // the number of entries in a decoded name can differ.
         p.subject = seq({set({}), set({attribute(kCN, text(der::kUtf8String, "a")), attribute(kC, text(der::kPrintableString, "b"))})});
       }, ""},
      {"an empty name", [](Parts& p) { p.issuer = seq({}); }, ""},
  };
  for (const auto& c : cases) {
    Parts p;
    c.change(p);
    auto r = decodeCertificate(build(p));
    EXPECT_TRUE(r.has_value()) << c.name << ": " << (r ? "" : r.error().message);
  }
}

TEST(CertificateDecoding, SerialNumbersKeepTheirSign) {
  // ff7f is the shortest form of -129: 7f alone would read as 127, so the leading ff is needed
  // here, unlike in the refused ff 80. The last value has its top bit set, and its encoding needs
  // a 00 in front to stay positive.
  const std::pair<Bytes, BigInt> cases[] = {
      {integer(0), BigInt()},
      {integer(-1), BigInt::fromSigned(unhex("ff"))},
      {tlv(der::kInteger, unhex("ff7f")), BigInt::fromSigned(unhex("ff7f"))},
      {unsignedInteger(unhex("8000000000000000000000000000000000000001")), BigInt::fromUnsigned(unhex("8000000000000000000000000000000000000001"))},
  };
  for (const auto& [encoding, value] : cases) {
    Parts p;
    p.serial = encoding;
    auto r = decodeCertificate(build(p));
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->serialNumber, value) << tohex(encoding);
  }
  Parts negative;
  // -300 is fed4 in two's complement. Printing it in decimal shows that the sign is part of the
  // number and not just of the octets.
  negative.serial = integer(-300);
  auto r = decodeCertificate(build(negative));
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->serialNumber.isNegative());
  EXPECT_EQ(r->serialNumber.toDecimal(), "-300");
}

TEST(CertificateDecoding, ValidityTimesKeepTheirOffset) {
  struct Case {
    Bytes notBefore, notAfter;
    DateTime before, after;
  };
  // A two-digit year of 50 or more means 19xx, so 49 gives 2049 and 50 gives 1950. That makes the
  // first validity end before it begins, which decoding accepts. Offsets are kept in minutes next
  // to the clock time as written: +0800 is 480, -0130 is -90, and the hour is not moved to UTC. A
  // UTCTime may lack its seconds, which then count as 0.
  const Case cases[] = {
      {utc("491231235959Z"), utc("500101000000Z"), {2049, 12, 31, 23, 59, 59, 0}, {1950, 1, 1, 0, 0, 0, 0}},
      {utc("2401011230Z"), utc("2401011230+0800"), {2024, 1, 1, 12, 30, 0, 0}, {2024, 1, 1, 12, 30, 0, 480}},
      {generalized("20231231200000-0500"), generalized("99991231235959Z"), {2023, 12, 31, 20, 0, 0, -300}, {9999, 12, 31, 23, 59, 59, 0}},
      {generalized("20500101000000Z"), utc("240229120000-0130"), {2050, 1, 1, 0, 0, 0, 0}, {2024, 2, 29, 12, 0, 0, -90}},
  };
  for (const auto& c : cases) {
    Parts p;
    p.validity = seq({c.notBefore, c.notAfter});
    auto r = decodeCertificate(build(p));
    ASSERT_TRUE(r.has_value()) << r.error().message;
    EXPECT_EQ(r->notBefore, c.before);
    EXPECT_EQ(r->notAfter, c.after);
  }
}

// ---- names and attribute strings ----

struct StringCase {
  // The whole identifier octet with its class and constructed bit, which is why 2c is refused as
  // type 44 although its tag number is that of a UTF8String.
  uint8_t tag;
  const char* contentHex;
  // A view made with the sv suffix carries its length, so texts with a NUL inside are compared in
  // full and do not end at it.
  std::optional<std::string_view> value;  // expected text, when accepted
  const char* message;                    // expected message, when refused
};

TEST(CertificateNames, AttributeStringTypes) {
  // In a BMPString one closing 0000 is dropped and no more, so 0041 0000 0000 keeps one NUL. The
  // pair d83d de00 joins, in hex, to 10000 + 3d * 400 + 200 = 1f600, whereas half a pair becomes
  // the replacement character ef bf bd and is no error. T61String bytes come through unchanged, so
  // that text need not be UTF-8.
  const StringCase cases[] = {
      {der::kUtf8String, "e6b58be8af95", "测试"sv, nullptr},
      {der::kUtf8String, "", ""sv, nullptr},
      {der::kUtf8String, "f09f9880", "\xf0\x9f\x98\x80"sv, nullptr},
      {der::kUtf8String, "ff", std::nullopt, "invalid UTF-8 string"},
      {der::kUtf8String, "c0af", std::nullopt, "invalid UTF-8 string"},        // overlong
      {der::kUtf8String, "eda080", std::nullopt, "invalid UTF-8 string"},      // surrogate
      {der::kUtf8String, "e6b5", std::nullopt, "invalid UTF-8 string"},        // cut short
      {der::kUtf8String, "f4908080", std::nullopt, "invalid UTF-8 string"},    // above U+10FFFF
      {der::kPrintableString, "41 7a 30 20 27 28 29 2a 2b 2c 2d 2e 2f 3a 3d 3f 26", "Az0 '()*+,-./:=?&"sv, nullptr},
      {der::kPrintableString, "40", std::nullopt, "invalid PrintableString"},
      {der::kPrintableString, "5f", std::nullopt, "invalid PrintableString"},
      {der::kPrintableString, "c3a9", std::nullopt, "invalid PrintableString"},
      {der::kNumericString, "3120 39", "1 9"sv, nullptr},
      {der::kNumericString, "2d", std::nullopt, "invalid NumericString"},
      {der::kIA5String, "617e007f", std::nullopt, "invalid IA5String"},
      {der::kIA5String, "61407e00", "a@~\0"sv, nullptr},
      {der::kIA5String, "80", std::nullopt, "invalid IA5String"},
      {der::kT61String, "ff00e9", "\xff\x00\xe9"sv, nullptr},
      {der::kBmpString, "6d4b 8bd5", "测试"sv, nullptr},
      {der::kBmpString, "0041 0000", "A"sv, nullptr},
      {der::kBmpString, "0041 0000 0000", "A\0"sv, nullptr},
      {der::kBmpString, "0000", ""sv, nullptr},
      {der::kBmpString, "d83d de00", "\xf0\x9f\x98\x80"sv, nullptr},
      {der::kBmpString, "d83d 0041", "\xef\xbf\xbd" "A"sv, nullptr},
      {der::kBmpString, "de00 d83d", "\xef\xbf\xbd\xef\xbf\xbd"sv, nullptr},
      {der::kBmpString, "004100", std::nullopt, "invalid BMPString"},
      {0x1a, "61", std::nullopt, "unsupported string type: 26"},
      {0x2c, "", std::nullopt, "unsupported string type: 44"},
      {0x1c, "", std::nullopt, "unsupported string type: 28"},
      {der::kInteger, "01", std::nullopt, "unsupported string type: 2"},
      {0x80, "", std::nullopt, "unsupported string type: 128"},
  };
  for (const auto& c : cases) {
    Bytes content = unhex(c.contentHex);
    // The string reader is tried on its own first, which keeps a fault in it apart from one in the
    // certificate code around it.
    auto r = der::decodeString(c.tag, content);
    // Through a whole certificate too: the subject's only attribute.
    Parts p;
    p.subject = seq({set({attribute(kCN, tlv(c.tag, content))})});
    auto cert = decodeCertificate(build(p));
    if (c.value) {
      const std::string expected(*c.value);
      ASSERT_TRUE(r.has_value()) << c.contentHex << ": " << r.error().message;
      EXPECT_EQ(*r, expected) << c.contentHex;
      ASSERT_TRUE(cert.has_value()) << c.contentHex;
      EXPECT_EQ(cert->subject.at(0).value, expected);
    } else {
      ASSERT_FALSE(r.has_value()) << c.contentHex;
      EXPECT_EQ(r.error().message, c.message);
      // Through a certificate the same text comes back behind the prefixes for the name and the
      // attribute value: the outer readers add to the message and do not replace it.
      EXPECT_EQ(errorOf(build(p)), std::string("x509: invalid RDNSequence: invalid attribute value: ") + c.message);
    }
  }
}

TEST(CertificateNames, AttributesInCertificateOrder) {
  auto utf8 = [](std::string_view s) { return text(der::kUtf8String, s); };
  // decodeName takes the contents of a name without the header of the outer SEQUENCE, so the SETs
  // are simply joined. The five SETs give 1 + 0 + 2 + 1 + 1 = 5 attributes.
  Bytes content = cat({
      set({attribute(kC, text(der::kPrintableString, "CN"))}),
      set({}),
      set({attribute("2.5.4.11", utf8("Dev")), attribute("2.5.4.11", utf8("QA"))}),
      set({attribute("1.2.840.113549.1.9.1", text(der::kIA5String, "a@b.c"))}),
      set({attribute(kCN, utf8("Test User"))}),
  });
  auto name = decodeName(content);
  ASSERT_TRUE(name.has_value()) << name.error().message;
  const std::pair<std::string, std::string> expected[] = {
      {"2.5.4.6", "CN"}, {"2.5.4.11", "Dev"}, {"2.5.4.11", "QA"}, {"1.2.840.113549.1.9.1", "a@b.c"}, {"2.5.4.3", "Test User"}};
  // An ASSERT, because the loop below indexes expected by the size of the decoded name.
  ASSERT_EQ(name->size(), std::size(expected));
  for (size_t i = 0; i < name->size(); ++i) {
    EXPECT_EQ((*name)[i].type, expected[i].first);
    EXPECT_EQ((*name)[i].value, expected[i].second);
  }
  // The message grows with the depth the reader reached: the SET, the attribute in it, its type,
  // its value, and last the reason from the string reader. The bytes 0c 05 61 promise five octets
  // and have one, so that value fails before its text is looked at.
  const std::pair<Bytes, const char*> faults[] = {
      {cat({set({}), integer(1)}), "x509: invalid RDNSequence"},
      {Bytes{0x31, 0x05}, "x509: invalid RDNSequence"},
      {set({set({})}), "x509: invalid RDNSequence: invalid attribute"},
      {set({Bytes{0x30, 0x80, 0x00, 0x00}}), "x509: invalid RDNSequence: invalid attribute"},
      {set({seq({})}), "x509: invalid RDNSequence: invalid attribute type"},
      {set({seq({tlv(der::kOid, {})})}), "x509: invalid RDNSequence: invalid attribute type"},
      {set({seq({oid(kCN), Bytes{0x0c, 0x05, 0x61}})}), "x509: invalid RDNSequence: invalid attribute value"},
      {set({seq({oid(kCN), Bytes{0x1f, 0x20, 0x00}})}), "x509: invalid RDNSequence: invalid attribute value"},
      {set({seq({oid(kCN), text(der::kPrintableString, "a_b")})}), "x509: invalid RDNSequence: invalid attribute value: invalid PrintableString"},
  };
  for (const auto& [bytes, message] : faults) {
    auto r = decodeName(bytes);
    ASSERT_FALSE(r.has_value()) << tohex(bytes);
    EXPECT_EQ(r.error().message, message) << tohex(bytes);
    Parts p;
    // The SEQUENCE header that decodeName does without is put on here, and the same message has to
    // come out of the full decoder unchanged.
    p.issuer = tlv(der::kSequence, bytes);
    EXPECT_EQ(errorOf(build(p)), message) << tohex(bytes);
  }
}

// ---- algorithm identifiers ----

struct AlgorithmCase {
  const char* name;
  Bytes identifier;
  // The number behind the enumerator, compared through a cast, so renumbering the enum fails the
  // test even if the names still fit.
  int id;
  // What algorithmName gives: a name, or the number in decimal for those that have none, such as
  // 1, 99 and 0.
  const char* display;
};

// Parameters of RSASSA-PSS. The defaults form a complete SHA-256 set that is recognised, so a case
// names just what it changes. The cases use designated initializers, which must follow the order
// of the members, so moving a member here can break them.
struct PssOptions {
  std::string_view hash = "2.16.840.1.101.3.4.2.1";
  bool hashNull = true;
  std::string_view mgf = "1.2.840.113549.1.1.8";
  std::string_view mgfHash = "2.16.840.1.101.3.4.2.1";
  // The NULL after a hash OID is optional in both places: the three combinations tried with
  // SHA-256 lead to the same algorithm.
  bool mgfHashNull = false;
  // Has to equal the length of the hash for the algorithm to be recognised: 32 for SHA-256, 48 for
  // SHA-384 and 64 for SHA-512.
  int64_t salt = 32;
  // Unset leaves the field out, which means 1. A written 1 is accepted as well, and 2 is not.
  std::optional<int64_t> trailer{};
  // These three flags leave a field out, so that its default applies: SHA-1 for the hashes, 20
  // bytes for the salt. The cases expect an unknown algorithm then, not an error.
  bool omitHash = false;
  bool omitMgf = false;
  bool omitSalt = false;
  // Encoded elements placed behind the trailer, where the structure has ended; with any there the
  // algorithm is no longer recognised.
  Bytes extra{};
};

Bytes pssParams(const PssOptions& o) {
  Bytes hashId = o.hashNull ? seq({oid(o.hash), null()}) : seq({oid(o.hash)});
  Bytes mgfHashId = o.mgfHashNull ? seq({oid(o.mgfHash), null()}) : seq({oid(o.mgfHash)});
  // The second hash identifier sits one level deeper than the first, as the parameter of the mask
  // function inside [1]. Empty Bytes stand for a field left out and add nothing to the SEQUENCE.
  return seq({o.omitHash ? Bytes{} : ctx(0, {hashId}), o.omitMgf ? Bytes{} : ctx(1, {seq({oid(o.mgf), mgfHashId})}),
              o.omitSalt ? Bytes{} : ctx(2, {integer(o.salt)}), o.trailer ? ctx(3, {integer(*o.trailer)}) : Bytes{}, o.extra});
}

Bytes pss(const PssOptions& o) { return seq({oid("1.2.840.113549.1.1.10"), pssParams(o)}); }

TEST(CertificateAlgorithms, SignatureAlgorithmIds) {
  const std::string_view sha384 = "2.16.840.1.101.3.4.2.2", sha512 = "2.16.840.1.101.3.4.2.3";
  // An algorithm that is not recognised is no error: the certificate decodes and reports 0. PSS
  // has one OID for all its hashes, so the parameters decide between 13, 14 and 15, and a set that
  // does not match gives 0. With SHA256 RSA the hash is in the OID, and an INTEGER as its
  // parameter changes nothing.
  const AlgorithmCase cases[] = {
      {"MD2", seq({oid("1.2.840.113549.1.1.2"), null()}), 1, "1"},
      {"MD5", seq({oid("1.2.840.113549.1.1.4"), null()}), 2, "MD5-RSA"},
      {"SHA1 RSA", seq({oid("1.2.840.113549.1.1.5"), null()}), 3, "SHA1-RSA"},
      {"SHA1 RSA, OIW", seq({oid("1.3.14.3.2.29")}), 3, "SHA1-RSA"},
      {"SHA256 RSA", seq({oid("1.2.840.113549.1.1.11"), null()}), 4, "SHA256-RSA"},
      {"SHA256 RSA, parameters not examined", seq({oid("1.2.840.113549.1.1.11"), integer(9)}), 4, "SHA256-RSA"},
      {"SHA384 RSA", seq({oid("1.2.840.113549.1.1.12")}), 5, "SHA384-RSA"},
      {"SHA512 RSA", seq({oid("1.2.840.113549.1.1.13")}), 6, "SHA512-RSA"},
      {"DSA SHA1", seq({oid("1.2.840.10040.4.3")}), 7, "DSA-SHA1"},
      {"DSA SHA256", seq({oid("2.16.840.1.101.3.4.3.2")}), 8, "DSA-SHA256"},
      {"ECDSA SHA1", seq({oid("1.2.840.10045.4.1")}), 9, "ECDSA-SHA1"},
      {"ECDSA SHA256", seq({oid("1.2.840.10045.4.3.2")}), 10, "ECDSA-SHA256"},
      {"ECDSA SHA384", seq({oid("1.2.840.10045.4.3.3")}), 11, "ECDSA-SHA384"},
      {"ECDSA SHA512", seq({oid("1.2.840.10045.4.3.4")}), 12, "ECDSA-SHA512"},
      {"Ed25519", seq({oid("1.3.101.112")}), 16, "Ed25519"},
      {"Ed25519 with NULL parameters", seq({oid("1.3.101.112"), null()}), 0, "0"},
      {"SM2 with SM3", seq({oid("1.2.156.10197.1.501")}), 99, "99"},
      {"SM2 with SM3 and NULL", seq({oid("1.2.156.10197.1.501"), null()}), 99, "99"},
      {"unknown", seq({oid("1.2.3.4")}), 0, "0"},
      {"SM2 curve is no signature", seq({oid("1.2.156.10197.1.301")}), 0, "0"},
      {"PSS SHA256", pss({}), 13, "SHA256-RSAPSS"},
      {"PSS SHA256, both hashes with NULL", pss({.mgfHashNull = true}), 13, "SHA256-RSAPSS"},
      {"PSS SHA256, hash without NULL", pss({.hashNull = false}), 13, "SHA256-RSAPSS"},
      {"PSS SHA256, trailer 1 written", pss({.trailer = 1}), 13, "SHA256-RSAPSS"},
      {"PSS SHA384", pss({.hash = sha384, .mgfHash = sha384, .salt = 48}), 14, "SHA384-RSAPSS"},
      {"PSS SHA512", pss({.hash = sha512, .mgfHash = sha512, .salt = 64}), 15, "SHA512-RSAPSS"},
      {"PSS salt of another hash", pss({.salt = 48}), 0, "0"},
      {"PSS MGF1 over another hash", pss({.mgfHash = sha384}), 0, "0"},
      {"PSS other mask generation", pss({.mgf = "1.2.840.113549.1.1.9"}), 0, "0"},
      {"PSS trailer 2", pss({.trailer = 2}), 0, "0"},
      {"PSS hash SHA-1", pss({.hash = "1.3.14.3.2.26", .mgfHash = "1.3.14.3.2.26", .salt = 20}), 0, "0"},
      {"PSS hash left to its default", pss({.omitHash = true}), 0, "0"},
      {"PSS mask left to its default", pss({.omitMgf = true}), 0, "0"},
      {"PSS salt left to its default", pss({.omitSalt = true}), 0, "0"},
      {"PSS with more after the trailer", pss({.extra = integer(1)}), 0, "0"},
      {"PSS hash parameters not NULL", seq({oid("1.2.840.113549.1.1.10"),
                                            seq({ctx(0, {seq({oid("2.16.840.1.101.3.4.2.1"), integer(0)})}),
                                                 ctx(1, {seq({oid("1.2.840.113549.1.1.8"), seq({oid("2.16.840.1.101.3.4.2.1")})})}),
                                                 ctx(2, {integer(32)})})}), 0, "0"},
      {"PSS without parameters", seq({oid("1.2.840.113549.1.1.10")}), 0, "0"},
      {"PSS with NULL parameters", seq({oid("1.2.840.113549.1.1.10"), null()}), 0, "0"},
  };
  for (const auto& c : cases) {
    Parts p;
    // The outer identifier follows this one in build(), so the step that compares the two passes.
    p.innerAlgorithm = c.identifier;
    auto r = decodeCertificate(build(p));
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message;
    EXPECT_EQ(static_cast<int>(r->signatureAlgorithm), c.id) << c.name;
    EXPECT_EQ(algorithmName(r->signatureAlgorithm), c.display) << c.name;
  }
}

TEST(CertificateAlgorithms, PublicKeyAlgorithmNames) {
  EXPECT_EQ(algorithmName(PublicKeyAlgorithmId::Unknown), "0");
  EXPECT_EQ(algorithmName(PublicKeyAlgorithmId::RSA), "RSA");
  EXPECT_EQ(algorithmName(PublicKeyAlgorithmId::DSA), "DSA");
  EXPECT_EQ(algorithmName(PublicKeyAlgorithmId::ECDSA), "ECDSA");
  EXPECT_EQ(algorithmName(PublicKeyAlgorithmId::Ed25519), "Ed25519");
  EXPECT_EQ(algorithmName(SignatureAlgorithmId::Unknown), "0");
  EXPECT_EQ(algorithmName(SignatureAlgorithmId::MD2WithRSA), "1");
  EXPECT_EQ(algorithmName(SignatureAlgorithmId::SM2WithSM3), "99");
}

// ---- public keys ----

struct KeyCase {
  const char* name;
  Bytes spki;
  int algorithm;          // expected publicKeyAlgorithm when it decodes
  // Null in the cases that fail, where the loop moves on before reading it.
  const char* typeName;   // expected publicKeyTypeName when it decodes
  // Null means that the certificate must decode. The loop chooses its branch by this field and not
  // by algorithm or typeName.
  const char* message;    // expected message when it fails
};

// Big-endian sum of two byte strings of the same width (no carry out).
Bytes addSameWidth(const Bytes& a, const Bytes& b) {
  // Adds from the last byte to the first, as on paper: ff + ff + 1 is 1ff, which leaves ff and
  // carries 1. b must be as wide as a, and a carry out of the first byte would be dropped.
  Bytes out(a.size());
  unsigned carry = 0;
  for (size_t i = a.size(); i-- > 0;) {
    unsigned s = a[i] + b[i] + carry;
    out[i] = static_cast<uint8_t>(s);
    carry = s >> 8;
  }
  return out;
}

TEST(CertificatePublicKeys, EveryKindAndItsMessages) {
  const Bytes modulus = unhex("00c5f1a3b9e2d7c4a1f08e6b3d2c1a0f9e8d7c6b5a4938271605f4e3d2c1b0a9f1");
  const Bytes rsaKey = seq({unsignedInteger(modulus), integer(65537)});
  // Parameters and key are given apart, so a case can spoil one and keep the other valid. The dsa
  // lambda below works the same way.
  auto rsa = [](const Bytes& parameters, const Bytes& key) {
    return seq({seq({oid(kRsa), parameters}), bits(key)});
  };
  // A tiny group in the order p, q, g: 11 divides 23 - 1, and 4 raised to 11 is 1 modulo 23.
  // Numbers this small are enough, as the case that uses them unchanged has to decode.
  const Bytes dsaParams = seq({integer(23), integer(11), integer(4)});
  auto dsa = [](const Bytes& parameters, const Bytes& key) {
    return seq({seq({oid(kDsa), parameters}), bits(key)});
  };
  const Bytes ed(32, 0x5a);
  // Seven times the base point: a valid point on whichever curve is asked for, written in that
  // curve's width.
  auto key7 = [](Curve c) { return uncompressed(multiplyBase(c, BigInt::fromUint64(7))); };
  // The first 33 bytes are the prefix octet and X. The prefix then becomes 02 for an even Y and 03
  // for an odd one; Y ends in f4, so it is 02 here. The point itself is valid, and what has to be
  // refused is its form.
  Bytes compressed(kSM2Point.begin(), kSM2Point.begin() + 33);
  compressed[0] = 0x02 | (kSM2Point.back() & 1);
  // P-521: Y + p is the same point mod p but not below p; it fits in 66 bytes.
  Bytes p521 = key7(Curve::P521);
  // p is 2^521 - 1, and 521 = 65 * 8 + 1, so it is written as 01 followed by 65 bytes of ff.
  Bytes p521Prime(66, 0xff);
  p521Prime[0] = 0x01;
  // The prefix octet and the 66 bytes of X take up the first 67 bytes, so Y starts at index 67.
  Bytes p521Y(p521.begin() + 67, p521.end());
  Bytes p521Unreduced(p521.begin(), p521.begin() + 67);
  // Y and p are both below 2^521, so the sum is below 2^522 and fits in the 528 bits of 66 bytes
  // with no carry out. A reader that reduced coordinates modulo p would take this for the valid
  // point, and the case expects a refusal.
  auto yPlusP = addSameWidth(p521Y, p521Prime);
  p521Unreduced.insert(p521Unreduced.end(), yPlusP.begin(), yPlusP.end());

  // RSA requires NULL parameters and Ed25519 forbids them, so the same NULL decides in opposite
  // directions. The RSA exponent is read as a signed 64-bit number: 2^63 - 1 is accepted and 2^63
  // is not. Faults under id-ecPublicKey and under the SM2 OID are reported in different words, so
  // both are listed. A key algorithm that is not known is no error: the certificate decodes with
  // algorithm 0 and no key, whatever the key bits are.
  const KeyCase cases[] = {
      {"RSA", rsa(null(), rsaKey), 1, "RSAPublicKey", nullptr},
      {"RSA without parameters", seq({seq({oid(kRsa)}), bits(rsaKey)}), 0, nullptr, "x509: RSA key missing NULL parameters"},
      {"RSA with an OID as parameters", rsa(oid(kP256), rsaKey), 0, nullptr, "x509: RSA key missing NULL parameters"},
      {"RSA key not a sequence", rsa(null(), integer(5)), 0, nullptr, "x509: invalid RSA public key"},
      {"RSA key with trailing bytes", rsa(null(), cat({rsaKey, Bytes{0x00}})), 0, nullptr, "x509: invalid RSA public key"},
      {"RSA modulus not minimal", rsa(null(), seq({tlv(der::kInteger, {0x00, 0x05}), integer(3)})), 0, nullptr, "x509: invalid RSA modulus"},
      {"RSA exponent missing", rsa(null(), seq({unsignedInteger(modulus)})), 0, nullptr, "x509: invalid RSA public exponent"},
      {"RSA exponent 2^63", rsa(null(), seq({unsignedInteger(modulus), unsignedInteger(unhex("8000000000000000"))})), 0, nullptr, "x509: invalid RSA public exponent"},
      {"RSA modulus zero", rsa(null(), seq({integer(0), integer(3)})), 0, nullptr, "x509: RSA modulus is not a positive number"},
      {"RSA modulus negative", rsa(null(), seq({integer(-7), integer(3)})), 0, nullptr, "x509: RSA modulus is not a positive number"},
      {"RSA exponent negative", rsa(null(), seq({unsignedInteger(modulus), integer(-3)})), 0, nullptr, "x509: RSA public exponent is not a positive number"},
      {"RSA exponent 2^63-1", rsa(null(), seq({unsignedInteger(modulus), integer(INT64_MAX)})), 1, "RSAPublicKey", nullptr},
      {"P-224", ecSpki(kEcPublicKey, oid("1.3.132.0.33"), key7(Curve::P224)), 3, "ECPublicKey", nullptr},
      {"P-256", ecSpki(kEcPublicKey, oid(kP256), key7(Curve::P256)), 3, "ECPublicKey", nullptr},
      {"P-384", ecSpki(kEcPublicKey, oid("1.3.132.0.34"), key7(Curve::P384)), 3, "ECPublicKey", nullptr},
      {"P-521", ecSpki(kEcPublicKey, oid("1.3.132.0.35"), p521), 3, "ECPublicKey", nullptr},
      {"SM2 under id-ecPublicKey", ecSpki(kEcPublicKey, oid(kSM2), kSM2Point), 3, "ECPublicKey", nullptr},
      {"SM2 under its own OID", ecSpki(kSM2, oid(kSM2), kSM2Point), 3, "ECPublicKey", nullptr},
      {"EC without parameters", seq({seq({oid(kEcPublicKey)}), bits(kSM2Point)}), 0, nullptr, "x509: invalid ECDSA parameters"},
      {"EC with explicit curve parameters", ecSpki(kEcPublicKey, seq({integer(1)}), kSM2Point), 0, nullptr, "x509: invalid ECDSA parameters"},
      {"EC with NULL parameters", ecSpki(kEcPublicKey, null(), kSM2Point), 0, nullptr, "x509: invalid ECDSA parameters"},
      {"EC on secp256k1", ecSpki(kEcPublicKey, oid("1.3.132.0.10"), kSM2Point), 0, nullptr, "x509: unsupported elliptic curve"},
      {"EC point of another curve's width", ecSpki(kEcPublicKey, oid("1.3.132.0.34"), key7(Curve::P256)), 0, nullptr, "x509: failed to unmarshal elliptic curve point"},
      {"EC compressed point", ecSpki(kEcPublicKey, oid(kSM2), compressed), 0, nullptr, "x509: failed to unmarshal elliptic curve point"},
      {"EC point at infinity (00)", ecSpki(kEcPublicKey, oid(kSM2), Bytes{0x00}), 0, nullptr, "x509: failed to unmarshal elliptic curve point"},
      {"EC point of zeros", ecSpki(kEcPublicKey, oid(kSM2), cat({Bytes{0x04}, Bytes(64, 0)})), 0, nullptr, "x509: failed to unmarshal elliptic curve point"},
      {"EC hybrid form", ecSpki(kEcPublicKey, oid(kSM2), cat({Bytes{0x06}, Bytes(kSM2Point.begin() + 1, kSM2Point.end())})), 0, nullptr, "x509: failed to unmarshal elliptic curve point"},
      {"EC coordinate not below p", ecSpki(kEcPublicKey, oid("1.3.132.0.35"), p521Unreduced), 0, nullptr, "x509: failed to unmarshal elliptic curve point"},
      {"EC empty key", ecSpki(kEcPublicKey, oid(kSM2), Bytes{}), 0, nullptr, "x509: failed to unmarshal elliptic curve point"},
      {"SM2 OID without parameters", seq({seq({oid(kSM2)}), bits(kSM2Point)}), 0, nullptr, "x509: invalid SM2 parameters"},
      {"SM2 OID with an integer", ecSpki(kSM2, integer(1), kSM2Point), 0, nullptr, "x509: invalid SM2 parameters"},
      {"SM2 OID on P-256", ecSpki(kSM2, oid(kP256), key7(Curve::P256)), 0, nullptr, "x509: unsupported SM2 curve"},
      {"SM2 OID on secp256k1", ecSpki(kSM2, oid("1.3.132.0.10"), kSM2Point), 0, nullptr, "x509: unsupported SM2 curve"},
      {"SM2 point off the curve", ecSpki(kSM2, oid(kSM2), key7(Curve::P256)), 0, nullptr, "x509: failed to unmarshal SM2 curve point"},
      {"SM2 compressed point", ecSpki(kSM2, oid(kSM2), compressed), 0, nullptr, "x509: failed to unmarshal SM2 curve point"},
      {"Ed25519", seq({seq({oid(kEd25519)}), bits(ed)}), 4, "Ed25519PublicKey", nullptr},
      {"Ed25519 with NULL", seq({seq({oid(kEd25519), null()}), bits(ed)}), 0, nullptr, "x509: Ed25519 key encoded with illegal parameters"},
      {"Ed25519 of 31 bytes", seq({seq({oid(kEd25519)}), bits(Bytes(31, 1))}), 0, nullptr, "x509: wrong Ed25519 public key size"},
      {"Ed25519 of 33 bytes", seq({seq({oid(kEd25519)}), bits(Bytes(33, 1))}), 0, nullptr, "x509: wrong Ed25519 public key size"},
      {"DSA", dsa(dsaParams, integer(9)), 2, "DSAPublicKey", nullptr},
      {"DSA key not an integer", dsa(dsaParams, octets({1})), 0, nullptr, "x509: invalid DSA public key"},
      {"DSA key empty", dsa(dsaParams, {}), 0, nullptr, "x509: invalid DSA public key"},
      {"DSA without parameters", seq({seq({oid(kDsa)}), bits(integer(9))}), 0, nullptr, "x509: invalid DSA parameters"},
      {"DSA parameters short", dsa(seq({integer(23), integer(11)}), integer(9)), 0, nullptr, "x509: invalid DSA parameters"},
      {"DSA parameters not a sequence", dsa(null(), integer(9)), 0, nullptr, "x509: invalid DSA parameters"},
      {"DSA Y zero", dsa(dsaParams, integer(0)), 0, nullptr, "x509: zero or negative DSA parameter"},
      {"DSA G negative", dsa(seq({integer(23), integer(11), integer(-4)}), integer(9)), 0, nullptr, "x509: zero or negative DSA parameter"},
      {"X25519", seq({seq({oid("1.3.101.110")}), bits(ed)}), 0, "<nil>", nullptr},
      {"unknown algorithm with any key bits", seq({seq({oid("1.2.3.4"), integer(5)}), bits({0xde, 0xad})}), 0, "<nil>", nullptr},
  };
  for (const auto& c : cases) {
    Parts p;
    p.spki = c.spki;
    auto r = decodeCertificate(build(p));
    if (c.message != nullptr) {
      EXPECT_EQ(r ? std::string("(decoded)") : r.error().message, c.message) << c.name;
      continue;
    }
    ASSERT_TRUE(r.has_value()) << c.name << ": " << r.error().message;
    EXPECT_EQ(static_cast<int>(r->publicKeyAlgorithm), c.algorithm) << c.name;
    EXPECT_EQ(publicKeyTypeName(r->publicKey), c.typeName) << c.name;
  }
}

TEST(CertificatePublicKeys, DecodedValues) {
  // Uses EXPECT and not ASSERT, since an ASSERT returns without a value and this lambda has to
  // return one. After a failure the caller gets a default-constructed key.
  auto decodeSpki = [](const Bytes& spki) {
    Parts p;
    p.spki = spki;
    auto r = decodeCertificate(build(p));
    EXPECT_TRUE(r.has_value()) << r.error().message;
    return r ? r->publicKey : CertificatePublicKey{};
  };
  // The SM2 key is the same under both of its encodings.
  auto a = decodeSpki(ecSpki(kEcPublicKey, oid(kSM2), kSM2Point));
  auto b = decodeSpki(ecSpki(kSM2, oid(kSM2), kSM2Point));
  // The encoding leaves no trace in the decoded value, so a key read from either form can be
  // compared with the other directly.
  EXPECT_TRUE(a == b);
  EXPECT_TRUE(std::get<ECPublicKey>(a) == sm2Key());

  // A curve with wider coordinates, 48 bytes instead of 32, so a width fixed for SM2 would fail
  // here.
  auto p384 = multiplyBase(Curve::P384, BigInt::fromUint64(12345));
  auto k = decodeSpki(ecSpki(kEcPublicKey, oid("1.3.132.0.34"), uncompressed(p384)));
  EXPECT_TRUE(std::get<ECPublicKey>(k) == p384);

  // A modulus of 15 bits is taken as it is: decoding asks for positive numbers and sets no minimum
  // size.
  auto rsa = decodeSpki(seq({seq({oid(kRsa), null()}), bits(seq({integer(0x7fed), integer(65537)}))}));
  ASSERT_TRUE(std::holds_alternative<RSAPublicKey>(rsa));
  EXPECT_EQ(std::get<RSAPublicKey>(rsa).n, BigInt::fromUint64(0x7fed));
  EXPECT_EQ(std::get<RSAPublicKey>(rsa).e, BigInt::fromUint64(65537));

  auto dsa = decodeSpki(seq({seq({oid(kDsa), seq({integer(23), integer(11), integer(4)})}), bits(integer(9))}));
  ASSERT_TRUE(std::holds_alternative<DSAPublicKey>(dsa));
  // The four numbers all differ, so a swap would show. y comes from the key bits, the other three
  // from the algorithm's parameters.
  const auto& d = std::get<DSAPublicKey>(dsa);
  EXPECT_EQ(d.y, BigInt::fromUint64(9));
  EXPECT_EQ(d.p, BigInt::fromUint64(23));
  EXPECT_EQ(d.q, BigInt::fromUint64(11));
  EXPECT_EQ(d.g, BigInt::fromUint64(4));

  // Key bits with unused bits are shifted right: 00..00 80 with 7 unused is 00..00 01.
  auto shifted = decodeSpki(seq({seq({oid(kEd25519)}), bits(cat({Bytes(31, 0x00), Bytes{0x80}}), 7)}));
  ASSERT_TRUE(std::holds_alternative<Ed25519PublicKey>(shifted));
  // 62 zero digits are 31 bytes, so after the shift the key is still 32 bytes wide. Its leading
  // zero bytes are kept, which the size rule for Ed25519 depends on.
  EXPECT_EQ(tohex(Bytes(std::get<Ed25519PublicKey>(shifted).key.begin(), std::get<Ed25519PublicKey>(shifted).key.end())),
            std::string(62, '0') + "01");

  Bytes edKey(32);
  // Counting bytes from 00 to 1f, so a reversed or shifted key would differ from the input.
  for (size_t i = 0; i < edKey.size(); ++i) edKey[i] = static_cast<uint8_t>(i);
  auto ed = decodeSpki(seq({seq({oid(kEd25519)}), bits(edKey)}));
  ASSERT_TRUE(std::holds_alternative<Ed25519PublicKey>(ed));
  EXPECT_EQ(Bytes(std::get<Ed25519PublicKey>(ed).key.begin(), std::get<Ed25519PublicKey>(ed).key.end()), edKey);
}

// ---- extensions handed on ----

TEST(CertificateExtensions, FactsComeFromTheExtensions) {
  Parts p;
  // basicConstraints is written out because extension() has no critical field. In the alternative
  // names 82 is a DNS name, 87 an IP address and 81 an e-mail address. The e-mail address stands
  // among the others and must be passed over without disturbing their order.
  p.afterSpki = extensions({
      seq({oid(kBasicConstraints), boolean(true), octets(seq({boolean(true)}))}),
      extension(kSubjectAltName, seq({tlv(0x82, {'a', '.', 'c', 'n'}), tlv(0x87, {192, 0, 2, 1}), tlv(0x81, {'x', '@', 'y'}),
                                      tlv(0x82, {'b'}), tlv(0x87, Bytes(16, 0x20))})),
  });
  auto r = decodeCertificate(build(p));
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_TRUE(r->isCA);
  EXPECT_EQ(r->dnsNames, (std::vector<std::string>{"a.cn", "b"}));
  // An address is kept as its raw bytes, 4 for IPv4 and 16 for IPv6, in the order of the
  // extension.
  EXPECT_EQ(r->ipAddresses, (std::vector<Bytes>{{192, 0, 2, 1}, Bytes(16, 0x20)}));

  Parts bad;
  // Five bytes fit neither IPv4 nor IPv6. The whole certificate is refused for it; the one name is
  // not just dropped.
  bad.afterSpki = extensions({extension(kSubjectAltName, seq({tlv(0x87, {1, 2, 3, 4, 5})}))});
  EXPECT_EQ(errorOf(build(bad)), "x509: cannot parse IP address of length 5");

  // A version 1 certificate has none of these facts.
  Parts v1;
  // Without the version field this is version 1, which has no extensions, so the three facts keep
  // their defaults of false and empty.
  v1.version = {};
  auto plain = decodeCertificate(build(v1));
  ASSERT_TRUE(plain.has_value());
  EXPECT_FALSE(plain->isCA);
  EXPECT_TRUE(plain->dnsNames.empty());
  EXPECT_TRUE(plain->ipAddresses.empty());
}

// ---- files ----

std::string certFixture(const std::string& name) { return std::string(TAVRIK_FIXTURES) + "/certs/" + name; }

// For two inputs that must decode to the same certificate. The fields are compared one by one, so
// a field added to ParsedCertificate is covered once it has a line here. The list of extensions is
// not compared, only the facts drawn from it. EXPECT lets one run report all the differences.
void expectSameCertificate(const ParsedCertificate& a, const ParsedCertificate& b) {
  // Reduces a name to pairs of type and value, which the standard library can compare without help
  // from the attribute type.
  auto names = [](const DistinguishedName& n) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& at : n) out.emplace_back(at.type, at.value);
    return out;
  };
  EXPECT_EQ(names(a.subject), names(b.subject));
  EXPECT_EQ(names(a.issuer), names(b.issuer));
  EXPECT_EQ(a.serialNumber, b.serialNumber);
  EXPECT_EQ(a.signatureAlgorithm, b.signatureAlgorithm);
  EXPECT_EQ(a.signatureAlgorithmOid, b.signatureAlgorithmOid);
  EXPECT_EQ(a.publicKeyAlgorithm, b.publicKeyAlgorithm);
  EXPECT_TRUE(a.publicKey == b.publicKey);
  EXPECT_EQ(a.notBefore, b.notBefore);
  EXPECT_EQ(a.notAfter, b.notAfter);
  EXPECT_EQ(a.isCA, b.isCA);
  EXPECT_EQ(a.dnsNames, b.dnsNames);
  EXPECT_EQ(a.ipAddresses, b.ipAddresses);
}

TEST(CertificateFiles, RealSM2Certificate) {
  // The DER form is checked field by field and then serves as the reference for the PEM files. The
  // expected values are those of the fixture, so they have to change with it if it is replaced.
  auto der = parseCertificate(certFixture("sm2.der"));
  ASSERT_TRUE(der.has_value()) << der.error().message;
  EXPECT_EQ(der->signatureAlgorithm, SignatureAlgorithmId::SM2WithSM3);
  EXPECT_EQ(algorithmName(der->signatureAlgorithm), "99");
  EXPECT_EQ(der->signatureAlgorithmOid, "1.2.156.10197.1.501");
  EXPECT_EQ(der->publicKeyAlgorithm, PublicKeyAlgorithmId::ECDSA);
  ASSERT_TRUE(std::holds_alternative<ECPublicKey>(der->publicKey));
  EXPECT_EQ(std::get<ECPublicKey>(der->publicKey).curve, Curve::SM2);
  EXPECT_EQ(der->serialNumber, BigInt::fromUint64(0x3c1f0a));
  EXPECT_FALSE(der->isCA);
  EXPECT_EQ(der->dnsNames, (std::vector<std::string>{"sm2.example.cn", "www.sm2.example.cn"}));
  EXPECT_EQ(der->ipAddresses, (std::vector<Bytes>{{192, 0, 2, 10}, unhex("20010db8000000000000000000000001")}));
  // The size is asserted first, as the next lines index into the list. Entries 1 and 3 hold
  // Chinese text and show that UTF-8 comes through unchanged.
  ASSERT_EQ(der->subject.size(), 7u);
  EXPECT_EQ(der->subject[1].value, "北京");
  EXPECT_EQ(der->subject[3].value, "Tavrik 测试");

  // Four PEM files that must lead to the certificate in sm2.der, so neither line ends nor what
  // stands around the block may affect the result.
  for (const char* other : {"sm2.pem", "sm2-crlf.pem", "sm2-text-around.pem", "sm2-after-broken-block.pem"}) {
    // Puts the file name into failures reported from inside expectSameCertificate, which does not
    // know it.
    SCOPED_TRACE(other);
    auto r = parseCertificate(certFixture(other));
    ASSERT_TRUE(r.has_value()) << r.error().message;
    expectSameCertificate(*der, *r);
  }
}

TEST(CertificateFiles, KindsOfCertificates) {
  struct Case {
    const char* file;
    SignatureAlgorithmId signature;
    PublicKeyAlgorithmId key;
    const char* typeName;
  };
  // The signature and the key are independent, as x25519.pem shows: its signature algorithm is
  // ECDSA, its own key is of an unknown kind with no type name, and the file still parses. The
  // ECDSA rows share one type name, so this table does not tell one curve from another.
  const Case cases[] = {
      {"p224.pem", SignatureAlgorithmId::ECDSAWithSHA256, PublicKeyAlgorithmId::ECDSA, "ECPublicKey"},
      {"p256.pem", SignatureAlgorithmId::ECDSAWithSHA256, PublicKeyAlgorithmId::ECDSA, "ECPublicKey"},
      {"p384.pem", SignatureAlgorithmId::ECDSAWithSHA384, PublicKeyAlgorithmId::ECDSA, "ECPublicKey"},
      {"p521.pem", SignatureAlgorithmId::ECDSAWithSHA512, PublicKeyAlgorithmId::ECDSA, "ECPublicKey"},
      {"rsa.pem", SignatureAlgorithmId::SHA256WithRSA, PublicKeyAlgorithmId::RSA, "RSAPublicKey"},
      {"rsa.der", SignatureAlgorithmId::SHA256WithRSA, PublicKeyAlgorithmId::RSA, "RSAPublicKey"},
      {"system-rsa.pem", SignatureAlgorithmId::SHA256WithRSA, PublicKeyAlgorithmId::RSA, "RSAPublicKey"},
      {"dsa.pem", SignatureAlgorithmId::DSAWithSHA256, PublicKeyAlgorithmId::DSA, "DSAPublicKey"},
      {"ed25519.pem", SignatureAlgorithmId::PureEd25519, PublicKeyAlgorithmId::Ed25519, "Ed25519PublicKey"},
      {"x25519.pem", SignatureAlgorithmId::ECDSAWithSHA256, PublicKeyAlgorithmId::Unknown, "<nil>"},
      {"chain.pem", SignatureAlgorithmId::ECDSAWithSHA256, PublicKeyAlgorithmId::ECDSA, "ECPublicKey"},
      {"sm2-algorithm-oid.der", SignatureAlgorithmId::SM2WithSM3, PublicKeyAlgorithmId::ECDSA, "ECPublicKey"},
      {"version1.der", SignatureAlgorithmId::ECDSAWithSHA256, PublicKeyAlgorithmId::ECDSA, "ECPublicKey"},
  };
  for (const auto& c : cases) {
    auto r = parseCertificate(certFixture(c.file));
    ASSERT_TRUE(r.has_value()) << c.file << ": " << r.error().message;
    EXPECT_EQ(r->signatureAlgorithm, c.signature) << c.file;
    EXPECT_EQ(r->publicKeyAlgorithm, c.key) << c.file;
    EXPECT_EQ(publicKeyTypeName(r->publicKey), c.typeName) << c.file;
  }
  auto rsa = parseCertificate(certFixture("rsa.pem"));
  ASSERT_TRUE(rsa.has_value());
  EXPECT_EQ(std::get<RSAPublicKey>(rsa->publicKey).e, BigInt::fromUint64(65537));
  // The bit length counts from the highest bit set, so the 00 octet that DER puts before such a
  // modulus to keep it positive must not be counted.
  EXPECT_EQ(std::get<RSAPublicKey>(rsa->publicKey).n.bitLength(), 2048);
  // chain.pem has to give the same result as p256.pem, which settles which certificate of a chain
  // is reported: the first.
  auto chain = parseCertificate(certFixture("chain.pem"));
  auto first = parseCertificate(certFixture("p256.pem"));
  // Both are dereferenced in the next line, so the test has to stop here if either file did not
  // parse.
  ASSERT_TRUE(chain && first);
  expectSameCertificate(*chain, *first);
}

TEST(CertificateFiles, FilesThatAreNotOneCertificate) {
  // A key file is not recognised as such and fails at the first field where its shape differs. In
  // a public key the algorithm identifier passes as the tbsCertificate, but it begins with an OID
  // where the serial number should be. The private key files begin with an INTEGER where the
  // tbsCertificate should be, so they fail one step earlier.
  const std::pair<const char*, const char*> cases[] = {
      {"empty.der", "x509: malformed certificate"},
      {"sm2-base64.txt", "x509: malformed certificate"},
      {"sm2-indefinite.der", "x509: malformed certificate"},
      {"sm2-trailing-newline.der", "x509: trailing data"},
      {"sm2-trailing-in-pem.pem", "x509: trailing data"},
      {"sm2-public-key.pem", "x509: malformed serial number"},
      {"sm2-pkcs8.pem", "x509: malformed tbs certificate"},
      {"sm2-sec1.pem", "x509: malformed tbs certificate"},
      {"sm2-algorithm-p256-curve.der", "x509: unsupported SM2 curve"},
      {"visible-string.der", "x509: invalid RDNSequence: invalid attribute value: unsupported string type: 26"},
      {"duplicate-basic-constraints.der", "x509: certificate contains duplicate extension with OID \"2.5.29.19\""},
  };
  for (const auto& [file, message] : cases) {
    auto r = parseCertificate(certFixture(file));
    ASSERT_FALSE(r.has_value()) << file;
    EXPECT_EQ(r.error().message, message) << file;
  }
  auto missing = parseCertificate(certFixture("no-such-file.der"));
  ASSERT_FALSE(missing.has_value());
  // The path and the system's own text for a missing file are part of the message. The fault lies
  // in reading and not in decoding, so there is no x509: prefix.
  EXPECT_EQ(missing.error().message, "读取文件失败: open " + certFixture("no-such-file.der") + ": No such file or directory");
}

// ---- hostile input ----

Bytes readFixture(const std::string& name) {
  // If the file cannot be read, the EXPECT marks the test as failed and the empty result makes a
  // loop over its bytes end at once.
  auto r = readWholeFile(certFixture(name));
  EXPECT_TRUE(r.has_value());
  return r ? Bytes(r->begin(), r->end()) : Bytes{};
}

// The two prefixes a decoding error may have; the second belongs to UTCTime values that could not
// be parsed.
bool isDecoderMessage(const std::string& m) { return m.starts_with("x509: ") || m.starts_with("time: "); }

TEST(CertificateHostile, EveryPrefixFails) {
  const Bytes cert = readFixture("sm2.der");
  ASSERT_FALSE(cert.empty());
  // Starts with no bytes at all and stops one short of the full length. A cut leaves the outer
  // header incomplete or its length larger than what is left, so all the prefixes fail at the
  // first step with one message.
  for (size_t n = 0; n < cert.size(); ++n) {
    auto r = decodeCertificate(std::span(cert).first(n));
    ASSERT_FALSE(r.has_value()) << n;
    EXPECT_EQ(r.error().message, "x509: malformed certificate") << n;
  }
  // The tbsCertificate cut at every byte, inside a Certificate whose own
  // lengths are right: each field reader meets the end of its data.
  der::Status status;
  // The DER reader takes the certificate apart here: enter() goes into the outer SEQUENCE,
  // element() reads the tbsCertificate and moves past it, and rest() is then the signature
  // algorithm and the signature. The calls have to come in this order.
  der::Reader outer(cert, status);
  der::Reader certificate = outer.enter(der::kSequence);
  const der::Element tbs = certificate.element(der::kSequence);
  ASSERT_TRUE(status.ok());
  const Bytes rest(certificate.rest().begin(), certificate.rest().end());
  size_t decoded = 0;
  // Runs up to and including the full size, so the uncut tbsCertificate is one of the rounds.
  for (size_t n = 0; n <= tbs.content.size(); ++n) {
    // tlv() writes a new length around the cut contents, so the fault lies among the fields and
    // not in the outer headers, as it did in the loop above.
    Bytes cut = cat({tlv(der::kSequence, Bytes(tbs.content.begin(), tbs.content.begin() + static_cast<std::ptrdiff_t>(n))), rest});
    auto r = decodeCertificate(tlv(der::kSequence, cut));
    if (r) {
      ++decoded;
    } else {
      EXPECT_TRUE(isDecoderMessage(r.error().message)) << n << ": " << r.error().message;
    }
  }
  // Whole: cut before the extensions, or nowhere.
  EXPECT_EQ(decoded, 2u);
}

TEST(CertificateHostile, EveryByteChangedDecodesOrFails) {
  const Bytes cert = readFixture("sm2.der");
  for (size_t i = 0; i < cert.size(); ++i) {
    // Flips the lowest bit, the highest bit and all the bits of a byte. The result may still
    // decode, for instance when the byte belongs to the signature, so all that is asked is that
    // decoding returns, with a message if it fails.
    for (uint8_t mask : {0x01, 0x80, 0xff}) {
      Bytes changed = cert;
      changed[i] ^= mask;
      auto r = decodeCertificate(changed);
      if (!r) {
        EXPECT_FALSE(r.error().message.empty());
      }
    }
  }
}

Bytes sequenceHeader(size_t length) {
  Bytes h{der::kSequence};
  // Lengths up to 7f take one octet; longer ones take a count of octets with the top bit set and
  // then the length itself. 100 gives 30 64, and 300 gives 30 82 01 2c.
  if (length < 0x80) {
    h.push_back(static_cast<uint8_t>(length));
    return h;
  }
  Bytes l;
  // Takes the lowest byte first and inserts it at the front, which leaves the bytes in big-endian
  // order without leading zeros, as DER requires.
  for (size_t v = length; v != 0; v >>= 8) l.insert(l.begin(), static_cast<uint8_t>(v));
  h.push_back(static_cast<uint8_t>(0x80 | l.size()));
  h.insert(h.end(), l.begin(), l.end());
  return h;
}

// n SEQUENCEs one inside the other around `core`, written headers first.
Bytes nested(size_t n, const Bytes& core) {
  // The lengths are worked out before a byte is written, because an outer header comes first but
  // depends on everything inside it. Wrapping from the inside out would copy the growing buffer
  // once for each of the 10,000 levels.
  std::vector<size_t> lengths{core.size()};  // contents length, innermost first
  // The contents of a level are the whole level inside it, header included. With n = 3 and an
  // empty core the lengths are 0, 2 and 4.
  for (size_t i = 1; i < n; ++i) lengths.push_back(lengths.back() + sequenceHeader(lengths.back()).size());
  Bytes out;
  // Goes from the outermost level inwards: for the three levels above it writes 30 04, 30 02 and
  // 30 00.
  for (size_t i = n; i-- > 0;) {
    Bytes h = sequenceHeader(lengths[i]);
    out.insert(out.end(), h.begin(), h.end());
  }
  out.insert(out.end(), core.begin(), core.end());
  return out;
}

TEST(CertificateHostile, DeepNestingIsReadFlat) {
  // The first SEQUENCE passes as the Certificate and the second as the tbsCertificate. The third
  // stands where the serial number should be, so decoding stops there. A reader that called itself
  // for each level would need stack in proportion to the depth.
  const Bytes deep = nested(10000, {});
  EXPECT_EQ(errorOf(deep), "x509: malformed serial number");
  Parts value;
  value.subject = seq({set({attribute(kCN, deep)})});
  // 48 is the SEQUENCE tag 30 in decimal: the value is refused by its tag, whatever is nested
  // inside.
  EXPECT_EQ(errorOf(build(value)), "x509: invalid RDNSequence: invalid attribute value: unsupported string type: 48");
  Parts parameters;
  // build() copies the identifier, so the inner and outer one hold the same deep value and compare
  // equal. The algorithm is still recognised by its OID.
  parameters.innerAlgorithm = seq({oid(kSM2WithSM3), deep});
  auto r = decodeCertificate(build(parameters));
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->signatureAlgorithm, SignatureAlgorithmId::SM2WithSM3);
  // This variable hides the function extension() for the rest of the test, which is why the entry
  // is written out with seq(). Its OID is one the decoder does not know, and the deep value inside
  // the OCTET STRING must not stop it.
  Parts extension;
  extension.afterSpki = extensions({seq({oid("1.2.3.4"), octets(deep)})});
  EXPECT_TRUE(decodeCertificate(build(extension)).has_value());
}

}  // namespace
