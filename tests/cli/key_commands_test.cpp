// pfx-info, show and export: their reports on the samples and fixtures, their
// failures, and what export writes. (OpenSSL's reading of every file export
// writes, and of every PKCS#12 and SEC 1 fixture, is in tests/openssl/.)
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "runner.h"

namespace {

const std::string kE = "tests/fixtures/envelope/";
const std::string kP12 = "tests/fixtures/pkcs12/";

class KeyCommands : public testing::TestWithParam<CliCase> {};

std::vector<CliCase> cases() {
  const std::string noTerminal = "：标准输入不是终端，无法询问密码，请用 -p 指定";
  return {
      // pfx-info
      {"the sample PFX", {"pfx-info", "-f", "cert/890000001.p12", "-p", "739058"}, 0, "@pfx_info_sample.out"},
      {"a chain, its key by local key id and by key", {"pfx-info", "-f", kP12 + "chain.p12", "-p", "tavrik-test", "-o", "raw"},
       0, "@pfx_info_chain.out"},
      {"an RSA key named, not printed", {"pfx-info", "-f", kP12 + "rsa.p12", "-p", "tavrik-test"}, 0, "@pfx_info_rsa.out"},
      {"a wrong password, said once", {"pfx-info", "-f", "cert/890000001.p12", "-p", "wrong"}, 1,
       "错误: 密码错误，或文件已损坏 (已试: 给出的密码)：请检查 -p 给出的密码 [解析PFX文件失败: pkcs12: mac verification failed: "
       "wrong password]\n"},
      {"no password, and no one to ask", {"pfx-info", "-f", "cert/890000001.p12"}, 1,
       "错误: 密码错误，或文件已损坏 (已试: 无密码、空密码)" + noTerminal +
           " [解析PFX文件失败: pkcs12: mac verification failed: wrong password]\n"},
      {"a huge MAC iteration count, refused before deriving",
       {"pfx-info", "-f", kP12 + "hostile-mac-iterations.p12", "-p", "tavrik-test"}, 1,
       "错误: 解析PFX文件失败: pkcs12: mac: pbes: iteration count above the limit of 10000000\n"},
      // show
      {"a container", {"show", "-f", "cert/890000001.sm2"}, 0, "@show_container.out"},
      {"an encrypted PKCS#8 key", {"show", "-f", "cert/890000002.key"}, 0, "@show_key.out"},
      {"SEC 1 after an EC PARAMETERS block", {"show", "-f", "tests/fixtures/sec1/sm2-with-parameters.pem"}, 0,
       "@show_sec1.out"},
      {"a compressed public key", {"show", "-f", "tests/fixtures/public/sm2-compressed.pem", "-o", "pem"}, 0,
       "@show_public.out"},
      {"an envelope opened with the signing key",
       {"show", "-f", kE + "envelope.pem", "--key", kE + "signing-key-sec1.pem"}, 0, "@show_envelope.out"},
      {"an envelope for another signing key", {"show", "-f", kE + "envelope-other-signer.der", "--key", kE + "signing-key.pem"},
       1,
       "识别为: GM/T 0009 SM2 数字信封 (SM2EnvelopedKey)\n错误: 解开数字信封失败: 数字信封: 此签名私钥解不开这个信封：信封是为另一个"
       "密钥封装的，或已损坏\n"},
      {"a container whose default password is wrong", {"show", "-f", "tests/fixtures/sm2/empty-password.sm2"}, 1,
       "识别为: CFCA SM2 容器 (.sm2)\n错误: 密码错误，或文件已损坏 (已试: 默认密码)" + noTerminal +
           " [解析SM2文件失败: padding: invalid padding byte/length]\n"},
      {"a file of no kind", {"show", "-f", "tests/fixtures/certs/empty.der"}, 1,
       "识别为: 未知\n错误: 无法识别的文件: 不是 .sm2 容器、PKCS#8 私钥、SEC 1 私钥、PKCS#12 文件、证书、公钥、SM2 数字信封、证书请求或 PKCS#7 证书包\n"},
      {"a hex scalar with 0x and blanks", {"show", "-k", "0x 00 00 01"}, 0,
       "识别为: 十六进制私钥标量 (SM2)\n\n=== SM2私钥 ===\n私钥D (HEX): " + std::string(62, '0') +
           "01\n\n=== SM2私钥 对应公钥 ===\n公钥(04||X||Y) (HEX): 04"
           "32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7"
           "BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0\n"},
      {"bare X||Y with colons", {"show", "-k", "32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7:"
                                              "BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0"},
       0,
       "识别为: 十六进制公钥 (SM2)\n\n=== 公钥 (SM2) ===\n公钥(04||X||Y) (HEX): 04"
       "32C4AE2C1F1981195F9904466A39C9948FE30BBFF2660BE1715A4589334C74C7"
       "BC3736A2F4F6779C59BDCEE36B692153D0A9877CC62A474002DF32E52139F0A0\n"},
      // export
      {"export needs --out-pass for the sealed forms", {"export", "-f", "cert/890000001.sm2", "--to", "pkcs8-encrypted"}, 1,
       "", "错误: 请用 --out-pass 指定输出文件的密码\n"},
      {"export refuses an empty --out-pass", {"export", "-f", "cert/890000001.sm2", "--to", "pfx", "--out-pass", ""}, 1,
       "", "错误: --out-pass 不能为空: 导出的密钥要用密码保护\n"},
      {"a certificate has no private key", {"export", "-f", "cert/890000001.cer", "--to", "pkcs8"}, 1,
       "", "错误: 无法导出为 pkcs8: 输入中没有私钥 (输入是 X.509 证书)\n"},
      {"a public key has no PKCS#8", {"export", "-f", "tests/fixtures/public/sm2.pem", "--to", "sec1"}, 1,
       "", "错误: 无法导出为 sec1: 输入中没有私钥 (输入是 公钥 (SubjectPublicKeyInfo))\n"},
      {"a key has no certificate", {"export", "-f", "cert/890000002.key", "--to", "cert"}, 1,
       "", "错误: 无法导出为 cert: 输入中没有证书 (输入是 PKCS#8 私钥 (已加密))\n"},
      {"an unknown form", {"export", "-f", "cert/890000001.sm2", "--to", "jks"}, 1,
       "", "错误: 未知的 --to: jks (可选 pkcs8, pkcs8-der, pkcs8-encrypted, sec1, pfx, pubkey, pubkey-der, cert, cert-der, sm2)\n"},
      {"an iteration count past the read limit",
       {"export", "-f", "cert/890000001.sm2", "--to", "pfx", "--out-pass", "x", "--iter", "10000001"}, 1,
       "", "错误: 无效的 --iter: iteration count must be between 1 and 10000000\n"},
      {"an unknown scheme", {"export", "-f", "cert/890000001.sm2", "--to", "pfx", "--out-pass", "x", "--scheme", "des"}, 1,
       "", "错误: 未知的 --scheme: des (可选 aes 或 sm4)\n"},
      {"the public key of a certificate",
       {"export", "-f", "cert/890000001.der", "--to", "pubkey"}, 0,
       "-----BEGIN PUBLIC KEY-----\nMFkwEwYHKoZIzj0CAQYIKoEcz1UBgi0DQgAE59Xo6B9Q2/Ft5C43FIMxUvJpoIUX\n"
       "IOCtfCeI2LtSvQcFfI2nhXu8C4RjyagAlgQKgEv1wlyTd28zEg1iiMZSPA==\n-----END PUBLIC KEY-----\n"},
      {"the sample key as PKCS#8, as OpenSSL writes it", {"export", "-f", "cert/890000001.sm2", "--to", "pkcs8"}, 0,
       "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqBHM9VAYItBG0wawIBAQQg3dk9T+L+W4JgNFd4\n"
       "tUtJNec6ablfQWFy7d3KoG3yw8mhRANCAATn1ejoH1Db8W3kLjcUgzFS8mmghRcg\n"
       "4K18J4jYu1K9BwV8jaeFe7wLhGPJqACWBAqAS/XCXJN3bzMSDWKIxlI8\n-----END PRIVATE KEY-----\n"},
  };
}

TEST_P(KeyCommands, PrintsExactly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, KeyCommands, testing::ValuesIn(cases()), cliCaseName);

TEST(KeyCommandsHelp, EachHasItsOwn) {
  for (const std::string command : {"pfx-info", "show", "export"}) {
    RunResult help = runTool({command, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("用法: tavrik " + command + " ")) << help.out;
    // The help of export, whose output is data, goes to standard error.
    const bool data = command == std::string("export");
    checkCase({command + " without input", {command}, 1, data ? "" : help.out, data ? help.out : ""});
  }
  // export without --to is missing its input too.
  checkCase({"export without --to", {"export", "-f", "cert/890000001.sm2"}, 1, "", runTool({"export", "-h"}).out});
}

// DER goes out as raw bytes to a pipe, untranslated (no line-end or code-page
// conversion on Windows), and reads back as the same key.
TEST(Export, BinaryFormsToAPipe) {
  RunResult der = runTool({"export", "-f", "cert/890000001.sm2", "--to", "pkcs8-der"});
  EXPECT_EQ(der.status, 0);
  EXPECT_EQ(der.out.size(), 138u);  // 0x30 0x81 0x87 and 135 bytes
  EXPECT_EQ(der.out.substr(0, 3), std::string("\x30\x81\x87", 3));
  RunResult pem = runTool({"export", "-f", "cert/890000001.sm2", "--to", "pkcs8"});
  // The PEM body is the DER's base64.
  EXPECT_NE(pem.out.find("MIGHAgEAMBMGByqGSM49AgEGCCqBHM9VAYItBG0wawIBAQQg3dk9T"), std::string::npos);
}

// A failure lands in no file: standard output, redirected to one, stays
// empty, and the error line goes to standard error.
TEST(Export, AFailureWritesNothingToStandardOutput) {
  SKIP_FOR_WINDOWS_BUILD("names a file of the test's own for standard output");
  char dir[] = "/tmp/tavrik-export-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  RunOptions options;
  options.stdoutFile = std::string(dir) + "/key.pem";
  std::ofstream(options.stdoutFile).close();  // the shell's "> key.pem"
  RunResult r = runTool({"export", "-f", "cert/890000001.sm2", "-p", "wrong", "--to", "pkcs8"}, options);
  const std::string written = readTextFile(options.stdoutFile);
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(written, "");
  EXPECT_TRUE(r.err.starts_with("错误: 密码错误，或文件已损坏 (已试: 给出的密码)")) << r.err;
}

// Salts and IVs are fresh each run.
TEST(Export, SealedFormsDifferEachRun) {
  const std::vector<std::string> args = {"export", "-f", "cert/890000001.sm2", "--to", "pkcs8-encrypted", "--out-pass",
                                         "secret", "--iter", "1000"};
  RunResult a = runTool(args), b = runTool(args);
  EXPECT_EQ(a.status, 0);
  EXPECT_TRUE(a.out.starts_with("-----BEGIN ENCRYPTED PRIVATE KEY-----\n"));
  EXPECT_NE(a.out, b.out);
}

}  // namespace

namespace {

// A file's path as the only argument, from a shell or a pipe (no console of
// the program's own): the 1.0 answer to an unknown word. Only a file dropped
// on tavrik.exe in Explorer is shown (the decision: unit test IsDroppedFile).
TEST(DroppedFile, FromAShellStaysAnUnknownWord) {
  checkCase({"a path alone", {"cert/890000001.sm2"}, 1, "未知命令: cert/890000001.sm2\n\n" + usageText()});
}

}  // namespace
