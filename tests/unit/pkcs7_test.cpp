// Certificate bundles: those openssl crl2pkcs7 and smime make, and their BER
// and GM/T 0010 forms (scripts/make-request-fixtures), read to their
// certificates; one bundle built here, one field broken per row; the limit
// of certificates kept.
#include "keys/pkcs7.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "der/oids.h"
#include "der/pem.h"
#include "der_build.h"
#include "fixture_files.h"
#include "keys/recognise.h"
#include "test_util.h"

namespace {

using namespace build;
using Bytes = std::vector<uint8_t>;

// The DER of each certificate of a PEM file, in order.
std::vector<std::string> pemCertificates(const std::string& path) {
  const Bytes file = fixtureBytes(path);
  std::vector<std::string> out;
  // Kept as hex so that a mismatch prints as readable text; the bundle's certificates are turned
  // into hex for the comparison too.
  for (const auto& b : pemBlocks(file, 10).blocks) out.push_back(tohex(Bytes(b.body.begin(), b.body.end())));
  return out;
}

TEST(Pkcs7, ReadsTheBundlesOpenSslMakes) {
  // The leaf comes first and the two others follow, the order in which the bundles are expected to
  // hold them.
  std::vector<std::string> chain = pemCertificates("verify/sm2-leaf.pem");
  for (const auto& c : pemCertificates("verify/sm2-chain.pem")) chain.push_back(c);
  // Guards the indexing below: rows with three certificates read chain[0] to chain[2].
  ASSERT_EQ(chain.size(), 3u);
  const struct {
    const char* file;
    bool gmt0010;
    size_t certificates, crls, signers;
  } rows[] = {
      {"chain.p7b", false, 3, 0, 0},         {"chain-der.p7b", false, 3, 0, 0},
      {"chain-ber.p7b", false, 3, 0, 0},     {"chain-certificate-label.pem", false, 3, 0, 0},
      {"gmt0010.p7b", true, 3, 0, 0},        {"gmt0010.pem", true, 3, 0, 0},
      {"with-crl.p7b", false, 1, 1, 0},      {"signed-message.p7b", false, 1, 0, 1},
      {"empty.p7b", false, 0, 0, 0},
  };
  for (const auto& row : rows) {
    const Bytes der = fixtureDer(std::string("requests/") + row.file);
    EXPECT_TRUE(hasBundleShape(der)) << row.file;
    auto bundle = readCertificateBundle(der);
    ASSERT_TRUE(bundle.has_value()) << row.file << ": " << bundle.error().message;
    EXPECT_EQ(bundle->gmt0010, row.gmt0010) << row.file;
    ASSERT_EQ(bundle->certificates.size(), row.certificates) << row.file;
    EXPECT_EQ(bundle->crls, row.crls) << row.file;
    EXPECT_EQ(bundle->signers, row.signers) << row.file;
    EXPECT_FALSE(bundle->moreCertificates) << row.file;
    // Only bundles of the whole chain are compared by content; for the others the counts are what
    // is checked.
    if (row.certificates == 3) {
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(tohex(bundle->certificates[i]), chain[i]) << row.file << " " << i;
    }
    // The empty bundle goes through here as well: no certificates must decode to an empty list,
    // not to an error.
    auto decoded = decodeBundleCertificates(*bundle);
    ASSERT_TRUE(decoded.has_value()) << row.file;
    EXPECT_EQ(decoded->size(), row.certificates) << row.file;
  }
}

// ---- one bundle built here ----

struct Parts {
  // Each field is the finished encoding of one part, in the order build() joins them. Empty bytes
  // add nothing, so clearing a field removes it from the bundle, and a row can swap one part while
  // the lengths around it are computed anew.
  Bytes type = oid(oids::kPkcs7SignedData);
  Bytes version = integer(1);
  Bytes digests = set({});
  Bytes inner = seq({oid(oids::kPkcs7Data)});
  std::optional<Bytes> certificates = ctx(0, {seq({}), seq({integer(1)})});
  Bytes crls;
  Bytes signers = set({});
  // The last three fields put surplus bytes at three depths: inside SignedData, beside it within
  // the [0] content, and after the whole bundle.
  Bytes signedExtra;
  Bytes contentExtra;
  Bytes trailing;

