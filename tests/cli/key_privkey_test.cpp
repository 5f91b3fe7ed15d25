// key-privkey: PKCS#8 key files, plain and encrypted, and every refusal.
#include "known_key.h"
#include "runner.h"

namespace {

std::string key(const std::string& name) { return fixture("keys/" + name); }

// The fixtures' SM2 scalar and its point.
const std::string kD = known::kD;
const std::string kPoint = known::kPoint;
const std::string kPem = known::kPem;

std::string keyOutput(const std::string& path, const std::string& d = kD, const std::string& point = kPoint) {
  return "文件: " + path + "\n\n=== SM2私钥(从.key文件导出) ===\n私钥D (HEX): " + d +
         "\n\n=== SM2私钥(从.key文件导出) 对应公钥 ===\n公钥(04||X||Y) (HEX): " + point + "\n";
}

const std::string kFail = "错误: 解析私钥文件失败: ";
const std::string kSM2Prefix = "x509: failed to parse SM2 private key embedded in PKCS#8: ";
const std::string kECPrefix = "x509: failed to parse EC private key embedded in PKCS#8: ";
const std::string kOnlyV2 = "pkcs8: only PKCS #5 v2.0 supported";
const std::string kUnexpected = "pkcs8: unexpected key type";

class KeyPrivKey : public testing::TestWithParam<CliCase> {};

CliCase plain(const std::string& file) {
  return {"plain " + file, {"key-privkey", "-f", key(file), "-p", ""}, 0, keyOutput(key(file))};
}

CliCase refused(const std::string& file, const std::string& message, const std::string& password = "") {
  return {"refused " + file + (password.empty() ? "" : " with password"),
          {"key-privkey", "-f", key(file), "-p", password}, 1, kFail + message + "\n"};
}

std::vector<CliCase> cases() {
  return {
      // Readable SM2 keys.
      plain("sm2-plain.der"),
      plain("sm2-plain.pem"),
      plain("sm2-oid-inner-curve.der"),
      plain("sm2-oid-outer-curve.der"),
      plain("ec-no-params-inner-sm2.der"),
      plain("ec-null-params-inner-sm2.der"),
      plain("outer-curve-wins.der"),
      plain("d-33-bytes.der"),
      plain("public-key-ignored.der"),
      plain("pkcs8-v2-extras.der"),
      plain("trailing-bytes.der"),
      plain("label-certificate.pem"),
      plain("several-blocks.pem"),
      plain("corrupt-first-block.pem"),
      {"encrypted sample with the default password", {"key-privkey", "-f", key("sm2-encrypted-aes.pem")}, 0,
       keyOutput(key("sm2-encrypted-aes.pem"))},
      {"zero scalar", {"key-privkey", "-f", key("d-zero.der"), "-p", "", "-o", "pem"}, 0,
       keyOutput(key("d-zero.der"), std::string(64, '0'), "04" + std::string(128, '0'))},
      {"pem output only after the public point", {"key-privkey", "-f", key("sm2-plain.der"), "-p", "", "-o", "all"}, 0,
       keyOutput(key("sm2-plain.der")) + "PEM:\n" + kPem},
      {"raw output", {"key-privkey", "-f", key("sm2-plain.der"), "-p", "", "-o", "raw"}, 0,
       "文件: " + key("sm2-plain.der") + "\n\n=== SM2私钥(从.key文件导出) ===\n私钥D (RAW): " +
           "7f8c2dbf3ffb3c9941a229206b032f8e3d24515532a3718cc60b25a59b5d7cb8" +
           "\n\n=== SM2私钥(从.key文件导出) 对应公钥 ===\n公钥(04||X||Y) (RAW): " +
           "04d09a8c0c30eb99dcec8491d752752df19063730bf98f2008fcd7768fbb777f1f10be21c04cc408308188eb2e" +
           "291c6c3b67a87d7ca0884b545180f12d6b6ab4f4\n"},

      // The password decides plain or encrypted.
      refused("sm2-plain.der", kOnlyV2, "739058"),
      refused("sm2-sec1.der", kOnlyV2, "739058"),
      refused("empty.key", kOnlyV2, "739058"),
      refused("sm2-legacy-encrypted.pem", kOnlyV2, "739058"),
      refused("pem-inside-pem.pem", "pkcs8: this method just supports DER-encoded key", "739058"),
      refused("sm2-encrypted-aes.pem", "asn1: structure error: expected integer, found sequence"),
      refused("empty.key", "asn1: syntax error: sequence truncated"),
      refused("all-blocks-corrupt.pem", "asn1: structure error: expected sequence, found tag 0x2d"),

      // Wrong formats.
      refused("sm2-sec1.der", "x509: failed to parse private key (use readECPrivateKey instead for this key format)"),
      refused("rsa-pkcs1.der", "x509: failed to parse private key (use readPKCS1PrivateKey instead for this key format)"),
      refused("inner-is-pkcs8.der",
              kSM2Prefix + "x509: failed to parse private key (use readPrivateKeyInfo instead for this key format)"),
      refused("inner-is-pkcs1.der",
              kECPrefix + "x509: failed to parse private key (use readPKCS1PrivateKey instead for this key format)"),
      refused("inner-is-garbage.der", kSM2Prefix + "x509: failed to parse EC private key: asn1: syntax error: sequence truncated"),

      // EC key rules.
      refused("ec-version-2.der", kECPrefix + "x509: unknown EC private key version 2"),
      refused("sm2-oid-ec-version-2.der", kSM2Prefix + "x509: unknown EC private key version 2"),
      refused("no-curve.der", kECPrefix + "x509: unknown elliptic curve"),
      refused("unknown-curve.der", kECPrefix + "x509: unknown elliptic curve"),
      refused("d-equals-n.der", kSM2Prefix + "x509: invalid elliptic curve private key value"),
      refused("ec-oid-d-above-n.der", kECPrefix + "x509: invalid elliptic curve private key value"),
      refused("sm2-oid-p256-curve.der", "x509: unsupported SM2 curve"),

      // Other algorithms are read, then refused.
      refused("p256-plain.pem", kUnexpected),
      refused("p256-ec-oid.der", kUnexpected),
      refused("rsa-plain.pem", kUnexpected),
      refused("ed25519-plain.pem", kUnexpected),
      refused("x25519-plain.pem", kUnexpected),
      refused("sm9-sign-user.der", kUnexpected),
      refused("sm9-encrypt-user.der", kUnexpected),
      refused("sm9-sign-master.der", kUnexpected),
      refused("sm9-encrypt-master.der", kUnexpected),
      refused("sm9-master-other-params.der", "not support yet"),
      refused("sm9-master-no-params.der", "asn1: syntax error: object identifier truncated"),
      refused("sm9-master-null-params.der", "asn1: structure error: expected object identifier, found null"),
      refused("rsa-body-garbage.der",
              "x509: failed to parse RSA private key embedded in PKCS#8: asn1: structure error: expected sequence, found integer"),
      refused("ed25519-short.der", "x509: invalid Ed25519 private key length: 31"),
      refused("unknown-algorithm.der", "x509: PKCS#8 wrapping contained private key with unknown algorithm: 1.2.3.4.5"),

      // Reading.
      {"missing file", {"key-privkey", "-f", "missing.key"}, 1,
       "错误: 读取文件失败: open missing.key: No such file or directory\n"},
      {"usage example", {"key-privkey", "-f", "cert/890000002.key", "-p", TAVRIK_DEFAULT_PASSWORD}, 0,
       "@key_privkey_sample.out"},
  };
}

TEST_P(KeyPrivKey, PrintsExactly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, KeyPrivKey, testing::ValuesIn(cases()), cliCaseName);

TEST(KeyPrivKeyScalars, ShortScalarsReadLikeTheir32ByteForm) {
  RunResult a = runTool({"key-privkey", "-f", key("d-31-bytes.der"), "-p", ""});
  RunResult b = runTool({"key-privkey", "-f", key("d-32-bytes-short.der"), "-p", ""});
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(b.status, 0);
  EXPECT_EQ(a.out.substr(a.out.find('\n')), b.out.substr(b.out.find('\n')));
  EXPECT_NE(a.out.find("私钥D (HEX): 007F8C2DBF3FFB3C9941A229206B032F8E3D24515532A3718CC60B25A59B5D7C\n"), std::string::npos);
}

// Files written by `openssl pkcs8 -topk8` under several schemes open to the same
// key as the plain file.
TEST(KeyPrivKeyEncrypted, SchemesOpenToThePlainKey) {
  auto body = [](const RunResult& r) { return r.out.substr(r.out.find('\n')); };
  RunResult plainKey = runTool({"key-privkey", "-f", fixture("pkcs8/plain.der"), "-p", ""});
  ASSERT_EQ(plainKey.status, 0);
  for (const char* file : {"pbes2-sm4-cbc.der", "pbes2-scrypt-aes256-cbc.der", "pbes2-des-ede3-cbc.der",
                           "pbes2-des-cbc.der", "pbes1-sha1-rc2.der", "pbes1-md5-des.der", "pbes2-aes256-cbc.pem"}) {
    RunResult r = runTool({"key-privkey", "-f", fixture(std::string("pkcs8/") + file), "-p", "tavrik-test"});
    EXPECT_EQ(r.status, 0) << file << r.out;
    EXPECT_EQ(body(r), body(plainKey)) << file;
    EXPECT_EQ(r.err, "");
    RunResult wrong = runTool({"key-privkey", "-f", fixture(std::string("pkcs8/") + file), "-p", "wrong"});
    EXPECT_EQ(wrong.status, 1) << file;
    EXPECT_EQ(wrong.out.rfind("错误: 解析私钥文件失败: ", 0), 0u) << file << wrong.out;
  }
}

// OpenSSL's configuration and module-path variables change nothing, even when
// the legacy provider has to be loaded.
TEST(KeyPrivKeyEnvironment, HostileOpenSSLSettingsAreIgnored) {
  RunOptions hostile;
  hostile.extraEnv = {"OPENSSL_CONF=" + fixture("hostile-openssl.cnf"), "OPENSSL_MODULES=/nonexistent"};
  for (const char* file : {"pbes1-md5-des.der", "pbes2-aes256-cbc-sha256.der"}) {
    std::vector<std::string> args = {"key-privkey", "-f", fixture(std::string("pkcs8/") + file), "-p", "tavrik-test"};
    RunResult normal = runTool(args);
    RunResult r = runTool(args, hostile);
    EXPECT_EQ(normal.status, 0) << file;
    EXPECT_EQ(r.status, 0) << file;
    EXPECT_EQ(r.out, normal.out) << file;
    EXPECT_EQ(r.err, "") << file;
  }
}

TEST(KeyPrivKeyPassword, NeverAppearsInOutput) {
  const std::string secret = "s3cr3t-p4ss";
  for (const char* file : {"sm2-plain.der", "sm2-encrypted-aes.pem", "empty.key", "pem-inside-pem.pem"}) {
    RunResult r = runTool({"key-privkey", "-f", key(file), "-p", secret});
    EXPECT_EQ(r.out.find(secret), std::string::npos) << file;
    EXPECT_EQ(r.err, "") << file;
  }
}

}  // namespace
