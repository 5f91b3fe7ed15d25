// Every fact decodeCertificate keeps beside the ones it judges: the raw
// fields, every extension with its detail, the signature scheme; checked
// against certificates built here and against the real fixtures, those with
// OpenSSL.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <functional>
#include <string>

#include "der/pem.h"
#include "der/reader.h"
#include "der_build.h"
#include "os/files.h"
#include "test_util.h"
#include "x509/certificate.h"
#include "x509/extension_names.h"
#include "x509/name_match.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Kind = GeneralName::Kind;
using namespace build;

// ---- a certificate from its parts ----

Bytes text(uint8_t tag, std::string_view s) { return tlv(tag, str(s)); }
Bytes utf8(std::string_view s) { return text(der::kUtf8String, s); }
// Builds a primitive element with context tag n, the form an implicitly tagged string takes inside
// a GeneralName. The constructed alternatives go through ctx instead.
Bytes prim(unsigned n, const Bytes& content) { return tlv(der::contextPrimitive(n), content); }
Bytes email(std::string_view s) { return prim(1, str(s)); }
Bytes dns(std::string_view s) { return prim(2, str(s)); }
Bytes uri(std::string_view s) { return prim(6, str(s)); }
// Takes hex because the octets are raw: 4 or 16 for an address in an alternative name, twice that
// in a name constraint, where the mask follows the address. No length is checked here, so a row
// can build a 5-octet address on purpose.
Bytes ip(std::string_view hex) { return prim(7, unhex(hex)); }
// A Name with one RDN that holds one attribute, the common name. The nesting is SEQUENCE of SET of
// SEQUENCE, and comparisons against this helper rely on the decoder keeping those exact bytes.
Bytes name(std::string_view cn) { return seq({set({seq({oid("2.5.4.3"), utf8(cn)})})}); }
// Name is a CHOICE, so its [4] tag is explicit and wraps the whole SEQUENCE instead of replacing
// its tag.
Bytes dirName(std::string_view cn) { return ctx(4, {name(cn)}); }
Bytes contentsOf(const Bytes& element) { return Bytes(element.begin() + 2, element.end()); }  // short form only
Bytes qualifier(std::string_view id, const Bytes& q) { return seq({oid(id), q}); }

const std::string kSM2WithSM3 = "1.2.156.10197.1.501", kEcPublicKey = "1.2.840.10045.2.1", kSM2 = "1.2.156.10197.1.301";
const std::string kBasicConstraints = "2.5.29.19", kKeyUsage = "2.5.29.15", kEku = "2.5.29.37", kSki = "2.5.29.14",
                  kAki = "2.5.29.35", kSan = "2.5.29.17", kIan = "2.5.29.18", kCrlDp = "2.5.29.31",
                  kAia = "1.3.6.1.5.5.7.1.1", kSia = "1.3.6.1.5.5.7.1.11", kPolicies = "2.5.29.32",
                  kNameConstraints = "2.5.29.30", kUnknown = "1.2.3.4.5";
const std::string kCps = "1.3.6.1.5.5.7.2.1", kUnotice = "1.3.6.1.5.5.7.2.2", kUpn = "1.3.6.1.4.1.311.20.2.3";

// An uncompressed point: the lead octet 04, then two coordinates of 32 octets, 65 in all.
const Bytes kSM2Point = unhex(
    "04d09a8c0c30eb99dcec8491d752752df19063730bf98f2008fcd7768fbb777f1f"
    "10be21c04cc408308188eb2e291c6c3b67a87d7ca0884b545180f12d6b6ab4f4");

// One extension as the tests describe it. The value is what goes inside the extnValue;
// extensionsOf adds the OCTET STRING around it, so a value may be any bytes, even ones that are
// not DER.
struct Ext {
  std::string id;
  bool critical;
  Bytes value;
};

// Every extension the decoder knows, each valid, and one it does not.
std::vector<Ext> everyExtension() {
  // The order is relied on elsewhere: ManyEntries takes the CRL distribution points by index 7,
  // and FieldsAsTheInputHasThem expects the unknown extension last. Add new entries between those
  // two, or adjust both tests.
  return {
      {kBasicConstraints, true, seq({boolean(true), integer(1)})},
      {kKeyUsage, true, bits({0x86}, 1)},
      {kEku, false, seq({oid("1.3.6.1.5.5.7.3.1"), oid("1.3.6.1.5.5.7.3.2")})},
      {kSki, false, octets(unhex("0102030405"))},
      {kAki, false, seq({prim(0, unhex("a1a2a3")), tlv(der::contextConstructed(1), dirName("Root")), prim(2, unhex("0100"))})},
      {kSan, false,
       seq({ctx(0, {oid(kUpn), ctx(0, {utf8("user@example.cn")})}), email("user@example.cn"), dns("www.example.cn"),
            ctx(3, {seq({})}), dirName("Alt"), ctx(5, {ctx(1, {utf8("party")})}), uri("https://www.example.cn/path"),
            ip("c0000201"), ip("20010db8000000000000000000000001"), prim(8, contentsOf(oid("1.2.3.4")))})},
      {kIan, false, seq({email("ca@example.cn"), uri("http://ca.example.cn/")})},
      {kCrlDp, false,
       seq({seq({ctx(0, {ctx(0, {uri("http://crl.example.cn/ca.crl")})}), prim(1, unhex("0560")), ctx(2, {dirName("CRL Issuer")})})})},
      {kAia, false,
       seq({seq({oid("1.3.6.1.5.5.7.48.1"), uri("http://ocsp.example.cn")}),
            seq({oid("1.3.6.1.5.5.7.48.2"), uri("http://ca.example.cn/ca.crt")})})},
      {kSia, false, seq({seq({oid("1.3.6.1.5.5.7.48.5"), uri("http://repo.example.cn/")})})},
      {kPolicies, false,
       seq({seq({oid("2.23.140.1.2.2"),
                 seq({qualifier(kCps, text(der::kIA5String, "https://cps.example.cn/")),
                      qualifier(kUnotice, seq({seq({utf8("Tavrik"), seq({integer(1), integer(2)})}), utf8("Notice")}))})})})},
      {kNameConstraints, true,
       seq({ctx(0, {seq({dns(".example.cn")}), seq({ip("c0a80000ffff0000")})}), ctx(1, {seq({email("bad.example.cn")})})})},
      {kUnknown, true, {0x05, 0x00}},
  };
}

