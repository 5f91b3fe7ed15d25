// cert-info, cert-verify and key-match: the whole output of each on the
// samples and the path fixtures, their failures, and their help. (The
// comparison with openssl verify and the Z values' own computation are in
// tests/openssl/check_certificates.py.)
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "runner.h"

namespace {

const std::string kV = "tests/fixtures/verify/";

std::string help(const std::string& command) {
  RunResult r = runTool({command, "-h"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("用法: tavrik " + command + " ")) << r.out;
  return r.out;
}

class CertificateCommands : public testing::TestWithParam<CliCase> {};

std::vector<CliCase> cases() {
  return {
      // cert-info
      {"info of the sample", {"cert-info", "-f", "cert/890000001.cer"}, 0, "@cert_info_sample.out"},
      {"info with the PEM public key", {"cert-info", "-f", "cert/890000001.der", "-o", "pem"}, 0, "@cert_info_pem.out"},
      {"info of every extension", {"cert-info", "--file", "tests/fixtures/info/full-extensions.pem"}, 0,
       "@cert_info_full.out"},
      {"info of a bundle, numbered", {"cert-info", "-f", "tests/fixtures/certs/chain.pem", "-o", "raw"}, 0,
       "@cert_info_chain.out"},
      {"info refuses what cert-pubkey refuses", {"cert-info", "-f", "tests/fixtures/certs/sm2-trailing-newline.der"}, 1,
       "错误: 解析证书失败: x509: trailing data\n"},
      {"info of a missing file", {"cert-info", "-f", "no-such.cer"}, 1,
       "错误: 找不到文件 no-such.cer：请检查路径和文件名 [解析证书失败: 读取文件失败: open no-such.cer: No such file or "
       "directory]\n"},
      // cert-verify
      {"verify an SM2 path to its root", {"cert-verify", "-f", kV + "sm2-leaf.pem", "--issuer", kV + "sm2-chain.pem"}, 0,
       "@cert_verify_sm2.out"},
      {"verify a partial path", {"cert-verify", "-f", kV + "sm2-leaf.pem", "--issuer", kV + "sm2-inter.pem"}, 0,
       "@cert_verify_partial.out"},
      {"verify RSA, ECDSA and their mix", {"cert-verify", "-f", kV + "p384-leaf.pem", "--issuer", kV + "mixed-chain.pem"}, 0,
       "@cert_verify_mixed.out"},
      {"a signature under the empty identifier says so",
       {"cert-verify", "-f", kV + "sm2-leaf-empty-id.pem", "--issuer", kV + "sm2-chain.pem"}, 1,
       "@cert_verify_empty_id.out"},
      {"an issuer with the same name and another key",
       {"cert-verify", "-f", kV + "sm2-leaf.pem", "--issuer", kV + "sm2-impostor.pem"}, 1, "@cert_verify_impostor.out"},
      {"no issuer of that name", {"cert-verify", "-f", kV + "sm2-leaf.pem", "--issuer", kV + "mixed-chain.pem"}, 1,
       "@cert_verify_not_found.out"},
      {"an issuer file with no certificate", {"cert-verify", "-f", kV + "sm2-leaf.pem", "--issuer", kV + "sm2-leaf-key.pem"},
       1, "错误: 解析颁发者文件失败: 颁发者文件中没有证书: PKCS#8 私钥 (未加密)\n"},
      // key-match
      {"a container and its certificate", {"key-match", "-f", "cert/890000001.sm2", "--cert", "cert/890000001.cer"}, 0,
       "@key_match_sample.out"},
      {"another key", {"key-match", "-f", "cert/890000002.key", "--cert", "cert/890000001.cer", "-o", "raw"}, 1,
       "@key_match_other.out"},
      {"a plain PKCS#8 key needs no password",
       {"key-match", "-f", kV + "sm2-leaf-key.pem", "--cert", kV + "sm2-leaf.der", "-o", "json"}, 0, ""},
      {"a wrong password", {"key-match", "-f", "cert/890000001.sm2", "-p", "000000", "--cert", "cert/890000001.cer"}, 1,
       "错误: 密码错误，或文件已损坏 (已试: 给出的密码)：请检查 -p 给出的密码 [解析SM2文件失败: padding: invalid padding byte/length]\n"},
      {"a file without a private key", {"key-match", "-f", "cert/890000001.cer", "--cert", "cert/890000001.cer"}, 1,
       "错误: 文件中没有私钥: X.509 证书\n"},
  };
}

TEST_P(CertificateCommands, PrintsExactly) {
  CliCase c = GetParam();
  if (c.expected.empty()) {
    // Only the verdict of a JSON document is checked here.
    RunResult r = runTool(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.out.find("\"matches\": true"), std::string::npos) << r.out;
    return;
  }
  checkCase(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, CertificateCommands, testing::ValuesIn(cases()), cliCaseName);

// Each new command prints its help with -h and without its required input
// (status 1 then), and refuses an argument it does not take.
TEST(NewCommands, HelpAndArguments) {
  for (const std::string command : {"cert-info", "cert-verify", "key-match"}) {
    const std::string text = help(command);
    checkCase({command + " without input", {command}, 1, text});
    checkCase({command + " with an unknown argument", {command, "--bogus", "-f", "x"}, 1, "未知参数: --bogus\n\n" + text});
  }
  checkCase({"cert-verify without --issuer", {"cert-verify", "-f", "cert/890000001.cer"}, 1, help("cert-verify")});
  // -k names a scalar for key-match; the 1.0 synonym --key is not one of its options.
  checkCase({"key-match --key", {"key-match", "--key", "01", "--cert", "cert/890000001.cer"}, 1,
             "未知参数: --key\n\n" + help("key-match")});
  // The usage text of 1.0 is unchanged, and still what `help` prints.
  checkCase({"help", {"help"}, 0, "@usage.out"});
}

// The identifier of -f's signature is the one given; the certificates above
// it sign with the default one.
TEST(CertVerify, IdentifierOfTheCertificateItself) {
  const std::vector<std::string> base = {"cert-verify", "-f", kV + "sm2-leaf-alice.pem", "--issuer", kV + "sm2-chain.pem"};
  RunResult failing = runTool(base);
  EXPECT_EQ(failing.status, 1);
  RunResult passing = runTool({"cert-verify", "-f", kV + "sm2-leaf-alice.pem", "--issuer", kV + "sm2-chain.pem", "--sm2-id",
                               "alice@tavrik.test"});
  EXPECT_EQ(passing.status, 0);
  EXPECT_NE(passing.out.find("SM2 标识: \"alice@tavrik.test\"\n"), std::string::npos) << passing.out;
  RunResult empty = runTool({"cert-verify", "-f", kV + "sm2-leaf-empty-id.pem", "--issuer", kV + "sm2-chain.pem", "--sm2-id", ""});
  EXPECT_EQ(empty.status, 0) << empty.out;
  EXPECT_NE(empty.out.find("SM2 标识: (空标识)\n"), std::string::npos);
}

// More than 1,000 certificates: the first 1,000 are shown, with a note.
TEST(CertInfo, BundleOfMoreThanAThousand) {
  SKIP_FOR_WINDOWS_BUILD("the bundle is written to a temporary file of this system");
  const std::string one = readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/cert/890000001.cer");
  std::string dir = (std::filesystem::temp_directory_path() / "tavrik-bundle-XXXXXX").string();
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::filesystem::path path = std::filesystem::path(dir) / "bundle-1001.pem";
  {
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < 1001; ++i) out << one;
  }
  RunResult r = runTool({"cert-info", "-f", path.string()});
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("证书数量: 1000\n"), std::string::npos);
  EXPECT_NE(r.out.find("\n=== 证书 1000 / 1000 ===\n"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\n(文件中的证书多于 1000 张，只显示了前 1000 张)\n"));
}

// A line over 64 KiB (a 70,000-character DNS name) is cut with a note.
TEST(CertInfo, LongLineCut) {
  RunResult r = runTool({"cert-info", "-f", "tests/fixtures/info/long-line.der"});
  EXPECT_EQ(r.status, 0);
  size_t longest = 0;
  for (size_t start = 0; start < r.out.size();) {
    const size_t end = r.out.find('\n', start);
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  EXPECT_LT(longest, 65536u + 200u);
  EXPECT_NE(r.out.find(" …(此行共 70011 字节，超过 65536 字节的部分未显示)\n"), std::string::npos);
}

}  // namespace
