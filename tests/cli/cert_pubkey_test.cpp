// cert-pubkey: certificate files of every kind, broken files, hostile files.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "runner.h"

namespace {

// Runs cert-pubkey on certificate files and compares its printed text and exit status with what is
// expected. Fixture files go through a table of cases that checkCase runs; an expected text
// beginning with "@" stands for a file in tests/cli/expected. One test calls the tool directly to
// show that several encodings of one certificate print alike, apart from the line naming the file.
// The remaining tests build large or deeply nested input in a scratch directory and hand its path
// to checkCase.
const std::string kDir = "tests/fixtures/certs/";

// Builds the four lines printed once a certificate has parsed. They come out before the key is
// judged, so the rows for RSA, DSA and Ed25519 expect them even though the run ends with status 1.
std::string head(const std::string& file, const std::string& subject, const std::string& issuer,
                 const std::string& validity) {
  return "文件: " + kDir + file + "\n证书主题: " + subject + "\n证书颁发者: " + issuer + "\n有效期: " + validity + "\n";
}

// Follows the lines of head() and ends with the name of the key type, or with "<nil>" when the
// algorithm is unknown.
const std::string kNotEc = "错误: 证书中的公钥不是SM2/ECDSA类型: ";
// Starts the output itself: a file that does not parse gets none of the lines of head().
const std::string kFailed = "错误: 解析证书失败: ";
// Validity shared by the RSA, DSA, Ed25519 and X25519 fixtures; making them again on another day
// means changing it here too.
const std::string kGenerated = "2026-12-15 ~ 2036-12-12";

// The key of the hand-made certificates (D = 7f8c2dbf...7cb8).
const std::string kFixedKeySection =
    "\n=== 证书公钥 ===\n"
    "公钥(04||X||Y) (HEX): 04D09A8C0C30EB99DCEC8491D752752DF19063730BF98F2008FCD7768FBB777F1F10BE21C04CC408308188EB2E"
    "291C6C3B67A87D7CA0884B545180F12D6B6AB4F4\n";

class CertPubKey : public testing::TestWithParam<CliCase> {};

std::vector<CliCase> cases() {
  const std::string sm2Name = "CN=sm2.example.cn,OU=Dev+OU=QA,O=Tavrik 测试,L=海淀,ST=北京,C=CN";
  // Also the issuer of the X25519 certificate: an X25519 key cannot sign, so that certificate
  // cannot be self-signed.
  const std::string p256Name = "CN=p-256.example,O=Tavrik Test";
  // The expected error tells how far parsing got. A PUBLIC KEY block is a SEQUENCE whose first
  // element is again a SEQUENCE, so it passes for a tbsCertificate and fails only at the serial
  // number. PKCS#8 and SEC 1 keys begin with an INTEGER where that inner SEQUENCE should be, and
  // so fail one step earlier.
  return {
      {"no file option", {"cert-pubkey"}, 1, "错误: 请指定证书文件路径 (-f)\n"},
      {"password and key are ignored", {"cert-pubkey", "-p", "x", "-k", "00"}, 1, "错误: 请指定证书文件路径 (-f)\n"},
      {"SM2 DER", {"cert-pubkey", "-f", kDir + "sm2.der"}, 0, "@cert_sm2.out"},
      {"SM2 DER pem output", {"cert-pubkey", "--file", kDir + "sm2.der", "-o", "pem"}, 0, "@cert_sm2_pem.out"},
      {"SM2 DER raw output", {"cert-pubkey", "-f", kDir + "sm2.der", "-o", "raw"}, 0, "@cert_sm2_raw.out"},
      {"P-224 keeps 32-byte fields in the hex line", {"cert-pubkey", "-f", kDir + "p224.pem", "-o", "all"}, 0, "@cert_p224.out"},
      {"P-256", {"cert-pubkey", "-f", kDir + "p256.pem", "-o", "pem"}, 0, "@cert_p256.out"},
      {"P-384 at full width", {"cert-pubkey", "-f", kDir + "p384.pem", "-o", "pem"}, 0, "@cert_p384.out"},
      {"P-521 at full width", {"cert-pubkey", "-f", kDir + "p521.pem", "-o", "pem"}, 0, "@cert_p521.out"},
      {"dates in the offset written", {"cert-pubkey", "-f", kDir + "dates-offsets.der"}, 0,
       head("dates-offsets.der", "CN=tavrik.example,C=CN", "CN=Tavrik Test CA,C=CN", "2023-12-31 ~ 2049-12-31") + kFixedKeySection},
      {"SM2 key under the SM2 algorithm OID", {"cert-pubkey", "-f", kDir + "sm2-algorithm-oid.der"}, 0,
       head("sm2-algorithm-oid.der", "CN=tavrik.example,C=CN", "CN=Tavrik Test CA,C=CN", "2024-01-01 ~ 2034-01-01") + kFixedKeySection},
      {"version 1", {"cert-pubkey", "-f", kDir + "version1.der"}, 0,
       head("version1.der", "CN=tavrik.example,C=CN", "CN=Tavrik Test CA,C=CN", "2024-01-01 ~ 2034-01-01") + kFixedKeySection},
      {"RSA key after the four lines", {"cert-pubkey", "-f", kDir + "rsa.pem", "-o", "pem"}, 1,
       head("rsa.pem", "CN=rsa.example,O=Tavrik Test,C=US", "CN=rsa.example,O=Tavrik Test,C=US", kGenerated) + kNotEc + "RSAPublicKey\n"},
      {"RSA DER", {"cert-pubkey", "-f", kDir + "rsa.der"}, 1,
       head("rsa.der", "CN=rsa.example,O=Tavrik Test,C=US", "CN=rsa.example,O=Tavrik Test,C=US", kGenerated) + kNotEc + "RSAPublicKey\n"},
      {"system CA certificate", {"cert-pubkey", "-f", kDir + "system-rsa.pem"}, 1,
       head("system-rsa.pem", "CN=Amazon Root CA 1,O=Amazon,C=US", "CN=Amazon Root CA 1,O=Amazon,C=US", "2015-05-26 ~ 2038-01-17") +
           kNotEc + "RSAPublicKey\n"},
      {"DSA key", {"cert-pubkey", "-f", kDir + "dsa.pem"}, 1,
       head("dsa.pem", "CN=dsa.example", "CN=dsa.example", kGenerated) + kNotEc + "DSAPublicKey\n"},
      {"Ed25519 key", {"cert-pubkey", "-f", kDir + "ed25519.pem"}, 1,
       head("ed25519.pem", "CN=ed25519.example", "CN=ed25519.example", kGenerated) + kNotEc + "Ed25519PublicKey\n"},
      {"unknown key algorithm", {"cert-pubkey", "-f", kDir + "x25519.pem"}, 1,
       head("x25519.pem", "CN=x25519.example", p256Name, kGenerated) + kNotEc + "<nil>\n"},
      {"missing file", {"cert-pubkey", "-f", kDir + "missing.der"}, 1,
       kFailed + "读取文件失败: open " + kDir + "missing.der: No such file or directory\n"},
      {"empty file", {"cert-pubkey", "-f", kDir + "empty.der"}, 1, kFailed + "x509: malformed certificate\n"},
      {"line feed after DER", {"cert-pubkey", "-f", kDir + "sm2-trailing-newline.der"}, 1, kFailed + "x509: trailing data\n"},
      {"byte after the certificate in a PEM body", {"cert-pubkey", "-f", kDir + "sm2-trailing-in-pem.pem"}, 1,
       kFailed + "x509: trailing data\n"},
      {"base64 without PEM lines", {"cert-pubkey", "-f", kDir + "sm2-base64.txt"}, 1, kFailed + "x509: malformed certificate\n"},
      {"indefinite length", {"cert-pubkey", "-f", kDir + "sm2-indefinite.der"}, 1, kFailed + "x509: malformed certificate\n"},
      {"PUBLIC KEY block", {"cert-pubkey", "-f", kDir + "sm2-public-key.pem"}, 1, kFailed + "x509: malformed serial number\n"},
      {"PKCS#8 private key", {"cert-pubkey", "-f", kDir + "sm2-pkcs8.pem"}, 1, kFailed + "x509: malformed tbs certificate\n"},
      {"SEC 1 private key", {"cert-pubkey", "-f", kDir + "sm2-sec1.pem"}, 1, kFailed + "x509: malformed tbs certificate\n"},
      {"SM2 algorithm on P-256", {"cert-pubkey", "-f", kDir + "sm2-algorithm-p256-curve.der"}, 1, kFailed + "x509: unsupported SM2 curve\n"},
      {"VisibleString in the subject", {"cert-pubkey", "-f", kDir + "visible-string.der"}, 1,
       kFailed + "x509: invalid RDNSequence: invalid attribute value: unsupported string type: 26\n"},
      {"duplicate extension", {"cert-pubkey", "-f", kDir + "duplicate-basic-constraints.der"}, 1,
       kFailed + "x509: certificate contains duplicate extension with OID \"2.5.29.19\"\n"},
  };
}

TEST_P(CertPubKey, PrintsExactly) { checkCase(GetParam()); }

// googletest refuses duplicate parameter names within a suite, so no two rows may yield the same
// name from cliCaseName.
INSTANTIATE_TEST_SUITE_P(Cases, CertPubKey, testing::ValuesIn(cases()), cliCaseName);

// Drops the line that names the file, the one part that differs between copies of a certificate:
// "a\nb\n" gives "b\n". Text without a newline gives an empty string.
std::string afterFirstLine(const std::string& s) {
  size_t nl = s.find('\n');
  return nl == std::string::npos ? std::string() : s.substr(nl + 1);
}

TEST(CertPubKeyForms, EveryFormOfOneCertificatePrintsTheSame) {
  const std::string expected = afterFirstLine(readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/tests/cli/expected/cert_sm2_pem.out"));
  // An expected file with nothing after its first line stops the test here instead of failing once
  // per form below.
  ASSERT_FALSE(expected.empty());
  for (const char* file : {"sm2.der", "sm2.pem", "sm2-crlf.pem", "sm2-text-around.pem", "sm2-after-broken-block.pem"}) {
    RunResult r = runTool({"cert-pubkey", "-f", kDir + file, "-o", "pem"});
    EXPECT_EQ(r.status, 0) << file;
    // The path is echoed as it was given, so the first line is put together anew for each file.
    EXPECT_EQ(r.out, "文件: " + kDir + file + "\n" + expected) << file;
    EXPECT_EQ(r.err, "") << file;
  }
  // A chain file gives its first certificate.
  RunResult chain = runTool({"cert-pubkey", "-f", kDir + "chain.pem", "-o", "pem"});
  RunResult first = runTool({"cert-pubkey", "-f", kDir + "p256.pem", "-o", "pem"});
  EXPECT_EQ(chain.status, 0);
  EXPECT_EQ(afterFirstLine(chain.out), afterFirstLine(first.out));
  // Ties both runs to the stored text; the comparison above would also hold if the two went wrong
  // in the same way.
  EXPECT_EQ(afterFirstLine(chain.out), afterFirstLine(readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/tests/cli/expected/cert_p256.out")));
}

// A scratch directory for files too big to commit; removed afterwards.
class HostileFiles : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrik-cert-XXXXXX").string();
    // mkdtemp replaces the six X's in place, hence the writable buffer. If it fails, dir_ stays
    // empty and googletest skips the test body but still calls TearDown, which then has nothing to
    // remove.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // With an error_code, a failed removal is not thrown out of TearDown and does not fail the
    // test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Writes content byte for byte, NULs included, and returns the path to pass to the tool. The
  // stream closes on return, before the tool opens the file.
  std::string write(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream f(path, std::ios::binary);
    f << content;
    EXPECT_TRUE(f.good());
    return path;
  }
  std::filesystem::path dir_;
};

TEST_F(HostileFiles, PemBlockWithA50MegabyteBody) {
  // A SEQUENCE announcing 37.5 MB of zero bytes: the body decodes in full and
  // the first element inside it is no tbsCertificate.
  const size_t groups = 12'500'000;  // of four base64 characters, three bytes each
  // 37,500,000 is 0x023C3460, so the header below is 30 84 02 3C 34 60: the SEQUENCE tag, a mark
  // that four length bytes follow, then the length, high byte first.
  const size_t zeros = 3 * groups;
  std::string header = {'\x30', '\x84', static_cast<char>(zeros >> 24), static_cast<char>(zeros >> 16),
                        static_cast<char>(zeros >> 8), static_cast<char>(zeros)};
  // Six bytes are eight base64 characters, so the zeros start on a group.
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string body;
  // Packs three bytes into 24 bits and takes them out six at a time from the top: 30 84 02 becomes
  // "MIQC" and 3C 34 60 becomes "PDRg". The header size must stay a multiple of three, or header[i
  // + 2] would run past the end.
  for (size_t i = 0; i < header.size(); i += 3) {
    uint32_t v = static_cast<uint8_t>(header[i]) << 16 | static_cast<uint8_t>(header[i + 1]) << 8 | static_cast<uint8_t>(header[i + 2]);
    for (int k = 3; k >= 0; --k) body += alphabet[(v >> (6 * k)) & 63];
  }
  // "A" stands for six zero bits, so each "AAAA" decodes to three zero bytes and the body needs no
  // padding.
  body.append(4 * groups, 'A');
  std::string pem = "-----BEGIN CERTIFICATE-----\n";
  // One newline per 64 characters, plus 64 spare for the BEGIN and END lines (28 and 26
  // characters) and the newline of the short last line.
  pem.reserve(body.size() + body.size() / 64 + 64);
  for (size_t i = 0; i < body.size(); i += 64) {
    // append copies no more than is left: the body has 50,000,008 characters, so the last line
    // holds eight.
    pem.append(body, i, 64);
    pem += '\n';
  }
  pem += "-----END CERTIFICATE-----\n";
  ASSERT_GT(pem.size(), 50'000'000u);
  std::string path = write("big.pem", pem);
  checkCase({"50 MB body", {"cert-pubkey", "-f", path}, 1, kFailed + "x509: malformed tbs certificate\n"});
}

TEST_F(HostileFiles, TenThousandNestedSequences) {
  // Headers outermost first: each level's contents are the levels inside it.
  const size_t depth = 10'000;
  // lengths[i] is the content size of a SEQUENCE with i more inside it; the innermost, lengths[0],
  // is empty.
  std::vector<size_t> lengths{0};
  // Bytes taken by the tag and the length field for n content bytes. Up to 127 the length fits in
  // one byte; above that a count byte comes first, so 128 needs three bytes in all.
  auto headerSize = [](size_t n) { return n < 0x80 ? 2u : n < 0x100 ? 3u : n < 0x10000 ? 4u : 5u; };
  // Sizes must be known from the inside out before any header is written: 0, 2, 4 and so on up to
  // 128 at level 64, then 131, as headers grow to three bytes.
  for (size_t i = 1; i < depth; ++i) lengths.push_back(lengths.back() + headerSize(lengths.back()));
  std::string der;
  // Testing before decrementing lets the unsigned index run from 9,999 down to 0 without wrapping.
  for (size_t i = depth; i-- > 0;) {
    size_t n = lengths[i];
    der += '\x30';
    if (n < 0x80) {
      der += static_cast<char>(n);
    } else {
      // Leaves out the tag and the count byte. The outermost content is 39,825 bytes, 0x9B91, so
      // count is 2 and its header is 30 82 9B 91.
      size_t count = headerSize(n) - 2;
      der += static_cast<char>(0x80 | count);
      for (size_t k = count; k-- > 0;) der += static_cast<char>(n >> (8 * k));
    }
  }
  std::string path = write("deep.der", der);
  // The two outermost levels pass for the certificate and its tbsCertificate; the third stands
  // where the serial number should be, so parsing ends there.
  checkCase({"nested", {"cert-pubkey", "-f", path}, 1, kFailed + "x509: malformed serial number\n"});
}

TEST_F(HostileFiles, FileOverTheInputLimit) {
  std::string path = (dir_ / "huge.der").string();
  {
    std::ofstream f(path, std::ios::binary);
    f << "\x30\x84";
  }
  // Runs after the stream has closed, so its two bytes are in place. resize_file fills the rest
  // with zeros up to 67,108,865 bytes, the smallest size over the limit.
  std::filesystem::resize_file(path, (size_t{64} << 20) + 1);
  checkCase({"too big", {"cert-pubkey", "-f", path}, 1,
             kFailed + "读取文件失败: read " + path + ": input exceeds the 64 MiB limit\n"});
}

}  // namespace