// The pieces of a certificate, each a complete DER element, with defaults that decode. A test
// changes one piece and builds again; enclosing lengths are computed by the builders, so they stay
// right. A piece set to empty bytes is left out of the encoding.
struct Parts {
  // The version is written under an explicit [0] tag and counts from zero, so 2 means version 3,
  // the one whose extensions are read.
  Bytes version = ctx(0, {integer(2)});
  Bytes serial = integer(0x1234);
  // Used twice by build, inside the TBSCertificate and again beside the signature, so a change
  // here keeps the two copies equal.
  Bytes algorithm = seq({oid(kSM2WithSM3)});
  Bytes issuer = seq({set({seq({oid("2.5.4.6"), text(der::kPrintableString, "CN")})}), set({seq({oid("2.5.4.3"), utf8("Tavrik Test CA")})})});
  Bytes validity = seq({text(der::kUtcTime, "240101000000Z"), text(der::kUtcTime, "340101000000Z")});
  Bytes subject = name("tavrik.example");
  // The algorithm says only that this is an elliptic curve key; the SM2 curve is named by the
  // parameter OID after it.
  Bytes spki = seq({seq({oid(kEcPublicKey), oid(kSM2)}), bits(kSM2Point)});
  std::vector<Ext> extensions = everyExtension();
  // Raw elements placed after the extensions, within the TBSCertificate. Empty by default, which
  // adds nothing.
  Bytes afterExtensions;
  // Has the shape of an SM2 signature, a SEQUENCE of two integers, but signs nothing. The tests on
  // built certificates only decode; signatures are verified on the fixtures alone.
  Bytes signature = bits(seq({integer(1), integer(2)}));

  // Replaces the extension `id` (or adds it at the end).
  void replace(const std::string& id, const Bytes& value, bool critical = false) {
    // A match is overwritten where it stands, so order and count do not change and comparisons by
    // index still hold. Criticality is overwritten too: a caller that leaves out the argument
    // turns a critical extension into a non-critical one.
    for (auto& e : extensions) {
      if (e.id == id) {
        e = {id, critical, value};
        return;
      }
    }
    extensions.push_back({id, critical, value});
  }
};

Bytes extensionsOf(const Parts& p) {
  Bytes list;
  for (const auto& e : p.extensions) {
    // The critical field defaults to FALSE, and DER leaves out a field that equals its default, so
    // a non-critical extension has two elements and not three.
    Bytes entry = e.critical ? seq({oid(e.id), boolean(true), octets(e.value)}) : seq({oid(e.id), octets(e.value)});
    list.insert(list.end(), entry.begin(), entry.end());
  }
  // The wrapper is written even for an empty list, so the "no extensions" row encodes a [3]
  // holding an empty SEQUENCE, not an absent field.
  return ctx(3, {tlv(der::kSequence, list)});
}

Bytes tbsOf(const Parts& p) {
  // The order is the one X.509 fixes for a TBSCertificate. Tests call this again to get the
  // expected tbsCertificate bytes, so it must depend on nothing but the parts.
  return seq({p.version, p.serial, p.algorithm, p.issuer, p.validity, p.subject, p.spki, extensionsOf(p), p.afterExtensions});
}

Bytes build(const Parts& p) { return seq({tbsOf(p), p.algorithm, p.signature}); }

ParsedCertificate decoded(const Parts& p) {
  auto r = decodeCertificate(build(p));
  // The streamed message is evaluated only when the expectation fails, so error() is not touched
  // on a successful result.
  EXPECT_TRUE(r.has_value()) << r.error().message;
  // On failure an empty certificate is returned and the caller runs on. Its checks then fail on
  // missing values, which is why they use value_or and size assertions before indexing.
  return r ? std::move(*r) : ParsedCertificate{};
}