  Bytes build() const {
    const Bytes signedData = seq({version, digests, inner, certificates.value_or(Bytes{}), crls, signers, signedExtra});
    return cat({seq({type, tlv(der::contextConstructed(0), cat({signedData, contentExtra}))}), trailing});
  }
};

TEST(Pkcs7, ReadsTheBuiltBundle) {
  const struct {
    const char* name;
    std::function<void(Parts&)> change;
    size_t certificates, crls, signers;
    bool gmt0010;
  } rows[] = {
      {"as built", [](Parts&) {}, 2, 0, 0, false},
      {"under GM/T 0010's types", [](Parts& p) {
         p.type = oid(oids::kGmSignedData);
         p.inner = seq({oid(oids::kSm2Data)});
       }, 2, 0, 0, true},
      {"without certificates", [](Parts& p) { p.certificates.reset(); }, 0, 0, 0, false},
      {"with CRLs", [](Parts& p) { p.crls = ctx(1, {seq({}), seq({}), seq({})}); }, 2, 3, 0, false},
      {"a signed message", [](Parts& p) {
         p.inner = seq({oid(oids::kPkcs7Data), ctx(0, {octets(str("hello"))})});
         p.signers = set({seq({integer(1)})});
       }, 2, 0, 1, false},
      {"another version", [](Parts& p) { p.version = integer(3); }, 2, 0, 0, false},
  };
  for (const auto& row : rows) {
    // A fresh Parts for each row, so that one row's change doesn't carry over to the next.
    Parts p;
    row.change(p);
    auto bundle = readCertificateBundle(p.build());
    ASSERT_TRUE(bundle.has_value()) << row.name << ": " << bundle.error().message;
    EXPECT_EQ(bundle->certificates.size(), row.certificates) << row.name;
    EXPECT_EQ(bundle->crls, row.crls) << row.name;
    EXPECT_EQ(bundle->signers, row.signers) << row.name;
    EXPECT_EQ(bundle->gmt0010, row.gmt0010) << row.name;
  }
  Parts p;
  // A certificate is kept with its header: the second comes back as 3003020101, not as the INTEGER
  // inside it.
  EXPECT_EQ(tohex(readCertificateBundle(p.build())->certificates[1]), tohex(seq({integer(1)})));
}

TEST(Pkcs7, RefusesABrokenField) {
  const struct {
    const char* name;
    std::function<void(Parts&)> change;
    // Compared in full, because the wording tells which layer refused. The same extra NULL is
    // "malformed signed data" inside SignedData but "trailing data" beside it, and a byte after
    // the bundle is an asn1 syntax error.
    std::string_view message;
  } rows[] = {
      {"data, not signed data", [](Parts& p) { p.type = oid(oids::kPkcs7Data); }, "pkcs7: unsupported content type 1.2.840.113549.1.7.1"},
      {"enveloped data", [](Parts& p) { p.type = oid(oids::kPkcs7EnvelopedData); }, "pkcs7: unsupported content type 1.2.840.113549.1.7.3"},
      {"no version", [](Parts& p) { p.version = {}; }, "pkcs7: malformed signed data"},
      {"digest algorithms not a SET", [](Parts& p) { p.digests = seq({}); }, "pkcs7: malformed signed data"},
      {"no content info", [](Parts& p) { p.inner = {}; }, "pkcs7: malformed signed data"},
      {"content info with more after its content",
       [](Parts& p) { p.inner = seq({oid(oids::kPkcs7Data), ctx(0, {}), null()}); }, "pkcs7: malformed signed data"},
      {"an attribute certificate", [](Parts& p) { p.certificates = ctx(0, {seq({}), ctx(2, {})}); },
       "pkcs7: unsupported certificate choice [2]"},
      {"an INTEGER among the certificates", [](Parts& p) { p.certificates = ctx(0, {integer(1)}); },
       "pkcs7: malformed certificates"},
      {"no signer infos", [](Parts& p) { p.signers = {}; }, "pkcs7: malformed signed data"},
      {"more in the signed data", [](Parts& p) { p.signedExtra = null(); }, "pkcs7: malformed signed data"},
      {"more in the content", [](Parts& p) { p.contentExtra = null(); }, "pkcs7: trailing data"},
      {"bytes after the bundle", [](Parts& p) { p.trailing = {0}; }, "pkcs7: asn1: syntax error: trailing data"},
  };
  for (const auto& row : rows) {
    Parts p;
    row.change(p);
    auto bundle = readCertificateBundle(p.build());
    ASSERT_FALSE(bundle.has_value()) << row.name;
    EXPECT_EQ(bundle.error().message, row.message) << row.name;
    // The message varies with the broken field, but callers get the same error kind for each of
    // these rows.
    EXPECT_EQ(bundle.error().kind, ErrorKind::malformedBundle) << row.name;
  }
  // BER that does not convert: an indefinite length never ended.
  const Bytes unended = cat({{0x30, 0x80}, oid(oids::kPkcs7SignedData), {0xa0, 0x80}});
  EXPECT_TRUE(hasBundleShape(unended));
  auto bundle = readCertificateBundle(unended);
  ASSERT_FALSE(bundle.has_value());
  EXPECT_TRUE(bundle.error().message.starts_with("pkcs7: asn1: syntax error: ")) << bundle.error().message;
}

// The first kMaxBundleItems certificates are kept; the rest are framed (so
// the bundle is read to its end) and said to be there.
TEST(Pkcs7, KeepsCertificatesUpToItsLimit) {
  // The limit itself and one more: at exactly kMaxBundleItems, moreCertificates must still be
  // false.
  for (const size_t count : {kMaxBundleItems, kMaxBundleItems + 1}) {
    Bytes list;
    for (size_t i = 0; i < count; ++i) list.insert(list.end(), {0x30, 0x00});
    Parts p;
    // `list` is already the joined encodings, so it is wrapped with tlv directly. Each entry is 30
    // 00, the shortest SEQUENCE, which is enough as nothing decodes it here.
    p.certificates = tlv(der::contextConstructed(0), list);
    auto bundle = readCertificateBundle(p.build());
    ASSERT_TRUE(bundle.has_value()) << bundle.error().message;
    EXPECT_EQ(bundle->certificates.size(), kMaxBundleItems);
    EXPECT_EQ(bundle->moreCertificates, count > kMaxBundleItems);
  }
  // Framed past the limit, still read: a broken one after it is a fault.
  Bytes list;
  for (size_t i = 0; i < kMaxBundleItems + 1; ++i) list.insert(list.end(), {0x30, 0x00});
  // 30 05 announces five bytes of content that the [0] doesn't have. It stands beyond the
  // certificates kept, so a reader that stopped at the limit would miss it and accept the bundle.
  list.insert(list.end(), {0x30, 0x05});
  Parts p;
  p.certificates = tlv(der::contextConstructed(0), list);
  EXPECT_FALSE(readCertificateBundle(p.build()).has_value());
}

// The certificate that does not decode names its place.
TEST(Pkcs7, DecodesEachCertificate) {
  Parts p;
  auto bundle = readCertificateBundle(p.build());
  ASSERT_TRUE(bundle.has_value());
  bundle->certificates.insert(bundle->certificates.begin(), fixtureDer("verify/sm2-leaf.der"));
  auto decoded = decodeBundleCertificates(*bundle);
  ASSERT_FALSE(decoded.has_value());
  EXPECT_TRUE(decoded.error().message.starts_with("解析证书失败: 证书包中第 2 张: x509: ")) << decoded.error().message;
}

TEST(Pkcs7, ShapeIsSignedDataWithContent) {
  // Shape takes a SEQUENCE with the signed-data type and a content after it. Refused below are
  // another type, a missing content, a SEQUENCE opening with version 3 as a PKCS#12 file does, a
  // plain certificate, and empty input.
  EXPECT_TRUE(hasBundleShape(Parts{}.build()));
  EXPECT_FALSE(hasBundleShape(seq({oid(oids::kPkcs7Data), ctx(0, {})})));
  EXPECT_FALSE(hasBundleShape(seq({oid(oids::kPkcs7SignedData)})));
  EXPECT_FALSE(hasBundleShape(seq({integer(3), seq({oid(oids::kPkcs7Data)})})));
  EXPECT_FALSE(hasBundleShape(fixtureDer("verify/sm2-leaf.der")));
  EXPECT_FALSE(hasBundleShape({}));
}

}  // namespace
