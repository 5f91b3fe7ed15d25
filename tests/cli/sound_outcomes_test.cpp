// Inputs on which an earlier release gave a wrong answer with status 0, or
// took work out of proportion to what it printed: one row per input, each
// with its sound outcome. The fixtures are small and made by the scripts in
// scripts/.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "runner.h"

namespace {

const std::string kOutcomes = "tests/fixtures/outcomes/";

// The sample point, and the same with its last digit changed (off the curve).
const std::string kPoint =
    "04E7D5E8E81F50DBF16DE42E3714833152F269A0851720E0AD7C2788D8BB52BD07"
    "057C8DA7857BBC0B8463C9A80096040A804BF5C25C93776F33120D6288C6523C";
const std::string kPointTypo = kPoint.substr(0, 129) + "D";
// The SM2 curve's order n.
const std::string kN = "FFFFFFFEFFFFFFFFFFFFFFFFFFFFFFFF7203DF6B21C6052B53BBF40939D54123";

// The keys of the dual-certificate PKCS#12 fixture (scripts/make-outcome-fixtures).
const std::string kSignPoint =
    "04481CBA0E6B8D52EA6879392E7F8A56BC50EE7D0C5A13CBD5856D04E4D74CA5963C40B702C5120D83A4A752B322EED60B98FCACCAB1894E5F"
    "75D4013E53FCD1AF";
const std::string kEncryptPoint =
    "0472CF9433D67AE350CC4040A2945F3F7CB7DBE721382200D8987A64E81D83BB6639A9A07730AFAA641767483C3A145A64692F5A50CEE0C2F"
    "8C92AA5D51285DE49";

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string dualMatch(const std::string& cert, const std::string& which, const std::string& point, const std::string& subject) {
  return "私钥文件: " + kOutcomes + "dual.p12\n文件中有 2 个私钥，比较的是第 " + which + " 个 (与证书匹配的那个)\n私钥对应公钥(04||X||Y) (HEX): " +
         point + "\n证书文件: " + kOutcomes + cert + "\n证书主题: " + subject + "\n证书公钥(04||X||Y) (HEX): " + point +
         "\n结果: 匹配，私钥属于此证书\n";
}

// Private keys: the scalar's range, points typed in hex, files with several
// keys, limits that cut the input.
std::vector<CliCase> keyCases() {
  const std::string zeroKey = "tests/fixtures/keys/d-zero.der";
  const std::string zeroInPkcs8 =
      "解析私钥文件失败: x509: failed to parse SM2 private key embedded in PKCS#8: x509: invalid elliptic curve private key value";
  return {
      // A scalar outside [1, n-1] is no key.
      {"export of the scalar 0", {"export", "-k", "00", "--to", "pkcs8"}, 1, "", "错误: 无效的十六进制私钥: 私钥标量为 0\n"},
      {"export of the scalar n", {"export", "-k", kN, "--to", "pkcs8"}, 1, "", "错误: 无效的十六进制私钥: 私钥标量不小于曲线的阶 n\n"},
      {"export of the scalar n + 1", {"export", "-k", kN.substr(0, 63) + "4", "--to", "pkcs8"}, 1,
       "", "错误: 无效的十六进制私钥: 私钥标量不小于曲线的阶 n\n"},
      {"export of a point with a typo", {"export", "-k", kPointTypo, "--to", "pkcs8"}, 1,
       "", "错误: 无效的十六进制公钥: 该点不在 SM2 曲线上\n"},
      {"a PKCS#8 key with D = 0 shown", {"show", "-f", zeroKey}, 1, "识别为: PKCS#8 私钥 (未加密)\n错误: " + zeroInPkcs8 + "\n"},
      {"a PKCS#8 key with D = 0 exported", {"export", "-f", zeroKey, "--to", "sec1"}, 1, "", "错误: " + zeroInPkcs8 + "\n"},
      {"a PKCS#12 key bag with D = 0", {"show", "-f", kOutcomes + "keybag-d0.p12"}, 1,
       "识别为: PKCS#12 (PFX) 文件\n错误: 解析PFX文件失败: pkcs12: content 1, bag 1: x509: failed to parse EC private key "
       "embedded in PKCS#8: x509: invalid elliptic curve private key value\n"},
      // A value of a point's length is a point or nothing.
      {"a point with a typo", {"show", "-k", kPointTypo}, 1, "错误: 无效的十六进制公钥: 该点不在 SM2 曲线上\n"},
      {"X || Y off the curve", {"show", "-k", kPointTypo.substr(2)}, 1, "错误: 无效的十六进制公钥: 该点不在 SM2 曲线上\n"},
      {"02 with an X of no point", {"show", "-k", "02" + std::string(64, 'F')}, 1,
       "错误: 无效的十六进制公钥: SM2 曲线上没有以此为 X 坐标的点\n"},
      {"04 and zeros", {"show", "-k", "04" + std::string(128, '0')}, 1, "错误: 无效的十六进制公钥: 该点不在 SM2 曲线上\n"},
      {"a hybrid point", {"show", "-k", "06" + kPoint.substr(2)}, 1,
       "错误: 无效的十六进制公钥: 65 字节的公钥以 04 开头，而不是 06 (06 和 07 是混合形式，不支持)\n"},
      {"a point of P-256",
       {"show", "-k",
        "0481baa8d2c222b6172ccad218dc5c4a774e8a5f1abe7ff87d166769705ca4540d754533660ad222f3073e640cca7b15816ad27fba0ccb495a5"
        "2af973e962692c8"},
       1, "错误: 无效的十六进制公钥: 该点不在 SM2 曲线上 (它在 P-256 曲线上；这里只接受 SM2 曲线的点)\n"},
      // One hex grammar: key-match reads -k as show does.
      {"key-match -k with 0x",
       {"key-match", "-k", "0xddd93d4fe2fe5b8260345778b54b4935e73a69b95f416172edddcaa06df2c3c9", "--cert", "cert/890000001.cer"},
       0,
       "私钥: 命令行输入的十六进制标量 (-k)\n私钥对应公钥(04||X||Y) (HEX): " + kPoint +
           "\n证书文件: cert/890000001.cer\n证书主题: CN=890000001,OU=Dev,O=Tavrik Sample,L=Haidian,ST=Beijing,C=CN\n"
           "证书公钥(04||X||Y) (HEX): " + kPoint + "\n结果: 匹配，私钥属于此证书\n"},
      // A dual-certificate pair: the key that belongs to the certificate.
      {"the signing key of a dual pair", {"key-match", "-f", kOutcomes + "dual.p12", "--cert", kOutcomes + "dual-sign.pem"}, 0,
       dualMatch("dual-sign.pem", "2", kSignPoint, "CN=dual sign,O=Tavrik Test,C=CN")},
      {"the encryption key of a dual pair",
       {"key-match", "-f", kOutcomes + "dual.p12", "--cert", kOutcomes + "dual-encrypt.pem"}, 0,
       dualMatch("dual-encrypt.pem", "1", kEncryptPoint, "CN=dual encrypt,O=Tavrik Test,C=CN")},
      {"neither key of a dual pair", {"key-match", "-f", kOutcomes + "dual.p12", "--cert", "cert/890000001.cer"}, 1,
       "私钥文件: " + kOutcomes + "dual.p12\n文件中有 2 个私钥，比较的是第 1 个\n私钥对应公钥(04||X||Y) (HEX): " + kEncryptPoint +
           "\n证书文件: cert/890000001.cer\n证书主题: CN=890000001,OU=Dev,O=Tavrik Sample,L=Haidian,ST=Beijing,C=CN\n"
           "证书公钥(04||X||Y) (HEX): " + kPoint + "\n结果: 不匹配，文件中的 2 个私钥都不属于此证书\n"},
      {"export of a dual pair asks which key", {"export", "-f", kOutcomes + "dual.p12", "--to", "sec1"}, 1,
       "", "错误: 文件中有 2 个私钥: 请用 --index 选择其中一个 (1 到 2)\n"},
      {"export of the second key of a dual pair", {"export", "-f", kOutcomes + "dual.p12", "--to", "pubkey", "--index", "2"}, 0,
       "-----BEGIN PUBLIC KEY-----\nMFkwEwYHKoZIzj0CAQYIKoEcz1UBgi0DQgAESBy6DmuNUupoeTkuf4pWvFDufQxa\n"
       "E8vVhW0E5NdMpZY8QLcCxRINg6SnUrMi7tYLmPysyrGJTl911AE+U/zRrw==\n-----END PUBLIC KEY-----\n"},
      {"an index past the keys", {"export", "-f", kOutcomes + "dual.p12", "--to", "sec1", "--index", "3"}, 1,
       "", "错误: --index 3 超出范围: 文件中有 2 个私钥\n"},
      {"an index that is no number", {"export", "-f", kOutcomes + "dual.p12", "--to", "sec1", "--index", "x"}, 1,
       "", "错误: 无效的 --index: x\n"},
      // SM2 keys labelled with the SM2 signature scheme's OID, as some writers do.
      {"a PKCS#8 key under the SM2 signature OID", {"show", "-f", kOutcomes + "sm2sign-oid.p8"}, 0,
       "识别为: PKCS#8 私钥 (未加密)，算法标识为 SM2 签名算法的 1.2.156.10197.1.301.1 (按 SM2 密钥读取)\n文件: " + kOutcomes +
           "sm2sign-oid.p8\n\n=== SM2私钥(从.key文件导出) ===\n私钥D (HEX): " + repeat("5CA1AB1E", 8) +
           "\n\n=== SM2私钥(从.key文件导出) 对应公钥 ===\n公钥(04||X||Y) (HEX): " + kSignPoint + "\n"},
      {"a public key under the SM2 signature OID", {"show", "-f", kOutcomes + "sm2sign-oid-public.der"}, 0,
       "识别为: 公钥 (SubjectPublicKeyInfo)，算法标识为 SM2 签名算法的 1.2.156.10197.1.301.1 (按 SM2 密钥读取)\n文件: " +
           kOutcomes + "sm2sign-oid-public.der\n\n=== 公钥 (SM2) ===\n公钥(04||X||Y) (HEX): " + kSignPoint + "\n"},
      {"exported under the key OIDs", {"export", "-f", kOutcomes + "sm2sign-oid.p8", "--to", "pkcs8"}, 0,
       "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqBHM9VAYItBG0wawIBAQQgXKGrHlyhqx5coase\n"
       "XKGrHlyhqx5coaseXKGrHlyhqx6hRANCAARIHLoOa41S6mh5OS5/ila8UO59DFoT\n"
       "y9WFbQTk10ylljxAtwLFEg2DpKdSsyLu1guY/KzKsYlOX3XUAT5T/NGv\n-----END PRIVATE KEY-----\n"},
      {"key-privkey keeps its refusal of that OID", {"key-privkey", "-f", kOutcomes + "sm2sign-oid.p8", "-p", ""}, 1,
       "错误: 解析私钥文件失败: x509: PKCS#8 wrapping contained private key with unknown algorithm: 1.2.156.10197.1.301.1\n"},
  };
}

// PKCS#12 and password-based encryption: iteration counts, MAC keys, which
// certificate a key belongs to, other writers' schemes. The fixtures are
// made by scripts/make-pkcs12-edge-fixtures.
std::vector<CliCase> pkcs12Cases() {
  const std::string e = "tests/fixtures/pkcs12-edges/";
  const std::string pfx = "错误: 解析PFX文件失败: pkcs12: ";
  const std::string key = "错误: 解析私钥文件失败: ";
  const std::string known =
      "\n=== SM2私钥(从.key文件导出) ===\n私钥D (HEX): 7F8C2DBF3FFB3C9941A229206B032F8E3D24515532A3718CC60B25A59B5D7CB8\n\n"
      "=== SM2私钥(从.key文件导出) 对应公钥 ===\n公钥(04||X||Y) (HEX): 04D09A8C0C30EB99DCEC8491D752752DF19063730BF98F2008FCD"
      "7768FBB777F1F10BE21C04CC408308188EB2E291C6C3B67A87D7CA0884B545180F12D6B6AB4F4\n";
  return {
      // Once shown as "迭代 1 次" and verified.
      {"a MacData iteration count of 0", {"pfx-info", "-f", e + "mac-iterations-0.p12", "-p", "tavrik-test"}, 1,
       pfx + "mac: pbes: 迭代次数必须为正数 (0)\n"},
      {"a MacData iteration count of -1", {"pfx-info", "-f", e + "mac-iterations-minus1.p12", "-p", "tavrik-test"}, 1,
       pfx + "mac: pbes: 迭代次数必须为正数 (-1)\n"},
      // Once opened as one iteration.
      {"a shrouded key's PBKDF2 count of 0", {"pfx-info", "-f", e + "bag-pbkdf2-0.p12", "-p", "tavrik-test"}, 1,
       pfx + "content 1, bag 1: pbes: 迭代次数必须为正数 (0)\n"},
      {"a shrouded key's PBKDF2 count of -5", {"pfx-info", "-f", e + "bag-pbkdf2-minus5.p12", "-p", "tavrik-test"}, 1,
       pfx + "content 1, bag 1: pbes: 迭代次数必须为正数 (-5)\n"},
      // Once "已验证" under a MAC key of one byte.
      {"a PBMAC1 key of 1 byte", {"pfx-info", "-f", e + "pbmac1-key-1.p12", "-p", "tavrik-test"}, 1,
       pfx + "invalid PBMAC1 key length\n"},
      // Once "按本地密钥标识匹配".
      {"an Ed25519 key with an SM2 certificate's local key id",
       {"pfx-info", "-f", e + "ed25519-key-sm2-cert.p12", "-p", "tavrik-test"}, 0, "@pfx_info_ed25519_key_sm2_cert.out"},
      {"an RSA-1024 key with an RSA-2048 certificate's local key id",
       {"pfx-info", "-f", e + "rsa1024-key-rsa2048-cert.p12", "-p", "tavrik-test"}, 0,
       "@pfx_info_rsa1024_key_rsa2048_cert.out"},
      // Once the first form's MAC ran and the second was refused as too much
      // work: now both are counted first. One try (a text) fits.
      {"no password: two MAC tries that do not both fit", {"pfx-info", "-f", e + "mac-two-tries.p12"}, 1,
       pfx + "pbes: key derivation work above the limit of 12000000000 units (无密码与空密码两种形式各计一次)\n"},
      {"a text password: one MAC try, which fits", {"pfx-info", "-f", e + "mac-two-tries.p12", "-p", "wrong"}, 1,
       "错误: 密码错误，或文件已损坏 (已试: 给出的密码)：请检查 -p 给出的密码 [解析PFX文件失败: pkcs12: mac verification failed: wrong "
       "password]\n"},
      // key-privkey keeps 1.0's reading: a count of 0 works like 1, the
      // PKCS#12 schemes are not PKCS#8's.
      {"show: an encrypted key's PBKDF2 count of 0", {"show", "-f", e + "pkcs8-pbkdf2-0.der", "-p", "tavrik-test"}, 1,
       "识别为: PKCS#8 私钥 (已加密)\n" + key + "pbes: 迭代次数必须为正数 (0)\n"},
      {"key-privkey: a PBKDF2 count of 0 works like 1",
       {"key-privkey", "-f", e + "pkcs8-pbkdf2-0.der", "-p", "tavrik-test"}, 0,
       "文件: " + e + "pkcs8-pbkdf2-0.der\n" + known},
      {"show: a key under pbeWithSHAAnd3-KeyTripleDES-CBC",
       {"show", "-f", e + "pkcs8-pbe-sha1-3des.der", "-p", "tavrik-test"}, 0,
       "识别为: PKCS#8 私钥 (已加密)\n文件: " + e + "pkcs8-pbe-sha1-3des.der\n" + known},
      {"key-privkey: pbeWithSHAAnd3-KeyTripleDES-CBC as 1.0 refused it",
       {"key-privkey", "-f", e + "pkcs8-pbe-sha1-3des.der", "-p", "tavrik-test"}, 1,
       key + "pkcs8: only part of PBES1/PBES2 supported\n"},
  };
}

// Certificates and what the reports print of them: names other writers use,
// huge extensions, text that could mislead a terminal.
std::vector<CliCase> certificateCases() {
  return {
      // Huge extensions: at most kMaxShownEntries entries per certificate, each
      // list closing with a count of what it left out (key usage bits were not
      // counted at all).
      {"a key usage of 1,040 bits set shows 1,000 names and counts the rest",
       {"cert-info", "-f", "tests/fixtures/info/key-usage-bits.der"}, 0,
       "@sound_key_usage_bits.out"},
      {"a key usage of 1,040 bits set: JSON shows 1,000 usages and omittedEntries",
       {"cert-info", "-f", "tests/fixtures/info/key-usage-bits.der", "-o", "json"}, 0,
       "@sound_key_usage_bits_json.out"},
      {"show prints the bounded certificate as cert-info does",
       {"show", "-f", "tests/fixtures/info/key-usage-bits.der"}, 0,
       "@sound_key_usage_bits_show.out"},
      {"one budget for all extensions: 1,000 entries shown, each list counts what it left out",
       {"cert-info", "-f", "tests/fixtures/info/many-entries.der"}, 0,
       "@sound_many_entries.out"},
      // General names: JSON writes the name's value as data, escaped once by
      // the JSON writer (it cut the text line apart before).
      {"DNS names with NUL and ESC escaped once in JSON",
       {"cert-info", "-f", "tests/fixtures/certs/san-controls.der", "-o", "json"}, 0,
       "@sound_san_controls_json.out"},
      {"an IP address of 5 octets is its hex in JSON, a line feed escaped once",
       {"cert-info", "-f", "tests/fixtures/info/ip-length.der", "-o", "json"}, 0,
       "@sound_ip_length_json.out"},
      {"the same names in the text: length noted, bidi escaped, a UTF-8 DNS name marked",
       {"cert-info", "-f", "tests/fixtures/info/ip-length.der"}, 0,
       "@sound_ip_length.out"},
      // Names other writers use: a UTF-8 dNSName, refused whole before, is kept
      // by the newer commands and marked; the 1.0 command keeps its refusal.
      {"a UTF-8 DNS name in the SAN is shown marked as not valid, and cert-info goes on",
       {"cert-info", "-f", "tests/fixtures/info/idn-san.pem"}, 0,
       "@sound_idn_san.out"},
      {"a UTF-8 DNS name in JSON: valid false, not in dnsNames",
       {"cert-info", "-f", "tests/fixtures/info/idn-san.pem", "-o", "json"}, 0,
       "@sound_idn_san_json.out"},
      {"cert-verify reads a certificate with a UTF-8 DNS name",
       {"cert-verify", "-f", "tests/fixtures/info/idn-san.pem", "--issuer", "tests/fixtures/verify/sm2-chain.pem"}, 1,
       "@sound_idn_san_verify.out"},
      {"the key of a PFX whose certificate has a UTF-8 DNS name is reached",
       {"export", "-f", "tests/fixtures/info/idn-san.p12", "-p", "tavrik-test", "--to", "pubkey"}, 0,
       "-----BEGIN PUBLIC KEY-----\nMFkwEwYHKoZIzj0CAQYIKoEcz1UBgi0DQgAET7nf4VF1A8ShSiYzVbh8A4k1VKxz\n"
       "See9d/yTrJMJZ/tk3eXwrafTILTYLMAWzvYk8xDEQEb0eJqtF6AxnexD/Q==\n-----END PUBLIC KEY-----\n"},
      {"cert-pubkey keeps its refusal of a UTF-8 DNS name",
       {"cert-pubkey", "-f", "tests/fixtures/info/idn-san.pem"}, 1,
       "错误: 解析证书失败: x509: SAN dNSName is malformed\n"},
      // Bidirectional controls and line separators reached the terminal raw;
      // the 1.0 command's lines stay as they were.
      {"bidirectional controls of a subject, a CPS URI and a notice escaped",
       {"cert-info", "-f", "tests/fixtures/info/bidi.pem"}, 0,
       "@sound_bidi.out"},
      {"cert-verify escapes the bidirectional controls of subjects",
       {"cert-verify", "-f", "tests/fixtures/info/bidi.pem", "--issuer", "tests/fixtures/info/bidi.pem"}, 0,
       "@sound_bidi_verify.out"},
      {"pfx-info escapes the bidirectional controls of a friendly name",
       {"pfx-info", "-f", "tests/fixtures/info/bidi.p12", "-p", "tavrik-test"}, 0,
       "@sound_bidi_pfx.out"},
      {"an echoed path with U+202E escaped",
       {"cert-info", "-f", "tests/fixtures/info/path-\u202etxt.der"}, 0,
       "@sound_bidi_path.out"},
      {"cert-pubkey prints the subject as 1.0 did",
       {"cert-pubkey", "-f", "tests/fixtures/info/bidi.pem"}, 0,
       "@sound_bidi_pubkey.out"},
  };
}

std::vector<CliCase> allCases() {
  std::vector<CliCase> all;
  for (auto part : {keyCases(), pkcs12Cases(), certificateCases()}) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class SoundOutcomes : public testing::TestWithParam<CliCase> {};

TEST_P(SoundOutcomes, PrintsExactly) { checkCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, SoundOutcomes, testing::ValuesIn(allCases()), cliCaseName);

// export --to pfx keeps the friendly name the key had in the PFX it came
// from, and --name sets one.
TEST(SoundOutcomes, APfxKeepsItsKeysFriendlyName) {
  SKIP_FOR_WINDOWS_BUILD("names a file of the test's own for standard output");
  char dir[] = "/tmp/tavrik-outcomes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const auto exported = [&](std::vector<std::string> args) {
    RunOptions options;
    options.stdoutFile = std::string(dir) + "/out.p12";
    std::ofstream(options.stdoutFile).close();
    args.insert(args.end(), {"--to", "pfx", "--out-pass", "x", "--iter", "1000"});
    EXPECT_EQ(runTool(args, options).status, 0);
    return runTool({"pfx-info", "-f", options.stdoutFile, "-p", "x"}).out;
  };
  const std::string kept = exported({"export", "-f", "tests/fixtures/pkcs12/chain.p12", "-p", "tavrik-test"});
  const std::string named = exported({"export", "-f", "cert/890000001.sm2", "--name", "张三的签名密钥"});
  std::filesystem::remove_all(dir);
  EXPECT_NE(kept.find("=== 私钥 1 / 1 ===\n类型: "), std::string::npos) << kept;
  EXPECT_NE(kept.find("友好名称: leaf\n本地密钥标识"), std::string::npos) << kept;
  EXPECT_NE(named.find("=== 证书 1 / 1 ===\n友好名称: 张三的签名密钥\n"), std::string::npos) << named;
}

// The real issuer as the 1,001st certificate of the issuer file, after 1,000
// of the same name whose keys did not sign: the limit cuts the file, so there
// is no verdict (an earlier release said the signature was invalid).
TEST(SoundOutcomes, ALimitThatCutsTheIssuerFileGivesNoVerdict) {
  SKIP_FOR_WINDOWS_BUILD("writes a file of the test's own");
  char dir[] = "/tmp/tavrik-outcomes-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string issuers = std::string(dir) + "/issuers.pem";
  {
    const std::string impostor = readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/tests/fixtures/verify/sm2-impostor.pem");
    std::ofstream out(issuers, std::ios::binary);
    for (int i = 0; i < 1000; ++i) out << impostor;
    out << readTextFile(std::string(TAVRIK_SOURCE_DIR) + "/tests/fixtures/verify/sm2-inter.pem");
  }
  RunResult r = runTool({"cert-verify", "-f", "tests/fixtures/verify/sm2-leaf.pem", "--issuer", issuers});
  std::filesystem::remove_all(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("颁发者文件中的证书: 1000 张 (已达上限，文件中其余的证书未读)\n"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\n错误: 颁发者文件中的证书超过 1000 张，只读了前 1000 张: 路径在其中没有到达自签名证书，余下的证书未读，"
                              "无法给出结论\n"))
      << r.out;
  EXPECT_EQ(r.out.find("\n结论: "), std::string::npos) << r.out;
}

}  // namespace