// Returns a pointer into c, or null when the OID is absent, so c must outlive it. The first match
// is enough, since the decoder refuses a certificate with the same extension twice.
const CertificateExtension* find(const ParsedCertificate& c, std::string_view id) {
  for (const auto& e : c.extensions) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

// The detail of extension `id`, which must be there with that kind.
template <class T>
const T& detail(const ParsedCertificate& c, std::string_view id) {
  // A static value for each T, so that the reference returned after a failed lookup still refers
  // to something. On success the reference points into c, so c has to be a named object, not a
  // temporary.
  static const T empty{};
  const CertificateExtension* e = find(c, id);
  EXPECT_NE(e, nullptr) << id;
  if (e == nullptr) return empty;
  // The index of the alternative really held is printed, which tells an undecoded extension
  // (monostate) from one decoded as another type.
  EXPECT_TRUE(std::holds_alternative<T>(e->detail)) << id << ": alternative " << e->detail.index();
  return std::holds_alternative<T>(e->detail) ? std::get<T>(e->detail) : empty;
}

// Lists the numbers of the bits that are set, in rising order. Bit 0 is the highest bit of the
// first octet: the key usage octet 0x86 is 1000 0110, which gives 0, 5 and 6.
std::vector<size_t> setBits(const BitStringValue& b) {
  std::vector<size_t> out;
  for (size_t n = 0; n < b.size(); ++n) {
    if (b.test(n)) out.push_back(n);
  }
  return out;
}

// ---- the fields ----

TEST(CertificateFacts, FieldsAsTheInputHasThem) {
  Parts p;
  // The input is built once and compared byte for byte with what the decoder keeps, so re-encoding
  // or normalising anywhere in the decoder would show up here.
  const Bytes input = build(p);
  auto r = decodeCertificate(input);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(r->version, 2);
  // Only the content octets of the INTEGER are kept, without tag and length.
  EXPECT_EQ(tohex(r->serialNumberBytes), "1234");
  EXPECT_EQ(r->der, input);
  EXPECT_EQ(r->tbsCertificate, tbsOf(p));
  // The octet that counts unused bits is split off into its own field, so the bytes begin with the
  // signature itself.
  EXPECT_EQ(r->signatureValue.bytes, seq({integer(1), integer(2)}));
  EXPECT_EQ(r->signatureValue.unusedBits, 0);
  EXPECT_EQ(r->signatureAlgorithmOid, kSM2WithSM3);
  // An absent parameter is not the same as a NULL one: here there is no element after the OID,
  // while the "algorithm with NULL" row expects the encoded NULL.
  EXPECT_FALSE(r->signatureParameters.has_value());
  EXPECT_EQ(r->subjectPublicKeyInfo, p.spki);
  EXPECT_EQ(r->publicKeyAlgorithmOid, kEcPublicKey);
  // Parameters are kept as a whole element, tag and length included, so the curve OID compares
  // equal to its full encoding.
  EXPECT_EQ(r->publicKeyParameters, oid(kSM2));
  EXPECT_EQ(r->subjectPublicKey.bytes, kSM2Point);
  EXPECT_EQ(r->subjectPublicKey.unusedBits, 0);
  EXPECT_EQ(r->issuerDer, p.issuer);
  EXPECT_EQ(r->subjectDer, p.subject);
  const auto scheme = signatureSchemeOf(*r);
  EXPECT_EQ(scheme.kind, SignatureKind::sm2WithSm3);
  EXPECT_EQ(scheme.hash, HashAlgorithm::sm3);

  // The loop indexes both lists, so a size mismatch has to stop the test here.
  ASSERT_EQ(r->extensions.size(), p.extensions.size());
  for (size_t i = 0; i < p.extensions.size(); ++i) {
    EXPECT_EQ(r->extensions[i].id, p.extensions[i].id) << i;
    EXPECT_EQ(r->extensions[i].critical, p.extensions[i].critical) << i;
    EXPECT_EQ(r->extensions[i].value, p.extensions[i].value) << i;
  }
  // The last one is the unknown OID. It has no decoded form, so its detail stays empty while its
  // id, criticality and value are still kept.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(r->extensions.back().detail));
}

// Each row changes one field and checks what is kept. Serials are compared as content octets with
// their sign: ff7f stays as it is, and a 20-octet serial that starts with 80 needs a leading 00 to
// be positive, so 21 octets come back.
TEST(CertificateFacts, FieldVariants) {
  struct Case {
    const char* name;
    std::function<void(Parts&)> change;
    // Gets the changed parts as well as the certificate, so that the expected bytes can be rebuilt
    // from them and need not be written out.
    std::function<void(const ParsedCertificate&, const Parts&)> check;
  } cases[] = {
      {"version 1, no field", [](Parts& p) { p.version = {}; },
       [](const ParsedCertificate& c, const Parts&) {
         // With no version field the default applies, version 1, encoded as 0. The default
         // extensions are still in the input, so the empty list below shows that they were
         // skipped.
         EXPECT_EQ(c.version, 0);
         EXPECT_TRUE(c.extensions.empty());  // a v1 certificate's extensions are not read
       }},
      {"version 1 written", [](Parts& p) { p.version = ctx(0, {integer(0)}); }, [](const ParsedCertificate& c, const Parts&) { EXPECT_EQ(c.version, 0); }},
      {"version 2", [](Parts& p) { p.version = ctx(0, {integer(1)}); },
       [](const ParsedCertificate& c, const Parts&) {
         EXPECT_EQ(c.version, 1);
         EXPECT_TRUE(c.extensions.empty());
       }},
      {"no extensions", [](Parts& p) { p.extensions.clear(); }, [](const ParsedCertificate& c, const Parts&) { EXPECT_TRUE(c.extensions.empty()); }},
      {"negative serial", [](Parts& p) { p.serial = tlv(der::kInteger, unhex("ff7f")); },
       [](const ParsedCertificate& c, const Parts&) { EXPECT_EQ(tohex(c.serialNumberBytes), "ff7f"); }},
      {"20-octet serial", [](Parts& p) { p.serial = unsignedInteger(unhex("8000000000000000000000000000000000000001")); },
       [](const ParsedCertificate& c, const Parts&) { EXPECT_EQ(tohex(c.serialNumberBytes), "008000000000000000000000000000000000000001"); }},
      {"signature with unused bits", [](Parts& p) { p.signature = bits({0xab, 0xf0}, 4); },
       [](const ParsedCertificate& c, const Parts&) {
         // Both octets are kept in full. With 4 unused bits, the low half of f0 is not part of the
         // signature, and the count is what says so.
         EXPECT_EQ(tohex(c.signatureValue.bytes), "abf0");
         EXPECT_EQ(c.signatureValue.unusedBits, 4);
       }},
      {"empty signature", [](Parts& p) { p.signature = bits({}); },
       [](const ParsedCertificate& c, const Parts&) { EXPECT_TRUE(c.signatureValue.bytes.empty()); }},
      {"algorithm with NULL", [](Parts& p) { p.algorithm = seq({oid(kSM2WithSM3), null()}); },
       [](const ParsedCertificate& c, const Parts&) { EXPECT_EQ(c.signatureParameters, null()); }},
      {"algorithm parameters a SEQUENCE, more after them", [](Parts& p) { p.algorithm = seq({oid("1.2.840.113549.1.1.10"), seq({}), integer(1)}); },
       [](const ParsedCertificate& c, const Parts&) {
         // The first element after the OID is the parameter; the integer that follows it is not
         // taken in.
         EXPECT_EQ(c.signatureParameters, seq({}));
         const auto s = signatureSchemeOf(c);
         EXPECT_EQ(s.kind, SignatureKind::rsaPss);  // all defaults
         // An empty parameter SEQUENCE leaves every RSASSA-PSS field at its default, and the
         // default salt length is 20.
         EXPECT_EQ(s.pss->saltLength, 20);
       }},
      {"elements after the extensions stay in the tbs", [](Parts& p) { p.afterExtensions = cat({null(), ctx(4, {})}); },
       [](const ParsedCertificate& c, const Parts& p) { EXPECT_EQ(c.tbsCertificate, tbsOf(p)); }},
      {"long issuer", [](Parts& p) { p.issuer = name(std::string(300, 'x')); },
       [](const ParsedCertificate& c, const Parts& p) {
         // 300 characters push the string and each element around it past 127 octets, so all their
         // lengths use the long form, as 82 01 2c for the string itself.
         EXPECT_EQ(c.issuerDer, p.issuer);
         EXPECT_EQ(c.tbsCertificate, tbsOf(p));
       }},
      {"key of an unknown algorithm", [](Parts& p) { p.spki = seq({seq({oid("1.2.3.4")}), bits({0xde, 0x80}, 7)}); },
       [](const ParsedCertificate& c, const Parts& p) {
         EXPECT_EQ(c.subjectPublicKeyInfo, p.spki);
         EXPECT_EQ(c.publicKeyAlgorithmOid, "1.2.3.4");
         EXPECT_FALSE(c.publicKeyParameters.has_value());
         // Seven unused bits leave only the top bit of 80 as key data, yet the octet is kept whole
         // and the count beside it.
         EXPECT_EQ(tohex(c.subjectPublicKey.bytes), "de80");
         EXPECT_EQ(c.subjectPublicKey.unusedBits, 7);
       }},
  };
  for (const auto& c : cases) {
    // Names the row in each failure reported below, including those raised inside decoded and
    // check.
    SCOPED_TRACE(c.name);
    // Fresh parts for each row, so that no change carries over into the next one.
    Parts p;
    c.change(p);
    const ParsedCertificate cert = decoded(p);
    c.check(cert, p);
  }
}

// ---- every extension ----

TEST(CertificateFacts, EveryExtensionInDetail) {
  const ParsedCertificate c = decoded(Parts{});
  // What today's decoder has always kept.
  EXPECT_TRUE(c.isCA);
  // Only dNSName entries of the subject alternative name land here. The list has one name although
  // the extension has ten entries.
  EXPECT_EQ(c.dnsNames, std::vector<std::string>{"www.example.cn"});
  EXPECT_EQ(c.ipAddresses, (std::vector<Bytes>{unhex("c0000201"), unhex("20010db8000000000000000000000001")}));

  const auto& bc = detail<BasicConstraints>(c, kBasicConstraints);
  EXPECT_TRUE(bc.cA);
  EXPECT_EQ(bc.pathLenConstraint, 1);
  EXPECT_EQ(setBits(detail<KeyUsage>(c, kKeyUsage).bits), (std::vector<size_t>{0, 5, 6}));
  EXPECT_EQ(detail<ExtendedKeyUsage>(c, kEku).purposes, (std::vector<std::string>{"1.3.6.1.5.5.7.3.1", "1.3.6.1.5.5.7.3.2"}));
  EXPECT_EQ(tohex(detail<SubjectKeyIdentifier>(c, kSki).keyIdentifier), "0102030405");

  const auto& aki = detail<AuthorityKeyIdentifier>(c, kAki);
  // value_or turns a missing field into an empty value, so that the comparison fails with a
  // readable message and no empty optional is dereferenced.
  EXPECT_EQ(tohex(aki.keyIdentifier.value_or(Bytes{})), "a1a2a3");
  ASSERT_TRUE(aki.authorityCertIssuer.has_value());
  ASSERT_EQ(aki.authorityCertIssuer->size(), 1u);
  EXPECT_EQ((*aki.authorityCertIssuer)[0].directoryName.value_or(DistinguishedName{}).at(0).value, "Root");
  // A serial number is kept as octets, 01 00, and not turned into the number 256.
  EXPECT_EQ(tohex(aki.authorityCertSerialNumber.value_or(Bytes{})), "0100");

  const auto& san = detail<AlternativeNames>(c, kSan).names;
  // Must follow the order of the SAN entries in everyExtension. The IP kind appears twice, for the
  // 4-octet and the 16-octet address.
  const Kind kinds[] = {Kind::otherName,   Kind::rfc822Name,    Kind::dNSName,
                        Kind::x400Address, Kind::directoryName, Kind::ediPartyName,
                        Kind::uniformResourceIdentifier, Kind::iPAddress, Kind::iPAddress, Kind::registeredID};
  ASSERT_EQ(san.size(), std::size(kinds));
  for (size_t i = 0; i < san.size(); ++i) EXPECT_EQ(san[i].kind, kinds[i]) << i;
  // For an otherName the text is the OID that names its type, and the string found under the inner
  // [0] goes into valueText.
  EXPECT_EQ(san[0].text, kUpn);
  EXPECT_EQ(san[0].valueText, "user@example.cn");
  EXPECT_EQ(san[1].text, "user@example.cn");
  EXPECT_EQ(san[2].text, "www.example.cn");
  // Names without a decoded form keep the contents of their tag: the [3] wrapper is gone and the
  // empty SEQUENCE inside it remains. The ediPartyName below works the same way.
  EXPECT_EQ(san[3].bytes, seq({}));
  EXPECT_EQ(san[4].directoryName.value_or(DistinguishedName{}).at(0).value, "Alt");
  EXPECT_EQ(san[5].bytes, ctx(1, {utf8("party")}));
  EXPECT_EQ(san[6].text, "https://www.example.cn/path");
  EXPECT_EQ(tohex(san[7].bytes), "c0000201");
  EXPECT_EQ(san[8].bytes.size(), 16u);
  EXPECT_EQ(san[9].text, "1.2.3.4");

  const auto& ian = detail<AlternativeNames>(c, kIan).names;
  ASSERT_EQ(ian.size(), 2u);
  EXPECT_EQ(ian[0].text, "ca@example.cn");
  EXPECT_EQ(ian[1].text, "http://ca.example.cn/");

  const auto& points = detail<CrlDistributionPoints>(c, kCrlDp).points;
  ASSERT_EQ(points.size(), 1u);
  ASSERT_TRUE(points[0].fullName.has_value());
  EXPECT_EQ((*points[0].fullName)[0].text, "http://crl.example.cn/ca.crl");
  ASSERT_TRUE(points[0].reasons.has_value());
  // The reasons are a BIT STRING with the content 05 60: five unused bits, then 0110 0000, which
  // sets bits 1 and 2.
  EXPECT_EQ(setBits(*points[0].reasons), (std::vector<size_t>{1, 2}));
  ASSERT_TRUE(points[0].cRLIssuer.has_value());
  // The bytes of a directoryName are the Name itself, without the [4] tag that dirName puts around
  // it.
  EXPECT_EQ((*points[0].cRLIssuer)[0].bytes, name("CRL Issuer"));

  const auto& aia = detail<InformationAccess>(c, kAia).descriptions;
  ASSERT_EQ(aia.size(), 2u);
  EXPECT_EQ(nameOf(kAccessMethodAndQualifierNames, aia[0].accessMethod), "ocsp");
  EXPECT_EQ(aia[0].accessLocation.value_or(GeneralName{}).text, "http://ocsp.example.cn");
  EXPECT_EQ(nameOf(kAccessMethodAndQualifierNames, aia[1].accessMethod), "caIssuers");
  const auto& sia = detail<InformationAccess>(c, kSia).descriptions;
  ASSERT_EQ(sia.size(), 1u);
  EXPECT_EQ(sia[0].accessMethod, "1.3.6.1.5.5.7.48.5");

  const auto& policies = detail<CertificatePolicies>(c, kPolicies).policies;
  ASSERT_EQ(policies.size(), 1u);
  EXPECT_EQ(policies[0].policyIdentifier, "2.23.140.1.2.2");
  ASSERT_EQ(policies[0].qualifiers.size(), 2u);
  EXPECT_EQ(policies[0].qualifiers[0].cpsUri, "https://cps.example.cn/");
  ASSERT_TRUE(policies[0].qualifiers[1].userNotice.has_value());
  const auto& notice = *policies[0].qualifiers[1].userNotice;
  EXPECT_EQ(notice.noticeRef.value_or(NoticeReference{}).organization.text, "Tavrik");
  // Notice numbers are kept as the content octets of each INTEGER, so 1 and 2 become two one-octet
  // strings.
  EXPECT_EQ(notice.noticeRef.value_or(NoticeReference{}).noticeNumbers, (std::vector<Bytes>{{1}, {2}}));
  EXPECT_EQ(notice.explicitText.value_or(DisplayText{}).text, "Notice");

  const auto& nc = detail<NameConstraints>(c, kNameConstraints);
  ASSERT_EQ(nc.permittedSubtrees.size(), 2u);
  EXPECT_EQ(nc.permittedSubtrees[0].base.text, ".example.cn");
  // A name constraint holds the address and its mask in one string, here c0a80000 followed by
  // ffff0000.
  EXPECT_EQ(tohex(nc.permittedSubtrees[1].base.bytes), "c0a80000ffff0000");
  ASSERT_EQ(nc.excludedSubtrees.size(), 1u);
  EXPECT_EQ(nc.excludedSubtrees[0].base.text, "bad.example.cn");

  EXPECT_NE(find(c, kUnknown), nullptr);
}

// One extension changed per row: the certificate decodes as it always did,
// and the detail shows the change, or keeps as bytes what it cannot read.
TEST(CertificateFacts, OneExtensionChanged) {
  struct Case {
    const char* name;
    std::string id;
    // The raw extension value, free to be malformed. In "AKI cut short after its key" the outer
    // length 7 is right, 3 octets of key and 4 more, but the a1 element claims 5 octets and has 2.
    // The key is still read and the rest is kept as unread.
    Bytes value;
    std::function<void(const ParsedCertificate&)> check;
  } cases[] = {
      {"basic constraints without cA", kBasicConstraints, seq({}),
       [](const ParsedCertificate& c) {
         EXPECT_FALSE(detail<BasicConstraints>(c, kBasicConstraints).cA);
         EXPECT_FALSE(c.isCA);
       }},
      {"basic constraints with bytes after its fields", kBasicConstraints, seq({boolean(true), integer(0), null()}),
       [](const ParsedCertificate& c) {
         // A path length of 0 is a value in its own right and must not be confused with an absent
         // one. The NULL after it belongs to no field and ends up in unread.
         EXPECT_EQ(detail<BasicConstraints>(c, kBasicConstraints).pathLenConstraint, 0);
         EXPECT_EQ(detail<BasicConstraints>(c, kBasicConstraints).unread, null());
         EXPECT_TRUE(c.isCA);
       }},
      {"key usage decipherOnly", kKeyUsage, bits({0x00, 0x80}, 7),
       [](const ParsedCertificate& c) { EXPECT_EQ(setBits(detail<KeyUsage>(c, kKeyUsage).bits), std::vector<size_t>{8}); }},
      {"subject key identifier empty", kSki, octets({}),
       [](const ParsedCertificate& c) { EXPECT_TRUE(detail<SubjectKeyIdentifier>(c, kSki).keyIdentifier.empty()); }},
      {"AKI issuer not well formed", kAki, seq({prim(0, {7}), tlv(der::contextConstructed(1), unhex("a40a30"))}),
       [](const ParsedCertificate& c) {
         const auto& aki = detail<AuthorityKeyIdentifier>(c, kAki);
         EXPECT_EQ(tohex(aki.keyIdentifier.value_or(Bytes{})), "07");
         ASSERT_TRUE(aki.authorityCertIssuer.has_value());
         // The directoryName a4 0a claims 10 octets and only one follows. The list is kept with a
         // single unreadable entry holding all the bytes, and the key identifier before it is not
         // affected.
         EXPECT_EQ((*aki.authorityCertIssuer)[0].kind, Kind::unreadable);
         EXPECT_EQ(tohex((*aki.authorityCertIssuer)[0].bytes), "a40a30");
       }},
      {"AKI cut short after its key", kAki, cat({unhex("3007"), prim(0, {7}), unhex("a1050000")}),
       [](const ParsedCertificate& c) { EXPECT_EQ(tohex(detail<AuthorityKeyIdentifier>(c, kAki).unread), "a1050000"); }},
      {"SAN directoryName that does not decode", kSan, seq({ctx(4, {seq({set({seq({oid("2.5.4.3"), text(0x1a, "v")})})})}), dns("a")}),
       [](const ParsedCertificate& c) {
         const auto& names = detail<AlternativeNames>(c, kSan).names;
         ASSERT_EQ(names.size(), 2u);
         EXPECT_EQ(names[0].kind, Kind::directoryName);
         // The tag 0x1a is not a string type that the decoder accepts in a name. The entry keeps
         // its kind and its raw Name, and only the decoded form is missing.
         EXPECT_FALSE(names[0].directoryName.has_value());
         EXPECT_EQ(names[0].bytes, seq({set({seq({oid("2.5.4.3"), text(0x1a, "v")})})}));
         // The broken entry does not stop the list: the DNS name after it is still collected.
         EXPECT_EQ(c.dnsNames, std::vector<std::string>{"a"});
       }},
      {"SAN names today's decoder does not examine", kSan, seq({ctx(2, {}), prim(8, {0x80}), ctx(0, {integer(1)})}),
       [](const ParsedCertificate& c) {
         // The three entries are a dNSName with a constructed tag, a registeredID whose only octet
         // announces another one, and an otherName with an integer where its OID belongs.
         for (const auto& n : detail<AlternativeNames>(c, kSan).names) EXPECT_EQ(n.kind, Kind::unreadable);
         EXPECT_TRUE(c.dnsNames.empty());
       }},
      {"SAN dNSName with a NUL", kSan, seq({dns(std::string_view("a\0b", 3))}),
       [](const ParsedCertificate& c) {
         // The length is given explicitly because a plain literal would end at the NUL. Both lists
         // must keep all three characters, so that "a\0b" can never be read as "a".
         EXPECT_EQ(detail<AlternativeNames>(c, kSan).names[0].text, std::string("a\0b", 3));
         EXPECT_EQ(c.dnsNames, std::vector<std::string>{std::string("a\0b", 3)});
       }},
      {"IAN not a SEQUENCE", kIan, email("x"),
       [](const ParsedCertificate& c) {
         // The value is a single [1] element where a SEQUENCE belongs, so there is no detail at
         // all. The raw value is kept regardless.
         EXPECT_TRUE(std::holds_alternative<std::monostate>(find(c, kIan)->detail));
         EXPECT_EQ(find(c, kIan)->value, email("x"));
       }},
      {"IAN not DER at all", kIan, unhex("30800000"),
       [](const ParsedCertificate& c) { EXPECT_TRUE(std::holds_alternative<std::monostate>(find(c, kIan)->detail)); }},
      {"IAN with an IP of 5 octets", kIan, seq({ip("0102030405"), uri("a b")}),
       [](const ParsedCertificate& c) {
         const auto& names = detail<AlternativeNames>(c, kIan).names;
         ASSERT_EQ(names.size(), 2u);
         // The same 5-octet address in a subject alternative name makes the decoder refuse the
         // certificate, as RefusedAsBefore shows. In the issuer's list it is just kept.
         EXPECT_EQ(tohex(names[0].bytes), "0102030405");
         EXPECT_EQ(names[1].text, "a b");
         EXPECT_TRUE(c.ipAddresses.size() == 2);  // from the SAN only
       }},
      {"CRL point: a truncated name after a non-URI one", kCrlDp, seq({seq({ctx(0, {ctx(0, {unhex("a400 860561")})})})}),
       [](const ParsedCertificate& c) {
         const auto& points = detail<CrlDistributionPoints>(c, kCrlDp).points;
         ASSERT_TRUE(points.at(0).fullName.has_value());
         // a4 00 is a complete element with nothing in it, so it counts as a directoryName. 86 05
         // 61 claims 5 octets and has one, so everything from there on becomes one unreadable
         // entry.
         ASSERT_EQ(points[0].fullName->size(), 2u);
         EXPECT_EQ((*points[0].fullName)[0].kind, Kind::directoryName);
         EXPECT_EQ((*points[0].fullName)[1].kind, Kind::unreadable);
         EXPECT_EQ(tohex((*points[0].fullName)[1].bytes), "860561");
       }},
      {"CRL point with only a cRLIssuer", kCrlDp, seq({seq({ctx(2, {dirName("x")})})}),
       [](const ParsedCertificate& c) {
         const auto& point = detail<CrlDistributionPoints>(c, kCrlDp).points.at(0);
         EXPECT_FALSE(point.fullName.has_value());
         EXPECT_TRUE(point.cRLIssuer.has_value());
       }},
      {"AIA with a directoryName location and one without a location", kAia,
       seq({seq({oid("1.3.6.1.5.5.7.48.2"), dirName("x")}), seq({oid("1.3.6.1.5.5.7.48.1")})}),
       [](const ParsedCertificate& c) {
         const auto& d = detail<InformationAccess>(c, kAia).descriptions;
         ASSERT_EQ(d.size(), 2u);
         EXPECT_EQ(d[0].accessLocation.value_or(GeneralName{}).kind, Kind::directoryName);
         EXPECT_FALSE(d[1].accessLocation.has_value());
       }},
      {"SIA of any shape", kSia, seq({integer(1), seq({})}),
       [](const ParsedCertificate& c) {
         const auto& d = detail<InformationAccess>(c, kSia).descriptions;
         ASSERT_EQ(d.size(), 2u);
         // An entry that is not a SEQUENCE still takes its place in the list, with the whole
         // element in unread, so positions match the input.
         EXPECT_EQ(d[0].unread, integer(1));
         // An empty SEQUENCE has no method to read, which leaves the OID text empty.
         EXPECT_EQ(d[1].accessMethod, "");
       }},
      {"policy qualifiers of unknown kinds and broken notices", kPolicies,
       seq({seq({oid("1.2.3"), seq({qualifier("1.2.4", integer(5)), qualifier(kUnotice, utf8("x")), qualifier(kCps, utf8("y"))})}),
            seq({oid("1.2.5"), integer(1)})}),
       [](const ParsedCertificate& c) {
         const auto& policies = detail<CertificatePolicies>(c, kPolicies).policies;
         ASSERT_EQ(policies.size(), 2u);
         ASSERT_EQ(policies[0].qualifiers.size(), 3u);
         EXPECT_EQ(policies[0].qualifiers[0].qualifier, integer(5));
         // A user notice has to be a SEQUENCE and a CPS URI an IA5String; both are given a
         // UTF8String here. The decoded forms stay absent and the raw qualifier is kept.
         EXPECT_FALSE(policies[0].qualifiers[1].userNotice.has_value());
         EXPECT_EQ(policies[0].qualifiers[1].qualifier, utf8("x"));
         EXPECT_FALSE(policies[0].qualifiers[2].cpsUri.has_value());
         // An integer stands where the SEQUENCE of qualifiers belongs. The policy keeps its OID,
         // and the integer goes into unread.
         EXPECT_EQ(policies[1].unread, integer(1));
       }},
      {"CPS URI with control characters", kPolicies, seq({seq({oid("1.2.3"), seq({qualifier(kCps, text(der::kIA5String, "a\x1b[0m\n"))})})}),
       [](const ParsedCertificate& c) {
         // The text is kept exactly as encoded, escape character and newline included; decoding
         // neither removes nor rewrites them.
         EXPECT_EQ(detail<CertificatePolicies>(c, kPolicies).policies.at(0).qualifiers.at(0).cpsUri, "a\x1b[0m\n");
       }},
      {"name constraints with minimum and maximum", kNameConstraints, seq({ctx(1, {seq({dns("a.example"), prim(0, {1}), prim(1, {3})})})}),
       [](const ParsedCertificate& c) {
         const auto& nc = detail<NameConstraints>(c, kNameConstraints);
         // Tag [1] holds the excluded subtrees, so the permitted list must stay empty. Within the
         // subtree, [0] is the minimum and [1] the maximum.
         EXPECT_TRUE(nc.permittedSubtrees.empty());
         ASSERT_EQ(nc.excludedSubtrees.size(), 1u);
         EXPECT_EQ(nc.excludedSubtrees[0].minimum, 1);
         EXPECT_EQ(nc.excludedSubtrees[0].maximum, 3);
       }},
      {"unknown extension of any bytes", kUnknown, unhex("ff"),
       [](const ParsedCertificate& c) { EXPECT_EQ(tohex(find(c, kUnknown)->value), "ff"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parts p;
    // No criticality is passed, so the changed extension is non-critical in each row, also where
    // the default is critical.
    p.replace(c.id, c.value);
    auto r = decodeCertificate(build(p));
    ASSERT_TRUE(r.has_value()) << r.error().message;
    // Each id in the table is already among the defaults, so replace overwrites an entry and the
    // count cannot change.
    ASSERT_EQ(r->extensions.size(), p.extensions.size());
    // An ASSERT inside a check returns from that lambda only, so the remaining rows still run.
    c.check(*r);
  }
}

// The certificates today's decoder refuses are refused still, with its words,
// whatever the details would have been.
TEST(CertificateFacts, RefusedAsBefore) {
  struct Case {
    const char* name;
    std::string id;
    // Some values are broken at the DER level. 3003820561 holds a name that claims 5 octets and
    // has one, and 3003800501 does the same to a key identifier. 03020101 declares one unused bit
    // and then sets it, which DER forbids.
    Bytes value;
    // Part of what is tested: the AKI and AIA rows have a harmless empty SEQUENCE as their value
    // and are refused only for being critical.
    bool critical;
    const char* message;
  } cases[] = {
      {"SAN IP of 5 octets", kSan, seq({ip("0102030405")}), false, "x509: cannot parse IP address of length 5"},
      {"SAN unreadable entry", kSan, unhex("3003820561"), false, "x509: invalid subject alternative name"},
      {"basic constraints not a SEQUENCE", kBasicConstraints, integer(1), true, "x509: invalid basic constraints"},
      {"key usage unused bits set", kKeyUsage, unhex("03020101"), true, "x509: invalid key usage"},
      {"AKI critical", kAki, seq({}), true, "x509: authority key identifier incorrectly marked critical"},
      {"AKI key unreadable", kAki, unhex("3003800501"), false, "x509: invalid authority key identifier"},
      {"CRL point relative to the issuer", kCrlDp, seq({seq({ctx(0, {ctx(1, {})})})}), false, "x509: invalid CRL distribution point"},
      {"AIA critical", kAia, seq({}), true, "x509: authority info access incorrectly marked critical"},
      {"policy without OID", kPolicies, seq({seq({})}), false, "x509: invalid certificate policies"},
      {"name constraint mask", kNameConstraints, seq({ctx(0, {seq({ip("c0a80000ff00ff00")})})}), true,
       "x509: IP constraint contained invalid mask ff00ff00"},
      {"name constraints empty", kNameConstraints, seq({}), true, "x509: empty name constraints extension"},
  };
  for (const auto& c : cases) {
    Parts p;
    p.replace(c.id, c.value, c.critical);
    auto r = decodeCertificate(build(p));
    // A certificate that decodes against expectation yields "(decoded)", which matches no message,
    // so the row fails with a readable difference and error() is not called on a success.
    EXPECT_EQ(r ? std::string("(decoded)") : r.error().message, c.message) << c.name;
    if (!r) {
      EXPECT_EQ(r.error().kind, ErrorKind::malformedCertificate) << c.name;
    }
  }
  // Extensions that are not examined are never refused for their values, but
  // twice is still refused.
  Parts twice;
  // Appended directly, because replace would overwrite the first one and leave no duplicate.
  twice.extensions.push_back({kIan, false, unhex("ff")});
  auto r = decodeCertificate(build(twice));
  EXPECT_EQ(r ? std::string("(decoded)") : r.error().message, "x509: certificate contains duplicate extension with OID \"2.5.29.18\"");
}

// A certificate whose lists hold more entries than the details take: the
// facts of today's decoder are complete, the details stop at the limit.
TEST(CertificateFacts, ManyEntries) {
  Bytes names;
  // Two more than the limit, so that the leftover is more than one entry and the test can see that
  // they are gathered into one.
  for (size_t i = 0; i < kMaxDetailEntries + 2; ++i) {
    const Bytes n = dns("a");
    names.insert(names.end(), n.begin(), n.end());
  }
  Parts p;
  // The order matters: the names come first and use up the budget that the details of all
  // extensions share, so the distribution points after them find nothing left.
  p.extensions = {{kSan, false, tlv(der::kSequence, names)}, everyExtension()[7]};
  ASSERT_EQ(p.extensions[1].id, kCrlDp);
  const ParsedCertificate c = decoded(p);
  EXPECT_EQ(c.dnsNames.size(), kMaxDetailEntries + 2);
  const auto& san = detail<AlternativeNames>(c, kSan).names;
  // The first kMaxDetailEntries names are decoded one by one, and one last entry of kind
  // unreadable holds the raw bytes of the two that remain.
  ASSERT_EQ(san.size(), kMaxDetailEntries + 1);
  EXPECT_EQ(san[kMaxDetailEntries - 1].text, "a");
  EXPECT_EQ(san.back().kind, Kind::unreadable);
  EXPECT_EQ(san.back().bytes, cat({dns("a"), dns("a")}));
  // The extensions after it have no budget left.
  const auto& points = detail<CrlDistributionPoints>(c, kCrlDp).points;
  ASSERT_EQ(points.size(), 1u);
  // The point itself is still listed, but its contents are not decoded and stay as bytes in
  // unread.
  EXPECT_FALSE(points[0].fullName.has_value());
  EXPECT_FALSE(points[0].unread.empty());
}

// ---- the real certificates ----

std::string fixture(const std::string& file) { return std::string(TAVRIK_FIXTURES) + "/certs/" + file; }

// Every PEM block of the file, decoded.
std::vector<ParsedCertificate> certificatesIn(const std::string& file) {
  std::vector<ParsedCertificate> out;
  auto bytes = readWholeFile(fixture(file));
  EXPECT_TRUE(bytes.has_value()) << file;
  if (!bytes) return out;
  const std::string textOf(bytes->begin(), bytes->end());
  const std::string end = "-----END CERTIFICATE-----";
  // A file without a PEM end line is taken as one DER certificate.
  if (textOf.find(end) == std::string::npos) {
    auto r = decodeCertificate(*bytes);
    EXPECT_TRUE(r.has_value()) << file;
    if (r) out.push_back(std::move(*r));
    return out;
  }
  // Each block runs from the end of the previous one up to and including the next end line, so
  // firstPemBlock sees exactly one certificate at a time. Text after the last end line is ignored.
  for (size_t from = 0, at; (at = textOf.find(end, from)) != std::string::npos; from = at + end.size()) {
    const std::string block = textOf.substr(from, at + end.size() - from);
    auto der = firstPemBlock(asBytes(block));
    EXPECT_TRUE(der.has_value()) << file;
    // A block that cannot be read is reported and left out, so callers check the number of
    // certificates before they index the result.
    if (!der) continue;
    auto r = decodeCertificate(*der);
    EXPECT_TRUE(r.has_value()) << file << ": " << r.error().message;
    if (r) out.push_back(std::move(*r));
  }
  return out;
}

TEST(CertificateFacts, RealCertificates) {
  const auto rsa = certificatesIn("system-rsa.pem");
  ASSERT_EQ(rsa.size(), 1u);
  const auto* ku = find(rsa[0], kKeyUsage);
  ASSERT_NE(ku, nullptr);
  EXPECT_TRUE(ku->critical);
  const auto& usage = detail<KeyUsage>(rsa[0], kKeyUsage).bits;
  std::vector<std::string_view> named;
  // The position of a name in the table is the number of its bit, so the table must keep the order
  // of the KeyUsage bits.
  for (size_t n = 0; n < kKeyUsageNames.size(); ++n) {
    if (usage.test(n)) named.push_back(kKeyUsageNames[n]);
  }
  EXPECT_EQ(named, (std::vector<std::string_view>{"digitalSignature", "keyCertSign", "cRLSign"}));
  EXPECT_TRUE(detail<BasicConstraints>(rsa[0], kBasicConstraints).cA);
  EXPECT_EQ(tohex(detail<SubjectKeyIdentifier>(rsa[0], kSki).keyIdentifier), "8418cc8534ecbc0c94942e08599cc7b2104e0a08");
  EXPECT_EQ(rsa[0].version, 2);
  EXPECT_TRUE(namesMatch(rsa[0].issuerDer, rsa[0].subjectDer));

  // Three self-signed certificates: each one's AKI names its own SKI, and
  // none is another's issuer.
  const auto chain = certificatesIn("chain.pem");
  ASSERT_EQ(chain.size(), 3u);
  for (size_t i = 0; i < chain.size(); ++i) {
    const auto& aki = detail<AuthorityKeyIdentifier>(chain[i], kAki);
    const auto& ski = detail<SubjectKeyIdentifier>(chain[i], kSki);
    EXPECT_FALSE(ski.keyIdentifier.empty()) << i;
    // The AKI key identifier is optional and the SKI one is not, hence the wrapping. An absent AKI
    // identifier then compares unequal instead of being dereferenced.
    EXPECT_EQ(aki.keyIdentifier, std::optional(ski.keyIdentifier)) << i;
    EXPECT_TRUE(namesMatch(chain[i].issuerDer, chain[i].subjectDer)) << i;
    for (size_t j = 0; j < chain.size(); ++j) {
      if (j != i) {
        EXPECT_FALSE(namesMatch(chain[i].issuerDer, chain[j].subjectDer)) << i << " " << j;
      }
    }
  }

  const auto sm2 = certificatesIn("sm2.der");
  ASSERT_EQ(sm2.size(), 1u);
  const auto& names = detail<AlternativeNames>(sm2[0], kSan).names;
  ASSERT_EQ(names.size(), 4u);
  EXPECT_EQ(names[0].text, "sm2.example.cn");
  EXPECT_EQ(names[1].text, "www.sm2.example.cn");
  EXPECT_EQ(tohex(names[2].bytes), "c000020a");
  EXPECT_EQ(tohex(names[3].bytes), "20010db8000000000000000000000001");
  // The extension is present and says FALSE, or leaves cA at its default; detail would report a
  // missing one.
  EXPECT_FALSE(detail<BasicConstraints>(sm2[0], kBasicConstraints).cA);
  EXPECT_TRUE(find(sm2[0], kBasicConstraints)->critical);
  EXPECT_EQ(signatureSchemeOf(sm2[0]).kind, SignatureKind::sm2WithSm3);
  EXPECT_EQ(tohex(sm2[0].serialNumberBytes), "3c1f0a");

  const auto v1 = certificatesIn("version1.der");
  ASSERT_EQ(v1.size(), 1u);
  EXPECT_EQ(v1[0].version, 0);
  EXPECT_TRUE(v1[0].extensions.empty());
}

// ---- against OpenSSL ----

const EVP_MD* mdOf(HashAlgorithm h) {
  // Maps the decoder's hash to OpenSSL's digest object. These objects are static and are not freed
  // by the caller.
  switch (h) {
    case HashAlgorithm::md5: return EVP_md5();
    case HashAlgorithm::sha1: return EVP_sha1();
    case HashAlgorithm::sha224: return EVP_sha224();
    case HashAlgorithm::sha256: return EVP_sha256();
    case HashAlgorithm::sha384: return EVP_sha384();
    case HashAlgorithm::sha512: return EVP_sha512();
    case HashAlgorithm::sm3: return EVP_sm3();
    default: return nullptr;
  }
}

// OpenSSL verifies the signature of a self-signed certificate over the bytes
// the decoder kept: the TBSCertificate, the signature value, the key.
bool opensslVerifies(const ParsedCertificate& c) {
  const SignatureScheme scheme = signatureSchemeOf(c);
  // d2i_PUBKEY moves the pointer it is given past what it read, so it gets a copy and not the
  // vector's own pointer.
  const unsigned char* p = c.subjectPublicKeyInfo.data();
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(c.subjectPublicKeyInfo.size()));
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  EVP_PKEY_CTX* pctx = nullptr;  // owned by md
  // A scheme without a separate hash passes a null digest. Ed25519 needs this, because it hashes
  // as part of the signature algorithm and OpenSSL refuses a digest for it.
  const EVP_MD* digest = scheme.hash ? mdOf(*scheme.hash) : nullptr;
  // The checks run in order and stop at the first failure, so the init call never sees a null key
  // or context. It also sets pctx, which is not valid before.
  bool ok = key != nullptr && md != nullptr && EVP_DigestVerifyInit(md, &pctx, digest, nullptr, key) == 1;
  // The SM2 fixtures were signed by OpenSSL 3.0 with its own default: an
  // empty identity, not 1234567812345678.
  if (ok && scheme.kind == SignatureKind::sm2WithSm3) ok = EVP_PKEY_CTX_set1_id(pctx, "", 0) == 1;
  // The identity above has to be set before this call, because SM2 hashes it ahead of the message.
  // The one-shot form is used since Ed25519 has no update and final steps. Only 1 means verified;
  // errors may be negative.
  ok = ok && EVP_DigestVerify(md, c.signatureValue.bytes.data(), c.signatureValue.bytes.size(), c.tbsCertificate.data(),
                              c.tbsCertificate.size()) == 1;
  // Both calls accept null, so a single exit path serves each failure above. Freeing md also frees
  // pctx, which must not be freed on its own.
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(key);
  return ok;
}

TEST(CertificateFacts, OpensslAgrees) {
  using K = SignatureKind;
  struct Case {
    const char* file;
    // Its length is also the expected number of certificates, and the order is the order in the
    // file.
    std::vector<SignatureKind> kinds;  // of each certificate in the file
  } cases[] = {
      {"chain.pem", {K::ecdsa, K::rsaPkcs1v15, K::sm2WithSm3}},
      {"system-rsa.pem", {K::rsaPkcs1v15}},
      {"rsa.pem", {K::rsaPkcs1v15}},
      {"p224.pem", {K::ecdsa}},
      {"p384.pem", {K::ecdsa}},
      {"p521.pem", {K::ecdsa}},
      {"dsa.pem", {K::dsa}},
      {"ed25519.pem", {K::ed25519}},
      {"sm2.der", {K::sm2WithSm3}},
  };
  // Counts the certificates that reach the checks, against a total at the end, so that an empty
  // list cannot pass unnoticed.
  size_t checked = 0;
  for (const auto& c : cases) {
    const auto certificates = certificatesIn(c.file);
    ASSERT_EQ(certificates.size(), c.kinds.size()) << c.file;
    for (size_t i = 0; i < certificates.size(); ++i) {
      SCOPED_TRACE(std::string(c.file) + " #" + std::to_string(i));
      const ParsedCertificate& cert = certificates[i];
      ++checked;
      EXPECT_EQ(signatureSchemeOf(cert).kind, c.kinds[i]);
      EXPECT_TRUE(opensslVerifies(cert));
      // A changed TBSCertificate no longer verifies.
      ParsedCertificate changed = cert;
      // One flipped bit in the signed bytes, with key and signature unchanged. If this still
      // verified, the success above would say nothing about tbsCertificate.
      changed.tbsCertificate.back() ^= 1;
      EXPECT_FALSE(opensslVerifies(changed));

      // As in opensslVerifies, d2i advances the pointer, so a local one is used.
      const unsigned char* p = cert.der.data();
      X509* x = d2i_X509(nullptr, &p, static_cast<long>(cert.der.size()));
      ASSERT_NE(x, nullptr);
      // Both sides use the encoded number, so version 3 is 2 here.
      EXPECT_EQ(X509_get_version(x), cert.version);
      const ASN1_BIT_STRING* signature = nullptr;
      const X509_ALGOR* algorithm = nullptr;
      // The two pointers are borrowed from x, so they are not freed here and must be read before
      // X509_free.
      X509_get0_signature(&signature, &algorithm, x);
      EXPECT_EQ(Bytes(signature->data, signature->data + signature->length), cert.signatureValue.bytes);
      unsigned char* issuer = nullptr;
      // Given a pointer that is null, i2d_X509_NAME allocates the buffer itself and returns its
      // length. The buffer belongs to this code and is released with OPENSSL_free.
      const int issuerLength = i2d_X509_NAME(X509_get_issuer_name(x), &issuer);
      EXPECT_EQ(Bytes(issuer, issuer + issuerLength), cert.issuerDer);
      OPENSSL_free(issuer);
      X509_free(x);
    }
  }
  // Three certificates in chain.pem and one in each of the eight other files. Adding a row means
  // raising this number.
  EXPECT_EQ(checked, 11u);
}

}  // namespace
