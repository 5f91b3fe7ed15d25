// The certificate section of the sm2-info report.
#include <gtest/gtest.h>

#include "display/sm2_report.h"
#include "test_util.h"

namespace {

// The certificate is filled in by hand and no DER is parsed, so these tests depend on the report
// code alone. Each test changes cert_ or fixedNow and then calls lines().
class ReportLines : public testing::Test {
 protected:
  void SetUp() override {
    // Listed in encoding order, country first; the report prints the names the other way round, as
    // CN=Test,C=CN.
    cert_.subject = {{"2.5.4.6", "CN"}, {"2.5.4.3", "Test"}};
    cert_.issuer = {{"2.5.4.3", "CA"}};
    cert_.serialNumber = BigInt::fromUint64(4096);
    cert_.signatureAlgorithm = SignatureAlgorithmId::SM2WithSM3;
    cert_.signatureAlgorithmOid = "1.2.156.10197.1.501";
    cert_.publicKeyAlgorithm = PublicKeyAlgorithmId::ECDSA;
    cert_.notBefore = DateTime{2024, 2, 29, 1, 2, 3, 0};
    // The last field is the offset in minutes: 480 is 8 hours.
    cert_.notAfter = DateTime{2049, 12, 31, 23, 59, 59, 480};  // written with +0800
    // The clock starts at the very second the validity ends, the last moment at which the
    // certificate still counts as valid.
    fixedNow = toUnixSeconds(cert_.notAfter);
  }

  // The facts are worked out afresh on each call, so a change to cert_ or fixedNow shows in the
  // next call.
  std::string lines() {
    std::string out;
    printCertificateLines(out, certificateFacts(cert_, fixedNow));
    return out;
  }

  ParsedCertificate cert_;
  int64_t fixedNow = 0;
};

TEST_F(ReportLines, AllLinesWithDatesInTheirOwnOffset) {
  cert_.isCA = true;
  cert_.dnsNames = {"a.example", "b.example"};
  cert_.ipAddresses = {unhex("c0000201"), unhex("00000000000000000000ffff0a000001"),
                       unhex("20010db8000000000000000000000001")};
  // The whole text is compared, so line order, label spacing and the final newline count too. The
  // end date stays 23:59:59 as written; in UTC it would read 15:59:59.
  EXPECT_EQ(lines(),
            "主题 (Subject):       CN=Test,C=CN\n"
            "颁发者 (Issuer):     CN=CA\n"
            "序列号 (SerialNumber): 4096\n"
            "签名算法:             SM2 with SM3 (国密签名)\n"
            "公钥算法:             SM2 (国密椭圆曲线)\n"
            "有效期开始:           2024-02-29 01:02:03\n"
            "有效期结束:           2049-12-31 23:59:59\n"
            "是否已过期:           false\n"
            "是否为CA证书:         true\n"
            "SAN DNS:              [a.example b.example]\n"
            "SAN IP:               [192.0.2.1 10.0.0.1 2001:db8::1]\n");
}

TEST_F(ReportLines, ExpiredOnlyStrictlyAfterTheEnd) {
  EXPECT_NE(lines().find("是否已过期:           false\n"), std::string::npos);
  // One second past notAfter is enough to turn the answer.
  fixedNow += 1;
  EXPECT_NE(lines().find("是否已过期:           true\n"), std::string::npos);
}

TEST_F(ReportLines, SanLinesOnlyWhenPresent) {
  // Both SAN labels begin with this text, so one search rules out both lines.
  EXPECT_EQ(lines().find("SAN"), std::string::npos);
  cert_.ipAddresses = {unhex("7f000001")};
  // With addresses but no DNS names only the IP line appears: each line depends on its own list.
  std::string out = lines();
  EXPECT_EQ(out.find("SAN DNS"), std::string::npos);
  EXPECT_NE(out.find("SAN IP:               [127.0.0.1]\n"), std::string::npos);
}

TEST_F(ReportLines, SerialNumbersKeepTheirSign) {
  cert_.serialNumber = BigInt();
  EXPECT_NE(lines().find("序列号 (SerialNumber): 0\n"), std::string::npos);
  // Read as two's complement: 0xff00 is 65280, and 65280 - 65536 = -256. An unsigned reading would
  // print 65280.
  cert_.serialNumber = BigInt::fromSigned(unhex("ff00"));
  EXPECT_NE(lines().find("序列号 (SerialNumber): -256\n"), std::string::npos);
}

// The Unknown row shows the fallback: with no name for the id, the OID string itself is printed,
// so the reader still learns which algorithm it was.
TEST(ReportAlgorithms, SignatureNames) {
  struct Case {
    SignatureAlgorithmId id;
    const char* oid;
    const char* shown;
  } cases[] = {
      {SignatureAlgorithmId::SM2WithSM3, "1.2.156.10197.1.501", "SM2 with SM3 (国密签名)"},
      // Algorithms without a table name are not passed off as SM2 with SM3.
      {SignatureAlgorithmId::MD2WithRSA, "1.2.840.113549.1.1.2", "MD2-RSA"},
      {SignatureAlgorithmId::Unknown, "1.2.840.113549.1.1.14", "1.2.840.113549.1.1.14"},
      {SignatureAlgorithmId::SHA256WithRSA, "1.2.840.113549.1.1.11", "SHA256-RSA"},
      {SignatureAlgorithmId::PureEd25519, "1.3.101.112", "Ed25519"},
  };
  for (const auto& c : cases) {
    ParsedCertificate cert;
    cert.signatureAlgorithm = c.id;
    cert.signatureAlgorithmOid = c.oid;
    EXPECT_EQ(formatSignatureAlgorithm(cert), c.shown) << c.oid;
  }
}

TEST(ReportAlgorithms, PublicKeyNames) {
  // The function gets only the algorithm id and no curve, so an ECDSA key is labelled SM2 whatever
  // curve it is on.
  EXPECT_EQ(formatPublicKeyAlgorithm(PublicKeyAlgorithmId::ECDSA), "SM2 (国密椭圆曲线)");
  EXPECT_EQ(formatPublicKeyAlgorithm(PublicKeyAlgorithmId::RSA), "RSA");
  // There is no OID to fall back on here, unlike for signatures, so an unknown key algorithm
  // prints as 0.
  EXPECT_EQ(formatPublicKeyAlgorithm(PublicKeyAlgorithmId::Unknown), "0");
}

}  // namespace
