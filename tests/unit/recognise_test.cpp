// What a file is by its content: the kinds whose shapes come close (a
// request's info begins as a certificate's TBSCertificate; a bundle and a
// PKCS#12 file both begin with a PKCS#7 content type) told apart on files
// that the openssl command made.
#include "keys/recognise.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "der_build.h"
#include "fixture_files.h"

namespace {

SecureBytes readFixture(const std::string& path) {
  const std::vector<uint8_t> file = fixtureBytes(path);
  return SecureBytes(file.begin(), file.end());
}

TEST(Recognise, TellsRequestsAndBundlesFromTheirNeighbours) {
  const struct {
    const char* file;
    MaterialKind kind;
  } rows[] = {
      {"requests/sm2-default.csr", MaterialKind::certificationRequest},
      {"requests/sm2-default.der", MaterialKind::certificationRequest},
      {"requests/rsa.csr", MaterialKind::certificationRequest},
      {"requests/chain.p7b", MaterialKind::pkcs7Bundle},
      {"requests/chain-der.p7b", MaterialKind::pkcs7Bundle},
      {"requests/chain-ber.p7b", MaterialKind::pkcs7Bundle},
      {"requests/chain-certificate-label.pem", MaterialKind::pkcs7Bundle},
      {"requests/gmt0010.p7b", MaterialKind::pkcs7Bundle},
      {"requests/empty.p7b", MaterialKind::pkcs7Bundle},
      {"requests/signed-message.p7b", MaterialKind::pkcs7Bundle},
      {"requests/zero-lead-cert.pem", MaterialKind::certificate},
      {"verify/sm2-leaf.der", MaterialKind::certificate},
      {"verify/sm2-chain.pem", MaterialKind::certificateBundle},
      {"pkcs12/ber-chain.p12", MaterialKind::pkcs12},
      {"pkcs12/default-sm2.p12", MaterialKind::pkcs12},
      {"../../cert/890000001.sm2", MaterialKind::sm2Container},
  };
  for (const auto& row : rows) EXPECT_EQ(recogniseFile(readFixture(row.file)).kind, row.kind) << row.file;
}

// A version 1 certificate (no [0] version) begins INTEGER, SEQUENCE,
// SEQUENCE as a request's info does: its issuer Name is no
// SubjectPublicKeyInfo, and nothing [0] follows.
TEST(Recognise, AVersionOneCertificateIsNoRequest) {
  using namespace build;
  using Bytes = std::vector<uint8_t>;
  const Bytes name = seq({set({seq({oid("2.5.4.3"), tlv(der::kUtf8String, str("a"))})})});
  const Bytes tbs = seq({integer(5), seq({oid("1.2.156.10197.1.501")}), name,
                         seq({tlv(der::kUtcTime, str("200101000000Z")), tlv(der::kUtcTime, str("300101000000Z"))}), name,
                         seq({seq({oid("1.2.840.10045.2.1"), oid("1.2.156.10197.1.301")}), bits(Bytes(65, 4))})});
  const Bytes certificate = seq({tbs, seq({oid("1.2.156.10197.1.501")}), bits({1})});
  EXPECT_EQ(recogniseDer(certificate), MaterialKind::certificate);
}

}  // namespace
