// PKCS#10 requests: those openssl req makes (scripts/make-request-fixtures)
// read with their facts and re-encoded to their own bytes; one request built
// here and signed, one field broken per row.
#include "keys/pkcs10.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "crypto/sm2.h"
#include "der/oids.h"
#include "der/pem.h"
#include "der_build.h"
#include "display/names.h"
#include "test_util.h"
#include "x509/public_key.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;

Bytes readRequestFixture(const std::string& name) {
  std::ifstream in(std::string(TAVRIK_FIXTURES) + "/requests/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  const Bytes file(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  const SecureBytes der = decodeFile(SecureBytes(file.begin(), file.end()), false).der;
  return Bytes(der.begin(), der.end());
}

// The request written again from the parts read.
Bytes reencoded(const CertificationRequest& r) {
  return encodeCertificationRequest(encodeRequestInfo(r.subjectDer, r.subjectPublicKeyInfo, r.attributes),
                                    r.signatureAlgorithmOid, r.signatureParameters, r.signature);
}

std::vector<std::string> dnsNamesOf(const CertificationRequest& r) {
  std::vector<std::string> out;
  for (const auto& e : r.requestedExtensions) {
    if (const auto* san = std::get_if<AlternativeNames>(&e.detail)) {
      for (const auto& n : san->names) {
        if (n.kind == GeneralName::Kind::dNSName) out.push_back(n.text);
      }
    }
  }
  return out;
}

TEST(Pkcs10, ReadsRequestsOfOpenSsl) {
  const struct {
    const char* file;
    std::string_view subject;
    SignatureAlgorithmId algorithm;
    std::string id;  // the identifier it was signed with
    std::vector<std::string> dns;
    std::vector<std::string_view> attributes;
  } rows[] = {
      {"sm2-default.csr", "CN=张三,O=某公司,C=CN", SignatureAlgorithmId::SM2WithSM3, "1234567812345678", {"www.example.cn"}, {oids::kExtensionRequest}},
      {"sm2-default.der", "CN=张三,O=某公司,C=CN", SignatureAlgorithmId::SM2WithSM3, "1234567812345678", {"www.example.cn"}, {oids::kExtensionRequest}},
      {"sm2-alice-id.csr", "CN=张三,O=某公司,C=CN", SignatureAlgorithmId::SM2WithSM3, "alice@example.cn", {"www.example.cn"}, {oids::kExtensionRequest}},
      {"sm2-empty-id.csr", "CN=张三,O=某公司,C=CN", SignatureAlgorithmId::SM2WithSM3, "", {"www.example.cn"}, {oids::kExtensionRequest}},
      {"p256.csr", "CN=www.example.com,O=Example,C=US", SignatureAlgorithmId::ECDSAWithSHA256, "", {"www.example.com"}, {oids::kExtensionRequest}},
      {"rsa.csr", "CN=rsa.example.com", SignatureAlgorithmId::SHA256WithRSA, "", {}, {oids::kChallengePassword}},
  };
  for (const auto& row : rows) {
    const Bytes der = readRequestFixture(row.file);
    auto r = decodeCertificationRequest(der);
    ASSERT_TRUE(r.has_value()) << row.file << ": " << r.error().message;
    EXPECT_EQ(displayString(r->subject), row.subject) << row.file;
    EXPECT_EQ(r->signatureAlgorithm, row.algorithm) << row.file;
    EXPECT_EQ(dnsNamesOf(*r), row.dns) << row.file;
    ASSERT_EQ(r->attributes.size(), row.attributes.size()) << row.file;
    for (size_t i = 0; i < row.attributes.size(); ++i) EXPECT_EQ(r->attributes[i].type, row.attributes[i]) << row.file;
    EXPECT_EQ(tohex(r->der), tohex(der)) << row.file;
    EXPECT_EQ(tohex(reencoded(*r)), tohex(der)) << row.file;
    EXPECT_EQ(checkRequestSignature(*r, asBytes(row.id)), SignatureCheck::valid) << row.file;
    if (row.algorithm == SignatureAlgorithmId::SM2WithSM3) {
      const std::string other = row.id == "alice@example.cn" ? "" : "alice@example.cn";
      EXPECT_EQ(checkRequestSignature(*r, asBytes(other)), SignatureCheck::invalid) << row.file;
    }
  }
}

// ---- one request built and signed here ----

const ECPrivateKey& key() {
  static const ECPrivateKey k =
      *privateKeyFromScalar(Curve::SM2, BigInt::fromUnsigned(unhex("ddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9")));
  return k;
}

struct Parts {
  Bytes version = integer(0);
  Bytes subject = seq({set({seq({oid(oids::kCommonName), tlv(der::kUtf8String, str("张三"))})})});
  Bytes spki = *encodeSubjectPublicKeyInfo(key().publicKey());
  Bytes san = seq({oid(oids::kSubjectAltName), octets(seq({tlv(0x82, str("www.example.cn"))}))});
  Bytes attributes = ctx(0, {seq({oid(oids::kExtensionRequest), set({seq({san})})})});
  Bytes infoExtra;
  Bytes algorithm = seq({oid(oids::kSm2WithSm3)});
  std::optional<Bytes> signature;  // default: a valid one over the info
  Bytes requestExtra;
  Bytes trailing;

  Bytes info() const { return cat({tlv(der::kSequence, cat({version, subject, spki, attributes, infoExtra}))}); }
  Bytes build() const {
    const Bytes i = info();
    const Bytes sig = signature ? *signature : bits(*sm2Sign(key(), asBytes(kDefaultSm2Id), i));
    return cat({tlv(der::kSequence, cat({i, algorithm, sig, requestExtra})), trailing});
  }
};

TEST(Pkcs10, ReadsTheBuiltRequestAndItsSignature) {
  const Parts parts;
  const Bytes der = parts.build();
  auto r = decodeCertificationRequest(der);
  ASSERT_TRUE(r.has_value()) << r.error().message;
  EXPECT_EQ(displayString(r->subject), "CN=张三");
  EXPECT_EQ(std::get<ECPublicKey>(r->publicKey), key().publicKey());
  EXPECT_EQ(dnsNamesOf(*r), std::vector<std::string>{"www.example.cn"});
  EXPECT_EQ(tohex(r->info), tohex(parts.info()));
  EXPECT_EQ(tohex(reencoded(*r)), tohex(der));
  EXPECT_EQ(checkRequestSignature(*r, asBytes(kDefaultSm2Id)), SignatureCheck::valid);
  EXPECT_EQ(checkRequestSignature(*r, {}), SignatureCheck::invalid);
}

TEST(Pkcs10, ChecksTheSignatureItNames) {
  const struct {
    const char* name;
    std::function<void(Parts&)> change;
    SignatureCheck check;
  } rows[] = {
      {"another subject than was signed", [](Parts& p) {
         p.signature = bits(*sm2Sign(key(), asBytes(kDefaultSm2Id), Parts{}.info()));
         p.subject = seq({set({seq({oid(oids::kCommonName), tlv(der::kUtf8String, str("李四"))})})});
       }, SignatureCheck::invalid},
      {"a signature with unused bits", [](Parts& p) {
         p.signature = bits(cat({*sm2Sign(key(), asBytes(kDefaultSm2Id), Parts{}.info()), {0}}), 1);
       }, SignatureCheck::invalid},
      {"ECDSA named for an SM2 key", [](Parts& p) { p.algorithm = seq({oid(oids::kEcdsaWithSha256)}); }, SignatureCheck::invalid},
      {"an algorithm it does not verify", [](Parts& p) { p.algorithm = seq({oid("1.2.3.4")}); }, SignatureCheck::unsupported},
  };
  for (const auto& row : rows) {
    Parts p;
    row.change(p);
    auto r = decodeCertificationRequest(p.build());
    ASSERT_TRUE(r.has_value()) << row.name << ": " << r.error().message;
    EXPECT_EQ(checkRequestSignature(*r, asBytes(kDefaultSm2Id)), row.check) << row.name;
  }
}

TEST(Pkcs10, RefusesABrokenField) {
  const Bytes ext = Parts{}.san;
  const auto request = [](Bytes value) { return ctx(0, {seq({oid(oids::kExtensionRequest), set({value})})}); };
  const struct {
    const char* name;
    std::function<void(Parts&)> change;
    std::string_view message;
  } rows[] = {
      {"version 1", [](Parts& p) { p.version = integer(1); }, "pkcs10: unsupported version 1"},
      {"no version", [](Parts& p) { p.version = {}; }, "pkcs10: malformed request info"},
      {"a subject that is a SET", [&](Parts& p) { p.subject = set({}); }, "pkcs10: malformed subject"},
      {"a subject attribute without its value",
       [](Parts& p) { p.subject = seq({set({seq({oid(oids::kCommonName)})})}); },
       "x509: invalid RDNSequence: invalid attribute value"},
      {"a key without its BIT STRING", [](Parts& p) { p.spki = seq({seq({oid(oids::kEcPublicKey), oid(oids::kSm2)})}); },
       "pkcs10: malformed subject public key info"},
      {"a key off the curve",
       [](Parts& p) { p.spki = seq({seq({oid(oids::kEcPublicKey), oid(oids::kSm2)}), bits(cat({{0x04}, Bytes(64, 1)}))}); },
       "x509: failed to unmarshal elliptic curve point"},
      {"no attributes", [](Parts& p) { p.attributes = {}; }, "pkcs10: malformed attributes"},
      {"an attribute without values", [](Parts& p) { p.attributes = ctx(0, {seq({oid(oids::kChallengePassword)})}); },
       "pkcs10: malformed attributes"},
      {"an attribute with more after its values",
       [](Parts& p) { p.attributes = ctx(0, {seq({oid(oids::kChallengePassword), set({}), null()})}); },
       "pkcs10: malformed attributes"},
      {"extensions asked for with two values",
       [&](Parts& p) { p.attributes = ctx(0, {seq({oid(oids::kExtensionRequest), set({seq({ext}), seq({ext})})})}); },
       "pkcs10: malformed extension request"},
      {"extensions asked for twice",
       [&](Parts& p) { p.attributes = cat({ctx(0, {seq({oid(oids::kExtensionRequest), set({seq({ext})})}),
                                                  seq({oid(oids::kExtensionRequest), set({seq({})})})})}); },
       "pkcs10: malformed extension request"},
      {"extensions that are not a SEQUENCE", [&](Parts& p) { p.attributes = request(set({ext})); },
       "pkcs10: malformed extension request"},
      {"an extension given twice", [&](Parts& p) { p.attributes = request(seq({ext, ext})); },
       "x509: certificate contains duplicate extension with OID \"2.5.29.17\""},
      {"an extension with more after its value",
       [&](Parts& p) { p.attributes = request(seq({seq({oid(oids::kSubjectAltName), octets(seq({})), null()})})); },
       "x509: malformed extension"},
      {"an IP address of 5 octets asked for",
       [&](Parts& p) { p.attributes = request(seq({seq({oid(oids::kSubjectAltName), octets(seq({tlv(0x87, Bytes(5, 1))}))})})); },
       "x509: cannot parse IP address of length 5"},
      {"more in the info", [](Parts& p) { p.infoExtra = null(); }, "pkcs10: malformed request info"},
      {"no signature algorithm", [](Parts& p) { p.algorithm = {}; }, "pkcs10: malformed signature algorithm"},
      {"a signature algorithm with more after its parameters",
       [](Parts& p) { p.algorithm = seq({oid(oids::kSm2WithSm3), null(), null()}); },
       "pkcs10: malformed signature algorithm"},
      {"a signature that is an OCTET STRING", [](Parts& p) { p.signature = octets({1}); }, "pkcs10: malformed signature"},
      {"more after the signature", [](Parts& p) { p.requestExtra = null(); }, "pkcs10: trailing data"},
      {"bytes after the request", [](Parts& p) { p.trailing = {0}; }, "pkcs10: trailing data"},
  };
  for (const auto& row : rows) {
    Parts p;
    row.change(p);
    auto r = decodeCertificationRequest(p.build());
    ASSERT_FALSE(r.has_value()) << row.name;
    EXPECT_EQ(r.error().message, row.message) << row.name;
    EXPECT_EQ(r.error().kind, ErrorKind::malformedRequest) << row.name;
  }
}

// Attributes past kMaxRequestAttributes are refused; that many are read.
TEST(Pkcs10, ReadsAttributesUpToItsLimit) {
  for (const size_t count : {kMaxRequestAttributes, kMaxRequestAttributes + 1}) {
    Bytes list;
    for (size_t i = 0; i < count; ++i) {
      const Bytes a = seq({oid(oids::kChallengePassword), set({tlv(der::kUtf8String, str("x"))})});
      list.insert(list.end(), a.begin(), a.end());
    }
    Parts p;
    p.attributes = tlv(der::contextConstructed(0), list);
    auto r = decodeCertificationRequest(p.build());
    if (count == kMaxRequestAttributes) {
      ASSERT_TRUE(r.has_value()) << r.error().message;
      EXPECT_EQ(r->attributes.size(), count);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error().message, "pkcs10: more than 256 attributes");
    }
  }
}

}  // namespace
